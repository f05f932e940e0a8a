#include "Desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace desktop {
namespace {

constexpr int kStartMs = 30000;
constexpr int kSettleMs = 10000;

[[noreturn]] void giveUp(const char* what);

// A child that dies with this process, also when the process is killed or crashes.
pid_t spawn(const std::vector<std::string>& args, int keepFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    if (keepFd >= 0)
        fcntl(keepFd, F_SETFD, 0);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits for the connection's next event, at most until the clock says; null when none came.
xcb_generic_event_t* nextEvent(xcb_connection_t* c, int& leftMs)
{
    while (true) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c))
            return e;
        if (leftMs <= 0 || xcb_connection_has_error(c))
            return nullptr;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        const int step = std::min(leftMs, 100);
        poll(&p, 1, step);
        leftMs -= step;
    }
}

class Session {
public:
    Session()
    {
        // Everything in this executable runs on this display, whatever the other folders use.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XAUTHORITY");
        // With no session bus named, the bus library would launch one for the new display, which
        // outlives the test and keeps what it read until the end.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        // The virtual display renders OpenGL in software. The default renderer compiles its shaders
        // to machine code and registers their unwind tables under the unwinder's lock, where the
        // address sanitizer's unwinding of an allocation waits for that same lock for ever: the
        // interpreting renderer compiles nothing.
        setenv("GALLIUM_DRIVER", "softpipe", 1);
        setenv("DRAW_USE_LLVM", "0", 1);
        startServer();
        m_conn = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_conn))
            giveUp("cannot connect to the virtual display");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &rootEvents);
        startWindowManager();
        makeProbe();
    }
    ~Session() { stop(); }

    xcb_connection_t* conn() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    xcb_window_t probe() const { return m_probe; }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }

    QList<unsigned> windows(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        QList<unsigned> ids;
        auto* reply =
            xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, window, property, type, 0, 4096), nullptr);
        if (reply && reply->format == 32) {
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                ids << values[i];
        }
        free(reply);
        return ids;
    }

    void stop()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
        m_conn = nullptr;
        for (pid_t* pid : {&m_wm, &m_server})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitpid(*pid, nullptr, 0);
                *pid = -1;
            }
    }

private:
    void startServer()
    {
        // The server picks a free display itself and names it on the pipe once it takes clients,
        // so runs side by side never meet.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            giveUp("no pipe");
        m_server = spawn(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x900x24", "-nolisten", "tcp"}, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        int left = kStartMs;
        while (left > 0 && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 100) > 0) {
                char buffer[16];
                const ssize_t n = read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                number.append(buffer, size_t(n));
            } else {
                left -= 100;
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos)
            giveUp("Xvfb did not start (scripts/setup.sh installs it)");
        number.resize(number.find('\n'));
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
    }

    void startWindowManager()
    {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        m_wm = spawn({"openbox", "--sm-disable"});
        // Ready once it has put up its check window on the root.
        int left = kStartMs;
        while (windows(m_root, check, XCB_ATOM_WINDOW).isEmpty()) {
            xcb_generic_event_t* e = nextEvent(m_conn, left);
            if (!e) {
                if (waitpid(m_wm, nullptr, WNOHANG) == m_wm)
                    m_wm = -1;
                giveUp("openbox did not start (scripts/setup.sh installs it)");
            }
            free(e);
        }
    }

    // A window that is never shown: the window manager answers a request about it, which tells
    // when it has handled what came before.
    void makeProbe()
    {
        m_probe = xcb_generate_id(m_conn);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_conn);
    }

    std::string m_display;
    pid_t m_server = -1;
    pid_t m_wm = -1;
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_probe = 0;
};

// Before main(): the application object connects to the display it names.
Session s_session;

[[noreturn]] void giveUp(const char* what)
{
    std::fprintf(stderr, "desktop tests: %s\n", what);
    s_session.stop();
    std::exit(1);
}

// A round trip on the program's own connection to the X server: what it asked for has reached it.
void programRoundTrip()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    xcb_connection_t* c = x11->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

QList<unsigned> stacking()
{
    return s_session.windows(s_session.root(), s_session.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
}

unsigned topWindow()
{
    const QList<unsigned> order = stacking();
    return order.isEmpty() ? 0 : order.last();
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    programRoundTrip();
    // The window manager handles its events in order: once it has answered a request sent after
    // the program's, it has handled those too.
    xcb_connection_t* c = s_session.conn();
    const xcb_atom_t extents = s_session.atom("_NET_FRAME_EXTENTS");
    xcb_delete_property(c, s_session.probe(), extents);
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = s_session.probe();
    ask.type = s_session.atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, s_session.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);
    int left = kSettleMs;
    bool answered = false;
    while (!answered) {
        std::unique_ptr<xcb_generic_event_t, decltype(&free)> e(nextEvent(c, left), &free);
        if (!e)
            break;
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
            answered = p->window == s_session.probe() && p->atom == extents && p->state == XCB_PROPERTY_NEW_VALUE;
        }
    }
    if (!answered)
        std::fprintf(stderr, "desktop tests: the window manager did not answer within %d ms\n", kSettleMs);
    // What the window manager did meanwhile (an activation) reaches the program's windows.
    programRoundTrip();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void settleUntilStill()
{
    // Each round runs what the last one brought in; a chain of answers is a few rounds long.
    constexpr int kMostRounds = 20;
    settle();
    for (int round = 0; round < kMostRounds; ++round) {
        const QList<unsigned> order = stacking();
        const unsigned active = activeWindow();
        settle();
        if (stacking() == order && activeWindow() == active)
            return;
    }
    std::fprintf(stderr, "desktop tests: the windows did not come to rest in %d rounds\n", kMostRounds);
}

unsigned windowOf(const QWidget* widget)
{
    return widget ? unsigned(widget->window()->winId()) : 0;
}

unsigned activeWindow()
{
    const QList<unsigned> active =
        s_session.windows(s_session.root(), s_session.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.isEmpty() ? 0 : active.first();
}

bool iconic(unsigned window)
{
    constexpr unsigned kIconicState = 3;
    const xcb_atom_t state = s_session.atom("WM_STATE");
    const QList<unsigned> values = s_session.windows(window, state, state);
    return !values.isEmpty() && values.first() == kIconicState;
}

namespace {
unsigned cardinal(unsigned window, const char* property)
{
    const QList<unsigned> values = s_session.windows(window, s_session.atom(property), XCB_ATOM_CARDINAL);
    return values.isEmpty() ? kNoDesktop : values.first();
}
} // namespace

unsigned desktopCount()
{
    const unsigned count = cardinal(s_session.root(), "_NET_NUMBER_OF_DESKTOPS");
    return count == kNoDesktop ? 0 : count;
}

unsigned currentDesktop()
{
    return cardinal(s_session.root(), "_NET_CURRENT_DESKTOP");
}

unsigned desktopOf(unsigned window)
{
    return cardinal(window, "_NET_WM_DESKTOP");
}

void moveToDesktop(unsigned window, unsigned desktop)
{
    xcb_connection_t* c = s_session.conn();
    xcb_client_message_event_t move{};
    move.response_type = XCB_CLIENT_MESSAGE;
    move.format = 32;
    move.window = window;
    move.type = s_session.atom("_NET_WM_DESKTOP");
    move.data.data32[0] = desktop;
    move.data.data32[1] = 2; // a pager: the user's own doing
    xcb_send_event(c, 0, s_session.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&move));
    xcb_flush(c);
}

bool waitUntil(const std::function<bool()>& done)
{
    // What the window manager sends this connection (the root's property changes) is only read
    // through the properties themselves: dropped here, so it never piles up.
    return QTest::qWaitFor(
        [&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(s_session.conn()))
                free(e);
            return done();
        },
        kStateBoundMs);
}

namespace {
QString waitForWindow(const QPointer<QWidget> widget, const char* state, const std::function<bool(QWidget*)>& reached)
{
    if (!widget)
        return QStringLiteral("no window to wait for");
    const QString name = widget->objectName();
    const bool came = waitUntil([&] { return !widget || reached(widget); });
    if (!widget)
        return QStringLiteral("%1 went (closed itself or was deleted) before it was %2")
            .arg(name, QLatin1String(state));
    if (!came)
        return QStringLiteral("%1 was not %2 within %3 s").arg(name, QLatin1String(state)).arg(kStateBoundMs / 1000);
    return QString();
}
} // namespace

QString waitUntilShown(QWidget* widget)
{
    return waitForWindow(widget, "shown", [](QWidget* w) {
        const QWindow* handle = w->window()->windowHandle();
        return w->isVisible() && handle && handle->isExposed() && stacking().contains(windowOf(w));
    });
}

QString waitUntilActive(QWidget* widget)
{
    return waitForWindow(widget, "active", [](QWidget* w) {
        return activeWindow() == windowOf(w) && QApplication::activeWindow() == w->window();
    });
}

QString describe(unsigned window)
{
    xcb_connection_t* c = s_session.conn();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, s_session.atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    QString name = reply ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                             xcb_get_property_value_length(reply))
                         : QString();
    free(reply);
    return QStringLiteral("0x%1 \"%2\"").arg(window, 0, 16).arg(name);
}

} // namespace desktop

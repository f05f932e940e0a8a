#include "PlayerWindow.h"
#include "EscapeKey.h"
#include "app/modTessaly.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVideoWidget>
#include <QWebEngineProfile>
#include <QWidget>
#include <QWindow>
#include <limits>

namespace playback {
namespace {

// How long the window system gets to maximise a new window before the window does it itself.
constexpr int kWindowSystemGraceMs = 500;

QRect wantedGeometry(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return window->geometry();
    return (window->windowState() & Qt::WindowFullScreen) ? screen->geometry() : screen->availableGeometry();
}

bool wantsScreenSize(const QWidget* window)
{
    return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

} // namespace

bool fullScreenWanted()
{
    return modTessaly::getPrefsBool(QStringLiteral("chkFullScreen2"), false, Qt::CaseInsensitive);
}

bool reachedWantedSize(const QWidget* window)
{
    if (!wantsScreenSize(window))
        return true;
    const QRect wanted = wantedGeometry(window);
    return window->width() >= wanted.width() * 9 / 10 && window->height() >= wanted.height() * 3 / 4;
}

void openPlayerWindow(QWidget* window)
{
    // Both states are asked for before the window is shown: once it is on screen, a change of
    // state is only a request to the window manager, and where there is none the window would
    // stay maximised. Leaving full screen returns it to maximised.
    window->setWindowState(fullScreenWanted() ? Qt::WindowMaximized | Qt::WindowFullScreen : Qt::WindowMaximized);
    window->show();
    QPointer<QWidget> guard(window);
    QTimer::singleShot(kWindowSystemGraceMs, window, [guard] {
        if (guard && guard->isVisible() && !reachedWantedSize(guard)) {
            // Taking a size by hand drops the window's state; it stays maximised or full screen.
            const Qt::WindowStates state = guard->windowState();
            guard->setGeometry(wantedGeometry(guard));
            guard->setWindowState(state);
        }
    });
}

void closeOnEscape(QWidget* window)
{
    QObject::connect(EscapeKey::instance(), &EscapeKey::pressed, window, [window] {
        // A window already closed by this press (one press reaches the filter once per widget
        // it passes) is closed only once.
        if (window->isVisible())
            window->close();
    });
}

void waitForFinalSize(QWidget* window, int maxMs)
{
    QPointer<QWidget> guard(window);
    const QDeadlineTimer total(maxMs);
    QElapsedTimer still;
    still.start();
    QSize last = window->size();
    QEventLoop loop;
    while (guard && !total.hasExpired()) {
        const bool exposed = guard->windowHandle() && guard->windowHandle()->isExposed();
        if (exposed && reachedWantedSize(guard))
            break;
        // A window manager that settles on another size (a tiling one) is left its choice.
        if (exposed && still.elapsed() > kWindowSystemGraceMs + 100)
            break;
        if (!waitTurn(loop, QDeadlineTimer(qMin<qint64>(20, total.remainingTime())),
                      QEventLoop::ExcludeUserInputEvents))
            break;
        if (guard && guard->size() != last) {
            last = guard->size();
            still.restart();
        }
    }
}

void prepareEngines()
{
    QWebEngineProfile::defaultProfile();
    // Made and dropped: what the first one loads stays loaded for the movie window's.
    delete new QVideoWidget;
}

bool waitTurn(QEventLoop& loop, const QDeadlineTimer& deadline, QEventLoop::ProcessEventsFlags flags)
{
    if (QCoreApplication::closingDown())
        return false;
    if (deadline.hasExpired())
        return true;
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (!deadline.isForever())
        wake.start(int(qMin<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max())));
    // After quit() exec() answers -1 at once, without running a single event: the wait that called
    // it would turn for ever. The turn quit() itself ended answers the exit code; the next one tells.
    return loop.exec(flags) >= 0;
}

QLabel* makeWaitLine(QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("lblStatus"));
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    line->setPalette(colours);
    line->setContentsMargins(8, 8, 8, 8);
    line->hide();
    return line;
}

} // namespace playback

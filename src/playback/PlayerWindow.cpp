#include "PlayerWindow.h"
#include "EscapeKey.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "platform/WindowWait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVideoWidget>
#include <QWebEngineProfile>
#include <QWidget>
#include <QWindow>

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
    showWindow(window);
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
    // The play's handler goes on once the window settled: the user's input waits for it. Escape
    // ends the wait and, as in every player, closes the window.
    platform::WindowWait wait({platform::WaitInput::Held, QString(), true, nullptr});
    while (guard && !total.hasExpired()) {
        const bool exposed = guard->windowHandle() && guard->windowHandle()->isExposed();
        if (exposed && reachedWantedSize(guard))
            break;
        // A window manager that settles on another size (a tiling one) is left its choice.
        if (exposed && still.elapsed() > kWindowSystemGraceMs + 100)
            break;
        if (!wait.waitUntil([] { return false; }, QDeadlineTimer(qMin<qint64>(20, total.remainingTime()))))
            break;
        if (guard && guard->size() != last) {
            last = guard->size();
            still.restart();
        }
    }
    if (wait.stopped() && !wait.askerClosed() && guard)
        guard->close();
}

void prepareEngines()
{
    QWebEngineProfile::defaultProfile();
    // Made and dropped: what the first one loads stays loaded for the movie window's.
    delete new QVideoWidget;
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

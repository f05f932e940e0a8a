#include "StoreWait.h"

#include "app/StoreCheck.h"
#include "localization/modLanguages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>

namespace browse {

namespace {

std::atomic<int> g_boundMs{3000};
constexpr int kPollMs = 20;

// Keeps the user's clicks and keys from the program while a click waits, so nothing re-enters the
// handler that waits; Escape ends the wait, and the window's close goes through and ends it too.
class InputGate : public QObject {
public:
    InputGate(QWidget* window, std::function<void(WriteTurn::Outcome)> end) : m_window(window), m_end(std::move(end)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A message box that something else opened meanwhile (a store found locked, an update's
        // end) takes its own clicks and keys; Qt keeps them from the windows behind it.
        if (event->type() != QEvent::Close && QApplication::activeModalWidget())
            return false;
        switch (event->type()) {
        case QEvent::Close:
            if (watched == m_window.data())
                m_end(WriteTurn::Gone);
            return false;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_end(WriteTurn::Stopped);
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(WriteTurn::Outcome)> m_end;
};

} // namespace

int writeTurnBoundMs()
{
    return g_boundMs.load();
}

void setWriteTurnBoundMs(int ms)
{
    g_boundMs = ms;
}

QString storeHeldText(const QString& path)
{
    return modLanguages::captionOr(QStringLiteral("MSG_STOREWAIT02"),
                                   QStringLiteral("Your change was not saved because \"%1\" is in use by an update or "
                                                  "by another program. Please try again in a moment."))
        .arg(storeCheck::shownName(path));
}

QString storeMissingText(const QString& path)
{
    return modLanguages::captionOr(QStringLiteral("MSG_STOREWAIT03"),
                                   QStringLiteral("Your change was not saved because the file \"%1\" is missing."))
        .arg(storeCheck::shownName(path));
}

QString storeHeldReason(const QString& path)
{
    return modLanguages::getCaption(QStringLiteral("MSG_STOREWAIT04")).arg(storeCheck::shownName(path));
}

QString storeMissingReason(const QString& path)
{
    return modLanguages::getCaption(QStringLiteral("MSG_STOREWAIT05")).arg(storeCheck::shownName(path));
}

WriteTurn::WriteTurn(QWidget* window, QLabel* status, const QString& path) : m_waiting(path)
{
    if (channeldb::tryWriteLock(path) != channeldb::WriteLock::Held)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    const QPointer<QWidget> owner(window);
    const QPointer<QLabel> line(status);
    QString before = line ? line->text() : QString();
    const QString waiting = modLanguages::captionOr(QStringLiteral("MSG_STOREWAIT01"),
                                                    QStringLiteral("Waiting to save: \"%1\" is in use right now. "
                                                                   "Press Esc to stop waiting."))
                                .arg(storeCheck::shownName(path));
    if (line)
        line->setText(waiting);
    QApplication::setOverrideCursor(Qt::BusyCursor);

    // A quit ends the loop (and any loop started afterwards) at once, leaving Gone.
    Outcome outcome = Gone;
    bool ended = false;
    QEventLoop loop;
    const auto end = [&](Outcome o) {
        if (ended) // the first reason stands; the loop is on its way out
            return;
        ended = true;
        outcome = o;
        loop.quit();
    };
    InputGate gate(window, end);
    app->installEventFilter(&gate);
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended)
            return;
        // A loader that finished meanwhile wrote its own line: that one comes back afterwards.
        if (line && line->text() != waiting) {
            before = line->text();
            line->setText(waiting);
        }
        if (!owner)
            end(Gone);
        else if (channeldb::tryWriteLock(path) != channeldb::WriteLock::Held)
            end(Granted);
        else if (clock.elapsed() >= writeTurnBoundMs())
            end(TimedOut);
    });
    poll.start(kPollMs);
    loop.exec();
    poll.stop();
    app->removeEventFilter(&gate);
    QApplication::restoreOverrideCursor();
    if (line && line->text() == waiting)
        line->setText(before);
    m_outcome = owner ? outcome : Gone;
}

} // namespace browse

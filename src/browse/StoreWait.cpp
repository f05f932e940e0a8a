/*
 * Waits on the window's thread for another writer to release a store's write lock, and supplies
 * the texts shown when it never does. The constructor returns at once unless tryWriteLock reports
 * Held, leaving the outcome Granted. Otherwise it shows a waiting line and runs a WindowWait whose
 * condition retries the lock. A 20 ms timer wakes that wait and puts the line back. The bound
 * comes from one atomic shared by every WriteTurn.
 */
#include "StoreWait.h"

#include "app/StoreCheck.h"
#include "localization/modLanguages.h"
#include "platform/OutsideText.h"
#include "platform/WindowWait.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <atomic>

namespace browse {

namespace {

// Atomic so a test can change the bound while another thread reads it; 3000 ms by default.
std::atomic<int> g_boundMs{3000};
constexpr int kPollMs = 20;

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
    return platform::boxMessage(
        modLanguages::captionOr(QStringLiteral("MSG_STOREWAIT02"),
                                QStringLiteral("Your change was not saved because \"%1\" is in use by an update or by "
                                               "another program. Please try again in a moment.")),
        {platform::shownPath(path)});
}

QString storeMissingText(const QString& path)
{
    return platform::boxMessage(
        modLanguages::captionOr(QStringLiteral("MSG_STOREWAIT03"),
                                QStringLiteral("Your change was not saved because the file \"%1\" is missing.")),
        {platform::shownPath(path)});
}

// Unlike the two texts above, these have no built-in fallback wording.
QString storeHeldReason(const QString& path)
{
    return platform::boxMessage(modLanguages::getCaption(QStringLiteral("MSG_STOREWAIT04")),
                                {platform::shownPath(path)});
}

QString storeMissingReason(const QString& path)
{
    return platform::boxMessage(modLanguages::getCaption(QStringLiteral("MSG_STOREWAIT05")),
                                {platform::shownPath(path)});
}

WriteTurn::WriteTurn(QWidget* window, QLabel* status, const QString& path) : m_waiting(path)
{
    if (channeldb::tryWriteLock(path) != channeldb::WriteLock::Held)
        return;
    // Guarded pointers, because the wait runs events: the window or label may be deleted before it
    // ends.
    const QPointer<QWidget> owner(window);
    const QPointer<QLabel> line(status);
    // Kept to restore the status line once the wait is over.
    QString before = line ? line->text() : QString();
    const QString waiting = modLanguages::captionOr(QStringLiteral("MSG_STOREWAIT01"),
                                                    QStringLiteral("Waiting to save: \"%1\" is in use right now. "
                                                                   "Press Esc to stop waiting."))
                                .arg(platform::shownPath(path));
    if (line)
        line->setText(waiting);

    // The click's handler would be entered again: the user's other input waits for it, and the other
    // windows' status lines say why. Escape ends the wait, and so do the window's close and the
    // program's end.
    platform::WindowWait wait({platform::WaitInput::Held, waiting, true, window});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        // A loader that finished meanwhile wrote its own line: that one comes back afterwards.
        if (line && line->text() != waiting) {
            before = line->text();
            line->setText(waiting);
        }
        wait.wake();
    });
    poll.start(kPollMs);
    bool free = false;
    wait.waitUntil(
        [&] {
            // The lock is retried only while the window exists; a vanished window also ends the
            // wait.
            free = owner && channeldb::tryWriteLock(path) != channeldb::WriteLock::Held;
            return free || !owner;
        },
        QDeadlineTimer(writeTurnBoundMs()));
    poll.stop();
    // Restored only if the line still shows the waiting text, so a loader's line written after the
    // last tick stays.
    if (line && line->text() == waiting)
        line->setText(before);
    // Gone is tested first, so a closing window wins even if the lock came free; free is tested
    // before stopped, so Escape pressed as the lock freed still yields Granted.
    if (!owner || wait.askerClosed() || wait.quitting())
        m_outcome = Gone;
    else if (free)
        m_outcome = Granted;
    else if (wait.stopped())
        m_outcome = Stopped;
    else
        m_outcome = TimedOut;
}

} // namespace browse

/*
 * Keeps a process-wide count of waiting writers per store, keyed by absolute path, under one mutex
 * and condition: WaitingWriter raises the count for its lifetime and wakes sleepers when it drops,
 * giveWayToWaitingWriters sleeps while the count is above zero, and tryWriteLock probes the SQLite
 * lock directly.
 */
#include "WriteTurns.h"

#include "platform/SqlConnection.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QWaitCondition>

namespace channeldb {

namespace {

struct Waiting {
    QMutex mutex;
    QWaitCondition changed;
    QHash<QString, int> writers; // by store
};

Waiting& waiting()
{
    static Waiting w;
    return w;
}

QString storeKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Longest single sleep, so cancelled() is polled at least this often while waiting.
constexpr int kCancelCheckMs = 20;

} // namespace

WaitingWriter::WaitingWriter(const QString& path) : m_key(storeKey(path))
{
    Waiting& w = waiting();
    QMutexLocker lock(&w.mutex);
    ++w.writers[m_key];
}

WaitingWriter::~WaitingWriter()
{
    Waiting& w = waiting();
    QMutexLocker lock(&w.mutex);
    // Wakes every bulk writer in giveWayToWaitingWriters so it rechecks the count for its store.
    if (--w.writers[m_key] <= 0)
        w.writers.remove(m_key);
    w.changed.wakeAll();
}

bool writersWaiting(const QString& path)
{
    Waiting& w = waiting();
    QMutexLocker lock(&w.mutex);
    return w.writers.value(storeKey(path)) > 0;
}

void giveWayToWaitingWriters(const QString& path, int maxWaitMs, const std::function<bool()>& cancelled)
{
    const QString key = storeKey(path);
    const QDeadlineTimer deadline(maxWaitMs);
    Waiting& w = waiting();
    QMutexLocker lock(&w.mutex);
    while (w.writers.value(key) > 0 && !deadline.hasExpired()) {
        if (cancelled) {
            // cancelled() runs without the mutex, so it cannot block waiting writers from
            // registering or leaving.
            lock.unlock();
            const bool stop = cancelled();
            lock.relock();
            if (stop)
                return;
        }
        w.changed.wait(&w.mutex, QDeadlineTimer(qMin<qint64>(kCancelCheckMs, deadline.remainingTime())));
    }
}

WriteLock tryWriteLock(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return WriteLock::Unknown;
    // Opened as usual: a store that another connection is just opening or closing is busy for a
    // moment, which is no writer holding it (and no reason to tell the user it is locked).
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (conn.busy())
        return WriteLock::Held;
    if (!conn.isOpen())
        return WriteLock::Unknown;
    QSqlQuery q(conn.database());
    // No busy wait: BEGIN IMMEDIATE fails at once when another connection holds the lock.
    q.exec(QStringLiteral("PRAGMA busy_timeout=0"));
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        // The lock was only a probe; it is let go right away.
        q.exec(QStringLiteral("ROLLBACK"));
        return WriteLock::Free;
    }
    const int code = platform::sqlitePrimaryCode(q.lastError());
    return code == 5 || code == 6 ? WriteLock::Held : WriteLock::Unknown; // SQLITE_BUSY, SQLITE_LOCKED
}

} // namespace channeldb

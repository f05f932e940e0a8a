#include "SqlConnection.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

namespace platform {

namespace {
QAtomicInteger<quint64> g_counter;

constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCantOpen = 14;

// Stores found locked and not seen free since, and who is told about them.
struct BusyStores {
    QMutex mutex;
    QSet<QString> busy;
    std::function<void(const QString&)> handler;
};

BusyStores& busyStores()
{
    static BusyStores stores;
    return stores;
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString storeKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

bool isMarkedBusy(const QString& key)
{
    BusyStores& stores = busyStores();
    QMutexLocker lock(&stores.mutex);
    return stores.busy.contains(key);
}

void markBusy(const QString& key, const QString& path)
{
    BusyStores& stores = busyStores();
    {
        QMutexLocker lock(&stores.mutex);
        if (stores.busy.contains(key))
            return;
        stores.busy.insert(key);
    }
    // Told from the event loop: the message must not run inside the caller's database work.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [path] {
                std::function<void(const QString&)> handler;
                {
                    QMutexLocker lock(&busyStores().mutex);
                    handler = busyStores().handler;
                }
                if (handler)
                    handler(path);
            },
            Qt::QueuedConnection);
    }
}

void markFree(const QString& key)
{
    BusyStores& stores = busyStores();
    QMutexLocker lock(&stores.mutex);
    stores.busy.remove(key);
}
} // namespace

int sqlitePrimaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

void setStoreBusyHandler(std::function<void(const QString& path)> handler)
{
    BusyStores& stores = busyStores();
    QMutexLocker lock(&stores.mutex);
    stores.handler = std::move(handler);
    stores.busy.clear();
}

const QStringList& sqliteCompanionSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

bool removeSqliteCompanions(const QString& path)
{
    bool removed = true;
    for (const QString& suffix : sqliteCompanionSuffixes()) {
        const QString companion = path + suffix;
        if (QFileInfo::exists(companion) && !QFile::remove(companion))
            removed = false;
    }
    return removed;
}

SqlConnection::SqlConnection(const QString& path, Mode mode, int busyTimeoutMs)
    : m_name(QStringLiteral("corvane-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
    if (mode == OpenExisting && !QFile::exists(path)) {
        m_error = QStringLiteral("no such file");
        return;
    }
    const QString key = storeKey(path);
    if (busyTimeoutMs == kThreadDefault) {
        // A store already found locked is only tried by the window, and workers wait for it briefly.
        const bool known = isMarkedBusy(key);
        busyTimeoutMs =
            onGuiThread() ? (known ? 0 : kGuiBusyTimeoutMs) : (known ? kGuiBusyTimeoutMs : kWorkerBusyTimeoutMs);
    }
    open(path, QString(), busyTimeoutMs);
    if (!isOpen())
        return;
    const int code = probe();
    if (code == kSqliteBusy || code == kSqliteLocked) {
        // The wait is spent: the statements that follow fail at once rather than wait again.
        m_busy = true;
        QSqlQuery(database()).exec(QStringLiteral("PRAGMA busy_timeout=0"));
        markBusy(key, path);
        return;
    }
    markFree(key);
    if ((code == kSqliteCantOpen || code == kSqliteReadOnly) && QFileInfo(path).size() > 0) {
        // A write-ahead-log store in a folder that takes no new files cannot make its companions;
        // nobody can write it then, so it is read as it stands.
        close();
        QUrl uri = QUrl::fromLocalFile(key);
        uri.setScheme(QStringLiteral("file"));
        uri.setQuery(QStringLiteral("immutable=1"));
        open(uri.toString(QUrl::FullyEncoded), QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"), busyTimeoutMs);
        m_readOnly = isOpen();
    }
}

void SqlConnection::open(const QString& path, const QString& options, int busyTimeoutMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    QString connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (!options.isEmpty())
        connectOptions += QLatin1Char(';') + options;
    db.setConnectOptions(connectOptions);
    m_error.clear();
    if (!db.open())
        m_error = db.lastError().text();
}

// Opening a connection touches nothing; the first read shows whether the store can be reached.
int SqlConnection::probe()
{
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("select count(*) from sqlite_master")))
        return 0;
    const int code = sqlitePrimaryCode(q.lastError());
    return code == 0 ? -1 : code;
}

SqlConnection::~SqlConnection()
{
    close();
}

bool SqlConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase SqlConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool SqlConnection::useWal()
{
    if (!isOpen() || m_readOnly)
        return false;
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
        return false;
    return q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

void SqlConnection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace platform

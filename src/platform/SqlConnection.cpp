#include "SqlConnection.h"

#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <sqlite3.h>
#include <utility>

namespace platform {

namespace {
QAtomicInteger<quint64> g_counter;

constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCantOpen = 14;
// The shared-memory file of a write-ahead-log store could not be made, sized or mapped.
constexpr int kSqliteIoErrShmOpen = 4618;
constexpr int kSqliteIoErrShmSize = 4874;
constexpr int kSqliteIoErrShmMap = 5386;

// A disk with less room than this counts as full for the shared-memory file (32 KB) and a write.
constexpr qint64 kRoomNeeded = 256 * 1024;

const char* const kOnFullDisk = "corvaneOnFullDisk";

std::atomic_bool g_waitsEnded{false};

// Stores found locked and not seen free since, and who is told about them.
struct BusyStores {
    QMutex mutex;
    QSet<QString> busy;
    // A notice of an earlier generation (of its store, or of all stores) is no longer shown: an
    // action told that trouble itself.
    QHash<QString, quint64> storeGeneration;
    quint64 generation = 0;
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

// A general notice on its way to the user: the store found locked, or the full disk.
struct Notice {
    enum Kind { Busy, Full } kind = Busy;
    QString key;
    QString path;
    quint64 storeGeneration = 0;
    quint64 generation = 0;
};

// Notices held back while an action runs that tells its own outcome (GUI thread only): every
// notice, or one store's lock notice.
int g_noticeHolds = 0;
QHash<QString, int> g_storeHolds;
QList<Notice> g_heldNotices;

bool isHeld(const Notice& notice)
{
    return g_noticeHolds > 0 || (notice.kind == Notice::Busy && g_storeHolds.value(notice.key) > 0);
}

void deliver(const Notice& notice, bool wasHeld);

void markBusy(const QString& key, const QString& path)
{
    BusyStores& stores = busyStores();
    Notice notice{Notice::Busy, key, path};
    {
        QMutexLocker lock(&stores.mutex);
        if (stores.busy.contains(key))
            return;
        stores.busy.insert(key);
        notice.storeGeneration = stores.storeGeneration.value(key);
        notice.generation = stores.generation;
    }
    // Told from the event loop: the message must not run inside the caller's database work.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [notice] { deliver(notice, false); }, Qt::QueuedConnection);
}

void markFree(const QString& key)
{
    BusyStores& stores = busyStores();
    QMutexLocker lock(&stores.mutex);
    stores.busy.remove(key);
}

// Stores that could only be read because the disk was full. The user is told once, and again only
// after every store was seen with room in between: all of them share the program folder's disk.
struct FullStores {
    QMutex mutex;
    QSet<QString> full;
    bool told = false;
    quint64 generation = 0; // a notice of an earlier generation is no longer shown
    std::function<void(const QString&)> handler;
};

FullStores& fullStores()
{
    static FullStores stores;
    return stores;
}

bool isMarkedFull(const QString& key)
{
    FullStores& stores = fullStores();
    QMutexLocker lock(&stores.mutex);
    return stores.full.contains(key);
}

void markFull(const QString& key)
{
    FullStores& stores = fullStores();
    QMutexLocker lock(&stores.mutex);
    stores.full.insert(key);
}

void deliver(const Notice& notice, bool wasHeld)
{
    std::function<void(const QString&)> handler;
    if (notice.kind == Notice::Busy) {
        BusyStores& stores = busyStores();
        QMutexLocker lock(&stores.mutex);
        if (stores.generation != notice.generation ||
            stores.storeGeneration.value(notice.key) != notice.storeGeneration)
            return;
        // The action that held it reached the store after all: it is not locked any more.
        if (wasHeld && !stores.busy.contains(notice.key))
            return;
        handler = stores.handler;
    } else {
        FullStores& stores = fullStores();
        QMutexLocker lock(&stores.mutex);
        if (stores.generation != notice.generation)
            return;
        handler = stores.handler;
    }
    if (isHeld(notice)) {
        g_heldNotices.append(notice);
        return;
    }
    if (handler)
        handler(notice.path);
}
} // namespace

void tellStoreFull(const QString& path)
{
    FullStores& stores = fullStores();
    Notice notice{Notice::Full, storeKey(path), path};
    {
        QMutexLocker lock(&stores.mutex);
        if (stores.told)
            return;
        stores.told = true;
        notice.generation = stores.generation;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [notice] { deliver(notice, false); }, Qt::QueuedConnection);
}

void storeTroubleToldHere(const QString& path)
{
    {
        // Every store shares the program folder's disk: its notice is the same for all.
        FullStores& stores = fullStores();
        QMutexLocker lock(&stores.mutex);
        ++stores.generation;
    }
    BusyStores& stores = busyStores();
    QMutexLocker lock(&stores.mutex);
    if (path.isEmpty())
        ++stores.generation;
    else
        ++stores.storeGeneration[storeKey(path)];
}

StoreNoticeHold::StoreNoticeHold()
{
    ++g_noticeHolds;
}

StoreNoticeHold::StoreNoticeHold(const QString& path) : m_key(storeKey(path))
{
    ++g_storeHolds[m_key];
}

StoreNoticeHold::~StoreNoticeHold()
{
    if (m_key.isEmpty()) {
        --g_noticeHolds;
    } else if (--g_storeHolds[m_key] <= 0) {
        g_storeHolds.remove(m_key);
    }
    // What the action did not tell itself comes now, each notice once, unless its trouble is over
    // (or another hold still keeps it).
    QList<Notice> release;
    for (auto it = g_heldNotices.begin(); it != g_heldNotices.end();) {
        if (isHeld(*it)) {
            ++it;
        } else {
            release.append(*it);
            it = g_heldNotices.erase(it);
        }
    }
    for (const Notice& notice : std::as_const(release))
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [notice] { deliver(notice, true); }, Qt::QueuedConnection);
}

namespace {
void markRoomy(const QString& key)
{
    FullStores& stores = fullStores();
    QMutexLocker lock(&stores.mutex);
    stores.full.remove(key);
    if (stores.full.isEmpty())
        stores.told = false;
}

// Unknown counts as room, so nothing is refused on a guess.
bool hasRoom(const QString& path)
{
    return diskHasRoom(path, kRoomNeeded);
}

bool isShmError(int extendedCode)
{
    return extendedCode == kSqliteIoErrShmOpen || extendedCode == kSqliteIoErrShmSize ||
           extendedCode == kSqliteIoErrShmMap;
}

// The log beside the store holds changes that are not in the file itself yet.
bool logHoldsChanges(const QString& path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    if (!db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}
} // namespace

// How long one lock may be waited for; it ends early when the program ends. SQLite calls the
// handler again and again for one lock, counting from 0.
struct SqlConnection::BusyWait {
    int timeoutMs = 0;
    QDeadlineTimer deadline;

    static int wait(void* self, int count)
    {
        auto* w = static_cast<BusyWait*>(self);
        if (count == 0)
            w->deadline = QDeadlineTimer(w->timeoutMs);
        if (g_waitsEnded.load() || w->deadline.hasExpired())
            return 0;
        // Short naps at first (most locks are let go within a millisecond or two), then 10 ms.
        const qint64 nap = std::min<qint64>(count < 5 ? 1 : 10, w->deadline.remainingTime());
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(nap, 0)));
        return 1;
    }
};

void setStoreFullHandler(std::function<void(const QString& path)> handler)
{
    FullStores& stores = fullStores();
    QMutexLocker lock(&stores.mutex);
    stores.handler = std::move(handler);
    stores.full.clear();
    stores.told = false;
}

void endStoreWaits()
{
    g_waitsEnded = true;
}

void resumeStoreWaits()
{
    g_waitsEnded = false;
}

bool driverOnFullDisk(const QSqlDriver* driver)
{
    if (!driver)
        return false;
    if (driver->property(kOnFullDisk).toBool())
        return true;
    // A connection that opened normally beside one that could not (they share the store's memory
    // file) is refused its writes for the same reason.
    const QString key = driver->property("corvaneStore").toString();
    return !key.isEmpty() && isMarkedFull(key);
}

int sqliteExtendedCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : -1;
}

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
    ++stores.generation; // a notice still on its way belongs to the handler before
}

const QStringList& sqliteCompanionSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

namespace {
// Something that is not a regular file lies at the store's name or at one of its companions'.
bool holdsSpecialFile(const QString& path)
{
    if (isSpecialFile(path))
        return true;
    for (const QString& suffix : sqliteCompanionSuffixes())
        if (isSpecialFile(path + suffix))
            return true;
    return false;
}
} // namespace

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
    // SQLite opens whatever it finds: a FIFO at the store's name or its journal's holds the open (or
    // the look into a journal left behind) for good. Such a store cannot be opened.
    if (holdsSpecialFile(path)) {
        m_error = QSqlError(QStringLiteral("not a regular file"), QString(), QSqlError::ConnectionError,
                            QString::number(kSqliteCantOpen));
        return;
    }
    if (mode == OpenExisting && !QFile::exists(path)) {
        m_error = QSqlError(QStringLiteral("no such file"), QString(), QSqlError::ConnectionError,
                            QString::number(kSqliteCantOpen));
        return;
    }
    const QString key = storeKey(path);
    if (busyTimeoutMs == kThreadDefault) {
        // A store already found locked is only tried by the window, and workers wait for it briefly.
        const bool known = isMarkedBusy(key);
        busyTimeoutMs =
            onGuiThread() ? (known ? 0 : kGuiBusyTimeoutMs) : (known ? kGuiBusyTimeoutMs : kWorkerBusyTimeoutMs);
    }
    // While the disk stays full, a store found so is read the way that needs no room at all.
    if (isMarkedFull(key) && QFile::exists(path) && !hasRoom(path)) {
        if (openReadOnly(key, busyTimeoutMs))
            return;
    }
    open(path, QString(), busyTimeoutMs);
    if (!isOpen())
        return;
    database().driver()->setProperty("corvaneStore", key);
    const int code = probe();
    const int primary = code & 0xff;
    if (primary == kSqliteBusy || primary == kSqliteLocked) {
        // The wait is spent: the statements that follow fail at once rather than wait again.
        m_busy = true;
        QSqlQuery(database()).exec(QStringLiteral("PRAGMA busy_timeout=0"));
        markBusy(key, path);
        return;
    }
    markFree(key);
    if (isShmError(code)) {
        // A write-ahead-log store shares a small memory file between its connections; when the
        // last connection closed, the next one must make it anew, which a full disk refuses. Read
        // without it, every write refused: nothing on disk changes.
        close();
        if (!openReadOnly(key, busyTimeoutMs)) {
            // As it was: the statements fail and their callers tell why.
            open(path, QString(), busyTimeoutMs);
        }
        return;
    }
    if (code == 0 && isMarkedFull(key) && hasRoom(path))
        markRoomy(key);
    if ((primary == kSqliteCantOpen || primary == kSqliteReadOnly) && QFileInfo(path).size() > 0) {
        // A write-ahead-log store in a folder that takes no new files cannot make its companions;
        // nobody can write it then, so it is read as it stands.
        close();
        if (!openReadOnly(key, busyTimeoutMs))
            open(path, QString(), busyTimeoutMs);
    }
}

// Opens the store for reading only. First with its memory file taken as it is (read-only), which
// reads the log's changes into private memory; then, for a folder where not even that file can be
// made, as a file nobody changes, which is right only while the log holds nothing.
bool SqlConnection::openReadOnly(const QString& key, int busyTimeoutMs)
{
    QUrl uri = QUrl::fromLocalFile(key);
    uri.setScheme(QStringLiteral("file"));
    const bool roomy = hasRoom(key);
    // Another thread's connection may hold the memory file open in its failed attempt for a
    // moment; this one shares it then and fails the same way, so it tries again shortly.
    for (int attempt = 0; attempt < 20; ++attempt) {
        close();
        uri.setQuery(QStringLiteral("readonly_shm=1"));
        open(uri.toString(QUrl::FullyEncoded), QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"), busyTimeoutMs);
        const int code = isOpen() ? probe() : -1;
        if (code == 0)
            break;
        close();
        if (!isShmError(code))
            break;
        QThread::msleep(5);
    }
    if (!isOpen() && !logHoldsChanges(key)) {
        uri.setQuery(QStringLiteral("immutable=1"));
        open(uri.toString(QUrl::FullyEncoded), QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"), busyTimeoutMs);
        if (isOpen() && probe() != 0)
            close();
    }
    if (!isOpen())
        return false;
    m_readOnly = true;
    m_diskFull = !roomy;
    database().driver()->setProperty("corvaneStore", key);
    if (m_diskFull) {
        database().driver()->setProperty(kOnFullDisk, true);
        markFull(key);
    }
    return true;
}

void SqlConnection::open(const QString& path, const QString& options, int busyTimeoutMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    QString connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (!options.isEmpty())
        connectOptions += QLatin1Char(';') + options;
    db.setConnectOptions(connectOptions);
    m_error = QSqlError();
    if (!db.open()) {
        m_error = db.lastError();
        return;
    }
    // Our own wait instead of SQLite's, so that it ends when the program ends.
    if (sqlite3* handle = handleOf(db)) {
        if (!m_wait)
            m_wait = std::make_unique<BusyWait>();
        m_wait->timeoutMs = busyTimeoutMs;
        if (busyTimeoutMs > 0)
            sqlite3_busy_handler(handle, &BusyWait::wait, m_wait.get());
    }
}

// Opening a connection touches nothing; the first read shows whether the store can be reached.
// The extended result code of the first read, 0 when it went through.
int SqlConnection::probe()
{
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("select count(*) from sqlite_master")))
        return 0;
    const int code = sqliteExtendedCode(q.lastError());
    return code <= 0 ? -1 : code;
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

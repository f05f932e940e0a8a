#pragma once
// A QSqlDatabase connection with a unique name, owned by one thread and removed when this object
// goes out of scope. Every database operation of the program opens one of these.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlDriver;

namespace platform {

class SqlConnection {
public:
    enum Mode { CreateOrOpen, OpenExisting };
    // How long a statement waits for a lock another connection holds. The window's thread waits
    // briefly (kGuiBusyTimeoutMs), so a store locked by another program never freezes it; workers
    // wait kWorkerBusyTimeoutMs. Once a store was found locked, the window only tries it and
    // workers wait kGuiBusyTimeoutMs, until a connection finds it free again. Every wait ends at
    // once when the program ends (endStoreWaits).
    static constexpr int kThreadDefault = -1;
    static constexpr int kGuiBusyTimeoutMs = 250;
    static constexpr int kWorkerBusyTimeoutMs = 5000;

    explicit SqlConnection(const QString& path, Mode mode = CreateOrOpen, int busyTimeoutMs = kThreadDefault);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    bool isOpen() const;
    QSqlDatabase database() const;
    // Why the connection could not be opened (no error when it is open).
    QSqlError error() const { return m_error; }
    void close();

    // Another connection (or program) held the store locked so that it could not even be read when
    // this one opened. Its statements then fail at once instead of waiting again.
    bool busy() const { return m_busy; }
    // Only readable: the folder takes no new files, or the disk has no room for the file SQLite
    // shares between connections (diskFull). Every write fails.
    bool readOnly() const { return m_readOnly; }
    bool diskFull() const { return m_diskFull; }

    // Switches the store to SQLite's write-ahead log, so a running read never holds up a write
    // and a write never holds up a read. The setting is kept in the file. True when the store now
    // uses it.
    bool useWal();

private:
    void open(const QString& path, const QString& options, int busyTimeoutMs);
    bool openReadOnly(const QString& key, int busyTimeoutMs);
    int probe();

    struct BusyWait;
    QString m_name;
    QSqlError m_error;
    std::unique_ptr<BusyWait> m_wait;
    bool m_busy = false;
    bool m_readOnly = false;
    bool m_diskFull = false;
};

// Told once, on the GUI thread, when a store is found locked (its path); told again only after the
// store was seen free in between. Empty: nothing is told.
void setStoreBusyHandler(std::function<void(const QString& path)> handler);
// Told once, on the GUI thread, by tellStoreFull: a store can only be read because the disk is full
// (its path); told again only after every store was seen with room in between. Empty: nothing is
// told. The start-up checks tell it, once for all stores; a write refused later says so itself.
void setStoreFullHandler(std::function<void(const QString& path)> handler);
void tellStoreFull(const QString& path);
// The caller has just told the user, in its own words, why an action's change to the store at path
// was not kept (empty path: to any store). The general notices of that trouble still on their way
// (the store found locked, the full disk) are not shown as a second message: they count as told.
void storeTroubleToldHere(const QString& path = QString());
// While one lives (GUI thread), the general notices wait: an action that tells its own outcome
// holds them over its waits, so its message takes their place. When the last hold goes, those it
// did not tell come, unless their trouble is over (the store was found free again meanwhile).
// Given a path, only that store's lock notice waits: an action that runs a long while in the
// background (an update) keeps the others' notices coming.
class StoreNoticeHold {
public:
    StoreNoticeHold();
    explicit StoreNoticeHold(const QString& path);
    ~StoreNoticeHold();
    StoreNoticeHold(const StoreNoticeHold&) = delete;
    StoreNoticeHold& operator=(const StoreNoticeHold&) = delete;

private:
    QString m_key; // empty: every notice
};

// The program's end: every wait for a store's lock ends at once, so no worker outlives the objects
// it uses. resumeStoreWaits undoes it (tests).
void endStoreWaits();
void resumeStoreWaits();

// What is known about the store behind a driver (a query's or a connection's), for telling an error
// in the user's words: the store could only be opened for reading because the disk was full.
bool driverOnFullDisk(const QSqlDriver* driver);

// The companions SQLite keeps beside a database ("-journal", "-wal", "-shm"): they belong to it and
// go (or move) with it.
const QStringList& sqliteCompanionSuffixes();
// Removes the companions of the database at path; false when one stays.
bool removeSqliteCompanions(const QString& path);

// SQLite's primary result code of an error (SQLITE_BUSY is 5), or -1 when it has none.
int sqlitePrimaryCode(const QSqlError& error);
// SQLite's extended result code (SQLITE_IOERR_SHMSIZE is 4874), or -1 when it has none.
int sqliteExtendedCode(const QSqlError& error);

} // namespace platform

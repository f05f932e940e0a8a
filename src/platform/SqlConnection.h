#pragma once
// A QSqlDatabase connection with a unique name, owned by one thread and removed when this object
// goes out of scope. Every database operation of the program opens one of these.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class SqlConnection {
public:
    enum Mode { CreateOrOpen, OpenExisting };
    // How long a statement waits for a lock another connection holds. The window's thread waits
    // briefly (kGuiBusyTimeoutMs), so a store locked by another program never freezes it; workers
    // wait kWorkerBusyTimeoutMs. Once a store was found locked, the window only tries it and
    // workers wait kGuiBusyTimeoutMs, until a connection finds it free again.
    static constexpr int kThreadDefault = -1;
    static constexpr int kGuiBusyTimeoutMs = 250;
    static constexpr int kWorkerBusyTimeoutMs = 5000;

    explicit SqlConnection(const QString& path, Mode mode = CreateOrOpen, int busyTimeoutMs = kThreadDefault);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    bool isOpen() const;
    QSqlDatabase database() const;
    QString errorText() const { return m_error; }
    void close();

    // Another connection (or program) held the store locked so that it could not even be read when
    // this one opened. Its statements then fail at once instead of waiting again.
    bool busy() const { return m_busy; }
    // Only readable (the folder takes no journal files): every write fails.
    bool readOnly() const { return m_readOnly; }

    // Switches the store to SQLite's write-ahead log, so a running read never holds up a write
    // and a write never holds up a read. The setting is kept in the file. True when the store now
    // uses it.
    bool useWal();

private:
    void open(const QString& path, const QString& options, int busyTimeoutMs);
    int probe();

    QString m_name;
    QString m_error;
    bool m_busy = false;
    bool m_readOnly = false;
};

// Told once, on the GUI thread, when a store is found locked (its path); told again only after the
// store was seen free in between. Empty: nothing is told.
void setStoreBusyHandler(std::function<void(const QString& path)> handler);

// The companions SQLite keeps beside a database ("-journal", "-wal", "-shm"): they belong to it and
// go (or move) with it.
const QStringList& sqliteCompanionSuffixes();
// Removes the companions of the database at path; false when one stays.
bool removeSqliteCompanions(const QString& path);

// SQLite's primary result code of an error (SQLITE_BUSY is 5), or -1 when it has none.
int sqlitePrimaryCode(const QSqlError& error);

} // namespace platform

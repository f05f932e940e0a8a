#pragma once
// Another connection that holds a SQLite store the way a long list load or another program does,
// until release() or the end of the object.
//   Reader:    an open read transaction (a channel list being read)
//   Writer:    the write lock (another writer in the middle of its work); reading stays possible
//   Exclusive: exclusive locking mode, as `PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;` in
//              another program: nobody else may read or write
#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace testsupport {

class StoreLock {
public:
    enum Kind { Reader, Writer, Exclusive };

    // A plain connection of its own, as another program has it: its first statement takes the lock.
    StoreLock(const QString& path, Kind kind)
        : m_name(QStringLiteral("store-lock-%1").arg(counter().fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open())
            return;
        QSqlQuery q(db);
        switch (kind) {
        case Reader:
            m_held = q.exec(QStringLiteral("BEGIN")) && q.exec(QStringLiteral("select count(*) from sqlite_master")) &&
                     q.next();
            break;
        case Writer:
            m_held = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            break;
        case Exclusive:
            m_held =
                q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) && q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            break;
        }
    }
    ~StoreLock() { release(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (m_name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        m_held = false;
    }

private:
    static QAtomicInteger<int>& counter()
    {
        static QAtomicInteger<int> n;
        return n;
    }

    QString m_name;
    bool m_held = false;
};

} // namespace testsupport

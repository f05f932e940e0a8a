#include "ReadOnlyFolder.h"
#include "StoreLock.h"
#include "TestRegistry.h"

#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using platform::SqlConnection;
using testsupport::StoreLock;

namespace {
QString makeStore(const QTemporaryDir& dir, bool wal)
{
    const QString path = dir.filePath(QStringLiteral("store.DAT"));
    SqlConnection conn(path);
    if (wal && !conn.useWal())
        return QString();
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("create table t (x)"));
    q.exec(QStringLiteral("insert into t values (1)"));
    return path;
}

QString journalMode(const QString& path)
{
    SqlConnection conn(path, SqlConnection::OpenExisting);
    QSqlQuery q(conn.database());
    return q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() ? q.value(0).toString() : QString();
}

// One write as the window makes it: its own connection, a transaction, a commit.
bool writeOnce(const QString& path, int value)
{
    SqlConnection conn(path, SqlConnection::OpenExisting);
    QSqlQuery q(conn.database());
    return q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
           q.exec(QStringLiteral("insert into t values (%1)").arg(value)) && q.exec(QStringLiteral("COMMIT"));
}

int count(const QString& path)
{
    SqlConnection conn(path, SqlConnection::OpenExisting);
    QSqlQuery q(conn.database());
    return q.exec(QStringLiteral("select count(*) from t")) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

class tst_SqlConnection : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { platform::setStoreBusyHandler({}); }

    // A list being read on another connection while the window writes: the write goes through
    // at once, and the mode stays in the file for every later connection.
    void writeGoesOnBesideARunningRead()
    {
        QTemporaryDir dir;
        const QString path = makeStore(dir, true);
        QVERIFY(!path.isEmpty());
        QCOMPARE(journalMode(path), QStringLiteral("wal"));
        StoreLock reading(path, StoreLock::Reader);
        QVERIFY(reading.held());
        QVERIFY(writeOnce(path, 2));
        QVERIFY(writeOnce(path, 3));
        QCOMPARE(count(path), 3);
        reading.release();
        QCOMPARE(journalMode(path), QStringLiteral("wal"));
    }

    // Another program holds the store: the window is told once which file it is, later
    // connections do not wait again, and once the store was free a new lock is told again.
    void lockedStoreIsToldOncePerLock()
    {
        QTemporaryDir dir;
        const QString path = makeStore(dir, true);
        QStringList told;
        platform::setStoreBusyHandler([&told](const QString& p) { told << p; });

        auto lock = std::make_unique<StoreLock>(path, StoreLock::Exclusive);
        QVERIFY(lock->held());
        for (int i = 0; i < 3; ++i) {
            SqlConnection conn(path, SqlConnection::OpenExisting);
            QVERIFY(conn.isOpen());
            QVERIFY(conn.busy());
            QSqlQuery q(conn.database());
            QVERIFY(!q.exec(QStringLiteral("select count(*) from t")));
            QCOMPARE(platform::sqlitePrimaryCode(q.lastError()), 5);
        }
        QVERIFY(!writeOnce(path, 2));
        QCoreApplication::processEvents();
        QCOMPARE(told, QStringList{path});

        lock.reset();
        QCOMPARE(count(path), 1);
        QVERIFY(writeOnce(path, 2));
        lock = std::make_unique<StoreLock>(path, StoreLock::Exclusive);
        QCOMPARE(count(path), -1);
        QCoreApplication::processEvents();
        QCOMPARE(told, (QStringList{path, path}));
    }

    // A write-ahead-log store in a folder that takes no new files is still read as it stands.
    void readOnlyFolderStillReads()
    {
        QTemporaryDir dir;
        const QString path = makeStore(dir, true);
        testsupport::ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.active())
            QSKIP(qPrintable(readOnly.whyInactive()));
        SqlConnection conn(path, SqlConnection::OpenExisting);
        QVERIFY(conn.isOpen());
        QVERIFY(conn.readOnly());
        QVERIFY(!conn.busy());
        QSqlQuery q(conn.database());
        QVERIFY2(q.exec(QStringLiteral("select count(*) from t")) && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(!q.exec(QStringLiteral("insert into t values (2)")));
    }
};

CORVANE_TEST(tst_SqlConnection)
#include "tst_SqlConnection.moc"

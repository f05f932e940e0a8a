#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "StoreLock.h"
#include "TestRegistry.h"

#include "platform/Job.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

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
    void cleanup()
    {
        platform::setStoreBusyHandler({});
        platform::setStoreFullHandler({});
        platform::resumeStoreWaits();
    }

    // A write-ahead-log store on a disk that is full: its memory file cannot be made again once
    // its last connection closed. Reads still see everything stored, the log's changes included
    // (a crash left them there); writes are refused as on a full disk; with room again, writes go
    // through. A connection that stays open while the disk fills keeps the store usable as it is.
    void fullDiskStillReads_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("all in the file") << "closed";
        QTest::newRow("changes left in the log") << "crash";
        QTest::newRow("filled while a connection is open") << "open";
    }
    void fullDiskStillReads()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        testsupport::FullDisk disk(dir.filePath(QStringLiteral("disk")));
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        QString path = disk.folder() + QStringLiteral("/store.DAT");
        std::unique_ptr<SqlConnection> keep;
        {
            SqlConnection conn(path);
            QVERIFY(conn.useWal());
            QSqlQuery q(conn.database());
            QVERIFY(q.exec(QStringLiteral("create table t (x)")));
            QVERIFY(q.exec(QStringLiteral("insert into t values (1)")));
            if (how == QLatin1String("crash")) {
                // The log is never played into the file, as when the program ends without closing:
                // a copy of file and log is what such an end leaves (no memory file).
                QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
                QVERIFY(q.exec(QStringLiteral("insert into t values (2)")));
                const QString left = disk.folder() + QStringLiteral("/left.DAT");
                QVERIFY(QFile::copy(path + QStringLiteral("-wal"), left + QStringLiteral("-wal")));
                QVERIFY(QFile::copy(path, left));
                path = left;
            }
        }
        if (how == QLatin1String("open"))
            keep = std::make_unique<SqlConnection>(path, SqlConnection::OpenExisting);
        QVERIFY(disk.fill());

        const int stored = how == QLatin1String("crash") ? 2 : 1;
        for (int connection = 0; connection < 3; ++connection) {
            SqlConnection conn(path, SqlConnection::OpenExisting);
            QVERIFY(conn.isOpen());
            QCOMPARE(conn.diskFull(), how != QLatin1String("open"));
            QSqlQuery q(conn.database());
            QVERIFY2(q.exec(QStringLiteral("select count(*) from t")) && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), stored);
            q.finish();
            const bool wrote = q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                               q.exec(QStringLiteral("insert into t values (9)")) && q.exec(QStringLiteral("COMMIT"));
            QVERIFY(!wrote);
            // The error is known to come from the full disk, whichever way it shows.
            const int code = platform::sqlitePrimaryCode(q.lastError());
            QVERIFY2(code == 13 || platform::driverOnFullDisk(q.driver()), qPrintable(q.lastError().text()));
            q.exec(QStringLiteral("ROLLBACK"));
        }
        keep.reset();

        disk.empty();
        QVERIFY(writeOnce(path, 3));
        QCOMPARE(count(path), stored + 1);
    }

    // The program's end ends a worker's wait for a store another program holds, however long that
    // wait was to be, so the worker is gone before the objects it uses.
    void storeWaitsEndWhenTheProgramEnds()
    {
        QTemporaryDir dir;
        const QString path = makeStore(dir, true);
        StoreLock lock(path, StoreLock::Exclusive);
        QVERIFY(lock.held());
        std::atomic_bool started{false};
        std::atomic_bool busy{false};
        platform::Job job;
        job.start([&](platform::JobContext&) {
            started = true;
            SqlConnection conn(path, SqlConnection::OpenExisting, 600000);
            busy = conn.busy();
        });
        QTRY_VERIFY(started.load());
        platform::endStoreWaits();
        platform::Job::waitForAll();
        QVERIFY(job.wait(0));
        QVERIFY(busy.load());
        QCoreApplication::processEvents(); // the lock's notice, for no one
    }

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

    // An action that tells its own outcome holds the lock notices over its wait. Told there, a
    // store's notice is dropped (another store's still comes); not told, it comes after the action,
    // unless the store was found free meanwhile. A hold for one store (a long background run)
    // keeps only that store's notice: the other's comes at once.
    void anActionsOwnMessageTakesTheNoticesPlace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("oneStore");      // the hold is for the first store only
        QTest::addColumn<QStringList>("during"); // the stores named while the action runs
        QTest::addColumn<QStringList>("told");   // the stores named afterwards
        for (const bool oneStore : {false, true}) {
            const QString suffix = oneStore ? QStringLiteral(", held for the first store") : QString();
            const QStringList during = oneStore ? QStringList{"second"} : QStringList();
            const QStringList second = oneStore ? QStringList() : QStringList{"second"};
            QTest::newRow(qPrintable("told its own about the first store" + suffix))
                << "told first" << oneStore << during << second;
            QTest::newRow(qPrintable("told nothing" + suffix))
                << "nothing" << oneStore << during << QStringList{"first"} + second;
            QTest::newRow(qPrintable("the first store free again" + suffix))
                << "first freed" << oneStore << during << second;
        }
    }
    void anActionsOwnMessageTakesTheNoticesPlace()
    {
        QFETCH(QString, action);
        QFETCH(bool, oneStore);
        QFETCH(QStringList, during);
        QFETCH(QStringList, told);
        QTemporaryDir dir;
        QTemporaryDir other;
        const QString first = makeStore(dir, true);
        const QString second = makeStore(other, true);
        QStringList named;
        platform::setStoreBusyHandler([&](const QString& p) { named << (p == first ? "first" : "second"); });
        auto lockFirst = std::make_unique<StoreLock>(first, StoreLock::Exclusive);
        StoreLock lockSecond(second, StoreLock::Exclusive);
        {
            const std::unique_ptr<platform::StoreNoticeHold> hold =
                oneStore ? std::make_unique<platform::StoreNoticeHold>(first)
                         : std::make_unique<platform::StoreNoticeHold>();
            QVERIFY(SqlConnection(first, SqlConnection::OpenExisting).busy());
            QVERIFY(SqlConnection(second, SqlConnection::OpenExisting).busy());
            QCoreApplication::processEvents(); // the action's wait
            QCOMPARE(named, during);
            named.clear();
            if (action == QLatin1String("told first")) {
                platform::storeTroubleToldHere(first);
            } else if (action == QLatin1String("first freed")) {
                lockFirst.reset();
                QVERIFY(!SqlConnection(first, SqlConnection::OpenExisting).busy());
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(named, told);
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

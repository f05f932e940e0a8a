#include "DialogRecorder.h"
#include "FullDisk.h"
#include "TestRegistry.h"
#include "app/StoreCheck.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "platform/SqlConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// How a store's error reaches the user: the cause in words, SQLite's code after them, and the code
// can be read back by the code that decides whether to go on (the update).
class tst_StoreErrors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
    }

    void causeAndCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("told");
        QTest::newRow("full") << "13"
                              << "database or disk is full"
                              << "The disk is full (Error 13)";
        // A full disk is told with its own code whichever way SQLite saw it.
        QTest::newRow("no room for the memory file") << "4874"
                                                     << "disk I/O error"
                                                     << "The disk is full (Error 13)";
        QTest::newRow("busy") << "5"
                              << "database is locked"
                              << "The file is locked by another program (Error 5)";
        QTest::newRow("locked table") << "6"
                                      << "database table is locked"
                                      << "The file is locked by another program (Error 6)";
        QTest::newRow("read-only") << "8"
                                   << "attempt to write a readonly database"
                                   << "The file cannot be written, as it or its folder is read-only (Error 8)";
        QTest::newRow("table missing") << "1"
                                       << "no such table: tblChannels"
                                       << "The file is damaged or is not a file of this program (Error 1)";
        QTest::newRow("damaged") << "11"
                                 << "database disk image is malformed"
                                 << "The file is damaged or is not a file of this program (Error 11)";
        QTest::newRow("not a database") << "26"
                                        << "file is not a database"
                                        << "The file is damaged or is not a file of this program (Error 26)";
        QTest::newRow("refused by a rule of the file")
            << "1811"
            << "feed refused"
            << "The file could not be read or written (Error 1811: feed refused)";
        QTest::newRow("read error") << "266"
                                    << "disk I/O error"
                                    << "The file could not be read or written (Error 266: disk I/O error)";
    }
    void causeAndCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, told);
        const QSqlError error(QStringLiteral("Unable to fetch row"), message, QSqlError::StatementError, code);
        QCOMPARE(storeCheck::errorText(error), told);
        const int shown = storeCheck::errorCode(told);
        QCOMPARE(shown, told.startsWith(QLatin1String("The disk is full")) ? 13 : code.toInt());
        QCOMPARE(storeCheck::errorCode(QStringLiteral("The video could not be added (") + told + QStringLiteral(").")),
                 shown);
    }

    // "Error" is a word of the user's language, and the code is still read back from it (the update
    // stops on it), as from a text made in English before the language changed.
    void errorIsInTheUsersLanguage()
    {
        modLanguages::detail::setLangData({QStringLiteral("<MSG_STOREERR02>Die Datei ist gesperrt</MSG_STOREERR02>"),
                                           QStringLiteral("<MSG_STOREERR06>Fehler</MSG_STOREERR06>")});
        const QString told = storeCheck::errorText(
            QSqlError(QString(), QStringLiteral("database is locked"), QSqlError::StatementError, QStringLiteral("5")));
        QCOMPARE(told, QStringLiteral("Die Datei ist gesperrt (Fehler 5)"));
        QCOMPARE(storeCheck::errorCode(told), 5);
        QCOMPARE(storeCheck::errorCode(QStringLiteral("The disk is full (Error 13)")), 13);
    }
    void cleanup() { modLanguages::detail::setLangData({}); }

    // A failed commit comes from Qt's driver without SQLite's code: no number is made up for it.
    void errorWithoutSqlitesCodeNamesNone()
    {
        const QSqlError commit(QStringLiteral("Unable to commit transaction"),
                               QStringLiteral("database or disk is full"), QSqlError::TransactionError);
        const QString told = storeCheck::errorText(commit);
        QCOMPARE(told, QStringLiteral("The file could not be read or written (database or disk is full)"));
        QCOMPARE(storeCheck::errorCode(told), -1);
    }

    // A store on a full disk is told as such whichever way the disk shows it: its memory file cannot
    // be made, or (a connection keeps it) the write itself has no room.
    void fullDiskIsFullWhicheverWayItShows_data()
    {
        QTest::addColumn<bool>("keepOpen");
        QTest::newRow("memory file gone") << false;
        QTest::newRow("memory file kept") << true;
    }
    void fullDiskIsFullWhicheverWayItShows()
    {
        QFETCH(bool, keepOpen);
        testsupport::DialogRecorder rec; // the full-disk notice
        QTemporaryDir dir;
        testsupport::FullDisk disk(dir.filePath(QStringLiteral("disk")));
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        const QString path = disk.folder() + QStringLiteral("/store.DAT");
        {
            platform::SqlConnection conn(path);
            QVERIFY(conn.useWal());
            QVERIFY(QSqlQuery(conn.database()).exec(QStringLiteral("create table t (x)")));
        }
        std::unique_ptr<platform::SqlConnection> keep;
        if (keepOpen)
            keep = std::make_unique<platform::SqlConnection>(path, platform::SqlConnection::OpenExisting);
        QVERIFY(disk.fill());
        QCOMPARE(storeCheck::checkWrite(path), storeCheck::WriteCheck::DiskFull);
        QVERIFY(!storeCheck::canWrite(path));
        // Told alike whether SQLite refused the write for want of room or as read-only.
        {
            platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
            QSqlQuery q(conn.database());
            QVERIFY(!q.exec(QStringLiteral("insert into t values (zeroblob(1000000))")));
            QCOMPARE(storeCheck::errorText(q.lastError(), q.driver()), QStringLiteral("The disk is full (Error 13)"));
        }
        keep.reset();
        disk.empty();
        QCOMPARE(storeCheck::checkWrite(path), storeCheck::WriteCheck::Writable);
        QCoreApplication::processEvents(); // the notice comes to this test's recorder
    }

    void textWithoutACodeHasNone() { QCOMPARE(storeCheck::errorCode(QStringLiteral("Error in the middle")), -1); }
};

CORVANE_TEST(tst_StoreErrors)
#include "tst_StoreErrors.moc"

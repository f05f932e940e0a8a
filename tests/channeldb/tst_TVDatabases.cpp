#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "channeldb/TVDatabases.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace channeldb;
using testsupport::ChannelDbBuilder;

class tst_TVDatabases : public QObject {
    Q_OBJECT
private slots:
    void channelFileNames_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("name");
        QTest::newRow("3.10") << 3 << 10 << "TV310.DAT";
        QTest::newRow("31.0 shares the name") << 31 << 0 << "TV310.DAT";
        QTest::newRow("1.0") << 1 << 0 << "TV10.DAT";
    }
    void channelFileNames()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, name);
        QCOMPARE(tvDatabaseFileName(major, minor), name);
    }

    void userFileNames_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("Default") << "Default"
                                 << "USER.DAT";
        QTest::newRow("default any case") << "dEFAULT"
                                          << "USER.DAT";
        QTest::newRow("empty") << ""
                               << "USER.DAT";
        QTest::newRow("plain") << "Anna Maria"
                               << "USERAnna Maria.DAT";
        QTest::newRow("slash") << "../x"
                               << "";
        QTest::newRow("separator") << "a/b"
                                   << "";
        QTest::newRow("backslash") << "a\\b"
                                   << "";
        QTest::newRow("dot dot") << "a..b"
                                 << "";
        QTest::newRow("control") << QStringLiteral("a\nb") << "";
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "";
    }
    void userFileNames()
    {
        QFETCH(QString, user);
        QFETCH(QString, name);
        QCOMPARE(userDatabaseFileName(user), name);
    }

    void refusedUserNameIsToldAndCreatesNothing()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        QString dbTVUSER = QStringLiteral("old");
        dbCreateDBTVUser(QStringLiteral("../../evil"), dbTVUSER);
        QVERIFY(dbTVUSER.isEmpty());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.texts().first().contains(QStringLiteral("../../evil")));
        QVERIFY(!QFile::exists(folder.dataHome() + QStringLiteral("/evil.DAT")));
    }

    void userDatabaseIsCreatedWithItsTables()
    {
        testsupport::TempProgramFolder folder;
        QString dbTVUSER;
        dbCreateDBTVUser(QStringLiteral("DEFAULT"), dbTVUSER);
        QCOMPARE(dbTVUSER, folder.programFolder() + QStringLiteral("/USER.DAT"));
        QVERIFY(QFile::exists(dbTVUSER));
        saveData(dbTVUSER, QStringLiteral("Some Channel"), QStringLiteral("1"));
        QCOMPARE(getData(dbTVUSER, QStringLiteral("Some Channel"), QStringLiteral("0")), QStringLiteral("1"));
    }

    void seedCopySwapsOnlyTheFirstMarker()
    {
        const QByteArray bundle = QByteArray("cOrVaNeDb! format 3") + '\0' + QByteArray("..CorvaneDB!..");
        const QByteArray copy = seedCopy(bundle);
        QCOMPARE(copy.size(), bundle.size() - 4);
        QCOMPARE(copy, QByteArray("SQLite format 3") + '\0' + QByteArray("..CorvaneDB!.."));
    }

    void newDatabaseComesFromTheBundledSeed()
    {
        testsupport::TempProgramFolder folder;
        QString dbTV;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        QCOMPARE(dbTV, folder.programFolder() + QLatin1Char('/') + tvDatabaseFileName());
        QVERIFY(created);
        ChannelDbBuilder sql;
        // The seed's catalogue: every channel type, sources, and a list source with its site definition.
        const QVariantList types =
            sql.column(dbTV, QStringLiteral("select distinct channel_type from tblChannels order by 1"));
        QCOMPARE(types, (QVariantList{"App", "Radio", "Stream", "TV", "Video"}));
        const QString ident = sql.value(dbTV, QStringLiteral("select feed_list_ident from tblFeeds where feed_list "
                                                             "limit 1"))
                                  .toString();
        QVERIFY(!ident.isEmpty());
        QVERIFY(!getData(dbTV, ident.toLower() + QStringLiteral("_nameIdent"), QString()).isEmpty());
        QVERIFY(sql.value(dbTV, QStringLiteral("select count(*) from tblFeeds f where not exists (select 1 from "
                                               "tblChannels c where c.channel_id=f.channel_id)"))
                    .toInt() == 0);

        // A second start leaves the file alone.
        sql.exec(dbTV, QStringLiteral("delete from tblChannels"));
        bool again = false;
        dbCreateDBTV(false, dbTV, again);
        QVERIFY(!again);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
    }

    void emptyDatabaseHasTheSchemaAndNoRows()
    {
        testsupport::TempProgramFolder folder;
        QString dbTV;
        bool created = false;
        dbCreateDBTV(true, dbTV, created);
        QVERIFY(!created);
        ChannelDbBuilder sql;
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblFeeds")).toInt(), 0);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblData")).toInt(), 0);
    }

    void unusableSeedGivesTheEmptySchema_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::newRow("empty bundle") << QByteArray();
        QTest::newRow("not a database") << QByteArray("CorvaneDB! this is no database at all");
        QByteArray cut = bundledSeed();
        cut.truncate(600);
        QTest::newRow("truncated seed") << cut;
    }
    void unusableSeedGivesTheEmptySchema()
    {
        QFETCH(QByteArray, seed);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/TV10.DAT");
        QVERIFY(!createChannelDatabase(path, false, seed));
        ChannelDbBuilder sql;
        QCOMPARE(sql.value(path, QStringLiteral("select count(*) from tblChannels")), QVariant(0));
        saveData(path, QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(getData(path, QStringLiteral("k"), QString()), QStringLiteral("v"));
    }

    void keysAreCleanedAndCaseCounts()
    {
        ChannelDbBuilder b;
        QCOMPARE(fixTVData(QStringLiteral("a'b c\"d;e#f:g")), QStringLiteral("abcdefg"));
        saveData(b.dbTV(), QStringLiteral("My Site:'#"), QStringLiteral("it's; \"quoted\""));
        QCOMPARE(getData(b.dbTV(), QStringLiteral("MySite"), QString()), QStringLiteral("it's; \"quoted\""));
        QCOMPARE(getData(b.dbTV(), QStringLiteral("mysite"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        // Replacing keeps one row.
        saveData(b.dbTV(), QStringLiteral("MySite"), QString());
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblData")).toInt(), 1);
        QCOMPARE(getData(b.dbTV(), QStringLiteral("MySite"), QStringLiteral("dflt")), QString());
        // A key made only of removed characters is the empty key.
        saveData(b.dbTV(), QStringLiteral("' :"), QStringLiteral("x"));
        QCOMPARE(getData(b.dbTV(), QString(), QString()), QStringLiteral("x"));
    }

    void missingFileReadsEmptyAndWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/none.DAT");
        QCOMPARE(getData(path, QStringLiteral("UpdateDate"), QStringLiteral("2010-01-01")), QString());
        saveData(path, QStringLiteral("UpdateDate"), QStringLiteral("x"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(getData(QString(), QStringLiteral("k"), QStringLiteral("d")), QString());
    }

    void markFavoritesCopiesTheUsersFlagsAndRatings()
    {
        ChannelDbBuilder b;
        b.addChannel(1, QStringLiteral("one"), false);
        b.addChannel(2, QStringLiteral("two"), true, 3);
        b.addChannel(3, QStringLiteral("three"), true);
        b.addChannel(4, QStringLiteral("four"), true, 2);
        b.addUserRow(1, 1);             // favourite, not rated
        b.addUserRow(2, 0, 0);          // dropped favourite and rating
        b.addUserRow(3, QVariant(), 4); // only rated
        b.addUserRow(99, 1, 5);         // channel not in the catalogue
        MarkFavorites(b.dbTVUSER(), b.dbTV());
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_favorite from tblChannels order by channel_id")),
                 (QVariantList{1, 0, 0, 1}));
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_myrating from tblChannels order by channel_id")),
                 (QVariantList{0, 0, 4, 2}));
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 4);
    }
};

CORVANE_TEST(tst_TVDatabases)
#include "tst_TVDatabases.moc"

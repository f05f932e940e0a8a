/*
 * Tests the modTV row writers against SQLite files made by ChannelDbBuilder. A row is inserted
 * when its id is new and otherwise updated in place. Values are bound rather than pasted into SQL,
 * and columns the writer does not own, such as the user's rating, survive an update. Writers
 * return an error string and show no dialog, which DialogRecorder confirms.
 */
#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "TestRegistry.h"
#include "channeldb/modTV_db.h"

#include <QFile>
#include <QTest>

using channeldb::ChannelRow;
using channeldb::FeedRow;
using testsupport::ChannelDbBuilder;

class tst_RowUpserts : public QObject {
    Q_OBJECT

    static ChannelRow channel(int id, const QString& name, bool favorite = false)
    {
        ChannelRow r;
        r.channel_id = id;
        r.channel_name = name;
        r.channel_type = QStringLiteral("TV");
        r.channel_adddate = QDateTime(QDate(2011, 5, 6), QTime(10, 20, 30));
        r.channel_favorite = favorite;
        return r;
    }

private slots:
    void channelInsertThenUpdateKeepsOneRowAndTheRating()
    {
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        // Quotes, a semicolon and a SQL comment marker must come back unchanged, which holds only
        // when the values are bound as parameters.
        const QString tricky = QStringLiteral("It's \"quoted\"; -- drop table tblChannels;");
        modTV::dbAddUpdateChannel(b.dbTV(), 7, tricky, QStringLiteral("Radio"), QStringLiteral("English"), 3, 9,
                                  QDateTime(QDate(2011, 5, 6), QTime(10, 20, 30)), true, QStringLiteral("News"), tricky,
                                  2, QStringLiteral("http://i/x.jpg"), false, true);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_name from tblChannels where channel_id=7")),
                 QVariant(tricky));
        QVERIFY(b.value(b.dbTV(), QStringLiteral("select channel_myrating from tblChannels")).isNull());
        // The add date is stored as text, with a space between the date and the time.
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_adddate from tblChannels")),
                 QVariant(QStringLiteral("2011-05-06 10:20:30")));

        // This rating is set outside the writer, and the update below must leave it in place while
        // changing the name and the favourite flag.
        b.exec(b.dbTV(), QStringLiteral("update tblChannels set channel_myrating=4"));
        modTV::dbAddUpdateChannel(b.dbTV(), channel(7, QStringLiteral("Renamed"), false));
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 1);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_name from tblChannels")),
                 QVariant(QStringLiteral("Renamed")));
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_myrating from tblChannels")).toInt(), 4);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_favorite from tblChannels")).toInt(), 0);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void onlyTheFirstOfTwoRowsWithOneIdChanges()
    {
        ChannelDbBuilder b;
        // Both rows have id 5; the update reaches only the first by rowid, and the second keeps
        // its name.
        b.addChannel(5, QStringLiteral("first"));
        b.addChannel(5, QStringLiteral("second"));
        modTV::dbAddUpdateChannel(b.dbTV(), channel(5, QStringLiteral("changed")));
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_name from tblChannels order by rowid")),
                 (QVariantList{"changed", "second"}));
    }

    void feedMovesToTheChannelGiven()
    {
        ChannelDbBuilder b;
        FeedRow f;
        f.feed_id = 40;
        f.channel_id = 1;
        f.feed_url = QStringLiteral("http://a/'x'");
        f.feed_list = true;
        f.feed_InputSearch = true;
        f.feed_locale = QStringLiteral("DE,AT");
        modTV::dbAddUpdateFeed(b.dbTV(), f);
        // Writing feed 40 again with channel 2 updates the one row instead of adding another. The
        // three flags set across both writes sum to 3.
        f.channel_id = 2;
        f.feed_noembed = true;
        modTV::dbAddUpdateFeed(b.dbTV(), f);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 1);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_id from tblFeeds")).toInt(), 2);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select feed_url from tblFeeds")), QVariant(f.feed_url));
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select feed_inputSearch + feed_list + feed_noembed from tblFeeds"))
                     .toInt(),
                 3);
    }

    void missingFileIsSilentAndBrokenTableIsReturned()
    {
        testsupport::DialogRecorder dialogs;
        QTemporaryDir dir;
        // A missing file gives an empty error string and no dialog.
        QVERIFY(modTV::dbAddUpdateChannel(dir.path() + QStringLiteral("/none.DAT"), channel(1, QStringLiteral("x")))
                    .isEmpty());

        ChannelDbBuilder b;
        b.exec(b.dbTV(), QStringLiteral("drop table tblFeeds"));
        const QString error = modTV::dbAddUpdateFeed(b.dbTV(), FeedRow{});
        // Told in the user's words, with SQLite's code after them.
        QVERIFY2(error.contains(QStringLiteral("damaged")), qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral("(Error 1)")), qPrintable(error));
        QVERIFY(dialogs.messages.isEmpty()); // the writer tells no one: its caller does
    }

    void eachWriteNeedsOnlyItsOwnTable_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::newRow("no tblFeeds") << "tblFeeds";
        QTest::newRow("no tblData") << "tblData";
    }
    // Dropping a table the channel writer does not use leaves channel writes working, so that
    // writer needs neither tblFeeds nor tblData.
    void eachWriteNeedsOnlyItsOwnTable()
    {
        QFETCH(QString, dropped);
        testsupport::DialogRecorder dialogs;
        ChannelDbBuilder b;
        b.exec(b.dbTV(), QStringLiteral("drop table ") + dropped);
        QCOMPARE(modTV::dbAddUpdateChannel(b.dbTV(), channel(7, QStringLiteral("seven"))), QString());
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_name from tblChannels where channel_id=7")),
                 QVariant(QStringLiteral("seven")));
    }

    void addFavoriteSetsTheFlagAndKeepsTheRating()
    {
        ChannelDbBuilder b;
        // Channel 3 keeps its rating of 5 when it becomes a favourite, while id 8 gets a new row
        // whose rating is null.
        b.addUserRow(3, 0, 5);
        QCOMPARE(modTV::addFavorite(b.dbTVUSER(), QStringLiteral("3")), QString());
        QCOMPARE(modTV::addFavorite(b.dbTVUSER(), QStringLiteral("8")), QString());
        // A user database that is not there took nothing, and says so.
        QVERIFY(!modTV::addFavorite(b.folder() + QStringLiteral("/none.DAT"), QStringLiteral("9")).isEmpty());
        // The failed call must not create the missing user database.
        QVERIFY(!QFile::exists(b.folder() + QStringLiteral("/none.DAT")));
        QCOMPARE(b.value(b.dbTVUSER(), QStringLiteral("select channel_myrating from tblChannels where channel_id=3"))
                     .toInt(),
                 5);
        QVERIFY(modTV::isChannelFavorite(b.dbTVUSER(), QStringLiteral("3")));
        QVERIFY(modTV::isChannelFavorite(b.dbTVUSER(), QStringLiteral("8")));
        QVERIFY(b.value(b.dbTVUSER(), QStringLiteral("select channel_myrating from tblChannels where channel_id=8"))
                    .isNull());
        QCOMPARE(modTV::favoriteChannelIds(b.dbTVUSER()), (QSet<int>{3, 8}));
    }

    void favoriteTestsThatFindNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("no row") << "12" << true;
        QTest::newRow("rating only") << "4" << true;
        QTest::newRow("not a number") << "4 or 1=1" << true;
        QTest::newRow("no file") << "4" << false;
    }
    // Each row must find no favourite. The id text is never run as SQL, so "4 or 1=1" matches
    // nothing and adds no row when passed to addFavorite.
    void favoriteTestsThatFindNothing()
    {
        QFETCH(QString, id);
        QFETCH(bool, withFile);
        ChannelDbBuilder b;
        b.addUserRow(4, QVariant(), 3);
        const QString path = withFile ? b.dbTVUSER() : b.folder() + QStringLiteral("/none.DAT");
        QVERIFY(!modTV::isChannelFavorite(path, id));
        modTV::addFavorite(b.dbTVUSER(), QStringLiteral("4 or 1=1"));
        QCOMPARE(b.value(b.dbTVUSER(), QStringLiteral("select count(*) from tblChannels")).toInt(), 1);
    }
};

CORVANE_TEST(tst_RowUpserts)
#include "tst_RowUpserts.moc"

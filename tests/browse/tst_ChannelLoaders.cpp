/*
 * Tests browse::loadBrowseList and browse::loadHomeList on two channel databases filled once in
 * initTestCase: browseDb for the letter and category list, homeDb for the home list of featured
 * and favorite channels. Each load returns a LoadResult whose rows pair with its cams array, plus
 * counters and the ranQuery, cancelled and error fields. The helpers names, rowsMatchArray and
 * feedIds reduce a result to plain values for comparison.
 */
#include "BrowseFixture.h"
#include "TestRegistry.h"
#include "browse/ChannelLoaders.h"

#include <QFile>
#include <QTest>

using namespace browsetest;
using browse::LoadResult;

namespace {

QStringList names(const LoadResult& r)
{
    QStringList out;
    for (const browse::ListedCam& l : r.rows)
        out << l.cam->Name;
    return out;
}

// Each row carries its own record and the record's index in the array.
bool rowsMatchArray(const LoadResult& r)
{
    if (r.rows.size() != r.cams.size())
        return false;
    for (int i = 0; i < r.rows.size(); ++i)
        if (r.rows[i].cam != r.cams[i] || r.rows[i].tag != i)
            return false;
    return true;
}

// Lists the ids of a channel's source slots in order, showing an empty slot as -1 so that its
// position is checked too.
QList<int> feedIds(const clsVideoPtr& cam)
{
    QList<int> out; // -1 for an empty slot
    for (const clsFeedPtr& f : cam->Feeds)
        out << (f ? f->id : -1);
    return out;
}

} // namespace

class tst_ChannelLoaders : public QObject {
    Q_OBJECT
    testsupport::ChannelDbBuilder browseDb;
    testsupport::ChannelDbBuilder homeDb;

    // Builds a request on browseDb's two files for the given category and letter, with the region
    // code US; the other fields stay as written.
    browse::BrowseRequest browseRequest(const QString& category = {}, const QString& letter = QStringLiteral("A"))
    {
        return {browseDb.dbTV(), browseDb.dbTVUSER(), QString(), category, letter, true, QStringLiteral("US")};
    }

private slots:
    void initTestCase()
    {
        Chan alpha(1, "Alpha");
        // A rating total of 14 over 4 votes gives the loaded Rating 3.5.
        alpha.rating = 14;
        alpha.votes = 4;
        addChan(browseDb, alpha);
        addFeed(browseDb, {11, 1});
        addFeed(browseDb, {12, 1, "All", true});
        addFeed(browseDb, {13, 1, "US"});
        addChan(browseDb, {2, "Amber", "TV", "", "", "", true, false, true});
        addFeed(browseDb, {21, 2});
        addChan(browseDb, {3, "Arrow"});
        addFeed(browseDb, {31, 3, "All", true});
        addChan(browseDb, {4, "Atlas"});
        addFeed(browseDb, {41, 4, "UK"});
        addFeed(browseDb, {42, 4, "DE"});
        addChan(browseDb, {5, "Avid", "TV", "", "", "", true});
        addFeed(browseDb, {51, 5});
        addChan(browseDb, {6, "Axe", "TV", "", "", "", true});
        addFeed(browseDb, {61, 6});
        // Axe's user row has 1 and Avid's has 0, and only Axe is listed in the Favorites view.
        browseDb.addUserRow(6, 1);
        browseDb.addUserRow(5, 0);
        addChan(browseDb, {7, "Azure"});
        addFeed(browseDb, {71, 7, "UK"});
        addFeed(browseDb, {72, 7, "All"});
        // Storing 1 under Axe's name in the user database marks it as opened, which clears the
        // bold on its row.
        setData(browseDb, browseDb.dbTVUSER(), "Axe", "1");

        Chan feat(1, "Feat", "TV", "", "", "", false, true);
        addChan(homeDb, feat);
        Feed blank(101, 1);
        // The space in this URL comes back percent-encoded in the loaded source.
        blank.url = "http://a b/";
        addFeed(homeDb, blank);
        addFeed(homeDb, {102, 1, "All", true});
        Feed noUrl(103, 1);
        // Feed 103 has an empty URL and is not among the loaded sources.
        noUrl.url = "";
        addFeed(homeDb, noUrl);
        addChan(homeDb, {2, "Fav", "Video", "", "", "", true});
        Feed list(201, 2);
        list.list = true;
        list.listIdent = "My Site";
        list.videoURL = "http://own/";
        addFeed(homeDb, list);
        homeDb.addUserRow(2, 1);
        setData(homeDb, homeDb.dbTV(), "mysite_videoURL", "http://site/");
        // Fake carries a favorite mark but has no user row, so the favorites switch does not list
        // it.
        addChan(homeDb, {3, "Fake", "TV", "", "", "", true});
        addFeed(homeDb, {301, 3});
        // A featured channel with an empty name is left out of the home list.
        addChan(homeDb, {4, "", "TV", "", "", "", false, true});
        addFeed(homeDb, {401, 4});
        addChan(homeDb, {5, "OnlyEmpty", "TV", "", "", "", false, true});
        addFeed(homeDb, noUrl = Feed(501, 5));
        // The URL is blanked in the table directly, so this channel's only feed has none and the
        // channel is not listed.
        homeDb.exec(homeDb.dbTV(), "update tblFeeds set feed_url='' where feed_id=501");
        addChan(homeDb, {6, "Regional", "TV", "", "", "", false, true});
        addFeed(homeDb, {601, 6, "UK"});
        // Regional reaches the US only through its All feed; the UK feed is left out of its slots.
        addFeed(homeDb, {602, 6, "All"});
    }

    void browseKeepsOnlineChannelsWithKeptFeeds()
    {
        const LoadResult r = browse::loadBrowseList(browseRequest());
        QVERIFY(r.ranQuery);
        // Amber is offline, Arrow has only offline feeds, Atlas none in the region.
        QCOMPARE(names(r), QStringList({"Alpha", "Avid", "Axe", "Azure"}));
        QVERIFY(rowsMatchArray(r));
        QCOMPARE(r.skipped, 3);
        QCOMPARE(r.dropped, 2);
        QCOMPARE(r.rows[0].cam->Rating, 3.5);
        // Avid has no votes and its Rating reads 0.0.
        QCOMPARE(r.rows[1].cam->Rating, 0.0);
        // Sources are read when a channel is selected; the list's records carry none.
        QVERIFY(!r.rows[0].cam->feedAt(0));
        // Seen markers: only Axe was opened.
        QCOMPARE(r.rows[2].bold, false);
        QCOMPARE(r.rows[0].bold, true);
    }

    // Bolt reaches the US through its US,UK feed. skipped counts only what the chosen letter
    // covers: the A channels give three, Bolt one, and C nothing.
    void browseReadsOnlyTheFeedsOfItsView_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("skipped");
        QTest::newRow("all") << "All" << QStringList{"Alpha", "Avid", "Axe", "Azure", "Bolt"} << 4;
        QTest::newRow("B") << "B" << QStringList{"Bolt"} << 1;
        QTest::newRow("C") << "C" << QStringList{} << 0;
    }
    void browseReadsOnlyTheFeedsOfItsView()
    {
        QFETCH(QString, letter);
        QFETCH(QStringList, expected);
        QFETCH(int, skipped);
        testsupport::ChannelDbBuilder db;
        // Copies browseDb's channel file before adding Bolt, so the shared fixture stays unchanged
        // for the other slots.
        QFile::remove(db.dbTV());
        QFile::copy(browseDb.dbTV(), db.dbTV());
        addChan(db, {8, "Bolt"});
        addFeed(db, {81, 8, "UK"});
        addFeed(db, {82, 8, "US,UK"});
        const LoadResult r =
            browse::loadBrowseList({db.dbTV(), browseDb.dbTVUSER(), QString(), QString(), letter, true, "US"});
        QCOMPARE(names(r), expected);
        QCOMPARE(r.skipped, skipped);
        QVERIFY(rowsMatchArray(r));
    }

    void browseFavoritesFollowTheUserDatabase()
    {
        const LoadResult r = browse::loadBrowseList(browseRequest("Favorites"));
        QCOMPARE(names(r), QStringList({"Axe"}));
    }

    void browseWithoutDatabaseReadsNothing()
    {
        browse::BrowseRequest req = browseRequest();
        req.dbTV = browseDb.folder() + "/missing.DAT";
        const LoadResult r = browse::loadBrowseList(req);
        QVERIFY(!r.ranQuery);
        QVERIFY(r.rows.isEmpty());
    }

    void browseStopsWhenCancelled()
    {
        // The cancel check answers true at once, so the load stops with no rows.
        const LoadResult r = browse::loadBrowseList(browseRequest({}, "All"), [] { return true; });
        QVERIFY(r.cancelled);
        QVERIFY(r.rows.isEmpty());
    }

    void namesAreCleanedAndMarkersLookedUpUnderTheStoredName()
    {
        testsupport::ChannelDbBuilder db;
        addChan(db, {1, "Bad#Name", "TV", "", "", "x#y"});
        addFeed(db, {1, 1});
        addChan(db, {2, "Bold"});
        addFeed(db, {2, 2});
        // The replacement pairs turn Bad#Name into Good-Name and the description x#y into x-y; the
        // seen marker stored under Good-Name then clears its bold.
        setData(db, db.dbTV(), "BADCHARS", "#,-|Bad-,Good-|");
        setData(db, db.dbTVUSER(), "Good-Name", "1");
        // Region filtering is off here, so both channels' feeds count regardless of region.
        browse::BrowseRequest req{db.dbTV(), db.dbTVUSER(), QString(), QString(), "All", false, QString()};
        LoadResult r = browse::loadBrowseList(req);
        QCOMPARE(names(r), QStringList({"Good-Name", "Bold"}));
        QCOMPARE(r.rows[0].cam->Description, QString("x-y"));
        QCOMPARE(r.rows[0].name, QString("Good-Name"));
        QCOMPARE(r.rows[0].bold, false);
        QCOMPARE(r.rows[1].bold, true);

        QFile::remove(db.dbTVUSER());
        r = browse::loadBrowseList(req);
        QCOMPARE(r.rows[1].bold, false); // no user database: nothing is bold
    }

    void homeSwitchesChooseTheChannels_data()
    {
        QTest::addColumn<bool>("featured");
        QTest::addColumn<bool>("favorites");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("both") << true << true << QStringList{"Feat", "Fav", "Regional"};
        QTest::newRow("featured") << true << false << QStringList{"Feat", "Regional"};
        QTest::newRow("favorites") << false << true << QStringList{"Fav"};
        QTest::newRow("none") << false << false << QStringList{};
    }
    void homeSwitchesChooseTheChannels()
    {
        QFETCH(bool, featured);
        QFETCH(bool, favorites);
        QFETCH(QStringList, expected);
        const LoadResult r =
            browse::loadHomeList({homeDb.dbTV(), homeDb.dbTVUSER(), featured, favorites, true, QStringLiteral("US")});
        QCOMPARE(names(r), expected);
        QVERIFY(rowsMatchArray(r));
        // No query runs when both switches are off.
        QCOMPARE(r.ranQuery, featured || favorites);
        QVERIFY(r.error.isNull());
    }

    void homeReadsFullSources()
    {
        const LoadResult r = browse::loadHomeList({homeDb.dbTV(), homeDb.dbTVUSER(), true, true, true, "US"});
        QCOMPARE(r.rows.size(), 3);
        const clsVideoPtr feat = r.rows[0].cam;
        // Feat keeps only feed 101: 102 is offline and 103 has no URL.
        QCOMPARE(feedIds(feat), QList<int>({101, -1, -1, -1}));
        const clsFeed& f = *feat->Feeds[0];
        QCOMPARE(f.URL, QString("http://a%20b/"));
        QCOMPARE(f.Name, QString("Feat"));
        QCOMPARE(f.Source, QString("src101"));
        QVERIFY(f.InputSearch);
        QCOMPARE(f.pageType, QString("own"));
        // A list source takes its rules from the site definition, even the missing ones.
        const clsFeed& list = *r.rows[1].cam->Feeds[0];
        QCOMPARE(list.VideoURL, QString("http://site/"));
        QCOMPARE(list.pageType, QString());
        QCOMPARE(feedIds(r.rows[2].cam), QList<int>({602, -1, -1}));
    }

    void homeReportsARejectedStatement()
    {
        testsupport::ChannelDbBuilder db;
        // Without tblChannels the statement fails, and the result carries an error message instead
        // of rows.
        db.exec(db.dbTV(), "drop table tblChannels");
        const LoadResult r = browse::loadHomeList({db.dbTV(), db.dbTVUSER(), true, true, false, "All"});
        QVERIFY(r.rows.isEmpty());
        QVERIFY2(r.error.text().contains("damaged") && r.error.text().endsWith("(Error 1)"),
                 qPrintable(r.error.text()));
    }
};

CORVANE_TEST(tst_ChannelLoaders)
#include "tst_ChannelLoaders.moc"

// The window's operations on its channel arrays: the snapshot with its in-memory filter, and the
// Favorites collection channel.
#include "BrowseWindowFixture.h"
#include "TestPictures.h"
#include "TestRegistry.h"

#include <QFileInfo>
#include <QImage>

using namespace browsetest;

namespace {

// Builds a channel record with no database behind it; Feeds is assigned only when sources are
// passed, so the default argument leaves the record's own starting list.
clsVideoPtr channel(int id, const QString& name, const QString& type, QList<clsFeedPtr> feeds = {})
{
    auto c = std::make_shared<clsVideo>();
    c->id = id;
    c->Name = name;
    c->Type = type;
    if (!feeds.isEmpty())
        c->Feeds = feeds;
    return c;
}

clsFeedPtr source(int id, const QString& name, const QString& imageURL = {})
{
    auto f = std::make_shared<clsFeed>();
    f->id = id;
    f->Name = name;
    f->URL = QStringLiteral("http://play/%1").arg(id);
    f->Description = name + QStringLiteral(" notes");
    f->imageURL = imageURL;
    return f;
}

} // namespace

class tst_ChannelArrays : public QObject {
    Q_OBJECT
private slots:
    // makeCamCache copies aCams into the snapshot aCamCache, and makeCacheCopy refills aCams with
    // the snapshot records that pass a category and search filter; both arrays hold the same
    // shared pointers.
    void snapshotSharesTheRecordsOfTheList()
    {
        Window f;
        auto fav = channel(1, "Fav", "TV");
        fav->Favorite = true;
        auto radio = channel(2, "Radio one", "Radio");
        auto video = channel(3, "Clip", "Video");
        f.w->aCams = {fav, radio, video};
        f.w->makeCamCache();
        QCOMPARE(f.w->aCamCache, QList<clsVideoPtr>({fav, radio, video}));

        // Only fav carries the Favorite mark, so the Favorites filter with an empty search keeps
        // just that one record.
        f.w->makeCacheCopy(QStringLiteral("Favorites"), QString());
        QCOMPARE(f.w->aCams, QList<clsVideoPtr>({fav}));
        // A mark changed through the list is seen through the snapshot: one record, two arrays.
        f.w->aCams.at(0)->Favorite = false;
        QVERIFY(!f.w->aCamCache.at(0)->Favorite);
        // The only mark is now cleared, so filtering the snapshot again finds no favorite.
        f.w->makeCacheCopy(QStringLiteral("Favorites"), QString());
        QVERIFY(f.w->aCams.isEmpty());

        // An empty category and search keep every snapshot record, in snapshot order.
        f.w->makeCacheCopy(QString(), QString());
        QCOMPARE(f.w->aCams, QList<clsVideoPtr>({fav, radio, video}));
        // Category Radio matches radio's Type and the search one matches its name Radio one, so
        // only that record is kept.
        f.w->makeCacheCopy(QStringLiteral("Radio"), QStringLiteral("one"));
        QCOMPARE(f.w->aCams, QList<clsVideoPtr>({radio}));
        QCOMPARE(f.w->aCamCache.size(), 3); // the filter never changes the snapshot

        // A new snapshot of a shorter list keeps nothing of the earlier one.
        f.w->makeCamCache();
        QCOMPARE(f.w->aCamCache, QList<clsVideoPtr>({radio}));
        // killCamCache empties the snapshot alone; the filtered aCams keeps its record.
        f.w->killCamCache();
        QVERIFY(f.w->aCamCache.isEmpty());
        QCOMPARE(f.w->aCams, QList<clsVideoPtr>({radio}));
        f.w->killCamCache();
        f.w->makeCacheCopy(QString(), QString());
        QVERIFY(f.w->aCams.isEmpty()); // an empty snapshot gives an empty list
    }

    // makeCacheCopy changes only the aCams array: the rows shown, the current channel and sCat
    // stay as the load and selection left them.
    void filterLeavesTheScreenAlone()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        const clsVideoPtr current = f.w->objCurrentCam;
        const QStringList rows = f.rows();
        f.w->makeCamCache();
        // The loaded list has no Radio channel, so this filter empties aCams while the window
        // keeps showing the old rows.
        f.w->makeCacheCopy(QStringLiteral("Radio"), QString());
        QVERIFY(f.w->aCams.isEmpty());
        QCOMPARE(f.rows(), rows);
        QCOMPARE(f.w->objCurrentCam, current);
        QCOMPARE(f.w->sCat, QString());
    }

    // initFavoriteCam builds a Favorites channel holding one feed, whose parallel Names, URLs,
    // Descriptions and Images lists take the first source of each channel typed Video, in channel
    // order, and makes both current.
    void collectionGathersTheFirstSourceOfEveryVideoChannel()
    {
        Window f;
        f.server.route(QStringLiteral("/pic.png"), 200, testsupport::pngBytes(240, 120),
                       {{"Content-Type", "image/png"}});
        const clsFeedPtr first = source(11, "First", f.server.url(QStringLiteral("/pic.png")));
        const clsFeedPtr second = source(12, "Second of the same channel", f.server.url(QStringLiteral("/pic.png")));
        const clsFeedPtr pictured = source(31, "Has a picture", f.server.url(QStringLiteral("/other.png")));
        // pictured already holds a picture, so its unrouted URL /other.png is never requested.
        pictured->Image = QImage(8, 8, QImage::Format_RGB32);
        pictured->Image.fill(Qt::red);
        const clsFeedPtr bare = source(41, "No picture anywhere");
        // Types Video and video both count, since channel 3 is gathered; the TV channel and the
        // second source of Clips are not.
        f.w->aCams = {channel(1, "Clips", "Video", {first, second}), channel(2, "News", "TV", {source(21, "News")}),
                      channel(3, "More", "video", {pictured}), channel(4, "Bare", "Video", {bare})};

        f.w->initFavoriteCam();
        const clsVideoPtr collection = f.w->objCurrentCam;
        QVERIFY(collection);
        QCOMPARE(collection->Name, QString("Favorites"));
        QCOMPARE(collection->Category, QString("Favorites"));
        QCOMPARE(collection->Description, QString("Your favorite channels and apps are in the list above.  "
                                                  "Your favorite videos are thumbnailed below."));
        QCOMPARE(collection->CurrentIndex, -1);
        QCOMPARE(collection->id, 0);
        QCOMPARE(collection->Feeds.size(), 1);
        const clsFeedPtr items = f.w->objCurrentFeed;
        QCOMPARE(collection->Feeds.at(0), items);
        QCOMPARE(items->Names, QStringList({"First", "Has a picture", "No picture anywhere"}));
        QCOMPARE(items->URLs, QStringList({"http://play/11", "http://play/31", "http://play/41"}));
        QCOMPARE(items->Descriptions.at(1), QString("Has a picture notes"));
        QCOMPARE(items->Images.size(), 3);

        // The gathered sources are the channels' own records: their pictures stay with them.
        QVERIFY(!first->Image.isNull());
        // The 240 by 120 picture served at /pic.png is shrunk to fit within 120 by 90 before it is
        // kept on the source.
        QVERIFY(first->Image.width() <= 120 && first->Image.height() <= 90);
        QCOMPARE(items->Images.at(0), first->Image);
        // The fetched picture is also saved to the file named in imageCacheFile.
        QVERIFY(QFileInfo::exists(first->imageCacheFile));
        QCOMPARE(items->Images.at(1), pictured->Image);
        QVERIFY(!pictured->imageCacheFile.isEmpty()); // set even though nothing was fetched
        // bare has no picture URL, so its slot holds a null image yet still keeps the lists at
        // three entries.
        QVERIFY(items->Images.at(2).isNull());
        // Of the three gathered sources only first needed a fetch: pictured had an image and bare
        // had no URL; second is never gathered.
        QCOMPARE(f.server.requests().size(), 1); // only the one picture that was missing

        // A second call builds a new collection; pictures found before are not fetched again.
        f.w->initFavoriteCam();
        QVERIFY(f.w->objCurrentCam != collection);
        QCOMPARE(f.w->objCurrentFeed->Names.size(), 3);
        // The fetch count stays at one because first kept the picture from the earlier call.
        QCOMPARE(f.server.requests().size(), 1);
    }

    // Listed records come without their sources: the collection reads a video channel's sources,
    // and its first one is the first the viewer's region may see (here the US).
    void collectionOfALoadedListReadsTheSources()
    {
        Window f;
        addChan(*f.db, {7, "Avid", "Video"});
        Feed uk{71, 7, "UK"}, us{72, 7, "US"};
        uk.url = QStringLiteral("http://uk/");
        us.url = QStringLiteral("http://us/");
        addFeed(*f.db, uk);
        addFeed(*f.db, us);
        // The Video list loaded from the database carries Avid without sources, so initFavoriteCam
        // reads them and passes over the UK feed.
        QVERIFY(f.load(QString(), QStringLiteral("Video")));
        QCOMPARE(f.rows(), QStringList{"Avid"});
        f.w->initFavoriteCam();
        const clsFeedPtr items = f.w->objCurrentCam->feedAt(0);
        QVERIFY(items);
        QCOMPARE(items->URLs, QStringList{"http://us/"});
    }

    // With the chkCacheFav preference set to False the picture is still fetched and a cache file
    // name still set, but no file is written.
    void collectionWithoutThePictureCache()
    {
        Window f;
        f.server.route(QStringLiteral("/pic.png"), 200, testsupport::pngBytes(240, 120),
                       {{"Content-Type", "image/png"}});
        modTessaly::savePrefsData(QStringLiteral("chkCacheFav"), QStringLiteral("False"));
        const clsFeedPtr feed = source(11, "First", f.server.url(QStringLiteral("/pic.png")));
        f.w->aCams = {channel(1, "Clips", "Video", {feed})};
        f.w->initFavoriteCam();
        QVERIFY(!feed->Image.isNull());
        QVERIFY(!feed->imageCacheFile.isEmpty());
        QVERIFY(!QFileInfo::exists(feed->imageCacheFile));

        // No video channel: the collection is still made current, with no items.
        f.w->aCams = {channel(2, "News", "TV", {source(21, "News")})};
        f.w->initFavoriteCam();
        QCOMPARE(f.w->objCurrentCam->Name, QString("Favorites"));
        // All four parallel lists of the collection's feed are empty, not just the names.
        QVERIFY(f.w->objCurrentFeed->URLs.isEmpty() && f.w->objCurrentFeed->Names.isEmpty() &&
                f.w->objCurrentFeed->Images.isEmpty() && f.w->objCurrentFeed->Descriptions.isEmpty());

        // addFavoriteImage appends to favoriteImages in call order, so b, the 3 by 3 image, sits
        // at index 1.
        QImage a(2, 2, QImage::Format_RGB32), b(3, 3, QImage::Format_RGB32);
        f.w->addFavoriteImage(a);
        f.w->addFavoriteImage(b);
        QCOMPARE(f.w->favoriteImages.size(), 2);
        QCOMPARE(f.w->favoriteImages.at(1).size(), QSize(3, 3));
    }
};

CORVANE_TEST(tst_ChannelArrays)
#include "tst_ChannelArrays.moc"

#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "feeds/PictureCache.h"
#include "net/modUsefulFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using testsupport::FakeHttpServer;
using testsupport::pngBytes;
using testsupport::TempProgramFolder;

class tst_PictureCache : public QObject {
    Q_OBJECT
private slots:
    void keyToFileName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("file");
        QTest::newRow("feed id") << "feed-12"
                                 << "feed-12.tmp";
        QTest::newRow("separators and dots go") << "a b/c.d"
                                                << "abcd.tmp";
        QTest::newRow("no way out of the folder") << "../..\\x:y'z\",?;`~"
                                                  << "xyz.tmp";
    }
    void keyToFileName()
    {
        QFETCH(QString, key);
        QFETCH(QString, file);
        QCOMPARE(feeds::cacheFileName(key), file);
        TempProgramFolder folder;
        const QString path = feeds::getImageCacheFile(key);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder.programFolder()).filePath(QStringLiteral("cache")));
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir()); // the folder is made on the way
    }

    void saveThenLoadRoundTrip()
    {
        TempProgramFolder folder;
        clsFeed writer;
        writer.id = 5;
        writer.imageCacheFile = feeds::getImageCacheFile(QStringLiteral("feed5"));
        writer.Image = QImage(40, 30, QImage::Format_RGB32);
        writer.Image.fill(Qt::green);
        feeds::saveImageCacheFile(writer);

        clsFeed reader;
        reader.id = 5; // no cache file of its own: the "feed" + id key is used
        feeds::loadCachedPicture(reader);
        QCOMPARE(reader.Image.size(), QSize(40, 30));
        QCOMPARE(reader.imageCacheFile, writer.imageCacheFile);

        // A file that does not hold a picture gives no picture.
        QFile junk(feeds::getImageCacheFile(QStringLiteral("feed6")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        clsFeed broken;
        broken.id = 6;
        feeds::loadCachedPicture(broken);
        QVERIFY(broken.Image.isNull());
    }

    // A cache file may have been kept before pictures were bounded: it is read within the same
    // pixels as a download, a JPEG scaled down to fit, anything else beyond them not at all.
    void cachedPictureIsReadWithinItsPixels_data()
    {
        QTest::addColumn<bool>("asPng");
        QTest::addColumn<qint64>("pixels");
        QTest::addColumn<QSize>("expected"); // invalid: scaled down to fit, keeping its shape
        QTest::newRow("JPEG within") << false << qint64(400 * 300) << QSize(400, 300);
        QTest::newRow("JPEG beyond") << false << qint64(400 * 300 / 10) << QSize();
        QTest::newRow("PNG within") << true << qint64(400 * 300) << QSize(400, 300);
        QTest::newRow("PNG beyond") << true << qint64(400 * 300 - 1) << QSize(0, 0);
    }
    void cachedPictureIsReadWithinItsPixels()
    {
        QFETCH(bool, asPng);
        QFETCH(qint64, pixels);
        QFETCH(QSize, expected);
        TempProgramFolder folder;
        clsFeed writer;
        writer.id = 7;
        writer.imageCacheFile = feeds::getImageCacheFile(QStringLiteral("feed7"));
        writer.Image = QImage(400, 300, QImage::Format_RGB32);
        writer.Image.fill(Qt::darkGreen);
        if (asPng) {
            QFile file(writer.imageCacheFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngBytes(400, 300)) > 0);
        } else {
            QVERIFY(feeds::saveImageCacheFile(writer));
        }
        modUsefulFunctions::setPicturePixels(pixels);
        clsFeed reader;
        reader.id = 7;
        feeds::loadCachedPicture(reader);
        modUsefulFunctions::setPicturePixels(4096LL * 2048);
        if (expected.isValid()) {
            QCOMPARE(reader.Image.size(), expected);
            return;
        }
        QVERIFY(!reader.Image.isNull());
        QVERIFY(qint64(reader.Image.width()) * reader.Image.height() <= pixels);
        QVERIFY(qAbs(reader.Image.width() * 3 - reader.Image.height() * 4) <= 4);
    }

    void thumbnailScaling_data()
    {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::newRow("4:3") << QSize(160, 120) << QSize(120, 90);
        QTest::newRow("portrait") << QSize(120, 180) << QSize(60, 90);
        QTest::newRow("a little wide") << QSize(96, 80) << QSize(120, 100);
        QTest::newRow("square") << QSize(45, 45) << QSize(90, 90);
    }
    void thumbnailScaling()
    {
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        QImage picture(in, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QCOMPARE(feeds::thumbnailOf(picture).size(), out);
    }

    void itemThumbnails()
    {
        TempProgramFolder folder;
        FakeHttpServer server;
        server.route(QStringLiteral("/p.png"), 200, pngBytes(160, 120), {{"Content-Type", "image/png"}});
        server.route(QStringLiteral("/bad"), 200, "<html>not a picture</html>");
        clsFeed feed;
        feed.id = 9;
        feed.ImageURLs = {server.url(QStringLiteral("/p.png")), server.url(QStringLiteral("/bad")), QString()};
        QImage kept(10, 10, QImage::Format_RGB32);
        feed.Images = {QImage(), QImage(), kept};
        feeds::ThumbnailOptions options;
        options.typeIcon = QImage(32, 32, QImage::Format_ARGB32);
        feeds::getFeedImages(feed, options);
        QCOMPARE(feed.Images.at(0).size(), QSize(120, 90));
        QCOMPARE(feed.Images.at(1).size(), QSize(32, 32)); // not a picture: the type icon, unscaled
        QCOMPARE(feed.Images.at(2), kept);                 // a set entry is not fetched again
        QCOMPARE(server.requestCount(QStringLiteral("/p.png")), 1);
        // The cache is off: nothing was looked up or made.
        QVERIFY(feed.imageCacheFile.isEmpty());
        QVERIFY(!QFileInfo::exists(QDir(folder.programFolder()).filePath(QStringLiteral("cache"))));
    }

    void cachedFeedPictureServesEveryItem()
    {
        TempProgramFolder folder;
        FakeHttpServer server;
        clsFeed stored;
        stored.imageCacheFile = feeds::getImageCacheFile(QStringLiteral("feed3"));
        stored.Image = QImage(200, 100, QImage::Format_RGB32);
        stored.Image.fill(Qt::yellow);
        feeds::saveImageCacheFile(stored);

        clsFeed feed;
        feed.id = 3;
        feed.ImageURLs = {server.url(QStringLiteral("/a.png")), server.url(QStringLiteral("/b.png"))};
        feeds::ThumbnailOptions options;
        options.cacheAll = true;
        feeds::getFeedImages(feed, options);
        QCOMPARE(feed.Images.at(0).size(), QSize(120, 60));
        QCOMPARE(feed.Images.at(1).size(), QSize(120, 60));
        QCOMPARE(server.requests().size(), 0); // a cache hit downloads nothing

        clsFeed miss; // cache on but no file: downloaded, and the key's file is remembered
        miss.id = 4;
        server.route(QStringLiteral("/c.png"), 200, pngBytes(90, 180), {{"Content-Type", "image/png"}});
        miss.ImageURLs = {server.url(QStringLiteral("/c.png"))};
        feeds::getFeedImages(miss, options);
        QCOMPARE(miss.Images.at(0).size(), QSize(45, 90));
        QCOMPARE(QFileInfo(miss.imageCacheFile).fileName(), QStringLiteral("feed4.tmp"));
        QCOMPARE(server.requestCount(QStringLiteral("/c.png")), 1);
    }
};

CORVANE_TEST(tst_PictureCache)
#include "tst_PictureCache.moc"

#include "Compression.h"
#include "FakeHttpServer.h"
#include "PeakMemory.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "feeds/PictureCache.h"
#include "net/modUsefulFunctions.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <tuple>

using testsupport::FakeHttpServer;
using testsupport::pngBytes;
using testsupport::TempProgramFolder;

namespace {

// A small picture in format as its plug-in writes it, or as made here for a format no plug-in
// writes; empty when neither can.
QByteArray sampleOf(const QByteArray& format)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (QImageWriter(&out, format).write(picture)) {
        if (format == "cur") // its writer marks it as an icon
            bytes[2] = 2;
        return bytes;
    }
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48">)"
                           R"(<rect width="64" height="48" fill="teal"/></svg>)";
    if (format == "svg")
        return svg;
    if (format == "svgz")
        return testsupport::gzipped(svg);
    if (format == "tga") { // uncompressed true colour, top down
        QByteArray tga(18, '\0');
        tga[2] = 2;
        qToLittleEndian<quint16>(64, tga.data() + 12);
        qToLittleEndian<quint16>(48, tga.data() + 14);
        tga[16] = 24;
        tga[17] = 0x20;
        return tga + QByteArray(64 * 48 * 3, '\x40') + QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    }
    if (format == "mng") { // one PNG within its frame
        const QByteArray png = testsupport::pngBytes(64, 48);
        QByteArray head(28, '\0');
        qToBigEndian<quint32>(64, head.data());
        qToBigEndian<quint32>(48, head.data() + 4);
        qToBigEndian<quint32>(1, head.data() + 8);
        return QByteArray("\x8aMNG\r\n\x1a\n", 8) + testsupport::pngChunk("MHDR", head) + png.mid(8) +
               testsupport::pngChunk("MEND", {});
    }
    return {};
}

// An MNG whose header names 100 x 100 around a PNG of w x h.
QByteArray mngAround(int w, int h)
{
    QByteArray head(28, '\0');
    qToBigEndian<quint32>(100, head.data());
    qToBigEndian<quint32>(100, head.data() + 4);
    qToBigEndian<quint32>(1, head.data() + 8);
    return QByteArray("\x8aMNG\r\n\x1a\n", 8) + testsupport::pngChunk("MHDR", head) +
           testsupport::blankPng(w, h).mid(8) + testsupport::pngChunk("MEND", {});
}

// A BMP header (with a few bytes of its data) naming w x h at bits per pixel, packed as compression says.
QByteArray bmpHeader(int w, int h, int bits, int compression = 0)
{
    QByteArray info(40, '\0');
    qToLittleEndian<quint32>(40, info.data());
    qToLittleEndian<qint32>(w, info.data() + 4);
    qToLittleEndian<qint32>(h, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), info.data() + 14);
    qToLittleEndian<quint32>(quint32(compression), info.data() + 16);
    return info + QByteArray(1024, '\0');
}

QByteArray bmpFile(int w, int h, int bits, int compression = 0)
{
    QByteArray head("BM", 2);
    head += QByteArray(12, '\0');
    qToLittleEndian<quint32>(14 + 40, head.data() + 10);
    return head + bmpHeader(w, h, bits, compression);
}

// The classic one-pixel GIF with its logical screen and its frame set to the sizes given.
QByteArray gifNaming(const QSize& screen, const QSize& frame)
{
    QByteArray gif("GIF89a\1\0\1\0\x80\0\0\xff\xff\xff\0\0\0\x2c\0\0\0\0\1\0\1\0\0\2\2\x44\1\0\x3b", 35);
    qToLittleEndian<quint16>(quint16(screen.width()), gif.data() + 6);
    qToLittleEndian<quint16>(quint16(screen.height()), gif.data() + 8);
    qToLittleEndian<quint16>(quint16(frame.width()), gif.data() + 23);
    qToLittleEndian<quint16>(quint16(frame.height()), gif.data() + 25);
    return gif;
}

// A lossy WebP whose frame names w x h.
QByteArray webpNaming(int w, int h)
{
    QByteArray webp = sampleOf("webp");
    if (webp.mid(12, 4) != "VP8 ")
        return {};
    qToLittleEndian<quint16>(quint16(w), webp.data() + 26);
    qToLittleEndian<quint16>(quint16(h), webp.data() + 28);
    return webp;
}

// body padded after its end to exactly size bytes (a JPEG's decoder stops at its end marker).
// A small PNG carrying count packed text chunks of about 8 MB each when unpacked (a few KB each as
// they come).
QByteArray pngWithPackedText(int count)
{
    const QByteArray png = testsupport::pngBytes(16, 16);
    QByteArray text("comment");
    text.append('\0').append('\0').append(qCompress(QByteArray(7900000, 'x'), 9).mid(4));
    const QByteArray chunk = testsupport::pngChunk("zTXt", text);
    QByteArray out = png.left(33); // the signature and the head chunk
    for (int i = 0; i < count; ++i)
        out += chunk;
    return out + png.mid(33);
}

QByteArray paddedTo(const QByteArray& body, qint64 size)
{
    return body + QByteArray(size - body.size(), '\0');
}

const QByteArray kAccepted[] = {"jpeg", "jpg", "png", "gif", "bmp", "ico", "webp"};

} // namespace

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

    // Every picture from outside is decoded as one of six formats told from its bytes, and only
    // once its head shows that its decoder holds no more than the bounds allow, whichever road it
    // comes by: a listing's thumbnail, a channel's picture, a cache file. A picture beyond a bound
    // is the type icon (null), never gigabytes, and a photo of up to 16 MB shows.
    void picturesAreBoundedByWhatTheyCostToDecode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QByteArray>("road");
        QTest::addColumn<QByteArray>("format"); // the plug-in that reads it, if any
        const qint64 limit = modUsefulFunctions::pictureLimit();
        const QByteArray photo39 = testsupport::photoJpeg(3000, 2000, 89);
        const QByteArray photo52 = testsupport::photoJpeg(3000, 2000, 94, 2);

        const QSize huge(20000, 20000);
        const QByteArray smallProgressive = testsupport::photoJpeg(96, 96, 50, 3, true);
        const QByteArray largeProgressive = testsupport::photoJpeg(3000, 2000, 75, 4, true);

        const QList<std::tuple<QString, QByteArray, bool>> pictures = {
            {"progressive JPEG naming 20000 x 20000, a few KB", testsupport::withJpegSize(smallProgressive, huge),
             false},
            {"progressive JPEG naming 20000 x 20000, 2.3 MB", testsupport::withJpegSize(largeProgressive, huge), false},
            {"progressive 3000 x 2000 photo", largeProgressive, true},
            {"baseline JPEG naming 20000 x 20000", testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50), huge),
             true},
            {"baseline JPEG beyond 1/8 of the bound",
             testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50), QSize(65000, 65000)), false},
            {"MNG around 12000 x 12000", mngAround(12000, 12000), false},
            {"PNG within the bound", testsupport::blankPng(2000, 2000), true},
            {"PNG beyond the bound", testsupport::blankPng(4000, 3000), false},
            {"16-bit PNG beyond what its decoder holds", testsupport::blankPng(2600, 2600, true), false},
            {"icon holding a PNG beyond the bound", testsupport::iconHolding(testsupport::blankPng(4000, 3000)), false},
            {"PNG carrying 80 MB of packed text", pngWithPackedText(10), true},
            {"icon holding a PNG that carries packed text", testsupport::iconHolding(pngWithPackedText(10)), false},
            {"icon holding a BMP beyond the bound", testsupport::iconHolding(bmpHeader(4000, 6000, 32)), false},
            {"GIF", gifNaming(QSize(1, 1), QSize(1, 1)), true},
            {"GIF whose screen is beyond the bound", gifNaming(QSize(5000, 5000), QSize(1, 1)), false},
            {"GIF whose frame is beyond the bound", gifNaming(QSize(0, 0), QSize(5000, 5000)), false},
            {"BMP 32-bit beyond the bound", bmpFile(4000, -3000, 32), false},
            {"BMP 8-bit RLE beyond the bound", bmpFile(4000, 3000, 8, 1), false},
            {"WebP beyond the bound", webpNaming(16000, 16000), false},
            {"3.9 MB photo", photo39, true},
            {"5.2 MB photo", photo52, true},
            {"16 MB", paddedTo(photo52, limit), true},
            {"16 MB + 1", paddedTo(photo52, limit + 1), false},
        };
        for (const auto& [name, file, shown] : pictures)
            for (const char* road : {"listing", "channel picture", "cache file"})
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(road)))
                    << file << shown << QByteArray(road) << QByteArray();
        // A small one of each format shown, and of every other format a plug-in here decodes (and
        // a few that may have none here), each checked to be one its plug-in reads.
        QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const char* format : {"svg", "svgz", "tga", "tiff", "xpm", "mng", "webp"})
            if (!formats.contains(format))
                formats.append(format);
        for (const QByteArray& format : std::as_const(formats)) {
            const bool accepted = std::find(std::begin(kAccepted), std::end(kAccepted), format) != std::end(kAccepted);
            const QByteArray sample = sampleOf(format);
            if (accepted && sample.isEmpty())
                continue; // made above (GIF)
            for (const char* road : {"listing", "channel picture", "cache file"})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2, %3").arg(accepted ? "small" : "other format:", format, QLatin1String(road))))
                    << sample << accepted << QByteArray(road) << format;
        }
    }
    void picturesAreBoundedByWhatTheyCostToDecode()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, shown);
        QFETCH(QByteArray, road);
        QFETCH(QByteArray, format);
        QVERIFY(!file.isEmpty());
        if (QImageReader::supportedImageFormats().contains(format)) // its plug-in would decode it
            QVERIFY(!QImage::fromData(file, format.constData()).isNull());
        TempProgramFolder folder;
        FakeHttpServer server;
        server.route(QStringLiteral("/pic"), 200, file);
        const QString address = server.url(QStringLiteral("/pic"));
        QImage typeIcon(32, 32, QImage::Format_ARGB32);
        typeIcon.fill(Qt::red);
        QImage picture;
        const testsupport::PeakMemory peak;
        if (road == "listing") {
            clsFeed feed;
            feed.ImageURLs = {address};
            feeds::ThumbnailOptions options;
            options.typeIcon = typeIcon;
            options.timeout = 60;                // far beyond what any of these takes: the end is the reply's
            feeds::getFeedImages(feed, options); // returns: the listing ends
            QCOMPARE(feed.Images.size(), 1);
            if (feed.Images.at(0).cacheKey() != typeIcon.cacheKey())
                picture = feed.Images.at(0);
        } else if (road == "channel picture") {
            picture = modUsefulFunctions::getPictureSource(address, nullptr, 0, 60);
        } else {
            clsFeed feed;
            feed.id = 8;
            QFile cache(feeds::getImageCacheFile(QStringLiteral("feed8")));
            QVERIFY(cache.open(QIODevice::WriteOnly) && cache.write(file) == file.size());
            cache.close();
            feeds::loadCachedPicture(feed);
            picture = feed.Image;
        }
        const qint64 grewKb = peak.grewKb();
        QCOMPARE(!picture.isNull(), shown);
        QVERIFY(qint64(picture.width()) * picture.height() <= modUsefulFunctions::picturePixels());
        if (testsupport::PeakMemory::unmeasurable() || !peak.started())
            return; // the outcome above still holds
        // The reply's bytes (twice: as the fake host sends them and as they are read), the
        // decoder's work and the picture: 16 MB + 16 MB + at most 48 MB in all.
        QVERIFY2(grewKb < 100 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grewKb)));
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

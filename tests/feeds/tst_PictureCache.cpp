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
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <csignal>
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
const char* const kRoads[] = {"listing", "channel picture", "channel picture to keep", "cache file"};

// What one road makes of a picture: a listing's thumbnail (its own 3 s for the download), the
// channel's picture fitted to a pane of 200 x 150 or whole (to be kept in the cache), or the cache
// file's picture; null for the type icon.
QImage onRoad(const QByteArray& road, const QByteArray& file)
{
    TempProgramFolder folder;
    FakeHttpServer server;
    server.route(QStringLiteral("/pic"), 200, file);
    const QString address = server.url(QStringLiteral("/pic"));
    if (road == "listing") {
        QImage typeIcon(32, 32, QImage::Format_ARGB32);
        typeIcon.fill(Qt::red);
        clsFeed feed;
        feed.ImageURLs = {address};
        feeds::ThumbnailOptions options;
        options.typeIcon = typeIcon;
        feeds::getFeedImages(feed, options); // returns: the listing ends
        if (feed.Images.size() != 1 || feed.Images.at(0).cacheKey() == typeIcon.cacheKey())
            return QImage();
        return feed.Images.at(0);
    }
    if (road == "channel picture")
        return modUsefulFunctions::getPictureSource(address, nullptr, 0, 5, QSize(200, 150));
    if (road == "channel picture to keep") // whole, for the cache
        return modUsefulFunctions::getPictureSource(address, nullptr, 0, 5);
    clsFeed feed;
    feed.id = 8;
    QFile cache(feeds::getImageCacheFile(QStringLiteral("feed8")));
    if (!cache.open(QIODevice::WriteOnly) || cache.write(file) != file.size())
        return QImage();
    cache.close();
    feeds::loadCachedPicture(feed);
    return feed.Image;
}

// onRoad, checking what any picture must keep to: at most the pixel bound, the helper within
// its cap (it tells its peak in every answer; one that passed its cap was ended by the
// system), and the program holding the bytes (twice: as the fake host sends them and as they
// are read) and the picture that comes back, never what a decoder takes.
QImage onRoadWithinBounds(const QByteArray& road, const QByteArray& file)
{
    const testsupport::PeakMemory peak;
    const QImage picture = onRoad(road, file);
    const qint64 grewKb = peak.grewKb();
    [&] {
        QVERIFY(qint64(picture.width()) * picture.height() <= modUsefulFunctions::picturePixels());
        QVERIFY(modUsefulFunctions::pictureDecoderFigures().peakKb <
                (modUsefulFunctions::decoderCaps().dataMb + 64) * 1024LL);
        if (testsupport::PeakMemory::unmeasurable() || !peak.started())
            return;
        QVERIFY2(grewKb < 100 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grewKb)));
    }();
    return picture;
}

} // namespace

// The pictures of each road as a class of their own, so each stays well within its time on a
// loaded machine: decodes that run to their caps take seconds each.
class PicturesOnRoads : public QObject {
    Q_OBJECT
    const QList<QByteArray> m_roads;

protected:
    explicit PicturesOnRoads(const QList<QByteArray>& roads) : m_roads(roads) {}

private slots:
    // Every picture from outside is decoded in a decoding helper under the system's caps on its
    // memory and processor time and a clock, on every road: a listing's thumbnail, a channel's
    // picture, a cache file. Pictures made to cost their decoder minutes or gigabytes, and decoders
    // that crash or never answer, end within the clock (a few seconds), as the type icon (null) or
    // a picture within the pixel bound, the program and the helper each within its cap.
    void decodesEndWithinTheirCaps_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("road");
        QTest::addColumn<QStringList>("decoder"); // a stand-in for the helper, else the build's own
        const QByteArray tiny = testsupport::photoJpegOf(64, 64, {});
        const QSize huge(20000, 20000);
        const QList<std::tuple<QString, QByteArray, QStringList>> pictures = {
            {"JPEG of 100,000 empty comments", testsupport::jpegWithEmptySegments(tiny, 0xFE, 100000), {}},
            {"JPEG of 1,000,000 empty comments", testsupport::jpegWithEmptySegments(tiny, 0xFE, 1000000), {}},
            {"JPEG of 1,000,000 empty APP1 segments", testsupport::jpegWithEmptySegments(tiny, 0xE1, 1000000), {}},
            {"JPEG of 1,000,000 empty APP2 segments", testsupport::jpegWithEmptySegments(tiny, 0xE2, 1000000), {}},
            {"progressive JPEG of 2.2 MB in 100,000 scans", testsupport::jpegOfManyScans(2200000), {}},
            {"GIF of 1 MB of repeated strings", testsupport::gifOfRepeatedStrings(1 << 20), {}},
            {"GIF of 4 MB of repeated strings", testsupport::gifOfRepeatedStrings(4 << 20), {}},
            {"GIF of 16 MB of repeated strings", testsupport::gifOfRepeatedStrings((16 << 20) - 1024), {}},
            {"icon of 65,535 entries at one PNG of 100,000 chunks",
             testsupport::iconOfEntries(testsupport::pngWithPrivateChunks(100000), 65535),
             {}},
            {"GIF of a 0-wide screen and a frame far out", testsupport::gifWithFrameFarOut(), {}},
            {"progressive JPEG naming 20,000 x 20,000",
             testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50, 3, true), huge),
             {}},
            {"baseline JPEG naming 65,000 x 65,000",
             testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50), QSize(65000, 65000)),
             {}},
            {"PNG naming 30,000 x 30,000", testsupport::blankPng(30000, 30000), {}},
            {"PNG carrying 80 MB of packed text", pngWithPackedText(10), {}},
            {"MNG around 12,000 x 12,000", mngAround(12000, 12000), {}},
            {"GIF whose screen names 30,000 x 30,000", gifNaming(QSize(30000, 30000), QSize(1, 1)), {}},
            {"BMP naming 20,000 x 20,000", bmpFile(20000, -20000, 32), {}},
            {"BMP packed by runs naming 20,000 x 20,000", bmpFile(20000, 20000, 8, 1), {}},
            {"icon holding a BMP naming 20,000 x 20,000", testsupport::iconHolding(bmpHeader(20000, 40000, 32)), {}},
            {"WebP naming 16,000 x 16,000", webpNaming(16000, 16000), {}},
            {"a decoder that crashes", tiny, {"/bin/sh", "-c", "head -c 48 >/dev/null; kill -ABRT $$"}},
            {"a decoder that never answers", tiny, {"/bin/sh", "-c", "exec sleep 600"}},
            {"16 MB + 1", paddedTo(tiny, modUsefulFunctions::pictureLimit() + 1), {}},
        };
        for (const auto& [name, file, decoder] : pictures)
            for (const QByteArray& road : m_roads)
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(road))) << file << road << decoder;
    }
    void decodesEndWithinTheirCaps()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, road);
        QFETCH(QStringList, decoder);
        QVERIFY(!file.isEmpty());
        if (!decoder.isEmpty())
            modUsefulFunctions::setPictureDecoderProgram(decoder.first(), decoder.mid(1));
        const auto restore =
            qScopeGuard([] { modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH)); });
        const modUsefulFunctions::DecoderCaps caps = modUsefulFunctions::decoderCaps();
        QElapsedTimer took;
        took.start();
        const QImage picture = onRoadWithinBounds(road, file);
        QVERIFY(!QTest::currentTestFailed());
        // Its host is this machine: the end is the decode's, and the clock ends every decode.
        QVERIFY2(took.elapsed() < caps.clockMs + 5000, qPrintable(QStringLiteral("took %1 ms").arg(took.elapsed())));
    }

    // Within those caps every picture a browser shows is shown, on every road, at most at the
    // pixel bound: photos as sites serve them, up to the largest picture a reply may be.
    void realPicturesShow_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("road");
        using testsupport::JpegKind;
        using testsupport::photoJpegOf;
        // A photo as large as a reply may be, less a little.
        QByteArray largest;
        for (int w = 5600; largest.isEmpty() || largest.size() > modUsefulFunctions::pictureLimit(); w -= 200)
            largest = photoJpegOf(w, w * 2 / 3, {96});
        const QList<std::pair<QString, QByteArray>> pictures = {
            {"progressive 3840 x 2160", photoJpegOf(3840, 2160, {85, true})},
            {"progressive 3000 x 2000 in full colour", photoJpegOf(3000, 2000, {90, true, true})},
            {"progressive 4000 x 3000", photoJpegOf(4000, 3000, {85, true})},
            {"progressive 3000 x 3000", photoJpegOf(3000, 3000, {85, true})},
            {"progressive grey 4000 x 3000", photoJpegOf(4000, 3000, {85, true, false, JpegKind::Grey})},
            {"CMYK 2000 x 1500", photoJpegOf(2000, 1500, {85, false, false, JpegKind::Cmyk})},
            {"two stray bytes between segments", testsupport::jpegWithStrayBytes(photoJpegOf(1600, 1200, {}))},
            {"icon whose 256 px PNG carries text",
             testsupport::iconHolding(testsupport::pngWithText(256, 256, "drawn by hand"))},
            {"16-bit PNG 3000 x 2500", testsupport::blankPng(3000, 2500, true)},
            {"animated WebP of two 3200 x 2000 frames", testsupport::animatedWebp(3200, 2000, 2)},
            {QStringLiteral("%1 MB photo").arg(largest.size() / 1024 / 1024), largest},
            {"PNG beyond the pixel bound", testsupport::blankPng(4000, 3000)},
            {"8-bit RGBA PNG of 6000 x 6000", testsupport::blankRgbaPng(6000, 6000)},
            {"progressive 6000 x 4000 in full colour", photoJpegOf(6000, 4000, {90, true, true, JpegKind::Rgb, false})},
            {"baseline JPEG naming 20,000 x 20,000",
             testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50), QSize(20000, 20000))},
        };
        for (const auto& [name, file] : pictures)
            for (const QByteArray& road : m_roads)
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(road))) << file << road;
    }
    void realPicturesShow()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, road);
        QVERIFY(!file.isEmpty() && file.size() <= modUsefulFunctions::pictureLimit());
        const quint64 endedBefore = modUsefulFunctions::pictureDecoderFigures().ended;
        QElapsedTimer took;
        took.start();
        const QImage picture = onRoadWithinBounds(road, file);
        QVERIFY(!QTest::currentTestFailed());
        // A lost picture says where it was lost: its download's time (5 s on the channel's roads),
        // the decode's clock, or a helper ended by its caps.
        QVERIFY2(!picture.isNull(),
                 qPrintable(QStringLiteral("none after %1 ms; helpers ended by a cap, the clock or a crash: %2")
                                .arg(took.elapsed())
                                .arg(modUsefulFunctions::pictureDecoderFigures().ended - endedBefore)));
    }

    // A picture shows as a browser shows it: a camera's photo the way up it was taken, as its own
    // data says, and in the colours its profile names, on every road.
    void shownTheWayUpAndInItsColours_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("road");
        QTest::addColumn<bool>("landscape");
        const QByteArray upright = testsupport::photoJpegOf(400, 300, {});
        const QByteArray turned = testsupport::jpegWithOrientation(testsupport::photoJpegOf(300, 400, {}), 6);
        const QByteArray wide = testsupport::jpegInColourSpace(400, 300, Qt::red, QColorSpace::ProPhotoRgb);
        QVERIFY(wide.contains("ICC_PROFILE"));
        QVERIFY(QImage::fromData(wide).pixelColor(200, 150).red() < 200); // stored otherwise than shown
        for (const QByteArray& road : m_roads) {
            QTest::addRow("landscape, %s", road.constData()) << upright << road << true;
            QTest::addRow("portrait turned by its data, %s", road.constData()) << turned << road << true;
            QTest::addRow("red in a wide profile, %s", road.constData()) << wide << road << true;
        }
    }
    void shownTheWayUpAndInItsColours()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, road);
        QFETCH(bool, landscape);
        const QImage picture = onRoad(road, file);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.width() > picture.height(), landscape);
        if (file.contains("ICC_PROFILE")) {
            const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            QVERIFY2(middle.red() > 230 && middle.green() < 40 && middle.blue() < 40, qPrintable(middle.name()));
        }
    }
};

class tst_PicturesOfListings : public PicturesOnRoads {
    Q_OBJECT
public:
    tst_PicturesOfListings() : PicturesOnRoads({"listing"}) {}
};

class tst_PicturesOfChannels : public PicturesOnRoads {
    Q_OBJECT
public:
    tst_PicturesOfChannels() : PicturesOnRoads({"channel picture", "channel picture to keep"}) {}
};

class tst_PicturesFromTheCache : public PicturesOnRoads {
    Q_OBJECT
public:
    tst_PicturesFromTheCache() : PicturesOnRoads({"cache file"}) {}
};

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

    // A cache file may have been kept before pictures were bounded, and a feed's own picture is only
    // ever shown as a thumbnail: it is read no larger than one, keeping its shape, and a smaller one
    // as it is.
    void cachedPictureIsReadNoLargerThanAThumbnail_data()
    {
        QTest::addColumn<bool>("asPng");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("JPEG larger") << false << QSize(400, 300) << QSize(120, 90);
        QTest::newRow("PNG larger") << true << QSize(400, 300) << QSize(120, 90);
        QTest::newRow("PNG larger, upright") << true << QSize(90, 180) << QSize(45, 90);
        QTest::newRow("JPEG smaller") << false << QSize(40, 30) << QSize(40, 30);
    }
    void cachedPictureIsReadNoLargerThanAThumbnail()
    {
        QFETCH(bool, asPng);
        QFETCH(QSize, stored);
        QFETCH(QSize, expected);
        TempProgramFolder folder;
        clsFeed writer;
        writer.id = 7;
        writer.imageCacheFile = feeds::getImageCacheFile(QStringLiteral("feed7"));
        writer.Image = QImage(stored, QImage::Format_RGB32);
        writer.Image.fill(Qt::darkGreen);
        if (asPng) {
            QFile file(writer.imageCacheFile);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pngBytes(stored.width(), stored.height())) > 0);
        } else {
            QVERIFY(feeds::saveImageCacheFile(writer));
        }
        clsFeed reader;
        reader.id = 7;
        feeds::loadCachedPicture(reader);
        QCOMPARE(reader.Image.size(), expected);
    }

    // Only JPEG, PNG, GIF, BMP, ICO and WebP are pictures: a small one of each shows, and every
    // other format a plug-in here decodes (and a few that may have none here) is no picture,
    // whatever it costs its plug-in.
    void onlyPageFormatsArePictures_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QByteArray>("format");
        QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const char* format : {"svg", "svgz", "tga", "tiff", "xpm", "mng", "webp"})
            if (!formats.contains(format))
                formats.append(format);
        QTest::newRow("small gif") << gifNaming(QSize(1, 1), QSize(1, 1)) << true << QByteArray();
        for (const QByteArray& format : std::as_const(formats)) {
            const bool accepted = std::find(std::begin(kAccepted), std::end(kAccepted), format) != std::end(kAccepted);
            const QByteArray sample = sampleOf(format);
            if (accepted && sample.isEmpty())
                continue; // made above (GIF)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(accepted ? "small" : "other format:", format)))
                << sample << accepted << format;
        }
    }
    void onlyPageFormatsArePictures()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, shown);
        QFETCH(QByteArray, format);
        QVERIFY(!file.isEmpty());
        if (QImageReader::supportedImageFormats().contains(format)) // its plug-in would decode it
            QVERIFY(!QImage::fromData(file, format.constData()).isNull());
        for (const char* road : kRoads)
            QVERIFY2(onRoad(road, file).isNull() != shown, road);
    }

    // The helpers run under their caps: no core file, their memory capped beyond what they hold
    // once ready.
    void helpersRunUnderTheirCaps()
    {
        QVERIFY(!modUsefulFunctions::decodePicture(testsupport::pngBytes(4, 4)).isNull()); // one is ready
        const modUsefulFunctions::DecoderFigures figures = modUsefulFunctions::pictureDecoderFigures();
        QVERIFY(!figures.readyProcesses.isEmpty());
        for (const qint64 pid : figures.readyProcesses) {
            auto soft = [pid](const QByteArray& name) {
                QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
                if (!limits.open(QIODevice::ReadOnly))
                    return QByteArray();
                const QByteArray text = limits.readAll();
                const qsizetype at = text.indexOf(name);
                return at < 0 ? QByteArray() : text.mid(at + 26, 21).trimmed();
            };
            // A helper sets its caps as it starts, before it reads its first picture.
            QTRY_VERIFY_WITH_TIMEOUT(soft("Max data size").toLongLong() > 0, 10000);
            QCOMPARE(soft("Max core file size"), QByteArray("0"));
            const qint64 data = soft("Max data size").toLongLong();
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            QVERIFY(status.open(QIODevice::ReadOnly));
            const QByteArray lines = status.readAll();
            const qsizetype at = lines.indexOf("VmData:");
            const qint64 heldKb =
                lines.mid(at + 7, lines.indexOf('\n', at) - at - 7).trimmed().split(' ').first().toLongLong();
            // What it held when it became ready (give or take a little since), and the cap beyond it.
            QVERIFY2(data - heldKb * 1024 <= (modUsefulFunctions::decoderCaps().dataMb + 1LL) * 1024 * 1024,
                     qPrintable(QStringLiteral("%1 bytes beyond %2 kB").arg(data).arg(heldKb)));
        }
    }

    // A helper ended from outside while it waits for a picture (the system's memory killer, a user's
    // kill) costs no picture: each goes to a helper that runs, and the ended ones are not given any.
    void aHelperEndedWhileItWaitsCostsNoPicture()
    {
        QVERIFY(!modUsefulFunctions::decodePicture(pngBytes(4, 4)).isNull());
        const QList<qint64> killed = modUsefulFunctions::pictureDecoderFigures().readyProcesses;
        QVERIFY(!killed.isEmpty());
        const auto ended = [](qint64 pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2, 1) == "Z" &&
                   QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() <=
                       1;
        };
        for (const qint64 pid : killed) {
            QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
            // Ended, every thread of it, and not yet taken back by the program.
            QTRY_VERIFY_WITH_TIMEOUT(ended(pid), 5000);
        }
        for (int i = 0; i < 4; ++i)
            QCOMPARE(modUsefulFunctions::decodePicture(pngBytes(40, 30)).size(), QSize(40, 30));
        for (const qint64 pid : killed)
            QVERIFY(!modUsefulFunctions::pictureDecoderFigures().readyProcesses.contains(pid));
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
CORVANE_TEST(tst_PicturesOfListings)
CORVANE_TEST(tst_PicturesOfChannels)
CORVANE_TEST(tst_PicturesFromTheCache)
#include "tst_PictureCache.moc"

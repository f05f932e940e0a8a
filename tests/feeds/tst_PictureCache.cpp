#include "Compression.h"
#include "FakeHttpServer.h"
#include "PeakMemory.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "decoder/DecoderProtocol.h"
#include "feeds/PictureCache.h"
#include "net/modUsefulFunctions.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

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

// A grey photo of w x h whose top left fifth is red, as it is stored.
QByteArray markedJpeg(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    QPainter(&picture).fillRect(0, 0, w / 5, h / 5, Qt::red);
    return testsupport::encodedPicture(picture, "jpeg", 90);
}

// A PNG of w x h pixels each black or white at random: made much smaller, as a browser shows it,
// every pixel is near the grey they average to.
QByteArray speckledPng(int w, int h)
{
    QImage picture(w, h, QImage::Format_Grayscale8);
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y) {
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = random.bounded(2) ? 255 : 0;
    }
    return testsupport::encodedPicture(picture, "png");
}

// A two-colour logo as optimisers save one, 1 bit a pixel through a palette of two: a white disc
// on blue, in format ("png", "bmp").
QByteArray twoColourLogo(const char* format)
{
    QImage logo(800, 600, QImage::Format_Mono);
    logo.setColorTable({qRgb(0, 0, 255), qRgb(255, 255, 255)});
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            logo.setPixel(x, y, (x - 400) * (x - 400) + (y - 300) * (y - 300) < 200 * 200 ? 1 : 0);
    return testsupport::encodedPicture(logo, format);
}

// Whether a colour shown is the one expected, but for what 8-bit samples round away.
bool near(const QColor& shown, const QColor& expected, int off = 4)
{
    return qAbs(shown.red() - expected.red()) <= off && qAbs(shown.green() - expected.green()) <= off &&
           qAbs(shown.blue() - expected.blue()) <= off && qAbs(shown.alpha() - expected.alpha()) <= off;
}

// Busy loops on one processor, which every thread of the given processes shares with them, as
// long as it lasts.
class Crowd {
public:
    Crowd(int loops, const QList<qint64>& processes) : m_processes(processes)
    {
        CPU_ZERO(&m_allowed);
        sched_getaffinity(0, sizeof m_allowed, &m_allowed);
        int cpu = CPU_SETSIZE - 1;
        while (cpu > 0 && !CPU_ISSET(cpu, &m_allowed))
            --cpu;
        CPU_ZERO(&m_one);
        CPU_SET(cpu, &m_one);
        pin(m_one);
        for (int i = 0; i < loops; ++i)
            m_loops.emplace_back([this] {
                sched_setaffinity(0, sizeof m_one, &m_one);
                while (!m_done.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~Crowd()
    {
        m_done = true;
        for (std::thread& loop : m_loops)
            loop.join();
        pin(m_allowed);
    }

private:
    void pin(const cpu_set_t& cpus)
    {
        for (const qint64 pid : std::as_const(m_processes))
            for (const QString& task :
                 QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                sched_setaffinity(pid_t(task.toLongLong()), sizeof cpus, &cpus);
    }

    const QList<qint64> m_processes;
    cpu_set_t m_allowed;
    cpu_set_t m_one;
    std::atomic_bool m_done = false;
    std::vector<std::thread> m_loops;
};

// The processor time a process has used in ms, -1 once it has ended.
qint64 cpuMsOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13 || fields.at(0) == "Z")
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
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
// loaded machine: decodes that run to their caps take seconds each, and a class of two roads ran
// past its time beside two other rounds of the suite.
class PicturesOnRoads : public QObject {
    Q_OBJECT
    const QList<QByteArray> m_roads;

protected:
    explicit PicturesOnRoads(const QList<QByteArray>& roads) : m_roads(roads) {}

private slots:
    // Every picture from outside is decoded in a decoding helper under the system's caps on its
    // memory and processor time, on every road: a listing's thumbnail, a channel's picture, a cache
    // file. Pictures made to cost their decoder minutes or gigabytes end at a cap (the type icon,
    // null) or are refused from their heads, a picture within the pixel bound or none, the program
    // and the helper each within its cap; which cap ended a helper is told: its processor cap at
    // that cap's processor time (also where the program was started with SIGXCPU ignored, and
    // where the helper's own code escapes its cap), a crash, or the stall of a helper that does
    // nothing. No clock ends a helper that works: on a busy machine these end late, at the same caps.
    void decodesEndWithinTheirCaps_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("road");
        QTest::addColumn<QStringList>("decoder"); // a stand-in for the helper, else the build's own
        QTest::addColumn<QByteArray>("ends");     // answered (a picture or none), processor cap, crash, stall
        QTest::addColumn<bool>("xcpuIgnored");    // the program was started with SIGXCPU ignored
        const QByteArray tiny = testsupport::photoJpegOf(64, 64, {});
        const QSize huge(20000, 20000);
        const QByteArray gifOf1Mb = testsupport::gifOfRepeatedStrings(1 << 20);
        struct Hostile {
            QString name;
            QByteArray file;
            QByteArray ends = "answered";
            QStringList decoder = {};
            bool xcpuIgnored = false;
        };
        const QList<Hostile> pictures = {
            {"JPEG of 100,000 empty comments", testsupport::jpegWithEmptySegments(tiny, 0xFE, 100000)},
            {"JPEG of 1,000,000 empty comments", testsupport::jpegWithEmptySegments(tiny, 0xFE, 1000000)},
            {"JPEG of 1,000,000 empty APP1 segments", testsupport::jpegWithEmptySegments(tiny, 0xE1, 1000000)},
            {"JPEG of 1,000,000 empty APP2 segments", testsupport::jpegWithEmptySegments(tiny, 0xE2, 1000000)},
            {"progressive JPEG of 2.2 MB in 100,000 scans", testsupport::jpegOfManyScans(2200000), "processor cap"},
            {"GIF of 1 MB of repeated strings", gifOf1Mb, "processor cap"},
            {"GIF of 1 MB of repeated strings, SIGXCPU ignored by what started the program",
             gifOf1Mb,
             "processor cap",
             {},
             true},
            {"GIF of 4 MB of repeated strings", testsupport::gifOfRepeatedStrings(4 << 20), "processor cap"},
            {"GIF of 16 MB of repeated strings", testsupport::gifOfRepeatedStrings((16 << 20) - 1024)},
            {"icon of 65,535 entries at one PNG of 100,000 chunks",
             testsupport::iconOfEntries(testsupport::pngWithPrivateChunks(100000), 65535)},
            {"GIF of a 0-wide screen and a frame far out", testsupport::gifWithFrameFarOut()},
            {"progressive JPEG naming 20,000 x 20,000",
             testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50, 3, true), huge)},
            {"baseline JPEG naming 65,000 x 65,000",
             testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50), QSize(65000, 65000))},
            {"PNG naming 30,000 x 30,000", testsupport::blankPng(30000, 30000)},
            {"PNG carrying 80 MB of packed text", pngWithPackedText(10)},
            {"MNG around 12,000 x 12,000", mngAround(12000, 12000)},
            {"GIF whose screen names 30,000 x 30,000", gifNaming(QSize(30000, 30000), QSize(1, 1))},
            {"BMP naming 20,000 x 20,000", bmpFile(20000, -20000, 32)},
            {"BMP packed by runs naming 20,000 x 20,000", bmpFile(20000, 20000, 8, 1)},
            {"icon holding a BMP naming 20,000 x 20,000", testsupport::iconHolding(bmpHeader(20000, 40000, 32))},
            {"WebP naming 16,000 x 16,000", webpNaming(16000, 16000)},
            {"a decoder that crashes",
             tiny,
             "crash",
             {"/bin/sh", "-c", "printf CVDr; head -c 56 >/dev/null; kill -ABRT $$"}},
            {"a decoder whose code escapes its processor cap",
             tiny,
             "processor cap",
             {"/bin/sh", "-c", "printf CVDr; trap '' XCPU; while :; do :; done"}},
            {"a decoder that never answers", tiny, "stall", {"/bin/sh", "-c", "printf CVDr; exec sleep 600"}},
            {"16 MB + 1", paddedTo(tiny, modUsefulFunctions::pictureLimit() + 1)},
        };
        for (const Hostile& p : pictures)
            for (const QByteArray& road : m_roads)
                QTest::newRow(qPrintable(p.name + QStringLiteral(", ") + QLatin1String(road)))
                    << p.file << road << p.decoder << p.ends << p.xcpuIgnored;
    }
    void decodesEndWithinTheirCaps()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, road);
        QFETCH(QStringList, decoder);
        QFETCH(QByteArray, ends);
        QFETCH(bool, xcpuIgnored);
        QVERIFY(!file.isEmpty());
        if (xcpuIgnored)
            std::signal(SIGXCPU, SIG_IGN);
        // (Helpers started anew: they are started with what the program has then.)
        modUsefulFunctions::setPictureDecoderProgram(
            decoder.isEmpty() ? QStringLiteral(CORVANE_DECODER_PATH) : decoder.first(), decoder.mid(1));
        const auto restore = qScopeGuard([] {
            std::signal(SIGXCPU, SIG_DFL);
            modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH));
        });
        const modUsefulFunctions::DecoderFigures before = modUsefulFunctions::pictureDecoderFigures();
        const QImage picture = onRoadWithinBounds(road, file);
        QVERIFY(!QTest::currentTestFailed());
        const modUsefulFunctions::DecoderFigures after = modUsefulFunctions::pictureDecoderFigures();
        const QString figures = QStringLiteral("helpers ended %1, by their processor cap %2, stalled %3; the last "
                                               "used %4 ms of processor time")
                                    .arg(after.ended - before.ended)
                                    .arg(after.capped - before.capped)
                                    .arg(after.stalled - before.stalled)
                                    .arg(after.lastEndedCpuMs);
        if (ends == "answered") {
            QVERIFY2(after.ended == before.ended, qPrintable(figures));
        } else if (ends == "processor cap") {
            QVERIFY2(picture.isNull(), qPrintable(figures));
            QVERIFY2(after.capped == before.capped + 1, qPrintable(figures));
            // Its cap's processor time, give or take what the program reads it by. The system ends
            // it by the ticks it was charged, which on a crowded processor may run a few hundred ms
            // ahead of the time it really ran (what the program reads).
            const int cap = modUsefulFunctions::decoderCaps().cpuSeconds * 1000;
            QVERIFY2(after.lastEndedCpuMs >= cap - 500 && after.lastEndedCpuMs <= cap + 2000, qPrintable(figures));
        } else if (ends == "stall") {
            QVERIFY2(picture.isNull(), qPrintable(figures));
            QVERIFY2(after.stalled == before.stalled + 1 && after.capped == before.capped, qPrintable(figures));
        } else {
            QVERIFY2(picture.isNull(), qPrintable(figures));
            QVERIFY2(after.ended > before.ended && after.capped == before.capped && after.stalled == before.stalled,
                     qPrintable(figures));
        }
    }

    // Within those caps every picture a browser shows is shown, on every road, at most at the
    // pixel bound: photos as sites serve them, up to the largest picture a reply may be.
    void realPicturesShow_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("road");
        QTest::addColumn<int>("crowd"); // busy loops that share one processor with the helper
        using testsupport::JpegKind;
        using testsupport::photoJpegOf;
        // A photo as large as a reply may be, less a little.
        QByteArray largest;
        for (int w = 5600; largest.isEmpty() || largest.size() > modUsefulFunctions::pictureLimit(); w -= 200)
            largest = photoJpegOf(w, w * 2 / 3, {96});
        const QByteArray rgbaPng = testsupport::blankRgbaPng(6000, 6000);
        const QList<std::tuple<QString, QByteArray, int>> pictures = {
            {"progressive 3840 x 2160", photoJpegOf(3840, 2160, {85, true}), 0},
            {"progressive 3000 x 2000 in full colour", photoJpegOf(3000, 2000, {90, true, true}), 0},
            {"progressive 4000 x 3000", photoJpegOf(4000, 3000, {85, true}), 0},
            {"progressive 3000 x 3000", photoJpegOf(3000, 3000, {85, true}), 0},
            {"progressive grey 4000 x 3000", photoJpegOf(4000, 3000, {85, true, false, JpegKind::Grey}), 0},
            {"CMYK 2000 x 1500", photoJpegOf(2000, 1500, {85, false, false, JpegKind::Cmyk}), 0},
            {"two stray bytes between segments", testsupport::jpegWithStrayBytes(photoJpegOf(1600, 1200, {})), 0},
            {"icon whose 256 px PNG carries text",
             testsupport::iconHolding(testsupport::pngWithText(256, 256, "drawn by hand")), 0},
            {"16-bit PNG 3000 x 2500", testsupport::blankPng(3000, 2500, true), 0},
            {"animated WebP of two 3200 x 2000 frames", testsupport::animatedWebp(3200, 2000, 2), 0},
            {QStringLiteral("%1 MB photo").arg(largest.size() / 1024 / 1024), largest, 0},
            {"PNG beyond the pixel bound", testsupport::blankPng(4000, 3000), 0},
            {"8-bit RGBA PNG of 6000 x 6000", rgbaPng, 0},
            // A machine far busier than its processors: the helper gets a twenty-fifth of one.
            {"8-bit RGBA PNG of 6000 x 6000, its helper's processor shared with twenty-four busy loops", rgbaPng, 24},
            {"progressive 6000 x 4000 in full colour", photoJpegOf(6000, 4000, {90, true, true, JpegKind::Rgb, false}),
             0},
            {"baseline JPEG naming 20,000 x 20,000",
             testsupport::withJpegSize(testsupport::photoJpeg(96, 96, 50), QSize(20000, 20000)), 0},
        };
        for (const auto& [name, file, crowd] : pictures)
            for (const QByteArray& road : m_roads)
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(road))) << file << road << crowd;
    }
    void realPicturesShow()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, road);
        QFETCH(int, crowd);
        QVERIFY(!file.isEmpty() && file.size() <= modUsefulFunctions::pictureLimit());
        std::unique_ptr<Crowd> busy;
        if (crowd > 0) { // the picture goes to a helper that is ready
            modUsefulFunctions::startPictureDecoders();
            QTRY_VERIFY_WITH_TIMEOUT(modUsefulFunctions::pictureDecoderFigures().ready >= 2, 30000);
            busy = std::make_unique<Crowd>(crowd, modUsefulFunctions::pictureDecoderFigures().readyProcesses);
        }
        const modUsefulFunctions::DecoderFigures before = modUsefulFunctions::pictureDecoderFigures();
        QElapsedTimer took;
        took.start();
        const QImage picture = onRoadWithinBounds(road, file);
        QVERIFY(!QTest::currentTestFailed());
        // A lost picture says where it was lost: its download's time (5 s on the channel's roads),
        // or a helper ended, and by what.
        const modUsefulFunctions::DecoderFigures after = modUsefulFunctions::pictureDecoderFigures();
        QVERIFY2(!picture.isNull(),
                 qPrintable(QStringLiteral("none after %1 ms; helpers ended %2, by their processor "
                                           "cap %3, stalled %4; the last used %5 ms of processor time")
                                .arg(took.elapsed())
                                .arg(after.ended - before.ended)
                                .arg(after.capped - before.capped)
                                .arg(after.stalled - before.stalled)
                                .arg(after.lastEndedCpuMs)));
    }

    // A picture shows as a browser shows it: a camera's photo the way up it was taken, as its own
    // data says, and in the colours its profile names, on every road. A photo is told by a corner
    // marked red as it is stored: turned, the mark comes to another corner (a picture only
    // stretched to the turned shape keeps it where it was).
    void shownTheWayUpAndInItsColours_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("road");
        // The corner shown red; empty: the picture is red; "grey": even grey; "logo": a white disc on
        // blue; "gradient": gradientAt of the whole picture.
        QTest::addColumn<QString>("marked");
        const QByteArray upright = markedJpeg(400, 300);
        const QByteArray turned = testsupport::jpegWithOrientation(markedJpeg(300, 400), 6); // a quarter clockwise
        const QByteArray wide = testsupport::jpegInColourSpace(400, 300, Qt::red, QColorSpace::ProPhotoRgb);
        QVERIFY(wide.contains("ICC_PROFILE"));
        QVERIFY(QImage::fromData(wide).pixelColor(200, 150).red() < 200); // stored otherwise than shown
        const QByteArray speckled = speckledPng(2400, 1800);
        const QByteArray logoPng = twoColourLogo("png");
        QVERIFY(logoPng.at(24) == 1 && logoPng.at(25) == 3); // 1 bit a pixel, through a palette
        const QByteArray logoBmp = twoColourLogo("bmp");
        QVERIFY(QImage::fromData(logoBmp).depth() == 1);
        // 144 MB as its decoder gives it, within a helper's cap; a converted copy of the whole
        // beside it is not.
        const QByteArray gradient = testsupport::gradientRgbaPng(6000, 6000);
        for (const QByteArray& road : m_roads) {
            QTest::addRow("landscape, %s", road.constData()) << upright << road << "top left";
            QTest::addRow("portrait turned by its data, %s", road.constData()) << turned << road << "top right";
            QTest::addRow("red in a wide profile, %s", road.constData()) << wide << road << QString();
            QTest::addRow("black and white speckles made smaller, %s", road.constData()) << speckled << road << "grey";
            QTest::addRow("two-colour logo, 1-bit PNG, %s", road.constData()) << logoPng << road << "logo";
            QTest::addRow("two-colour logo, 1-bit BMP, %s", road.constData()) << logoBmp << road << "logo";
            QTest::addRow("RGBA gradient of 6000 x 6000, %s", road.constData()) << gradient << road << "gradient";
        }
    }
    void shownTheWayUpAndInItsColours()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, road);
        QFETCH(QString, marked);
        QImage picture = onRoad(road, file);
        QVERIFY(!picture.isNull());
        const int w = picture.width(), h = picture.height();
        const QList<std::pair<QString, QPoint>> corners = {{"top left", {w / 10, h / 10}},
                                                           {"top right", {w - 1 - w / 10, h / 10}},
                                                           {"bottom left", {w / 10, h - 1 - h / 10}},
                                                           {"bottom right", {w - 1 - w / 10, h - 1 - h / 10}}};
        if (marked == QLatin1String("gradient")) {
            // Each pixel shown is the colour at the middle of the part of the picture it stands
            // for, at the middle and the corners alike: no pixel lost, none transparent.
            const QSize whole(6000, 6000);
            QVERIFY2(w == h && w <= 2896, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
            for (const auto& [where, at] : corners + QList<std::pair<QString, QPoint>>{{"middle", {w / 2, h / 2}}}) {
                const QColor expected = testsupport::gradientAt(whole, (at.x() + 0.5) * whole.width() / w - 0.5,
                                                                (at.y() + 0.5) * whole.height() / h - 0.5);
                const QColor shown = picture.pixelColor(at);
                QVERIFY2(near(shown, expected), qPrintable(where + QStringLiteral(": ") + shown.name(QColor::HexArgb) +
                                                           QStringLiteral(", not ") + expected.name(QColor::HexArgb)));
            }
            return;
        }
        QVERIFY2(w > h, qPrintable(QStringLiteral("%1 x %2").arg(w).arg(h)));
        // The whole picture kept for the cache is fitted to the pane as the channel shows it.
        if (road == "channel picture to keep" && (marked == QLatin1String("grey") || marked == QLatin1String("logo")))
            picture = modUsefulFunctions::resizeImage(picture, 200, 150, true, 0, 0);
        if (marked == QLatin1String("logo")) {
            // Its own colours, at every corner and in the middle: no black and white of its bits.
            const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            QVERIFY2(near(middle, Qt::white), qPrintable(QStringLiteral("middle: ") + middle.name(QColor::HexArgb)));
            const int pw = picture.width(), ph = picture.height();
            for (const QPoint& at : {QPoint(0, 0), QPoint(pw - 1, 0), QPoint(0, ph - 1), QPoint(pw - 1, ph - 1)}) {
                const QColor shown = picture.pixelColor(at);
                QVERIFY2(
                    near(shown, Qt::blue),
                    qPrintable(QStringLiteral("%1, %2: %3").arg(at.x()).arg(at.y()).arg(shown.name(QColor::HexArgb))));
            }
            return;
        }
        const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
        if (marked == QLatin1String("grey")) {
            // Each pixel shown stands for some 300 of the picture's: their average, not a few of them.
            for (int y = picture.height() / 4; y < picture.height() * 3 / 4; y += 3)
                for (int x = picture.width() / 4; x < picture.width() * 3 / 4; x += 3) {
                    const QColor shown = picture.pixelColor(x, y);
                    QVERIFY2(qAbs(shown.red() - 128) < 40,
                             qPrintable(QStringLiteral("%1 at %2, %3").arg(shown.name()).arg(x).arg(y)));
                }
            return;
        }
        if (marked.isEmpty()) {
            const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            QVERIFY2(red(middle), qPrintable(middle.name()));
            return;
        }
        for (const auto& [corner, at] : corners) {
            const QColor shown = picture.pixelColor(at);
            QVERIFY2(red(shown) == (corner == marked), qPrintable(corner + QStringLiteral(": ") + shown.name()));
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
    tst_PicturesOfChannels() : PicturesOnRoads({"channel picture"}) {}
};

class tst_PicturesOfChannelsToKeep : public PicturesOnRoads {
    Q_OBJECT
public:
    tst_PicturesOfChannelsToKeep() : PicturesOnRoads({"channel picture to keep"}) {}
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
    // once ready, their processor time capped beyond what they have used, and that cap's signal
    // neither ignored nor blocked even where the program was started so; and with nothing more
    // than decoding needs: none of the program's environment but where its libraries are and how
    // its memory is kept, no new process, file descriptor or written byte of a file, no new
    // privileges, and the system-call filter.
    void helpersRunUnderTheirCaps()
    {
        const QByteArray proxy = qgetenv("http_proxy");
        qputenv("http_proxy", "http://someone:secret@proxy.example:3128");
        const auto xcpu = std::signal(SIGXCPU, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            std::signal(SIGXCPU, xcpu);
            if (proxy.isNull())
                qunsetenv("http_proxy");
            else
                qputenv("http_proxy", proxy);
        });
        modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH)); // started anew
        QVERIFY(!modUsefulFunctions::decodePicture(testsupport::pngBytes(4, 4)).isNull()); // one is ready
        const modUsefulFunctions::DecoderFigures figures = modUsefulFunctions::pictureDecoderFigures();
        QVERIFY(!figures.readyProcesses.isEmpty());
        const modUsefulFunctions::DecoderCaps caps = modUsefulFunctions::decoderCaps();
        for (const qint64 pid : figures.readyProcesses) {
            const auto read = [pid](const char* file) {
                QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            };
            const QByteArray limits = read("limits");
            const auto soft = [&limits](const QByteArray& name) {
                const qsizetype at = limits.indexOf(name);
                return at < 0 ? QByteArray() : limits.mid(at + 26, 21).trimmed();
            };
            const auto status = [&](const QByteArray& name) {
                const QByteArray lines = read("status");
                const qsizetype at = lines.indexOf('\n' + name + ':');
                return at < 0 ? QByteArray()
                              : lines.mid(at + name.size() + 2, lines.indexOf('\n', at + 1) - at - name.size() - 2)
                                    .trimmed()
                                    .split(' ')
                                    .first();
            };
            QCOMPARE(soft("Max core file size"), QByteArray("0"));
            const qint64 data = soft("Max data size").toLongLong();
            const qint64 heldKb = status("VmData").toLongLong();
            // What it held when it became ready (give or take a little since), and the cap beyond it.
            QVERIFY2(data > 0 && data - heldKb * 1024 <= (caps.dataMb + 1LL) * 1024 * 1024,
                     qPrintable(QStringLiteral("%1 bytes beyond %2 kB").arg(data).arg(heldKb)));
            // Its processor cap: whole seconds beyond what it has used (when it was set).
            const QByteArray stat = read("stat");
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            QVERIFY(fields.size() > 12);
            const double used = (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
            const qint64 cpu = soft("Max cpu time").toLongLong();
            QVERIFY2(
                cpu >= caps.cpuSeconds && cpu <= used + caps.cpuSeconds + 1,
                qPrintable(QStringLiteral("%1 s after %2 s").arg(QString::fromLatin1(soft("Max cpu time"))).arg(used)));
            const quint64 xcpuBit = 1ULL << (SIGXCPU - 1);
            for (const char* mask : {"SigIgn", "SigBlk"})
                QVERIFY2(!(status(mask).toULongLong(nullptr, 16) & xcpuBit), mask);
            QCOMPARE(soft("Max processes"), QByteArray("0"));
#ifndef __SANITIZE_ADDRESS__ // (the sanitizers' own reports and checks need these there)
            QCOMPARE(soft("Max file size"), QByteArray("0"));
            // No descriptor number is free below its limit: none can be made.
            const qint64 files = soft("Max open files").toLongLong();
            const QStringList open =
                QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
            QVERIFY2(files > 0 &&
                         std::count_if(open.begin(), open.end(),
                                       [files](const QString& fd) { return fd.toLongLong() < files; }) == files,
                     qPrintable(QStringLiteral("%1 of %2").arg(open.join(QLatin1Char(' '))).arg(files)));
#endif
            QCOMPARE(status("NoNewPrivs"), QByteArray("1"));
            QCOMPARE(status("Seccomp"), QByteArray("2")); // a filter
            const QByteArray environment = read("environ");
            QVERIFY(!environment.isEmpty());
            for (const QByteArray& variable : environment.split('\0')) {
                if (variable.isEmpty())
                    continue;
                const QByteArray name = variable.left(variable.indexOf('='));
                QVERIFY2(QList<QByteArray>({"GLIBC_TUNABLES", "LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "ASAN_OPTIONS",
                                            "LSAN_OPTIONS", "UBSAN_OPTIONS"})
                             .contains(name),
                         variable.constData());
            }
        }
    }

    // A helper cannot start a process or a program, open a file, make or write one, look up a
    // path, reach a socket, the system's shared memory or its program (also not by a signal its
    // socket's owner would get), take memory beyond its cap by any kind of mapping or by threads,
    // make code, lift its caps or outlive its program: each is refused.
    void aHelperCanDoNothingButDecode()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess helper;
        helper.start(QStringLiteral(CORVANE_DECODER_PATH), {QStringLiteral("--try-escapes"), folder.path()});
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        const QList<QByteArray> lines = helper.readAllStandardOutput().trimmed().split('\n');
        QStringList tried;
        QStringList done;
        for (const QByteArray& line : lines) {
            tried << QString::fromUtf8(line.left(line.indexOf(':')));
            if (!line.endsWith(": refused"))
                done << QString::fromUtf8(line);
        }
        QVERIFY2(done.isEmpty(), qPrintable(done.join(QLatin1String("; "))));
        QCOMPARE(tried, QStringList({"open a file",
                                     "make a file",
                                     "look up a path",
                                     "open a socket",
                                     "signal its program",
                                     "signal through its socket's owner",
                                     "signal through its socket's owner by ioctl",
                                     "make shared memory",
                                     "change its program's priority",
                                     "lift its memory cap",
                                     "map memory beyond its cap",
                                     "share memory beyond its cap",
                                     "grow a stack beyond its cap",
                                     "move its stack beyond its cap",
                                     "make executable memory",
                                     "change its personality",
                                     "outlive its program",
                                     "start a thread",
                                     "start a process",
                                     "spawn a program",
                                     "run a program"}));
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    // A helper busy with a picture ends when its program does, however that ends (here killed with
    // SIGKILL), not when its processor cap ends it.
    void aBusyHelperEndsWithItsProgram()
    {
        QProcess program; // a stand-in for the program: the helper's parent
        program.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec 3<&0; \"$0\" --data-mb 192 --cpu-seconds %1 --parent $$ <&3 3<&- & "
                                      "echo $! >&2; wait")
                           .arg(modUsefulFunctions::decoderCaps().cpuSeconds),
                       QStringLiteral(CORVANE_DECODER_PATH)});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardError()).contains('\n'), 30000);
        const qint64 pid = said.trimmed().toLongLong();
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(program.bytesAvailable() >= 4, 30000);
        QCOMPARE(program.read(4), QByteArray(pictures::protocol::kReadyMagic, 4));
        // A picture that keeps it busy to its processor cap.
        const QByteArray gif = testsupport::gifOfRepeatedStrings(1 << 20);
        pictures::protocol::RequestHead head{};
        std::memcpy(head.magic, pictures::protocol::kRequestMagic, 4);
        head.fitWidth = 120;
        head.fitHeight = 90;
        head.pixels = modUsefulFunctions::picturePixels();
        head.working = 150LL << 20;
        head.size = gif.size();
        program.write(reinterpret_cast<const char*>(&head), sizeof head);
        program.write(gif);
        QVERIFY(program.waitForBytesWritten(30000));
        QTRY_VERIFY_WITH_TIMEOUT(cpuMsOf(pid) > 300, 60000);
        ::kill(pid_t(program.processId()), SIGKILL);
        // It ends at once: well within its cap's processor time.
        qint64 used = 0;
        QTRY_VERIFY_WITH_TIMEOUT((used = qMax(used, cpuMsOf(pid)), cpuMsOf(pid) < 0), 60000);
        QVERIFY2(used < (modUsefulFunctions::decoderCaps().cpuSeconds - 1) * 1000,
                 qPrintable(QStringLiteral("it used %1 ms").arg(used)));
        program.waitForFinished();
    }

    // A waiting helper that ends (killed from outside: the system's memory killer, a user) is taken
    // back and replaced at once, before any picture asks for it; and costs no picture: each goes to
    // a helper that runs.
    void aHelperEndedWhileItWaitsCostsNoPicture()
    {
        modUsefulFunctions::startPictureDecoders(); // as the program does once it is up
        QVERIFY(!modUsefulFunctions::decodePicture(pngBytes(4, 4)).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(modUsefulFunctions::pictureDecoderFigures().ready >= 2, 30000);
        const QList<qint64> killed = modUsefulFunctions::pictureDecoderFigures().readyProcesses;
        for (const qint64 pid : killed)
            QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        const auto replaced = [&killed] {
            const modUsefulFunctions::DecoderFigures f = modUsefulFunctions::pictureDecoderFigures();
            return f.ready >= 2 && std::none_of(killed.begin(), killed.end(), [&f](qint64 pid) {
                       return f.readyProcesses.contains(pid) || QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
                   });
        };
        QTRY_VERIFY_WITH_TIMEOUT(replaced(), 30000); // taken back (no zombie left) and replaced
        for (int i = 0; i < 4; ++i)
            QCOMPARE(modUsefulFunctions::decodePicture(pngBytes(40, 30)).size(), QSize(40, 30));
    }

    // A helper gone wrong is ended, and a picture is its own answer or none, never another
    // picture's: an answer followed by more (as if for the next picture), an answer naming another
    // request (the picture is given to another helper, once).
    void aHelperGoneWrongIsEnded_data()
    {
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<bool>("shown"); // its own answer shows
        QTest::addColumn<int>("tries");  // helpers a picture was given to, each ended
        QTest::newRow("answers, then answers again") << "--answer-twice" << true << 1;
        QTest::newRow("names another request") << "--other-request" << false << 2;
    }
    void aHelperGoneWrongIsEnded()
    {
        QFETCH(QString, wrong);
        QFETCH(bool, shown);
        QFETCH(int, tries);
        modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_FAKE_DECODER_PATH), {wrong});
        const auto restore =
            qScopeGuard([] { modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH)); });
        const quint64 endedBefore = modUsefulFunctions::pictureDecoderFigures().ended;
        const QList<QRgb> colours = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff};
        for (const QRgb colour : colours) {
            QByteArray bytes;
            bytes.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
            const QImage picture = modUsefulFunctions::decodePicture(bytes);
            if (shown)
                QCOMPARE(picture.isNull() ? 0 : picture.pixel(0, 0), colour);
            else
                QVERIFY(picture.isNull());
        }
        // Each ended (the last once its second answer came).
        QTRY_COMPARE_WITH_TIMEOUT(modUsefulFunctions::pictureDecoderFigures().ended - endedBefore,
                                  quint64(colours.size() * tries), 10000);
    }

    // A helper that takes its picture or gives its answer a byte at a time, asleep in between,
    // makes no progress however often a byte goes across: it is ended as a helper that does
    // nothing is, not kept as long as its bytes keep coming.
    void aHelperThatTricklesIsEnded_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("size"); // the picture's bytes
        QTest::newRow("gives its answer a byte a second") << "--dribble" << 3;
        // (More than the socket holds, so the program waits for the helper to take it.)
        QTest::newRow("takes its picture a byte a second") << "--sip" << (1 << 20);
    }
    void aHelperThatTricklesIsEnded()
    {
        QFETCH(QString, way);
        QFETCH(int, size);
        modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_FAKE_DECODER_PATH), {way});
        const auto restore =
            qScopeGuard([] { modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH)); });
        const modUsefulFunctions::DecoderFigures before = modUsefulFunctions::pictureDecoderFigures();
        // (One kept for good would give up here, and fail below.)
        QElapsedTimer clock;
        clock.start();
        const QImage picture = modUsefulFunctions::decodePicture(QByteArray(size, '\x40'), QSize(),
                                                                 [&clock] { return clock.elapsed() > 120000; });
        const modUsefulFunctions::DecoderFigures after = modUsefulFunctions::pictureDecoderFigures();
        QVERIFY(picture.isNull());
        QCOMPARE(after.stalled - before.stalled, quint64(1));
    }

    // A helper that is missing, cannot run, or ends or speaks out of turn before its first picture
    // (a broken build, a system-call filter another system refuses) is told on standard error once,
    // with what went wrong and its path shown as paths are (on one line); its pictures are none, and
    // helpers are then started only for the pictures that ask, never again and again while none does.
    void aHelperThatCannotRunIsToldOnce_data()
    {
        QTest::addColumn<QStringList>("decoder");
        QTest::addColumn<QString>("told");
        QTest::newRow("missing") << QStringList{"/nonexistent/corvane-decoder"}
                                 << "/nonexistent/corvane-decoder cannot be started (No such file or directory)";
        QTest::newRow("missing, in a folder whose name holds a line end")
            << QStringList{"/nonexistent/a\nb/corvane-decoder"}
            << "$'/nonexistent/a\\nb/corvane-decoder' cannot be started (No such file or directory)";
        QTest::newRow("ends as it starts")
            << QStringList{"/bin/sh", "-c", "exit 3"} << "/bin/sh ended as it started (exit status 3)";
        // (Ended from outside now and then, a helper is replaced; every time, it is not.)
        QTest::newRow("ended from outside whenever it starts")
            << QStringList{"/bin/sh", "-c", "kill -KILL $$"} << "/bin/sh was ended from outside as it started";
        QTest::newRow("ends once it said it is ready")
            << QStringList{"/bin/sh", "-c", "printf CVDr"} << "/bin/sh ended before its first picture (exit status 0)";
        QTest::newRow("says more than that it is ready")
            << QStringList{"/bin/sh", "-c", "printf CVDr-and-more; exec sleep 600"}
            << "/bin/sh spoke out of turn before its first picture";
    }
    void aHelperThatCannotRunIsToldOnce()
    {
        QFETCH(QStringList, decoder);
        QFETCH(QString, told);
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && text.contains(QLatin1String("picture decoding helper")))
                    warnings << text;
            });
        modUsefulFunctions::setPictureDecoderProgram(decoder.first(), decoder.mid(1));
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH));
        });
        modUsefulFunctions::startPictureDecoders(); // helpers kept ready, as the program keeps them
        QTRY_COMPARE_WITH_TIMEOUT(warnings.size(), 1, 30000);
        const auto idle = [] {
            const modUsefulFunctions::DecoderFigures f = modUsefulFunctions::pictureDecoderFigures();
            return f.starting == 0 && f.ready == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        const quint64 startedBefore = modUsefulFunctions::pictureDecoderFigures().started;
        // (A picture that waited for a helper for good would give up here, and fail below.)
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            QVERIFY(modUsefulFunctions::decodePicture(pngBytes(4, 4), QSize(), [&clock] {
                        return clock.elapsed() > 60000;
                    }).isNull());
        QVERIFY(clock.elapsed() <= 60000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
        const quint64 started = modUsefulFunctions::pictureDecoderFigures().started;
        // A few for each picture: each of its two tries finds at most two kept ready and one of its own.
        QVERIFY2(started - startedBefore <= 3 * 2 * 3, qPrintable(QString::number(started - startedBefore)));
        // No picture asks: none is started.
        QTest::qWait(1000);
        QCOMPARE(modUsefulFunctions::pictureDecoderFigures().started, started);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(told) && !warnings.first().contains(QLatin1Char('\n')),
                 qPrintable(warnings.first()));
    }

    // A helper ended from outside (the system's memory killer, a user) as it starts costs the
    // picture waiting for it nothing, as one ended while it waits does: another takes its place,
    // and nothing is told.
    void aHelperEndedAsItStartsCostsNoPicture()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pids = folder.filePath(QStringLiteral("pids"));
        const QString go = folder.filePath(QStringLiteral("go"));
        // Each helper tells its process and holds its start until the test lets it go on.
        modUsefulFunctions::setPictureDecoderProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("echo $$ >>'%1'; while [ ! -e '%2' ]; do sleep 0.05; done; exec \"$0\"").arg(pids, go),
             QStringLiteral(CORVANE_DECODER_PATH)});
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && text.contains(QLatin1String("picture decoding helper")))
                    warnings << text;
            });
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH));
        });
        QImage picture;
        std::unique_ptr<QThread> decoding(
            QThread::create([&picture] { picture = modUsefulFunctions::decodePicture(pngBytes(40, 30)); }));
        decoding->start();
        const auto starting = [&pids] {
            QFile file(pids);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split('\n') : QList<QByteArray>();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!starting().isEmpty(), 30000);
        for (const QByteArray& pid : starting())
            QVERIFY(::kill(pid_t(pid.toLongLong()), SIGKILL) == 0);
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QTRY_VERIFY_WITH_TIMEOUT(decoding->isFinished(), 60000);
        QCOMPARE(picture.size(), QSize(40, 30));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Only a regular file is read as a cached picture: a FIFO in its place (or a link to one) is no
    // picture, at once, rather than holding its job for good; a link to a picture is read.
    void onlyARegularFileIsACachedPicture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("a link to a FIFO") << "link to fifo" << false;
        QTest::newRow("a link to a picture") << "link to picture" << true;
    }
    void onlyARegularFileIsACachedPicture()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        TempProgramFolder folder;
        const QString path = feeds::getImageCacheFile(QStringLiteral("feed11"));
        const QString target = path + QStringLiteral(".target");
        const QString fifo = kind.startsWith(QLatin1String("link")) ? target : path;
        if (kind.endsWith(QLatin1String("fifo")))
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        else
            QVERIFY(QFile(target).open(QIODevice::WriteOnly) && QFile(target).exists());
        if (kind == QLatin1String("link to picture")) {
            QFile picture(target);
            QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(pngBytes(60, 45)) > 0);
        }
        if (kind.startsWith(QLatin1String("link")))
            QVERIFY(QFile::link(target, path));
        clsFeed feed;
        feed.id = 11;
        std::unique_ptr<QThread> reading(QThread::create([&feed] { feeds::loadCachedPicture(feed); }));
        reading->start();
        const bool returned = reading->wait(QDeadlineTimer(10000));
        if (!returned) { // held in the FIFO's open or read: a writer that closes at once lets it go
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            reading->wait();
        }
        QVERIFY2(returned, "the picture's reading waits on the FIFO");
        QCOMPARE(!feed.Image.isNull(), shown);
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
CORVANE_TEST(tst_PicturesOfChannelsToKeep)
CORVANE_TEST(tst_PicturesFromTheCache)
#include "tst_PictureCache.moc"

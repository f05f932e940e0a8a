#include "FeedPaneFixture.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "mainwindow/Toolbar1.h"

#include "decoder/DecoderProtocol.h"
#include "feeds/PictureCache.h"
#include "net/modUsefulFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>

using namespace feedstest;
using testsupport::pngBytes;

namespace {

clsVideoPtr channel(int id, const QString& type, const QString& imageURL)
{
    auto cam = std::make_shared<clsVideo>();
    cam->id = id;
    cam->Type = type;
    cam->ImageURL = imageURL;
    return cam;
}

} // namespace

class tst_ChannelPicture : public QObject {
    Q_OBJECT
private slots:
    void fittedFromNetworkThenFromCache()
    {
        Fixture f;
        f.w->imgShow->resize(200, 150);
        f.server.route(QStringLiteral("/wide.png"), 200, pngBytes(400, 100), {{"Content-Type", "image/png"}});
        modTessaly::savePrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("True"));
        const clsVideoPtr cam = channel(42, QStringLiteral("TV"), f.server.url(QStringLiteral("/wide.png")));
        f.w->getCamImage(cam);
        QTRY_COMPARE(cam->Image.size(), QSize(200, 50));
        // The cache keeps the picture at full size; the next selection takes it from there, decoded
        // off the window's thread: the window goes on at once, the channel wearing its type's
        // picture until its own comes.
        QCOMPARE(QImage(f.w->getImageCacheFile(QStringLiteral("chan42"))).size(), QSize(400, 100));
        cam->Image = QImage();
        f.w->getCamImage(cam);
        QCOMPARE(cam->Image, f.w->typeIcon(QStringLiteral("TV")));
        QTRY_COMPARE(cam->Image.size(), QSize(200, 50));
        QCOMPARE(f.server.requestCount(QStringLiteral("/wide.png")), 1);
    }

    // A picture larger than a decoder's whole picture and a converted copy of it could be held
    // together is kept and shown in its own colours: the cache keeps it whole (within the pixel
    // bound), the pane shows it fitted, neither transparent nor black.
    void aLargePictureIsKeptAndShownInItsColours()
    {
        Fixture f;
        f.w->imgShow->resize(200, 150);
        const QSize whole(6000, 6000);
        f.server.route(QStringLiteral("/large.png"), 200, testsupport::gradientRgbaPng(whole.width(), whole.height()),
                       {{"Content-Type", "image/png"}});
        modTessaly::savePrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("True"));
        const clsVideoPtr cam = channel(43, QStringLiteral("TV"), f.server.url(QStringLiteral("/large.png")));
        f.w->getCamImage(cam);
        QTRY_COMPARE_WITH_TIMEOUT(cam->Image.size(), QSize(150, 150), 30000);
        const QImage kept(f.w->getImageCacheFile(QStringLiteral("chan43")));
        QVERIFY(!kept.isNull());
        // Each a few pixels in from its corners, and its middle: the colour of the part it stands for
        // (the kept one through JPEG's loss).
        for (const auto& [picture, off] : {std::pair(kept, 10), std::pair(cam->Image, 4)}) {
            const int w = picture.width(), h = picture.height();
            for (const QPoint& at :
                 {QPoint(w / 10, h / 10), QPoint(w - 1 - w / 10, h / 10), QPoint(w / 10, h - 1 - h / 10),
                  QPoint(w - 1 - w / 10, h - 1 - h / 10), QPoint(w / 2, h / 2)}) {
                const QColor expected = testsupport::gradientAt(whole, (at.x() + 0.5) * whole.width() / w - 0.5,
                                                                (at.y() + 0.5) * whole.height() / h - 0.5);
                const QColor shown = picture.pixelColor(at);
                QVERIFY2(qAbs(shown.red() - expected.red()) <= off && qAbs(shown.green() - expected.green()) <= off &&
                             qAbs(shown.blue() - expected.blue()) <= off && shown.alpha() == 255,
                         qPrintable(QStringLiteral("%1 x %2 at %3, %4: %5, not %6")
                                        .arg(w)
                                        .arg(h)
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(shown.name(QColor::HexArgb), expected.name(QColor::HexArgb))));
            }
        }
    }

    void cacheOffAndFailedDownloads()
    {
        Fixture f;
        f.w->imgShow->resize(200, 150);
        f.server.route(QStringLiteral("/tall.png"), 200, pngBytes(200, 600), {{"Content-Type", "image/png"}});
        const clsVideoPtr cam = channel(5, QStringLiteral("TV"), f.server.url(QStringLiteral("/tall.png")));
        f.w->getCamImage(cam);
        QTRY_COMPARE(cam->Image.size(), QSize(50, 150));
        QVERIFY(!QFileInfo::exists(f.w->getImageCacheFile(QStringLiteral("chan5")))); // cache off: nothing kept

        const clsVideoPtr radio = channel(6, QStringLiteral("Radio"), QString());
        f.w->getCamImage(radio);
        QCOMPARE(radio->Image, f.w->typeIcon(QStringLiteral("Radio")));
        QVERIFY(!radio->Image.isNull());
        // Each type shows its own browse button's icon.
        const QAction* tiRadio = f.w->tbMain->findChild<QAction*>(QStringLiteral("tiRadio"));
        QVERIFY(tiRadio);
        QCOMPARE(radio->Image.size(), f.w->typeIcon(QStringLiteral("TV")).size());
        QCOMPARE(radio->Image, tiRadio->icon().pixmap(radio->Image.size()).toImage());
        QVERIFY(f.w->typeIcon(QStringLiteral("TV")) != radio->Image);

        const clsVideoPtr other = channel(8, QStringLiteral("Other"), f.server.url(QStringLiteral("/none")));
        other->Image = QImage(4, 4, QImage::Format_RGB32);
        f.w->getCamImage(other);
        QVERIFY(other->Image.isNull()); // an earlier picture is dropped
        QTest::qWait(300);
        QVERIFY(other->Image.isNull());
        QCOMPARE(radio->Image, f.w->typeIcon(QStringLiteral("Radio")));
    }

    void slowPictureLeavesTheWindowTurning()
    {
        Fixture f;
        f.w->imgShow->resize(200, 150);
        f.server.route(QStringLiteral("/slow.png"),
                       FakeResponse::delayed(1200, pngBytes(400, 100)).header("Content-Type", "image/png"));
        const clsVideoPtr cam = channel(9, QStringLiteral("TV"), f.server.url(QStringLiteral("/slow.png")));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        f.w->objCurrentCam = cam;
        f.w->getCamImage(cam);
        // Back at once with the type's picture; the event loop turns while the picture travels.
        QCOMPARE(cam->Image, f.w->typeIcon(QStringLiteral("TV")));
        QCOMPARE(ticks, 0);
        QTRY_COMPARE_WITH_TIMEOUT(cam->Image.size(), QSize(200, 50), 10000);
        QVERIFY(ticks > 5);
        QCOMPARE(f.w->imgShow->backdrop().size(), QSize(200, 50));

        // A newer selection wins over a picture still on its way.
        const clsVideoPtr late = channel(10, QStringLiteral("TV"), f.server.url(QStringLiteral("/slow.png")));
        const clsVideoPtr now = channel(11, QStringLiteral("Radio"), QString());
        f.w->getCamImage(late);
        f.w->objCurrentCam = now;
        f.w->getCamImage(now);
        QTest::qWait(1600);
        QCOMPARE(late->Image, f.w->typeIcon(QStringLiteral("TV")));
        QCOMPARE(now->Image, f.w->typeIcon(QStringLiteral("Radio")));
    }

    void feedPictureForFavourites()
    {
        Fixture f;
        f.server.route(QStringLiteral("/f.png"), 200, pngBytes(300, 600), {{"Content-Type", "image/png"}});
        auto feed = std::make_shared<clsFeed>();
        QImage kept(3, 3, QImage::Format_RGB32);
        feed->Image = kept;
        f.w->downloadFeedPicture(feed); // no address: keeps what it held
        QCOMPARE(feed->Image, kept);
        feed->ImageIdent = f.server.url(QStringLiteral("/f.png"));
        f.w->downloadFeedPicture(feed);
        QCOMPARE(feed->Image.size(), QSize(45, 90));
    }

    // The window's own thumbnails of a source, with "cache all" on: a cached picture of the source
    // that is no picture is read once for all its items, not once for each.
    void aSourcesOwnCachedPictureIsReadOnceForItsItems()
    {
        Fixture f;
        const QByteArray own = pngBytes(40, 30);
        QFile cached(f.w->getImageCacheFile(QStringLiteral("feed32")));
        QVERIFY(cached.open(QIODevice::WriteOnly) && cached.write(own) == own.size());
        cached.close();
        // A stand-in for the helper that reads a picture's whole request and crashes: no picture,
        // and each read of the file counts one helper ended.
        modUsefulFunctions::setPictureDecoderProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("printf CVDr; head -c %1 >/dev/null; kill -ABRT $$")
                                       .arg(qsizetype(sizeof(pictures::protocol::RequestHead)) + own.size())});
        const auto restore =
            qScopeGuard([] { modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH)); });
        modTessaly::savePrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("True"));
        f.w->objCurrentCam = channel(12, QStringLiteral("Radio"), QString());
        auto source = std::make_shared<clsFeed>();
        source->id = 32;
        source->ImageURLs = QStringList(8, QString());
        const quint64 before = modUsefulFunctions::pictureDecoderFigures().ended;
        f.w->getFeedImages(source);
        QCOMPARE(modUsefulFunctions::pictureDecoderFigures().ended - before, quint64(1));
        QCOMPARE(source->Images.size(), 8);
        for (const QImage& thumbnail : std::as_const(source->Images))
            QCOMPARE(thumbnail, f.w->typeIcon(QStringLiteral("Radio")));
    }

    void synchronousLoadAndAllVideoList()
    {
        Fixture f;
        auto cam = std::make_shared<clsVideo>();
        cam->id = 7;
        cam->Name = QStringLiteral("Chan");
        f.w->objCurrentCam = cam;
        QVERIFY(f.w->PopulateFeeds(cam));
        f.w->mFeedi = 0;
        f.w->loadFeedNoThread();
        QCOMPARE(f.names(), (QStringList{"One", "Two"}));
        // No base URL for the link rules here, so the links stay as the page gives them.
        QCOMPARE(cam->feedAt(0)->URLs, (QStringList{"/e 1", "/e2"}));
        QCOMPARE(f.w->objCurrentFeed, cam->feedAt(0));
        QVERIFY(f.w->pbLoading->isHidden());

        // It ends a running load, and the window keeps turning while it waits for the page.
        f.server.route(QStringLiteral("/page"), FakeResponse::delayed(600, "<n>Late</n><u>/l</u>"));
        f.selectChannel();
        QVERIFY(f.server.waitForRequests(2, 5000));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        f.server.route(QStringLiteral("/other"), FakeResponse::delayed(400, "<n>Sync</n><u>/s</u>"));
        f.w->objCurrentCam->feedAt(0)->URL = f.server.url(QStringLiteral("/other"));
        f.w->mFeedi = 0;
        f.w->loadFeedNoThread();
        QVERIFY(ticks > 5);
        QCOMPARE(f.names(), QStringList{QStringLiteral("Sync")});
        QTest::qWait(800); // the page of the stopped load has come by now
        QCOMPARE(f.names(), QStringList{QStringLiteral("Sync")});
        QCOMPARE(f.w->objCurrentFeed, f.w->objCurrentCam->feedAt(0));

        QList<clsVideoPtr> cams;
        for (const char* type : {"Video", "TV", "Video"}) {
            auto c = std::make_shared<clsVideo>();
            c->Type = QLatin1String(type);
            c->Feeds = {std::make_shared<clsFeed>()};
            c->Feeds[0]->Name = QStringLiteral("N") + QLatin1String(type);
            c->Feeds[0]->Locale = QStringLiteral("All");
            cams << c;
        }
        f.w->aCams = cams;
        f.w->displayAllVideoFeeds();
        QCOMPARE(f.names(), (QStringList{"Sync", "NVideo", "NVideo"})); // appended, not replacing
        QCOMPARE(f.w->pbLoading->maximum(), 2);
        QVERIFY(!f.w->pbLoading->isHidden());
        // Each row plays its own channel's source as it stands, not an item of the listed source.
        cams[2]->Feeds[0]->URL = QStringLiteral("http://v/third one");
        f.w->lstCamShows_CellClick(2, 1, 0, 0);
        QCOMPARE(f.played.size(), 1);
        QCOMPARE(f.played[0]->Name, QStringLiteral("NVideo"));
        QCOMPARE(f.played[0]->URL, QStringLiteral("http://v/third%20one"));
        QCOMPARE(cams[2]->Feeds[0]->URL, QStringLiteral("http://v/third one"));
    }
};

CORVANE_TEST(tst_ChannelPicture)
#include "tst_ChannelPicture.moc"

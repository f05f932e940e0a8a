#include "ChannelDbBuilder.h"
#include "FakeHostProcess.h"
#include "FakeHttpServer.h"
#include "PeakMemory.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "decoder/DecoderProtocol.h"
#include "feeds/EpisodeLoader.h"
#include "feeds/PictureCache.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

using testsupport::ChannelDbBuilder;
using testsupport::FakeHostProcess;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;
using testsupport::PeakMemory;
using testsupport::TempProgramFolder;

Q_DECLARE_METATYPE(testsupport::FakeResponse)

namespace {

clsFeed listSource(const QString& url)
{
    clsFeed f;
    f.List = true;
    f.URL = url;
    f.Locale = QStringLiteral("US");
    f.NameIdent = QStringLiteral("between=<n>,</n>");
    f.FileIdent = QStringLiteral("between=<u>,</u>");
    f.DescrIdent = QStringLiteral("between=<d>,</d>");
    f.ImageIdent = QStringLiteral("between=<i>,</i>");
    return f;
}

// One row of a listing the test source reads: show item, its picture at picture.
QByteArray listingRow(int item, const QString& picture)
{
    return QStringLiteral("<n>Show %1</n><u>/%1</u><i>%2</i>").arg(item).arg(picture).toUtf8();
}

// A listing of count shows at /page whose thumbnails the host answers with pictures.
void listWithPictures(FakeHttpServer& server, int count, const FakeResponse& pictures)
{
    server.route(QStringLiteral("/pic"), pictures);
    QByteArray page;
    for (int i = 0; i < count; ++i)
        page += listingRow(i, server.url(QStringLiteral("/pic?n=%1").arg(i)));
    server.route(QStringLiteral("/page"), 200, page);
}

// A listing at /page whose item i's picture /pic?n=i never answers where silent[i] is set, and is a
// small blue picture, answered after answerAfterMs, elsewhere.
void listWithSomeSilentPictures(FakeHttpServer& server, const QList<bool>& silent, int answerAfterMs = 0)
{
    QByteArray page;
    for (int i = 0; i < silent.size(); ++i) {
        const QString target = QStringLiteral("/pic?n=%1").arg(i);
        server.route(target, silent.at(i)
                                 ? FakeResponse::silent()
                                 : FakeResponse::delayed(answerAfterMs, testsupport::pngBytes(16, 16, Qt::blue)));
        page += listingRow(i, server.url(target));
    }
    server.route(QStringLiteral("/page"), 200, page);
}

QList<bool> silentThenAnswering(int silent, int answering)
{
    return QList<bool>(silent, true) + QList<bool>(answering, false);
}

// What a listing shows as it goes, told through its sink on the loader's thread: the rows in the
// order they were told, and the picture each row shows now (its own once it came, after its row).
struct ShownListing {
    QList<int> rows;
    QHash<int, QImage> shown;
    qint64 listedAfterMs = -1; // from the start, when the listing's end was told
    int rowsWhenListed = -1;   // the rows told by then
    QStringList faults;        // what a listing must never do
    QElapsedTimer clock;

    ShownListing() { clock.start(); }
    feeds::EpisodeSink sink()
    {
        feeds::EpisodeSink sink;
        sink.row = [this](const feeds::EpisodeRow& row) {
            if (shown.contains(row.item) || listedAfterMs >= 0)
                faults << QStringLiteral("row %1 told twice or after the end").arg(row.item);
            rows << row.item;
            shown.insert(row.item, row.thumbnail);
        };
        sink.listed = [this](const feeds::EpisodeResult& listed) {
            listedAfterMs = clock.elapsed();
            rowsWhenListed = int(rows.size());
            if (listed.rows.size() != rows.size())
                faults << QStringLiteral("the end counts %1 rows").arg(listed.rows.size());
        };
        sink.picture = [this](int item, const QImage& picture) {
            if (!shown.contains(item) || listedAfterMs < 0)
                faults << QStringLiteral("picture %1 before its row or the end").arg(item);
            shown.insert(item, picture);
        };
        return sink;
    }
    // The rows whose picture is size (and, when given, of colour at its centre).
    int showing(const QSize& size, const QColor& colour = QColor()) const
    {
        int n = 0;
        for (const QImage& picture : shown)
            n += picture.size() == size &&
                 (!colour.isValid() || picture.pixelColor(picture.width() / 2, picture.height() / 2) == colour);
        return n;
    }
};

QImage redIcon()
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    return icon;
}

} // namespace

class tst_EpisodeLoader : public QObject {
    Q_OBJECT
private slots:
    void listPageScrapedIntoRows()
    {
        TempProgramFolder folder;
        ChannelDbBuilder db;
        QVERIFY(db.exec(db.dbTV(), QStringLiteral("insert into tblData values ('BADCHARS', '&amp;,&|')")));
        FakeHttpServer server;
        // Three links decide three items: a fourth name is dropped, the second name is blank.
        server.route(QStringLiteral("/page"), 200,
                     "<n>One &amp; all</n><n> </n><n>Three</n><n>Four</n>"
                     "<u>/1</u><u>/2</u><u>/3</u>"
                     "<d>first &amp;</d>");
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.dbTV = db.dbTV();
        QList<int> progress;
        const feeds::EpisodeResult r = feeds::loadEpisodes(request, {}, [&](int i, int max) {
            QCOMPARE(max, 2);
            progress << i;
        });
        QVERIFY(r.complete);
        QCOMPARE(r.lastIndex, 2);
        QCOMPARE(r.feed.URLs, (QStringList{"/1", "/2", "/3"}));
        QCOMPARE(r.feed.Names.size(), 3);
        QCOMPARE(r.feed.Descriptions.size(), 3);
        QCOMPARE(r.feed.Images.size(), 3);
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows[0].item, 0);
        QCOMPARE(r.rows[0].name, QStringLiteral("One & all"));
        QCOMPARE(r.rows[0].description, QStringLiteral("first &"));
        QCOMPARE(r.rows[0].locale, QStringLiteral("US"));
        QCOMPARE(r.rows[1].item, 2);
        QCOMPARE(progress, (QList<int>{0, 1, 2})); // a blank name still moves the bar
        QVERIFY(r.feed.HTMLSource.contains(QStringLiteral("<n>Three</n>")));
    }

    void singleItemAndAppChannel()
    {
        FakeHttpServer server;
        server.route(QStringLiteral("/app"), 200, "<n>A</n><u>x</u>");
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/app")));
        request.feed.List = false;
        request.feed.Name = QStringLiteral("Channel");
        const feeds::EpisodeResult single = feeds::loadEpisodes(request);
        QCOMPARE(single.rows.size(), 1);
        QCOMPARE(single.rows[0].item, 0);
        QCOMPARE(single.rows[0].name, QStringLiteral("Channel"));
        QCOMPARE(single.feed.URLs, QStringList{request.feed.URL});
        QCOMPARE(server.requestCount(), 0); // a single item is not downloaded

        request.channelType = QStringLiteral("App"); // every source of an app is a page
        const feeds::EpisodeResult app = feeds::loadEpisodes(request);
        QCOMPARE(app.feed.URLs, QStringList{QStringLiteral("x")});
        QCOMPARE(server.requestCount(QStringLiteral("/app")), 1);

        request.channelType.clear();
        request.feed.Name = QStringLiteral("  ");
        QVERIFY(feeds::loadEpisodes(request).rows.isEmpty());
    }

    void unreachablePageGivesNoRows()
    {
        FakeHttpServer server;
        server.route(QStringLiteral("/cut"), FakeResponse::dropped());
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/cut")));
        const feeds::EpisodeResult r = feeds::loadEpisodes(request);
        QVERIFY(r.complete);
        QVERIFY(r.rows.isEmpty());
        QCOMPARE(r.lastIndex, -1);
    }

    void linkBase()
    {
        QCOMPARE(feeds::linkBaseURL(QStringLiteral("http://h/s?vs=Full%20Episodes")), QStringLiteral("http://h/s"));
        QCOMPARE(feeds::linkBaseURL(QStringLiteral("http://h/s?VS=full episodes")), QStringLiteral("http://h/s"));
    }

    // The pictures of one host, through both roads that fetch a listing's pictures (the loader's
    // rows, and every picture first as the synchronous loader asks). Every picture that its host
    // answers within its own time is shown in its row, whatever came before it; each is asked once,
    // none written off; and silent ones cost the listing a few of its time-outs, however many
    // there are: asked batch after batch, 200 silent pictures would cost many more.
    void silentPicturesDoNotStarveAnsweringOnes_data()
    {
        QTest::addColumn<QList<bool>>("silent");
        QTest::addColumn<int>("answerAfterMs");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("picturesFirst");
        QList<bool> alternating;
        for (int i = 0; i < 30; ++i)
            alternating << (i % 2 == 0);
        // The first answers come after the first silent picture's time-out.
        QTest::newRow("16 silent, then 32 answering late in their time")
            << silentThenAnswering(16, 32) << 3200 << 4 << false;
        QTest::newRow("24 silent, then 16 answering at once") << silentThenAnswering(24, 16) << 0 << 2 << false;
        QTest::newRow("200 silent") << silentThenAnswering(200, 0) << 0 << 2 << false;
        QTest::newRow("8 silent, then 12 answering") << silentThenAnswering(8, 12) << 0 << 4 << false;
        QTest::newRow("silent and answering in turn") << alternating << 0 << 4 << false;
        QTest::newRow("every picture asked: 24 silent, then 16 answering at once")
            << silentThenAnswering(24, 16) << 0 << 2 << true;
    }
    void silentPicturesDoNotStarveAnsweringOnes()
    {
        QFETCH(QList<bool>, silent);
        QFETCH(int, answerAfterMs);
        QFETCH(int, timeout);
        QFETCH(bool, picturesFirst);
        FakeHttpServer server;
        listWithSomeSilentPictures(server, silent, answerAfterMs);
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.everyPicture = picturesFirst;
        request.thumbnails.timeout = timeout;
        request.thumbnails.typeIcon = redIcon();
        ShownListing listing;
        QVERIFY(feeds::loadEpisodes(request, {}, {}, listing.sink()).complete);
        const qint64 tookMs = listing.clock.elapsed();
        QVERIFY2(listing.faults.isEmpty(), qPrintable(listing.faults.join(QLatin1String("; "))));
        QList<int> inOrder;
        QList<bool> shownSilent; // per row: the type icon rather than a picture of its own
        for (int i = 0; i < silent.size(); ++i) {
            inOrder << i;
            shownSilent << (listing.shown.value(i).pixelColor(0, 0) == QColor(Qt::red));
        }
        QCOMPARE(listing.rows, inOrder);
        QCOMPARE(shownSilent, silent); // every answering picture is shown, in its own row
        QCOMPARE(server.requestCount(QStringLiteral("/pic")), silent.size());
        // About two time-outs where a host is silent. A listing that starved would wait for its
        // silent pictures a few at a time: 200 silent ones, six at a time, are over thirty
        // time-outs. Twelve tells the two apart also in the sanitizer build on a loaded machine,
        // where the same listing was measured at five to seven.
        QVERIFY2(tookMs < 12 * timeout * 1000, qPrintable(QStringLiteral("%1 ms").arg(tookMs)));
    }

    // A picture host that answers, if slowly, gives every item its own thumbnail, however long the
    // listing takes as a whole: the time-out is about a silent host, not a long list.
    void answeringPictureHostFillsEveryRow()
    {
        FakeHttpServer server;
        // Six at a time, the pictures take about twice the time-out in all.
        listWithPictures(server, 128, FakeResponse::delayed(200, testsupport::pngBytes(16, 16, Qt::blue)));
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 2;
        request.thumbnails.typeIcon = redIcon();
        ShownListing listing;
        QVERIFY(feeds::loadEpisodes(request, {}, {}, listing.sink()).complete);
        QCOMPARE(listing.rows.size(), 128);
        QCOMPARE(listing.showing(QSize(90, 90), Qt::blue), 128);
    }

    // Hosts whose pictures stall, first in the listing and many times the listing's connections,
    // hold no connection that a host which answers needs: its photos come while the stalling
    // pictures are in their first time (taking every connection they could, the stalling hosts held
    // the photos back until every stalling picture had ended). And no picture is lost: every
    // stalling one ends in its own time, each asked once. The listing's connections are made few,
    // so a few dozen pictures stand for thousands.
    void stallingHostsHoldNoConnectionAnotherNeeds_data()
    {
        QTest::addColumn<FakeResponse>("stalling");
        QTest::addColumn<int>("stallingHosts");
        FakeResponse inBody;
        inBody.raw =
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n" + QByteArray(2000, 'x');
        inBody.holdAfterRaw = true;
        QTest::newRow("a silent host") << FakeResponse::silent() << 1;
        QTest::newRow("a host that stalls in its bodies") << inBody << 1;
        QTest::newRow("three silent hosts") << FakeResponse::silent() << 3;
    }
    void stallingHostsHoldNoConnectionAnotherNeeds()
    {
        QFETCH(FakeResponse, stalling);
        QFETCH(int, stallingHosts);
        // Six connections for each host, and three times the connections' worth of stalling pictures.
        const int connections = 6 * (stallingHosts + 1), stallingPictures = 3 * connections;
        constexpr int kPhotos = 18;
        std::vector<std::unique_ptr<FakeHttpServer>> stallers;
        FakeHttpServer answering;
        // Each photo keeps its connection a while, so the photos are still being asked once the
        // stalling pictures have grown quiet, and after the first of them ended.
        answering.route(QStringLiteral("/photo"), FakeResponse::delayed(700, testsupport::pngBytes(16, 16, Qt::blue)));
        QByteArray page;
        int item = 0;
        for (int h = 0; h < stallingHosts; ++h) {
            stallers.push_back(std::make_unique<FakeHttpServer>());
            stallers.back()->route(QStringLiteral("/stall"), stalling);
            for (int i = 0; i < stallingPictures / stallingHosts; ++i, ++item)
                page += listingRow(item, stallers.back()->url(QStringLiteral("/stall?n=%1").arg(i)));
        }
        for (int i = 0; i < kPhotos; ++i, ++item)
            page += listingRow(item, answering.url(QStringLiteral("/photo?n=%1").arg(i)));
        FakeHttpServer pageHost;
        pageHost.route(QStringLiteral("/page"), 200, page);
        feeds::EpisodeRequest request;
        request.feed = listSource(pageHost.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 2;
        request.thumbnails.connections = connections;
        request.thumbnails.typeIcon = redIcon();

        // An item's picture is settled once its row shows it, or once it comes after its row.
        QHash<int, QImage> settled;
        int stallingBeforePhotos = -1; // the stalling pictures settled by the time the last photo was
        auto settle = [&](int i, const QImage& picture) {
            settled.insert(i, picture);
            int stalled = 0, photos = 0;
            for (auto it = settled.cbegin(); it != settled.cend(); ++it)
                ++(it.key() < stallingPictures ? stalled : photos);
            if (photos == kPhotos && stallingBeforePhotos < 0)
                stallingBeforePhotos = stalled;
        };
        feeds::EpisodeSink sink;
        sink.row = [&](const feeds::EpisodeRow& row) {
            if (!row.pictureComing)
                settle(row.item, row.thumbnail);
        };
        sink.picture = settle;
        QVERIFY(feeds::loadEpisodes(request, {}, {}, sink).complete);

        QCOMPARE(settled.size(), stallingPictures + kPhotos);
        int icons = 0, photos = 0;
        for (auto it = settled.cbegin(); it != settled.cend(); ++it) {
            const bool icon = it.value().pixelColor(0, 0) == QColor(Qt::red);
            const bool photo = it.value().size() == QSize(90, 90) && it.value().pixelColor(45, 45) == QColor(Qt::blue);
            icons += it.key() < stallingPictures && icon;
            photos += it.key() >= stallingPictures && photo;
        }
        QCOMPARE(icons, stallingPictures);
        QCOMPARE(photos, kPhotos);
        int asked = 0;
        for (const auto& staller : stallers)
            asked += staller->requestCount(QStringLiteral("/stall"));
        QCOMPARE(asked, stallingPictures);
        QCOMPARE(answering.requestCount(QStringLiteral("/photo")), kPhotos);
        // The first of the stalling pictures, fewer than the connections, may have ended by then.
        QVERIFY2(
            stallingBeforePhotos < connections,
            qPrintable(QStringLiteral("%1 stalling pictures ended before the photos came").arg(stallingBeforePhotos)));
    }

    // Thumbnails asked for side by side still belong to their job: its cancel abandons them all.
    void killedLoadLetsGoOfItsThumbnails()
    {
        FakeHttpServer server;
        listWithPictures(server, 12, FakeResponse::silent());
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 60;
        std::atomic<int> rows = 0, pictures = 0;
        std::atomic_bool listed = false;
        platform::Job job;
        job.start([request, &rows, &pictures, &listed](platform::JobContext& ctx) {
            feeds::EpisodeSink sink;
            sink.row = [&rows](const feeds::EpisodeRow&) { ++rows; };
            sink.listed = [&listed](const feeds::EpisodeResult&) { listed = true; };
            sink.picture = [&pictures](int, const QImage&) { ++pictures; };
            feeds::loadEpisodes(
                request, [&ctx] { return ctx.cancelled(); }, {}, sink);
        });
        // Several asked at once: one after another, the first would hold the rest for its minute.
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(QStringLiteral("/pic")) >= 4, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(listed, 20000); // the rows wait for no picture
        QCOMPARE(rows.load(), 12);
        job.kill();
        QVERIFY(job.wait(20000));
        QCOMPARE(pictures.load(), 0);
    }

    // Large pictures come out of their decoder as thumbnails, and only thumbnails wait to be shown
    // (behind a slow first one): held whole, such a listing would take gigabytes. Both roads of a
    // listing.
    void largePicturesTakeLittleMemory_data()
    {
        QTest::addColumn<bool>("picturesFirst");
        QTest::newRow("rows") << false;
        QTest::newRow("every picture asked") << true;
    }
    void largePicturesTakeLittleMemory()
    {
        QFETCH(bool, picturesFirst);
        if (const char* why = PeakMemory::unmeasurable())
            QSKIP(why);
        FakeHttpServer server;
        QByteArray page;
        const QByteArray large = testsupport::pngBytes(2000, 2000, Qt::blue); // 16 MB as a picture
        constexpr int kLarge = 24;
        for (int i = 0; i <= kLarge; ++i) {
            const QString target = QStringLiteral("/pic?n=%1").arg(i);
            server.route(target, i == 0 ? FakeResponse::delayed(1500, testsupport::pngBytes(16, 16, Qt::blue))
                                        : FakeResponse(200, large));
            page += listingRow(i, server.url(target));
        }
        server.route(QStringLiteral("/page"), 200, page);
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.everyPicture = picturesFirst;
        ShownListing listing;
        const PeakMemory peak;
        QVERIFY(peak.started());
        QVERIFY(feeds::loadEpisodes(request, {}, {}, listing.sink()).complete);
        const qint64 grewKb = peak.grewKb();
        QCOMPARE(listing.showing(QSize(90, 90), Qt::blue), kLarge + 1);
        // Whole, the pictures would take 24 x 16 MB; one at a time is decoded.
        QVERIFY2(grewKb < 128 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grewKb)));
    }

    // Hostile picture hosts cannot fill the memory: a picture is read up to a picture's size, and
    // what all pictures under way hold together is bounded, whatever the hosts send; the answering
    // pictures beside them are shown and the listing ends.
    void endlessPicturesTakeBoundedMemory_data()
    {
        QTest::addColumn<FakeResponse>("endless");
        QTest::addColumn<int>("hosts");
        const qint64 huge = 64LL << 30; // far more than any listing lasts for
        FakeResponse withLength = FakeResponse::streamed(1LL << 30, false);
        withLength.header("Content-Length", QByteArray::number(1LL << 30));
        FakeResponse endlessHead = FakeResponse::streamed(huge, false);
        endlessHead.streamInHead = true;
        const QList<QPair<const char*, FakeResponse>> kinds = {
            {"endless body", FakeResponse::streamed(huge, false)},
            {"endless chunked", FakeResponse::streamed(huge, true)},
            {"endless header", endlessHead},
            {"1 GB with a Content-Length", withLength},
        };
        for (const auto& [name, response] : kinds)
            for (int hosts : {1, 2, 3})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 host(s)").arg(QLatin1String(name)).arg(hosts)))
                    << response << hosts;
    }
    void endlessPicturesTakeBoundedMemory()
    {
        QFETCH(FakeResponse, endless);
        QFETCH(int, hosts);
        if (const char* why = PeakMemory::unmeasurable())
            QSKIP(why);
        // 24 endless pictures on each host (as many as a host has under way), then 4 answering ones
        // of each host, asked once the endless ones are under way.
        constexpr int kEndless = 24, kAnswering = 4;
        std::vector<std::unique_ptr<FakeHttpServer>> servers;
        FakeHttpServer pageHost;
        QByteArray page;
        int item = 0;
        for (int h = 0; h < hosts; ++h) {
            servers.push_back(std::make_unique<FakeHttpServer>());
            FakeHttpServer& server = *servers.back();
            server.route(QStringLiteral("/endless"), endless);
            server.route(QStringLiteral("/pic"), FakeResponse(200, testsupport::pngBytes(16, 16, Qt::blue)));
            for (int i = 0; i < kEndless + kAnswering; ++i, ++item)
                page += listingRow(item,
                                   server.url(QStringLiteral("/%1?n=%2").arg(i < kEndless ? "endless" : "pic").arg(i)));
        }
        pageHost.route(QStringLiteral("/page"), 200, page);
        feeds::EpisodeRequest request;
        request.feed = listSource(pageHost.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 3;
        int withPicture = 0, rows = 0;
        feeds::EpisodeSink sink;
        sink.row = [&](const feeds::EpisodeRow& row) {
            ++rows;
            withPicture += row.thumbnail.size() == QSize(90, 90) && row.thumbnail.pixelColor(0, 0) == QColor(Qt::blue);
        };
        sink.picture = [&](int, const QImage& p) { // one that came after its row
            withPicture += p.size() == QSize(90, 90) && p.pixelColor(0, 0) == QColor(Qt::blue);
        };
        const PeakMemory peak;
        QVERIFY(peak.started());
        QVERIFY(feeds::loadEpisodes(request, {}, {}, sink).complete);
        const qint64 grewKb = peak.grewKb();
        QCOMPARE(rows, hosts * (kEndless + kAnswering));
        QCOMPARE(withPicture, hosts * kAnswering);
        // Each picture stops at 16 MB (a head at 64 KB), and all of them together hold at most
        // 48 MB beyond their first 256 KB each (at most 84 under way here: 21 MB); the reader's
        // socket reads at most 64 KB ahead of it. Read up to the general reply limit, the same
        // listing grew by 400-930 MB; read by Qt's client, endless chunked bodies now and then
        // grew it by 450-1,300 MB (its network thread read on past our abort).
        QVERIFY2(grewKb < 300 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grewKb)));
    }

    // Photos of a few megabytes, more of them than the bytes pictures under way share, each with the
    // listing's own 3 s: every one shows, also beside pictures that never end (read up to a
    // picture's size, then given up), slow ones, ones that stall near their end, a host that sends
    // large pictures slowly (it draws what it received, and the host that holds least is served
    // first), and behind pictures whose decode is dear (their bodies wait for their decode in a
    // bound of the listing's own, not in the bytes all pictures share); the listing ends.
    void answeringPhotosAllShow_data()
    {
        QTest::addColumn<FakeResponse>("beside");
        QTest::addColumn<int>("besideCount");
        QTest::addColumn<bool>("besideOwnHost"); // else as many on each of the photos' two hosts
        QTest::addColumn<bool>("chunked");       // the photos without a length
        QTest::newRow("alone") << FakeResponse() << 0 << false << false;
        QTest::newRow("alone, chunked") << FakeResponse() << 0 << false << true;
        QTest::newRow("beside endless bodies") << FakeResponse::streamed(64LL << 30, false) << 6 << false << false;
        QTest::newRow("beside endless chunked bodies")
            << FakeResponse::streamed(64LL << 30, true) << 6 << false << false;
        QTest::newRow("beside slow pictures")
            << FakeResponse::delayed(1500, testsupport::pngBytes(16, 16, Qt::blue)) << 6 << false << false;
        // Pictures that send all but the last bytes of 16 MB and then nothing hold what they drew
        // until their own time ends.
        FakeResponse stalled;
        constexpr qint64 kStalled = 16LL * 1024 * 1024;
        stalled.raw = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(kStalled) +
                      "\r\n\r\n" + QByteArray(kStalled - 4096, 'x');
        stalled.holdAfterRaw = true;
        QTest::newRow("beside pictures that stall near their end") << stalled << 2 << false << false;
        // Eight of another host that send all but the last 4 KB of 5.2 MB and then nothing hold most
        // of the shared bytes; chunked photos cannot tell what they will need.
        FakeResponse stalledPhotos;
        constexpr qint64 kStalledPhoto = 5200 * 1024;
        stalledPhotos.raw =
            "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(kStalledPhoto) +
            "\r\n\r\n" + QByteArray(kStalledPhoto - 4096, 'x');
        stalledPhotos.holdAfterRaw = true;
        QTest::newRow("beside eight pictures of a host of their own that stall near their end, chunked")
            << stalledPhotos << 8 << true << true;
        QTest::newRow("beside a host sending sixteen 9.8 MB pictures at 128 KB/s")
            << FakeResponse::paced(QByteArray(9800 * 1024, 'x'), 128 * 1024) << 16 << true << true;
        FakeResponse dear(200, testsupport::gifOfRepeatedStrings(1 << 20));
        QTest::newRow("behind two pictures whose decode is dear") << dear << 2 << true << false;
        QTest::newRow("behind two pictures whose decode is dear, chunked") << dear << 2 << true << true;
    }
    void answeringPhotosAllShow()
    {
        QFETCH(FakeResponse, beside);
        QFETCH(int, besideCount);
        QFETCH(bool, besideOwnHost);
        QFETCH(bool, chunked);
        constexpr int kPhotosEach = 6;
        const QByteArray photo = testsupport::photoJpeg(3000, 2000, 89); // about 3.9 MB
        // The hosts of the pictures are processes of their own, as real hosts are: on a thread of
        // the test they were slowed by the very load the listing puts on it (its reads and its
        // decodes, more so under the sanitizers), and a host that falls behind is rightly given up.
        const FakeResponse photoResponse = chunked ? FakeResponse::chunked(photo) : FakeResponse(200, photo);
        const FakeHostProcess first({{QStringLiteral("/photo"), photoResponse}, {QStringLiteral("/beside"), beside}});
        const FakeHostProcess second({{QStringLiteral("/photo"), photoResponse}, {QStringLiteral("/beside"), beside}});
        const FakeHostProcess third({{QStringLiteral("/beside"), beside}});
        for (const FakeHostProcess* host : {&first, &second, &third})
            QVERIFY2(host->started(), qPrintable(host->error()));
        FakeHttpServer pageHost;
        QByteArray page;
        int item = 0;
        auto add = [&](const FakeHostProcess& host, const char* path, int count) {
            for (int i = 0; i < count; ++i, ++item)
                page += listingRow(item, host.url(QStringLiteral("/%1?n=%2").arg(QLatin1String(path)).arg(i)));
        };
        // The others first, so they are under way as the photos come.
        if (besideOwnHost)
            add(third, "beside", besideCount);
        for (const FakeHostProcess* host : {&first, &second}) {
            if (!besideOwnHost)
                add(*host, "beside", besideCount);
            add(*host, "photo", kPhotosEach);
        }
        pageHost.route(QStringLiteral("/page"), 200, page);
        feeds::EpisodeRequest request;
        request.feed = listSource(pageHost.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 3; // the listing's own
        int photos = 0, rows = 0;
        feeds::EpisodeSink sink;
        sink.row = [&](const feeds::EpisodeRow& row) {
            ++rows;
            photos += row.thumbnail.size() == QSize(120, 80);
        };
        sink.picture = [&](int, const QImage& p) { photos += p.size() == QSize(120, 80); }; // after its row
        QVERIFY(feeds::loadEpisodes(request, {}, {}, sink).complete);
        QCOMPARE(rows, item);
        QCOMPARE(photos, 2 * kPhotosEach);
    }

    // Bodies that wait for their decode are bounded by their listing: hosts that send many large
    // photos at once, faster than they can be decoded, make the listing wait (its pictures'
    // clocks standing), not hold them all, and lose none of them; and the listing ends.
    void bodiesWaitingForTheirDecodeAreBounded()
    {
        if (const char* why = PeakMemory::unmeasurable())
            QSKIP(why);
        const QByteArray photo = testsupport::photoJpeg(3000, 2000, 94, 2); // about 5.2 MB
        constexpr int kHosts = 10, kEach = 10;
        // Processes of their own, as real hosts are, so the listing's own load never slows them.
        std::vector<std::unique_ptr<FakeHostProcess>> hosts;
        FakeHttpServer pageHost;
        QByteArray page;
        for (int h = 0, item = 0; h < kHosts; ++h) {
            hosts.push_back(std::make_unique<FakeHostProcess>(
                testsupport::FakeRoutes{{QStringLiteral("/photo"), FakeResponse::streamedBody(photo)}}));
            QVERIFY2(hosts.back()->started(), qPrintable(hosts.back()->error()));
            for (int i = 0; i < kEach; ++i, ++item)
                page += listingRow(item, hosts.back()->url(QStringLiteral("/photo?n=%1").arg(i)));
        }
        pageHost.route(QStringLiteral("/page"), 200, page);
        feeds::EpisodeRequest request;
        request.feed = listSource(pageHost.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 3;
        ShownListing listing;
        const PeakMemory peak;
        QVERIFY(peak.started());
        QVERIFY(feeds::loadEpisodes(request, {}, {}, listing.sink()).complete);
        const qint64 grewKb = peak.grewKb();
        QCOMPARE(listing.rows.size(), kHosts * kEach);
        // A photo kept waiting by the closed gate is late, never lost: its clock stood meanwhile.
        QCOMPARE(listing.showing(QSize(120, 80)), kHosts * kEach);
        // 48 MB waiting for their decode (and what pictures already given their room finish with
        // as the gate closes: at most the 48 MB of the bytes pictures share), those 48 MB and 256 KB
        // of each picture under way: 180-195 MB measured (215-235 MB with the hosts on threads of
        // the test). Held whole, the 520 MB of photos grew it by 490-505 MB.
        QVERIFY2(grewKb < 300 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grewKb)));
    }

    // A listing's rows come as its page is read, whatever its pictures cost to decode: pictures
    // whose decode runs to a helper's cap (GIFs whose codes take minutes to follow, progressive
    // JPEGs in very many scans) hold none of the rows after them, and the listing ends before any
    // of them could have reached its cap, however many there are (held by them, it would end after
    // half their number of caps). Each such row wears the type icon; the answering pictures after
    // them come each into its own row, and the dear ones end at their caps. With 24 of them the
    // viewer leaves once the listing has ended, as waiting for twelve caps in turn would only time
    // this machine's load.
    void dearDecodesHoldNoRows_data()
    {
        QTest::addColumn<int>("dear");
        QTest::addColumn<bool>("everyPicture");
        QTest::addColumn<bool>("leftWhenListed");
        QTest::newRow("6 dear pictures") << 6 << false << false;
        QTest::newRow("24 dear pictures") << 24 << false << true;
        QTest::newRow("6 dear pictures, every picture asked") << 6 << true << false;
    }
    void dearDecodesHoldNoRows()
    {
        QFETCH(int, dear);
        QFETCH(bool, everyPicture);
        QFETCH(bool, leftWhenListed);
        const QList<QByteArray> dearOnes = {testsupport::gifOfRepeatedStrings(1 << 20),
                                            testsupport::jpegOfManyScans(2200000)};
        const QList<QColor> colours = {Qt::blue, Qt::green};
        // The pictures' host is a process of its own, as real hosts are: the decodes' load never
        // slows it.
        testsupport::FakeRoutes routes;
        for (int i = 0; i < dear + colours.size(); ++i)
            routes.append({QStringLiteral("/pic?n=%1").arg(i),
                           i < dear ? FakeResponse(200, dearOnes.at(i % 2))
                                    : FakeResponse(200, testsupport::pngBytes(16, 16, colours.at(i - dear)))});
        const FakeHostProcess host(routes);
        QVERIFY2(host.started(), qPrintable(host.error()));
        FakeHttpServer pageHost;
        QByteArray page;
        for (int i = 0; i < dear + colours.size(); ++i)
            page += listingRow(i, host.url(QStringLiteral("/pic?n=%1").arg(i)));
        pageHost.route(QStringLiteral("/page"), 200, page);
        feeds::EpisodeRequest request;
        request.feed = listSource(pageHost.url(QStringLiteral("/page")));
        request.everyPicture = everyPicture;
        request.thumbnails.typeIcon = redIcon();
        ShownListing listing;
        const auto left = [&] { return leftWhenListed && listing.listedAfterMs >= 0; };
        const feeds::EpisodeResult r = feeds::loadEpisodes(request, left, {}, listing.sink());
        QCOMPARE(r.complete, !leftWhenListed);
        QVERIFY2(listing.faults.isEmpty(), qPrintable(listing.faults.join(QLatin1String("; "))));
        QCOMPARE(listing.rowsWhenListed, dear + colours.size());
        const qint64 capMs = modUsefulFunctions::decoderCaps().cpuSeconds * 1000;
        QVERIFY2(listing.listedAfterMs >= 0 && listing.listedAfterMs < capMs,
                 qPrintable(QStringLiteral("listed after %1 ms").arg(listing.listedAfterMs)));
        if (leftWhenListed) {
            for (int i = 0; i < dear; ++i)
                QCOMPARE(listing.shown.value(i).pixelColor(8, 8), QColor(Qt::red));
            return;
        }
        for (int i = 0; i < dear + colours.size(); ++i) {
            const QColor own = i < dear ? QColor(Qt::red) : colours.at(i - dear);
            QCOMPARE(listing.shown.value(i).pixelColor(8, 8), own);
            QCOMPARE(r.feed.imageAt(i).pixelColor(8, 8), own); // the item's entry too
        }
    }

    // One channel's pictures never hold another's: a listing whose pictures cost their decoder
    // minutes has ended (its rows shown) and is decoding them when a listing of another channel,
    // whose pictures are on another host, replaces it. Its decodes end at once (their helpers
    // ended), and the second lists all its pictures within a few seconds, as if the first had
    // never been.
    void aReplacedListingsDecodesEndAtOnce()
    {
        // The pictures' hosts are processes of their own, as real hosts are.
        const QList<QByteArray> dear = {testsupport::gifOfRepeatedStrings(4 << 20),
                                        testsupport::jpegOfManyScans(2200000)};
        testsupport::FakeRoutes dearRoutes;
        for (int i = 0; i < 6; ++i)
            dearRoutes.append({QStringLiteral("/dear%1").arg(i), FakeResponse(200, dear.at(i % 2))});
        const FakeHostProcess dearHost(dearRoutes);
        const FakeHostProcess host(
            {{QStringLiteral("/pic"), FakeResponse(200, testsupport::pngBytes(160, 120, Qt::blue))}});
        for (const FakeHostProcess* h : {&dearHost, &host})
            QVERIFY2(h->started(), qPrintable(h->error()));
        FakeHttpServer pages;
        QByteArray dearPage, page;
        for (int i = 0; i < 6; ++i)
            dearPage += QStringLiteral("<n>Dear %1</n><u>/%1</u><i>%2</i>")
                            .arg(i)
                            .arg(dearHost.url(QStringLiteral("/dear%1").arg(i)))
                            .toUtf8();
        for (int i = 0; i < 8; ++i)
            page += listingRow(i, host.url(QStringLiteral("/pic?n=%1").arg(i)));
        pages.route(QStringLiteral("/dear"), 200, dearPage);
        pages.route(QStringLiteral("/page"), 200, page);

        platform::Job job;
        int rows = 0, withPicture = 0;
        bool complete = false;
        bool listed = false;
        auto list = [&](const QString& address) {
            feeds::EpisodeRequest request;
            request.feed = listSource(address);
            request.thumbnails.timeout = 3;
            job.start([request, &rows, &withPicture, &complete, &listed](platform::JobContext& ctx) {
                const auto blue = [](const QImage& p) {
                    return p.size() == QSize(120, 90) && p.pixelColor(60, 45) == QColor(Qt::blue);
                };
                feeds::EpisodeSink sink;
                sink.row = [&ctx, &rows, &withPicture, blue](const feeds::EpisodeRow& row) {
                    ctx.post([&rows, &withPicture, shown = blue(row.thumbnail)] {
                        ++rows;
                        withPicture += shown;
                    });
                };
                sink.picture = [&ctx, &withPicture, blue](int, const QImage& picture) {
                    ctx.post([&withPicture, shown = blue(picture)] { withPicture += shown; });
                };
                sink.listed = [&ctx, &listed](const feeds::EpisodeResult&) { ctx.post([&listed] { listed = true; }); };
                const feeds::EpisodeResult r = feeds::loadEpisodes(
                    request, [&ctx] { return ctx.cancelled(); }, {}, sink);
                ctx.post([&complete, r] { complete = r.complete; });
            });
        };
        list(pages.url(QStringLiteral("/dear")));
        // The first listing has ended, its rows all shown, and its dear pictures are being decoded.
        QTRY_VERIFY_WITH_TIMEOUT(listed && modUsefulFunctions::pictureDecoderFigures().busy > 0, 20000);
        const modUsefulFunctions::DecoderFigures before = modUsefulFunctions::pictureDecoderFigures();
        QCOMPARE(rows, 6);
        rows = withPicture = 0;
        complete = false;
        QElapsedTimer took;
        took.start();
        list(pages.url(QStringLiteral("/page"))); // the other channel: the first listing is killed
        // Its decodes end at once with their helpers, not when a cap ends them.
        QTRY_VERIFY_WITH_TIMEOUT(modUsefulFunctions::pictureDecoderFigures().stopped > before.stopped, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(complete, 20000);
        QVERIFY2(took.elapsed() < 10000, qPrintable(QStringLiteral("took %1 ms").arg(took.elapsed())));
        QCOMPARE(rows, 8);
        QCOMPARE(withPicture, 8);
        QTRY_COMPARE_WITH_TIMEOUT(modUsefulFunctions::pictureDecoderFigures().busy, 0, 5000);
    }

    // With "cache all" on, the source's own cached picture serves every item of its listing. It
    // is read once for the listing, beside the rows: every row is told while it is still being
    // read (a dear file holds no row), and a file that is no picture costs one decode, not one
    // for each item; its items then show their own pictures (here they have none: the type
    // icon). A file that is a picture shows in every row, and no item's picture is downloaded.
    void aSourcesOwnCachedPictureIsReadOnceBesideTheRows_data()
    {
        QTest::addColumn<bool>("ownIsAPicture");
        QTest::newRow("a file that is no picture") << false;
        QTest::newRow("a file that is a picture") << true;
    }
    void aSourcesOwnCachedPictureIsReadOnceBesideTheRows()
    {
        QFETCH(bool, ownIsAPicture);
        TempProgramFolder folder;
        QTemporaryDir dir;
        const QString release = dir.filePath(QStringLiteral("release"));
        const QByteArray own = testsupport::pngBytes(240, 120, Qt::blue);
        QFile cached(feeds::getImageCacheFile(QStringLiteral("feed31")));
        QVERIFY(cached.open(QIODevice::WriteOnly) && cached.write(own) == own.size());
        cached.close();
        if (!ownIsAPicture) {
            // A stand-in for the helper that reads a picture's whole request, holds it until the
            // test lets it go (or 20 s passed), then crashes: no picture, and each read of the file
            // counts one helper ended.
            modUsefulFunctions::setPictureDecoderProgram(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("printf CVDr; head -c %1 >/dev/null; i=0; while [ ! -e \"$0\" ] && [ $i -lt 400 ]; "
                                "do sleep 0.05; i=$((i+1)); done; kill -ABRT $$")
                     .arg(qsizetype(sizeof(pictures::protocol::RequestHead)) + own.size()),
                 release});
        }
        const auto restore =
            qScopeGuard([] { modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH)); });
        const int items = 8;
        FakeHttpServer server;
        if (ownIsAPicture) {
            listWithPictures(server, items, FakeResponse(200, testsupport::pngBytes(16, 16, Qt::green)));
        } else {
            QByteArray page;
            for (int i = 0; i < items; ++i)
                page += listingRow(i, QString());
            server.route(QStringLiteral("/page"), 200, page);
        }
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.feed.id = 31;
        request.thumbnails.cacheAll = true;
        request.thumbnails.typeIcon = redIcon();

        const modUsefulFunctions::DecoderFigures before = modUsefulFunctions::pictureDecoderFigures();
        ShownListing listing;
        feeds::EpisodeSink sink = listing.sink();
        qint64 endedAtFirstRow = -1;
        sink.row = [&, told = sink.row](const feeds::EpisodeRow& row) {
            if (endedAtFirstRow < 0) {
                endedAtFirstRow = qint64(modUsefulFunctions::pictureDecoderFigures().ended - before.ended);
                QFile(release).open(QIODevice::WriteOnly); // the stand-in may end now
            }
            told(row);
        };
        const feeds::EpisodeResult r = feeds::loadEpisodes(request, {}, {}, sink);
        QVERIFY(r.complete);
        QVERIFY2(listing.faults.isEmpty(), qPrintable(listing.faults.join(QLatin1String("; "))));
        QCOMPARE(listing.rowsWhenListed, items);
        QCOMPARE(endedAtFirstRow, 0);
        const modUsefulFunctions::DecoderFigures after = modUsefulFunctions::pictureDecoderFigures();
        QCOMPARE(after.ended - before.ended, quint64(ownIsAPicture ? 0 : 1));
        QCOMPARE(listing.showing(QSize(120, 60), Qt::blue), ownIsAPicture ? items : 0);
        QCOMPARE(listing.showing(QSize(16, 16), Qt::red), ownIsAPicture ? 0 : items);
        QCOMPARE(server.requests().size(), 1); // the page alone
    }

    // A listing killed while its source's own cached picture is read ends there: the read cut by
    // the kill is no answer about that picture, so the listing asks its host for none of its
    // items' pictures after the user has gone on.
    void killedWhileItsOwnCachedPictureIsReadAsksForNoPicture()
    {
        TempProgramFolder folder;
        const QByteArray own = testsupport::pngBytes(240, 120, Qt::blue);
        QFile cached(feeds::getImageCacheFile(QStringLiteral("feed31")));
        QVERIFY(cached.open(QIODevice::WriteOnly) && cached.write(own) == own.size());
        cached.close();
        // A stand-in for the helper that takes the request and never answers: the read lasts until
        // the kill ends it.
        modUsefulFunctions::setPictureDecoderProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf CVDr; exec sleep 600")});
        const auto restore =
            qScopeGuard([] { modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH)); });
        FakeHttpServer server;
        listWithPictures(server, 8, FakeResponse(200, testsupport::pngBytes(16, 16, Qt::green)));
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.feed.id = 31;
        request.thumbnails.cacheAll = true;
        const modUsefulFunctions::DecoderFigures before = modUsefulFunctions::pictureDecoderFigures();
        std::atomic_bool listed = false, killed = false;
        platform::Job job;
        job.start([request, &listed, &killed, &job](platform::JobContext& ctx) {
            feeds::EpisodeSink sink;
            sink.listed = [&listed](const feeds::EpisodeResult&) { listed = true; };
            // Killed while the listing waits for its pictures, just after it last asked its cancel.
            int asked = 0;
            feeds::loadEpisodes(
                request,
                [&] {
                    if (listed && modUsefulFunctions::pictureDecoderFigures().busy > 0 && ++asked == 2)
                        QMetaObject::invokeMethod(
                            &job,
                            [&] {
                                job.kill();
                                killed = true;
                            },
                            Qt::QueuedConnection);
                    return ctx.cancelled();
                },
                {}, sink);
        });
        QTRY_VERIFY_WITH_TIMEOUT(killed, 20000);
        QVERIFY(job.wait(20000));
        QVERIFY(modUsefulFunctions::pictureDecoderFigures().stopped > before.stopped);
        // What the listing sent before it ended has reached the host before a request sent after it.
        QVERIFY(modUsefulFunctions::fetch(server.url(QStringLiteral("/page")), nullptr, 0, 10).succeeded());
        QCOMPARE(server.requestCount(QStringLiteral("/pic")), 0);
    }

    void killedLoadIsNeverApplied()
    {
        FakeHttpServer server;
        server.route(QStringLiteral("/hang"), FakeResponse::silent());
        server.route(QStringLiteral("/page"), 200, "<n>New</n><u>/n</u>");
        platform::Job job;
        QStringList applied;
        auto run = [&](const QString& path) {
            feeds::EpisodeRequest request;
            request.feed = listSource(server.url(path));
            job.start([request, &applied](platform::JobContext& ctx) {
                feeds::EpisodeResult r = feeds::loadEpisodes(request, [&ctx] { return ctx.cancelled(); });
                if (!r.complete)
                    return;
                ctx.post([r, &applied] { applied << r.feed.nameAt(0); });
            });
        };
        run(QStringLiteral("/hang"));
        QVERIFY(server.waitForRequests(1, 5000));
        run(QStringLiteral("/page")); // the latest request wins
        QTRY_COMPARE_WITH_TIMEOUT(applied, QStringList{QStringLiteral("New")}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!job.isRunning(), 10000);
        QCOMPARE(applied, QStringList{QStringLiteral("New")});
    }
};

CORVANE_TEST(tst_EpisodeLoader)
#include "tst_EpisodeLoader.moc"

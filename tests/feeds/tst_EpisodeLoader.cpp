#include "ChannelDbBuilder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "feeds/EpisodeLoader.h"
#include "platform/Job.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>

using testsupport::ChannelDbBuilder;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;
using testsupport::TempProgramFolder;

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

// A listing of count shows at /page whose thumbnails the host answers with pictures.
void listWithPictures(FakeHttpServer& server, int count, const FakeResponse& pictures)
{
    server.route(QStringLiteral("/pic"), pictures);
    QByteArray page;
    for (int i = 0; i < count; ++i)
        page += QStringLiteral("<n>Show %1</n><u>/%1</u><i>%2</i>")
                    .arg(i)
                    .arg(server.url(QStringLiteral("/pic?n=%1").arg(i)))
                    .toUtf8();
    server.route(QStringLiteral("/page"), 200, page);
}

// A listing at /page whose item i's picture /pic?n=i never answers where silent[i] is set, and is a
// small blue picture elsewhere.
void listWithSomeSilentPictures(FakeHttpServer& server, const QList<bool>& silent)
{
    QByteArray page;
    for (int i = 0; i < silent.size(); ++i) {
        const QString target = QStringLiteral("/pic?n=%1").arg(i);
        server.route(target, silent.at(i) ? FakeResponse::silent()
                                          : FakeResponse(200, testsupport::pngBytes(16, 16, Qt::blue)));
        page += QStringLiteral("<n>Show %1</n><u>/%1</u><i>%2</i>").arg(i).arg(server.url(target)).toUtf8();
    }
    server.route(QStringLiteral("/page"), 200, page);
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

    // The thumbnails of a listing are asked for side by side: a picture host that never answers
    // costs the listing one time-out, not one per item. Rows still come in item order, each after
    // its own thumbnail.
    void silentPictureHostCostsOneTimeOut()
    {
        FakeHttpServer server;
        listWithPictures(server, 40, FakeResponse::silent());
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 1;
        request.thumbnails.typeIcon = QImage(16, 16, QImage::Format_ARGB32);
        QList<int> rows;
        feeds::EpisodeSink sink;
        sink.row = [&rows](const feeds::EpisodeRow& row) {
            QCOMPARE(row.thumbnail.size(), QSize(16, 16));
            rows << row.item;
        };
        const feeds::EpisodeResult r = feeds::loadEpisodes(request, {}, {}, sink);
        QVERIFY(r.complete);
        QList<int> all;
        for (int i = 0; i < 40; ++i)
            all << i;
        QCOMPARE(rows, all);
        // Once a download of the host had used its whole time unanswered, no other one started:
        // at most the pool's helpers (24) asked, never one per item.
        QVERIFY2(server.requestCount(QStringLiteral("/pic")) <= 24,
                 qPrintable(QString::number(server.requestCount(QStringLiteral("/pic")))));
    }

    // Pictures that hang never keep the answering ones of the same host from being asked for:
    // each download has its own time, and the host is not given up once it answered.
    void silentPicturesDoNotStarveAnsweringOnes_data()
    {
        QTest::addColumn<QList<bool>>("silent");
        QList<bool> firstEight, alternating;
        for (int i = 0; i < 20; ++i)
            firstEight << (i < 8);
        for (int i = 0; i < 30; ++i)
            alternating << (i % 2 == 0);
        QTest::newRow("8 silent, then 12 answering") << firstEight;
        QTest::newRow("silent and answering in turn") << alternating;
    }
    void silentPicturesDoNotStarveAnsweringOnes()
    {
        QFETCH(QList<bool>, silent);
        FakeHttpServer server;
        listWithSomeSilentPictures(server, silent);
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 4; // ample for a local answer under load
        request.thumbnails.typeIcon = QImage(16, 16, QImage::Format_ARGB32);
        request.thumbnails.typeIcon.fill(Qt::red);
        QList<bool> shownSilent; // per row: the type icon rather than a picture of its own
        feeds::EpisodeSink sink;
        sink.row = [&](const feeds::EpisodeRow& row) {
            QVERIFY(!row.thumbnail.isNull());
            shownSilent << (row.thumbnail.pixelColor(0, 0) == QColor(Qt::red));
        };
        QVERIFY(feeds::loadEpisodes(request, {}, {}, sink).complete);
        QCOMPARE(shownSilent, silent); // every answering picture is shown, in its own row
    }

    // A picture host that answers, if slowly, gives every item its own thumbnail, however long the
    // listing takes as a whole: the time-out is about a silent host, not a long list.
    void answeringPictureHostFillsEveryRow()
    {
        FakeHttpServer server;
        // Eight at a time, the pictures take about twice the time-out in all.
        listWithPictures(server, 128, FakeResponse::delayed(200, testsupport::pngBytes(16, 16, Qt::blue)));
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 2;
        request.thumbnails.typeIcon = QImage(16, 16, QImage::Format_ARGB32);
        request.thumbnails.typeIcon.fill(Qt::red);
        int rows = 0, withPicture = 0;
        feeds::EpisodeSink sink;
        sink.row = [&](const feeds::EpisodeRow& row) {
            ++rows;
            if (!row.thumbnail.isNull() && row.thumbnail.pixelColor(0, 0) == QColor(Qt::blue))
                ++withPicture;
        };
        QVERIFY(feeds::loadEpisodes(request, {}, {}, sink).complete);
        QCOMPARE(rows, 128);
        QCOMPARE(withPicture, 128);
    }

    // Thumbnails asked for side by side still belong to their job: its cancel abandons them all.
    void killedLoadLetsGoOfItsThumbnails()
    {
        FakeHttpServer server;
        listWithPictures(server, 12, FakeResponse::silent());
        feeds::EpisodeRequest request;
        request.feed = listSource(server.url(QStringLiteral("/page")));
        request.thumbnails.timeout = 60;
        std::atomic<int> rows = 0;
        platform::Job job;
        job.start([request, &rows](platform::JobContext& ctx) {
            feeds::EpisodeSink sink;
            sink.row = [&rows](const feeds::EpisodeRow&) { ++rows; };
            feeds::loadEpisodes(
                request, [&ctx] { return ctx.cancelled(); }, {}, sink);
        });
        // Several asked at once: one after another, the first would hold the rest for its minute.
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(QStringLiteral("/pic")) >= 4, 20000);
        QCOMPARE(rows.load(), 0); // the first row waits for its thumbnail
        job.kill();
        QVERIFY(job.wait(20000));
        QCOMPARE(rows.load(), 0);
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

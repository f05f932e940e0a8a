#include "ChannelDbBuilder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "feeds/EpisodeLoader.h"
#include "platform/Job.h"

#include <QSignalSpy>
#include <QTest>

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

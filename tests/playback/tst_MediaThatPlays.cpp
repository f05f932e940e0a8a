#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "TestMovie.h"
#include "TestRegistry.h"
#include "localization/modLanguages.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <optional>

namespace {

// Whether what the window's page plays has played to its end: the page says so in its title, or one
// of its media elements has ended (the finder plays a tag it found alone, without the page's scripts).
bool playedToItsEnd(QWebEnginePage* page)
{
    auto answer = std::make_shared<std::optional<bool>>();
    page->runJavaScript("document.title === 'ended' || Array.prototype.some.call("
                        "document.querySelectorAll('video, audio'), function (m) { return m.ended; })",
                        QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) { *answer = v.toBool(); });
    return QTest::qWaitFor([answer] { return answer->has_value(); }, 5000) && answer->value_or(false);
}

} // namespace

// Media that plays in the web window counts the play once, wherever it plays: in the page handed
// over or in one that page went on to by itself (a script's navigation, a meta refresh, at once, when
// its video starts or later), in a shadow root, open or closed, or in no element of any page (a sound
// a script plays with new Audio().play()), and in a page by address that a script of a silent host
// keeps loading. Nothing is told then, and the window stays while its media plays to its end. The
// plays that show nothing are still told at the play's bound; a page the play went on to whose
// media the program cannot see is left to the user, with nothing told and nothing counted.
// One table over every road into the web window; the roads of the Embedded Media page and those of
// a web page run as two classes, so each stays well within its time on a loaded machine.
class MediaThatPlays : public QObject {
    Q_OBJECT

    const QStringList m_roads;
    std::unique_ptr<PlayerScene> m_scene;

    void addRow(const char* road, const char* name, const QString& markup, const char* outcome)
    {
        if (m_roads.contains(road))
            QTest::addRow("%s, %s", road, name) << QString(road) << markup << QString(outcome);
    }

public:
    explicit MediaThatPlays(const QStringList& roads) : m_roads(roads) {}

private slots:
    void init() { m_scene = std::make_unique<PlayerScene>(); }
    void cleanup()
    {
        QTRY_VERIFY(!frmHTMLViewer::exists());
        m_scene.reset();
        modTV::setPlayTimeout(30000);
        frmPlayerWeb::setPageTimeout(30000);
    }

    void mediaThatPlaysCountsOnceWhereverItPlays_data()
    {
        // embed: the catalogue's source of embed HTML, played from the episode list's play column
        // (launchFeed with a channel selected); test: Add Content's Test First of the same HTML;
        // address: a page by address holding it; finder: a page holding it whose video is looked for.
        QTest::addColumn<QString>("road");
        // The markup played: %media the address of a sound, %player a page that plays it, %silent a
        // host that takes the request and never answers, %quiet a page without media, %framed a page
        // that frames a page with a video in a closed shadow root and a script of a silent host.
        // Whatever plays sets the title of its document to "ended" at its end, or, in a frame, asks
        // the server for /ended.
        QTest::addColumn<QString>("markup");
        // counted: counted once, nothing told, the window stays while it plays to its end; came:
        // counted at the bound as a page that came, nothing told; a message key: told at the bound;
        // left: nothing counted, nothing told, the window left to the user.
        QTest::addColumn<QString>("outcome");
        const QString ended = "onended=\"document.title = 'ended'\"";
        const struct {
            const char* name;
            QString markup;
        } plays[] = {
            {"navigates itself at once by script", "<script>location.replace('%player');</script>"},
            {"navigates itself by meta refresh", "<meta http-equiv='refresh' content='0; url=%player'>"},
            {"navigates itself when its video starts",
             "<video src='%media' autoplay onplaying=\"location.replace('%player')\"></video>"},
            {"navigates itself 2 s later",
             "<script>setTimeout(function () { location.replace('%player'); }, 2000);</script>"},
            {"video in an open shadow root",
             "<div id='host'></div><script>var root = document.getElementById('host').attachShadow({mode: 'open'}); "
             "root.innerHTML = \"<video src='%media' autoplay></video>\"; "
             "root.firstChild.onended = function () { document.title = 'ended'; };</script>"},
            {"video in a closed shadow root",
             "<div id='host'></div><script>var root = document.getElementById('host').attachShadow({mode: 'closed'}); "
             "root.innerHTML = \"<video src='%media' autoplay></video>\"; "
             "root.firstChild.onended = function () { document.title = 'ended'; };</script>"},
            {"new Audio().play()",
             "<script>var a = new Audio('%media'); a.onended = function () { document.title = 'ended'; }; "
             "a.play();</script>"},
            {"video in a closed shadow root, in a frame of a frame that never ends loading",
             "<iframe src='%framed'></iframe>"},
            {"video made by script after 5 s",
             "<p>soon</p><script>setTimeout(function () { var v = document.createElement('video'); v.src = '%media'; "
             "v.onended = function () { document.title = 'ended'; }; v.autoplay = true; document.body.appendChild(v); "
             "}, 5000);</script>"},
            {"video that fails, then one made by script 3 s later",
             "<video src='/gone.wav' autoplay></video><script>setTimeout(function () { var v = "
             "document.createElement('video'); v.src = '%media'; v.onended = function () { document.title = 'ended'; }; "
             "v.autoplay = true; document.body.appendChild(v); }, 3000);</script>"},
            {"video, then a script of a silent host",
             "<video src='%media' autoplay " + ended + "></video><script src='%silent'></script><p>more</p>"},
        };
        for (const char* road : {"embed", "test", "address", "finder"})
            for (const auto& play : plays)
                addRow(road, play.name, play.markup, "counted");

        // What plays nothing is told at the bound, also where the page went on to a player page.
        for (const char* road : {"embed", "test", "finder"})
            addRow(road, "navigates itself to a player page whose host is silent",
                   "<script>location.replace('%player?silent');</script>", "MSG_PLAY01");
        // A page by address that went on to a page whose load a silent host holds came all the same.
        addRow("address", "navigates itself to a page that never ends loading",
               "<script>location.replace('%held');</script>", "came");
        for (const char* road : {"embed", "test"}) {
            addRow(road, "no media at all", "<p>nothing to play</p>", "MSG_PLAY01");
            addRow(road, "new Audio() of a silent host", "<script>new Audio('%silent').play();</script>", "MSG_PLAY01");
            // A page the play went on to may play where the program cannot look.
            addRow(road, "navigates itself to a page without media", "<script>location.replace('%quiet');</script>",
                   "left");
            // A silent video in a shadow root written in the markup plays where no script of ours looks.
            addRow(road, "silent video in a shadow root of the markup",
                   "<div><template shadowroot='closed'><video src='%media' autoplay muted></video></template></div>",
                   "left");
        }
    }
    void mediaThatPlaysCountsOnceWhereverItPlays()
    {
        QFETCH(QString, road);
        QFETCH(QString, markup);
        QFETCH(QString, outcome);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        const testsupport::RawHeaders html{{"Content-Type", "text/html"}};
        server.route("/clip.wav", 200, makeTestSound(2000), {{"Content-Type", "audio/wav"}});
        server.route("/silent", testsupport::FakeResponse::silent());
        server.handler("/player.html", [&server](const testsupport::FakeRequest& request) {
            const QString media = server.url(request.url().hasQuery() ? "/silent" : "/clip.wav");
            return testsupport::FakeResponse(
                200,
                "<html><body><video src='" + media.toUtf8() +
                    "' autoplay onended=\"document.title = 'ended'\"></video></body></html>",
                {{"Content-Type", "text/html"}});
        });
        server.route("/ended", 204, QByteArray());
        server.route("/framed.html", 200, "<html><body><iframe src='/shadow.html'></iframe></body></html>", html);
        server.route(
            "/shadow.html", 200,
            "<html><body><div id='host'></div><script>var root = document.getElementById('host')"
            ".attachShadow({mode: 'closed'}); root.innerHTML = \"<video src='/clip.wav' autoplay></video>\"; "
            "root.firstChild.onended = function () { fetch('/ended'); };</script><script src='/silent'></script>"
            "</body></html>",
            html);
        server.route("/held.html", 200, "<html><body><p>a page</p><script src='/silent'></script></body></html>", html);
        server.route("/quiet.html", 200, "<html><body><p>a page without media</p></body></html>", html);
        const QString page = QString(markup)
                                 .replace("%media", server.url("/clip.wav"))
                                 .replace("%player", server.url("/player.html"))
                                 .replace("%silent", server.url("/silent"))
                                 .replace("%quiet", server.url("/quiet.html"))
                                 .replace("%held", server.url("/held.html"))
                                 .replace("%framed", server.url("/framed.html"));
        server.route("/episode", 200, "<html><head><title>Show</title></head><body>" + page.toUtf8() + "</body></html>",
                     html);
        // A play that counts is never raced against its bound, however slow the machine; a play that
        // is told or left reaches it.
        const bool counted = outcome == "counted";
        modTV::setPlayTimeout(counted ? 600000 : 15000);
        frmPlayerWeb::setPageTimeout(counted ? 600000 : 15000);

        auto feed = makeFeed(false, true, page, "Chan", 5);
        feed->Embed = road == "embed" || road == "test";
        feed->NoEmbed = road == "address";
        if (!feed->Embed)
            feed->URL = server.url("/episode");
        int ended = 0;
        if (road == "test")
            modTV::testFeed(feed, nullptr, [&ended] { ++ended; });
        else
            modTV::launchFeed(feed);
        const QString reported = road == "test" ? QString() : "7|5|View|";

        QVERIFY(frmPlayerWeb::exists());
        QPointer<frmPlayerWeb> window = frmPlayerWeb::instance();
        QPointer<QLabel> status = window->findChild<QLabel*>("lblStatus");
        QVERIFY(status);
        if (counted) {
            QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Chan=1"}, 60000);
            QCOMPARE(host.reports, road == "test" ? QStringList() : QStringList{reported});
            QCOMPARE(ended, road == "test" ? 1 : 0);
            // The waiting line goes once the play counts.
            QVERIFY(window && !status->isVisible());
            // It plays to its end in the window, which nobody closes; nothing is told, and neither
            // the page it went on to nor its first one counts the play again.
            QTRY_VERIFY_WITH_TIMEOUT(
                !window || server.requestCount("/ended") > 0 || playedToItsEnd(window->HTMLViewer1->page()), 60000);
            QVERIFY2(window, "the window closed while its media played");
            QVERIFY(window->isVisible());
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            QCOMPARE(host.markers, QStringList{"Chan=1"});
            QCOMPARE(host.reports, road == "test" ? QStringList() : QStringList{reported});
            QCOMPARE(ended, road == "test" ? 1 : 0);
            return;
        }
        // The play's bound passes: the line goes, and the play ends for Test First.
        QTRY_VERIFY_WITH_TIMEOUT(!window || !status->isVisible(), 60000);
        QCOMPARE(ended, road == "test" ? 1 : 0);
        if (outcome == "came") {
            QVERIFY2(window, "the window closed though its page came");
            QCOMPARE(host.markers, QStringList{"Chan=1"});
            QCOMPARE(host.reports, QStringList{reported});
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            return;
        }
        if (outcome == "left") {
            QVERIFY2(window, "the window closed though the program could not tell");
            QVERIFY(window->isVisible());
            QVERIFY(m_scene->dialogs.messages.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
            QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption(outcome)),
                     qPrintable(m_scene->dialogs.messages.first().text));
            QCOMPARE(m_scene->dialogs.messages.first().title, QString("Chan"));
            QTRY_VERIFY(!frmPlayerWeb::exists());
        }
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
    }
};

// The Embedded Media page: the catalogue's embed HTML and Test First.
class tst_MediaThatPlays : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlays() : MediaThatPlays({"embed", "test"}) {}
};

// A web page: by address, and the page whose video the finder looks for.
class tst_MediaThatPlaysInPages : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlaysInPages() : MediaThatPlays({"address", "finder"}) {}
};

CORVANE_TEST(tst_MediaThatPlays)
CORVANE_TEST(tst_MediaThatPlaysInPages)
#include "tst_MediaThatPlays.moc"

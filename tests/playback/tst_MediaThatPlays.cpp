#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "TestMovie.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "localization/modLanguages.h"
#include "playback/PlayerWindow.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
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
// keeps loading. Nothing is told then, and the window stays while its media plays to its end. Media
// that still tries at the play's bound, wherever it is (a sound no document holds included), is
// told; a page the play went on to whose media the program cannot see, or one that asked for nothing,
// is left to the user, with nothing told and nothing counted.
// One table over every road into the web window; the roads run as classes of their own, so each
// stays well within its time on a loaded machine.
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
        modTV::setObjectWaitTimeout(20000);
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
        // counted at the bound as a page that came, nothing told; a message key: told at the bound,
        // or once it fails after it; left: nothing counted, nothing told, the window left to the
        // user; late: left so at the bound, then counted once when it plays (%late: a while after
        // the bound; %dead a video whose address answers 404).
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
            // A silent video in a closed shadow root made with the function of a blank frame's realm
            // (the frame then taken out again), which no script of the page's own realm wraps.
            {"silent video in a closed shadow root made by a blank frame's attachShadow",
             "<div id='host'></div><script>var f = document.createElement('iframe'); document.body.appendChild(f); "
             "var root = f.contentWindow.Element.prototype.attachShadow.call(document.getElementById('host'), "
             "{mode: 'closed'}); f.remove(); root.innerHTML = \"<video src='%media' autoplay muted></video>\"; "
             "root.firstChild.onended = function () { document.title = 'ended'; };</script>"},
            // A player page's video that its script gives the media: played alone it would get none.
            {"video without a source that its page's script gives one",
             "<video id='v' autoplay " + ended +
                 "></video><script>setTimeout(function () { document.getElementById('v').src = '%media'; }, 500);"
                 "</script>"},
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
            // Nothing was asked for, so nothing failed: the page is the viewer's to judge.
            addRow(road, "no media at all", "<p>nothing to play</p>", "left");
            addRow(road, "new Audio() of a silent host", "<script>new Audio('%silent').play();</script>", "MSG_PLAY01");
            // A page the play went on to may play where the program cannot look.
            addRow(road, "navigates itself to a page without media", "<script>location.replace('%quiet');</script>",
                   "left");
            // Left to the viewer at the bound, it still counts once it plays in its window.
            addRow(road, "video made by script after the bound",
                   "<p>soon</p><script>setTimeout(function () { var v = document.createElement('video'); "
                   "v.src = '%media'; v.onended = function () { document.title = 'ended'; }; v.autoplay = true; "
                   "document.body.appendChild(v); }, %late);</script>",
                   "late");
            // Left to the viewer at the bound, a failure it shows later is still told.
            addRow(road, "video that cannot play made by script after the bound",
                   "<p>soon</p><script>setTimeout(function () { var v = document.createElement('video'); "
                   "v.src = '%dead'; v.autoplay = true; document.body.appendChild(v); }, %late);</script>",
                   "MSG_PLAY01");
            // A silent video in a shadow root written in the markup plays where no script of ours looks;
            // the standard's name of the template's attribute is taken as written that way too.
            addRow(road, "silent video in a shadow root of the markup",
                   "<div><template shadowroot='closed'><video src='%media' autoplay muted></video></template></div>",
                   "left");
            addRow(
                road, "silent video in a template with shadowrootmode",
                "<div><template shadowrootmode='closed'><video src='%media' autoplay muted></video></template></div>",
                "left");
            // A script that only reads a shadow root writes none: what plays nothing is told.
            addRow(road, "video of a silent host and a script that reads shadowRoot",
                   "<video src='%silent' autoplay></video><script>var r = document.body.shadowRoot;</script>",
                   "MSG_PLAY01");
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
        // A play that counts is never raced against its bound, however slow the machine; a play that
        // is told or left reaches it. One that plays only after its bound asks for nothing before.
        const bool counted = outcome == "counted";
        const int bound = counted ? 600000 : outcome == "late" ? 6000 : 15000;
        modTV::setPlayTimeout(bound);
        frmPlayerWeb::setPageTimeout(bound);
        const QString page = QString(markup)
                                 .replace("%media", server.url("/clip.wav"))
                                 .replace("%player", server.url("/player.html"))
                                 .replace("%silent", server.url("/silent"))
                                 .replace("%quiet", server.url("/quiet.html"))
                                 .replace("%held", server.url("/held.html"))
                                 .replace("%framed", server.url("/framed.html"))
                                 .replace("%dead", server.url("/gone.wav"))
                                 .replace("%late", QString::number(bound + 2000));
        server.route("/episode", 200, "<html><head><title>Show</title></head><body>" + page.toUtf8() + "</body></html>",
                     html);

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
        if (outcome == "left" || outcome == "late") {
            QVERIFY2(window, "the window closed though the program could not tell");
            QVERIFY(window->isVisible());
            QVERIFY(m_scene->dialogs.messages.isEmpty());
        }
        if (outcome == "late") {
            // Nothing counted at the bound; once it plays in its window it counts, once, and nothing
            // is told while it plays to its end.
            QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Chan=1"}, 60000);
            QCOMPARE(host.reports, road == "test" ? QStringList() : QStringList{reported});
            QTRY_VERIFY_WITH_TIMEOUT(!window || playedToItsEnd(window->HTMLViewer1->page()), 60000);
            QVERIFY2(window, "the window closed while its media played");
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            QCOMPARE(host.markers, QStringList{"Chan=1"});
            QCOMPARE(host.reports, road == "test" ? QStringList() : QStringList{reported});
            QCOMPARE(ended, road == "test" ? 1 : 0);
            return;
        }
        if (outcome != "left") {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
            QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption(outcome)),
                     qPrintable(m_scene->dialogs.messages.first().text));
            QCOMPARE(m_scene->dialogs.messages.first().title, QString("Chan"));
            QTRY_VERIFY(!frmPlayerWeb::exists());
        }
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
    }
};

// A moving picture that is no video, in whatever shape the page shows it: a camera's stream of
// pictures (multipart/x-mixed-replace) in a picture, a frame, an embed of either kind, an object, a
// CSS background or an SVG image, also inside the shadow root of a camera's web component; a still
// that a script asks for again every second; a canvas that a script draws. Once its picture came the
// waiting line goes, nothing is told and the window stays while it moves, past the play's bound; it
// counts once: at once on the Embedded Media page or in a page whose load ends, at the bound in a
// page whose load the stream holds for ever. The same rules for a frame's page, and for the moving
// picture that a page by address frames.
// A play is told as failed only on evidence: what it asked for did not come (a broken picture, a
// silent host, headers and then nothing), or its media gave its own error (a video beside a logo, an
// object only a plug-in could show) and nothing else of the page is known to play. A still picture
// that came once (a logo, an image-type embed, animated or not) is no play, and what the program
// cannot look into (a canvas a worker draws, a background whose host never answers) may be what the
// viewer watches: the window is left to the user, nothing is told, nothing counts. A still that a
// page asks for more than once moves only when the viewer sees it asked for again and again over
// time: one picture in two sizes, a counter's pixels, a copy for a sharper screen, two backgrounds,
// a picture swapped once, a beacon nobody sees are stills, also beside a video that cannot play.
class MovingPictures : public QObject {
    Q_OBJECT

public:
    // The rows a class runs: those whose picture moves, those whose does not (a still, what the
    // program cannot tell, what is told), the stills a page asks for more than once, or all.
    enum class Rows { Moving, NotMoving, StillsAskedAgain, All };
    explicit MovingPictures(const QStringList& roads, Rows rows = Rows::All) : m_roads(roads), m_rows(rows) {}

private:
    const QStringList m_roads;
    const Rows m_rows;
    std::unique_ptr<PlayerScene> m_scene;
    bool m_addingStillsAskedAgain = false;

    void addRow(const char* road, const char* name, const QString& markup, const char* outcome, bool madeLate = false)
    {
        const bool moving = !QByteArray(outcome).startsWith("MSG_") && qstrcmp(outcome, "left") != 0;
        const Rows group = m_addingStillsAskedAgain ? Rows::StillsAskedAgain : moving ? Rows::Moving : Rows::NotMoving;
        if (m_roads.contains(road) && (m_rows == Rows::All || m_rows == group))
            QTest::addRow("%s, %s", road, name) << QString(road) << markup << QString(outcome) << madeLate;
    }

private slots:
    // Every row times its play against the bound, which the web engine's first start in this process
    // (its context, its first page) is no part of: the program starts its engines when it starts.
    void initTestCase()
    {
        playback::prepareEngines();
        QWebEngineView view;
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml("<p>started</p>");
        QVERIFY(loaded.wait(120000));
    }
    void init() { m_scene = std::make_unique<PlayerScene>(); }
    void cleanup()
    {
        QTRY_VERIFY(!frmHTMLViewer::exists());
        m_scene.reset();
        modTV::setPlayTimeout(30000);
        frmPlayerWeb::setPageTimeout(30000);
        modTV::setObjectWaitTimeout(20000);
    }

    void movingPictureIsNeverToldAsFailed_data()
    {
        // embed, test, address, finder: as above; camera: the stream's own address, by address.
        QTest::addColumn<QString>("road");
        // %cam the stream, %still a still, %moving an animated picture, %logo a site's logo, %broken
        // bytes that are no picture and no media, %flash what only a plug-in shows, %silent a host
        // that takes the request and never answers, %headers one that sends headers and then
        // nothing, %campage a page that frames the stream.
        QTest::addColumn<QString>("markup");
        // counted: counted once the picture came; came: the line goes once the picture came, and it
        // counts at the bound (the stream holds the page's load for ever); shown: either, as the
        // engine ends the page's load or not; left: nothing counted or told, the window left to the
        // viewer past the bound; a message key: told.
        QTest::addColumn<QString>("outcome");
        // Whether the engine makes the page only after its time ran out, as a busy machine does (the
        // window hears what the page says only then).
        QTest::addColumn<bool>("madeLate");
        // A camera's web component: its picture or its frame in a closed shadow root.
        const QString component =
            "<cam-view src='%cam'></cam-view><script>customElements.define('cam-view', class extends HTMLElement { "
            "connectedCallback() { this.attachShadow({mode: 'closed'}).innerHTML = \"<%1 src='\" + "
            "this.getAttribute('src') + \"' width='320' height='240'></%1>\"; } });</script>";
        const struct {
            const char* name;
            QString markup;
            const char* inPage;  // the outcome on the road of a page by address, or null for none
            const char* inFound; // the outcome on the finder's road, or null for none
        } pictures[] = {
            {"camera stream in an img", "<img src='%cam' width='320' height='240'>", "counted", "counted"},
            {"camera stream in an iframe", "<iframe src='%cam' width='320' height='240'></iframe>", "came", "came"},
            // Without a type, the engine shows the embed's stream in a frame.
            {"camera stream in an embed", "<embed src='%cam' width='320' height='240'>", "came", "counted"},
            {"camera stream in an image-type embed", "<embed type='image/jpeg' src='%cam' width='320' height='240'>",
             "counted", "counted"},
            {"camera stream in an img of a web component", QString(component).arg("img"), nullptr, nullptr},
            {"camera stream in an iframe of a web component", QString(component).arg("iframe"), "came", "came"},
            // Each picture of the stream under an address of its own, which the engine does not time.
            {"a web component that shows each picture it fetches",
             "<cam-view src='%still'></cam-view><script>customElements.define('cam-view', class extends HTMLElement { "
             "connectedCallback() { var picture = document.createElement('img'), src = this.getAttribute('src'); "
             "picture.width = 320; picture.height = 240; this.attachShadow({mode: 'closed'}).appendChild(picture); "
             "var next = function () { fetch(src + '?' + Date.now()).then(function (r) { return r.blob(); })"
             ".then(function (b) { picture.src = URL.createObjectURL(b); }); }; next(); setInterval(next, 1000); "
             "} });</script>",
             nullptr, nullptr},
            {"camera stream in an image input", "<input type='image' src='%cam' width='320' height='240'>", nullptr,
             nullptr},
            {"camera stream as a CSS background",
             "<div style=\"width: 320px; height: 240px; background-image: url('%cam')\"></div>", nullptr, nullptr},
            {"camera stream in an SVG image",
             "<svg width='320' height='240'><image href='%cam' width='320' height='240'/></svg>", nullptr, nullptr},
            {"a still asked for again every second",
             "<img id='cam' src='%still' width='320' height='240'><script>setInterval(function () { "
             "document.getElementById('cam').src = '%still?' + Date.now(); }, 1000);</script>",
             "counted", "counted"},
            {"a still refreshed every second as a CSS background",
             "<div id='cam' style=\"width: 320px; height: 240px; background-image: url('%still')\"></div><script>"
             "setInterval(function () { document.getElementById('cam').style.backgroundImage = 'url(%still?' + "
             "Date.now() + ')'; }, 1000);</script>",
             nullptr, nullptr},
            {"a still refreshed every second in an SVG image",
             "<svg width='320' height='240'><image id='cam' href='%still' width='320' height='240'/></svg><script>"
             "setInterval(function () { document.getElementById('cam').setAttribute('href', '%still?' + Date.now()); "
             "}, 1000);</script>",
             nullptr, nullptr},
            {"a canvas drawn by script",
             "<canvas id='c' width='320' height='240'></canvas><script>var n = 0; setInterval(function () { "
             "var g = document.getElementById('c').getContext('2d'); g.fillStyle = n++ % 2 ? 'red' : 'blue'; "
             "g.fillRect(0, 0, 320, 240); }, 200);</script>",
             "counted", "counted"},
            {"a frame of a page that frames the stream", "<iframe src='%campage' width='400' height='300'></iframe>",
             "shown", "shown"},
        };
        for (const auto& picture : pictures) {
            for (const char* road : {"embed", "test"})
                addRow(road, picture.name, picture.markup, "counted");
            if (picture.inPage)
                addRow("address", picture.name, picture.markup, picture.inPage);
            // The finder plays an embed alone; the rest it finds nothing of, and the page plays.
            if (picture.inFound)
                addRow("finder", picture.name, picture.markup, picture.inFound);
        }
        addRow("camera", "its own address", "%cam", "came");

        for (const char* road : {"embed", "test"}) {
            // What the program cannot look into is left to the viewer.
            addRow(road, "a canvas a worker draws",
                   "<canvas id='c' width='320' height='240'></canvas><script>var code = \"onmessage = function (e) { "
                   "var g = e.data.getContext('2d'), n = 0; setInterval(function () { g.fillStyle = n++ % 2 ? 'red' : "
                   "'blue'; g.fillRect(0, 0, 320, 240); }, 200); };\"; var c = document.getElementById('c')"
                   ".transferControlToOffscreen(); new Worker(URL.createObjectURL(new Blob([code], {type: "
                   "'text/javascript'}))).postMessage(c, [c]);</script>",
                   "left");
            addRow(road, "a CSS background whose host never answers",
                   "<div style=\"width: 320px; height: 240px; background-image: url('%silent')\"></div>", "left");
            // A still that came once plays nothing, and nothing of it failed.
            addRow(road, "a still in an image-type embed",
                   "<embed type='image/jpeg' src='%still' width='320' height='240'>", "left");
            addRow(road, "an animated picture in an image-type embed",
                   "<embed type='image/webp' src='%moving' width='320' height='240'>", "left");
            addRow(road, "a site's logo alone", "<img src='%logo' width='88' height='31'>", "left");
            // Nothing was asked for, and nothing failed: a canvas nobody draws may be the page's own.
            addRow(road, "a canvas nobody draws", "<canvas width='320' height='240'></canvas>", "left");

            addRow(road, "a broken img", "<img src='%broken' width='320' height='240'>", "MSG_PLAY01");
            // Asked for again, a broken picture is still no picture that moves.
            addRow(road, "a broken img asked for again every second",
                   "<img id='cam' src='%broken' width='320' height='240'><script>setInterval(function () { "
                   "document.getElementById('cam').src = '%broken?' + Date.now(); }, 1000);</script>",
                   "MSG_PLAY01");
            addRow(road, "an img of a silent host", "<img src='%silent' width='320' height='240'>", "MSG_PLAY01");
            addRow(road, "an iframe of a silent host", "<iframe src='%silent'></iframe>", "MSG_PLAY01");
            addRow(road, "an img whose host sends headers, then nothing", "<img src='%headers'>", "MSG_PLAY01");
            addRow(road, "an iframe whose host sends headers, then nothing", "<iframe src='%headers'></iframe>",
                   "MSG_PLAY01");
            addRow(road, "an image-type embed of a silent host",
                   "<embed type='image/jpeg' src='%silent' width='320' height='240'>", "MSG_PLAY01");
            // A still beside media that failed is no play, however often the page asks for it, unless
            // it asks again and again over time for one the viewer sees.
            m_addingStillsAskedAgain = true;
            const struct {
                const char* name;
                const char* markup;
            } stills[] = {
                {"a site's logo in two sizes",
                 "<img src='%logo?s=1' width='88' height='31'><img src='%logo?s=2' width='176' height='62'>"},
                {"a counter's two pixels",
                 "<img src='%pixel?e=load' width='1' height='1'><img src='%pixel?e=view' width='1' height='1'>"},
                {"a logo and its copy for a sharper screen",
                 "<img src='%logo' width='88' height='31'><script>new Image().src = '%logo?retina=1';</script>"},
                {"two backgrounds of one picture",
                 "<div style=\"width: 88px; height: 31px; background-image: url('%logo?a=1')\"></div>"
                 "<div style=\"width: 88px; height: 31px; background-image: url('%logo?a=2')\"></div>"},
                {"a beacon of no element asked for every second",
                 "<script>setInterval(function () { new Image().src = '%pixel?' + Date.now(); }, 1000);</script>"},
                {"a hidden picture asked for every second",
                 "<img id='b' src='%logo' style='display: none'><script>setInterval(function () { "
                 "document.getElementById('b').src = '%logo?' + Date.now(); }, 1000);</script>"},
                {"a one-pixel picture asked for every second",
                 "<img id='b' src='%pixel' width='1' height='1'><script>setInterval(function () { "
                 "document.getElementById('b').src = '%pixel?' + Date.now(); }, 1000);</script>"},
                // Hidden by what holds it: a see-through box, an SVG of no size.
                {"a picture asked for every second in a see-through box",
                 "<div style='opacity: 0'><img id='b' src='%still' width='320' height='240'></div><script>"
                 "setInterval(function () { document.getElementById('b').src = '%still?' + Date.now(); }, 1000);"
                 "</script>"},
                {"a picture asked for every second in an SVG of no size",
                 "<svg width='0' height='0'><image id='b' href='%still' width='320' height='240'/></svg><script>"
                 "setInterval(function () { document.getElementById('b').setAttribute('href', '%still?' + "
                 "Date.now()); }, 1000);</script>"},
                {"a canvas drawn again and again in a see-through box",
                 "<div style='opacity: 0'><canvas id='c' width='320' height='240'></canvas></div><script>var n = 0; "
                 "setInterval(function () { var g = document.getElementById('c').getContext('2d'); "
                 "g.fillStyle = n++ % 2 ? 'red' : 'blue'; g.fillRect(0, 0, 320, 240); }, 200);</script>"},
            };
            // The media first, as embed HTML has it: the window's size goes to the sizes written as
            // its own are, and the stills keep theirs.
            for (const auto& still : stills)
                addRow(road, qPrintable(QString("a video that cannot play beside %1").arg(still.name)),
                       "<video src='%dead' width='320' height='240'></video>" + QString(still.markup), "MSG_PLAY01");
            addRow(road, "an object for a plug-in, its badge shown instead beside the site's logo",
                   "<object type='application/x-shockwave-flash' data='%dead' width='320' height='240'>"
                   "<param name='movie' value='%dead'><a href='#'><img src='%logo?badge' width='88' height='31' "
                   "alt='Get the plug-in'></a></object><img src='%logo' width='88' height='31'>",
                   "MSG_PLAY01");
            // A picture a script changes once, or one nobody sees, plays nothing, and nothing failed.
            addRow(road, "a site's logo swapped once for a sharper one",
                   "<img id='l' src='%logo' width='88' height='31'><script>setTimeout(function () { "
                   "document.getElementById('l').src = '%logo?v=2'; }, 500);</script>",
                   "left");
            addRow(road, "a hidden picture asked for every 300 ms",
                   "<img id='b' src='%still' style='display: none'><script>setInterval(function () { "
                   "document.getElementById('b').src = '%still?' + Date.now(); }, 300);</script>",
                   "left");
            m_addingStillsAskedAgain = false;
            // The engine made the page only after its time ran out: its failure is still told.
            addRow(road, "a video whose address answers 404, its page made late",
                   "<video src='%dead' width='320' height='240'></video>", "MSG_PLAY01", true);
            addRow(road, "a video of a silent host, its page made late",
                   "<video src='%silent' autoplay width='320' height='240'></video>", "MSG_PLAY01", true);
            addRow(road, "an img whose host sends headers, then nothing, its page made late", "<img src='%headers'>",
                   "MSG_PLAY01", true);
        }
        addRow("finder", "an embed of a silent host", "<embed src='%silent'>", "MSG_PLAY01");
        // The video found fails once its page is made, after the play's time: what failed is told;
        // the page it came from, shown whole now, would have no time left for its load.
        addRow("finder", "a video whose address answers 404, its page made late",
               "<video src='%dead' width='320' height='240'></video>", "MSG_PLAY01", true);
        addRow("camera", "a silent host", "%silent", "MSG_PLAY04");
        addRow("camera", "headers, then nothing", "%headers", "MSG_PLAY01");
    }
    void movingPictureIsNeverToldAsFailed()
    {
        QFETCH(QString, road);
        QFETCH(QString, markup);
        QFETCH(QString, outcome);
        QFETCH(bool, madeLate);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        const testsupport::RawHeaders html{{"Content-Type", "text/html"}};
        const testsupport::RawHeaders jpeg{{"Content-Type", "image/jpeg"}};
        frmPlayerWeb::holdPageWordsUntilTimeUp(madeLate);
        const auto released = qScopeGuard([] { frmPlayerWeb::holdPageWordsUntilTimeUp(false); });
        const QList<QByteArray> frames{testsupport::photoJpeg(320, 240, 70, 1),
                                       testsupport::photoJpeg(320, 240, 70, 2)};
        // Ten pictures a second for ten minutes: it moves well past every wait of this test.
        server.route("/cam.mjpg", testsupport::FakeResponse::pictureStream(frames, 100, 6000));
        // A script of any page may fetch the still.
        server.handler("/still.jpg", [&frames](const testsupport::FakeRequest& request) {
            return testsupport::FakeResponse(200, frames.at(request.url().hasQuery() ? 1 : 0),
                                             {{"Content-Type", "image/jpeg"}, {"Access-Control-Allow-Origin", "*"}});
        });
        server.route("/moving.webp", 200, testsupport::animatedWebp(320, 240, 4), {{"Content-Type", "image/webp"}});
        server.route("/logo.png", 200, testsupport::pngBytes(88, 31), {{"Content-Type", "image/png"}});
        server.route("/pixel.png", 200, testsupport::pngBytes(1, 1), {{"Content-Type", "image/png"}});
        server.route("/broken.jpg", 200, QByteArray(4000, 'x'), jpeg);
        server.route("/movie.swf", 200, QByteArray(4000, 'F'), {{"Content-Type", "application/x-shockwave-flash"}});
        server.route("/silent", testsupport::FakeResponse::silent());
        server.route("/headers",
                     testsupport::FakeResponse::headersThenNothing(
                         road == "camera"
                             ? testsupport::RawHeaders{{"Content-Type", "multipart/x-mixed-replace; boundary=part"}}
                             : jpeg));
        server.route("/campage.html", 200,
                     "<html><body><iframe src='/cam.mjpg' width='320' height='240'></iframe></body></html>", html);
        const QString page = QString(markup)
                                 .replace("%cam", server.url("/cam.mjpg"))
                                 .replace("%still", server.url("/still.jpg"))
                                 .replace("%moving", server.url("/moving.webp"))
                                 .replace("%logo", server.url("/logo.png"))
                                 .replace("%pixel", server.url("/pixel.png"))
                                 .replace("%dead", server.url("/gone.mp4"))
                                 .replace("%broken", server.url("/broken.jpg"))
                                 .replace("%flash", server.url("/movie.swf"))
                                 .replace("%silent", server.url("/silent"))
                                 .replace("%headers", server.url("/headers"))
                                 .replace("%campage", server.url("/campage.html"));
        server.route("/episode", 200, "<html><head><title>Cam</title></head><body>" + page.toUtf8() + "</body></html>",
                     html);
        // Every play reaches its bound within the test's time, and what shows has come well before
        // it on a loaded machine; one that is told needs only its request to have gone out by then.
        // The finder's renderer never sees the end of a page that a stream holds: it gives up soon.
        const bool told = outcome.startsWith("MSG_");
        modTV::setPlayTimeout(told ? 6000 : 15000);
        frmPlayerWeb::setPageTimeout(15000);
        modTV::setObjectWaitTimeout(2000);

        auto feed = makeFeed(road == "camera", road != "camera", page, "Cam", 5);
        feed->Embed = road == "embed" || road == "test";
        feed->NoEmbed = road == "address";
        if (road == "address" || road == "finder")
            feed->URL = server.url("/episode");
        int ended = 0;
        QElapsedTimer sinceLaunch;
        sinceLaunch.start();
        if (road == "test")
            modTV::testFeed(feed, nullptr, [&ended] { ++ended; });
        else
            modTV::launchFeed(feed);
        const QStringList reported = road == "test" ? QStringList() : QStringList{"7|5|View|"};

        QTRY_VERIFY_WITH_TIMEOUT(frmPlayerWeb::exists(), 20000);
        QPointer<frmPlayerWeb> window = frmPlayerWeb::instance();
        QPointer<QLabel> status = window->findChild<QLabel*>("lblStatus");
        QVERIFY(status);
        if (told) {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 60000);
            QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption(outcome)),
                     qPrintable(m_scene->dialogs.messages.first().text));
            QCOMPARE(m_scene->dialogs.messages.first().title, QString("Cam"));
            QTRY_VERIFY(!frmPlayerWeb::exists());
            QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
            QCOMPARE(ended, road == "test" ? 1 : 0);
            return;
        }
        // The picture came (or, where nothing is known to play, the bound passed): the waiting line
        // goes, and what counts at once has counted; what counts at the bound has not yet.
        const char* closed = outcome == "left" ? "the window closed though the program could not tell"
                                               : "the window closed while its picture moved";
        QTRY_VERIFY_WITH_TIMEOUT(!window || !status->isVisible(), 60000);
        QVERIFY2(window, closed);
        QVERIFY(m_scene->dialogs.messages.isEmpty());
        // On a page by address the line goes as soon as its picture shows; the judgement that it
        // moves may come a look later.
        if (outcome == "counted")
            QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Cam=1"}, 60000);
        else if (outcome == "came")
            QVERIFY2(host.markers.isEmpty(), "the waiting line stood until the bound");
        else if (outcome == "left")
            QVERIFY2(sinceLaunch.elapsed() >= modTV::playTimeout() - 1000, "the waiting line went before the bound");
        // It moves on past the bound (whose end a page that came counts, if its load has not): the
        // window stays, nothing is told, it counts once, or nothing where nothing is known to play.
        if (outcome != "left")
            QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Cam=1"}, 60000);
        QTest::qWait(qMax<qint64>(1500, modTV::playTimeout() + 1500 - sinceLaunch.elapsed()));
        QVERIFY2(window, closed);
        QVERIFY(window->isVisible());
        QVERIFY(!status->isVisible());
        QVERIFY(m_scene->dialogs.messages.isEmpty());
        QCOMPARE(host.markers, outcome == "left" ? QStringList() : QStringList{"Cam=1"});
        QCOMPARE(host.reports, outcome == "left" ? QStringList() : reported);
        QCOMPARE(ended, road == "test" ? 1 : 0);
    }
};

// The Embedded Media page: the catalogue's embed HTML, and Test First.
class tst_MediaThatPlays : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlays() : MediaThatPlays({"embed"}) {}
};

class tst_MediaThatPlaysOnTestFirst : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlaysOnTestFirst() : MediaThatPlays({"test"}) {}
};

// A web page: by address, and the page whose video the finder looks for.
class tst_MediaThatPlaysInPages : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlaysInPages() : MediaThatPlays({"address"}) {}
};

class tst_MediaThatPlaysFound : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlaysFound() : MediaThatPlays({"finder"}) {}
};

// The same roads for moving pictures; a camera's own address is a page by address. On the roads of
// the Embedded Media page the pictures that move and those that do not run as classes of their own.
class tst_MovingPictures : public MovingPictures {
    Q_OBJECT
public:
    tst_MovingPictures() : MovingPictures({"embed"}, Rows::Moving) {}
};

class tst_MovingPicturesOnTestFirst : public MovingPictures {
    Q_OBJECT
public:
    tst_MovingPicturesOnTestFirst() : MovingPictures({"test"}, Rows::Moving) {}
};

class tst_PicturesThatDoNotMove : public MovingPictures {
    Q_OBJECT
public:
    tst_PicturesThatDoNotMove() : MovingPictures({"embed"}, Rows::NotMoving) {}
};

class tst_PicturesThatDoNotMoveOnTestFirst : public MovingPictures {
    Q_OBJECT
public:
    tst_PicturesThatDoNotMoveOnTestFirst() : MovingPictures({"test"}, Rows::NotMoving) {}
};

class tst_StillsAskedForAgain : public MovingPictures {
    Q_OBJECT
public:
    tst_StillsAskedForAgain() : MovingPictures({"embed"}, Rows::StillsAskedAgain) {}
};

class tst_StillsAskedForAgainOnTestFirst : public MovingPictures {
    Q_OBJECT
public:
    tst_StillsAskedForAgainOnTestFirst() : MovingPictures({"test"}, Rows::StillsAskedAgain) {}
};

class tst_MovingPicturesInPages : public MovingPictures {
    Q_OBJECT
public:
    tst_MovingPicturesInPages() : MovingPictures({"address", "camera"}) {}
};

class tst_MovingPicturesFound : public MovingPictures {
    Q_OBJECT
public:
    tst_MovingPicturesFound() : MovingPictures({"finder"}) {}
};

CORVANE_TEST(tst_MediaThatPlays)
CORVANE_TEST(tst_MediaThatPlaysOnTestFirst)
CORVANE_TEST(tst_MediaThatPlaysInPages)
CORVANE_TEST(tst_MediaThatPlaysFound)
CORVANE_TEST(tst_MovingPictures)
CORVANE_TEST(tst_MovingPicturesOnTestFirst)
CORVANE_TEST(tst_PicturesThatDoNotMove)
CORVANE_TEST(tst_PicturesThatDoNotMoveOnTestFirst)
CORVANE_TEST(tst_StillsAskedForAgain)
CORVANE_TEST(tst_StillsAskedForAgainOnTestFirst)
CORVANE_TEST(tst_MovingPicturesInPages)
CORVANE_TEST(tst_MovingPicturesFound)
#include "tst_MediaThatPlays.moc"

#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "TestMovie.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "localization/modLanguages.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QElapsedTimer>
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
            addRow(road, "no media at all", "<p>nothing to play</p>", "MSG_PLAY01");
            addRow(road, "new Audio() of a silent host", "<script>new Audio('%silent').play();</script>", "MSG_PLAY01");
            // A page the play went on to may play where the program cannot look.
            addRow(road, "navigates itself to a page without media", "<script>location.replace('%quiet');</script>",
                   "left");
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

    // A moving picture that is no video: a camera's stream of pictures (multipart/x-mixed-replace)
    // in a picture, a frame or an embed, a still that a script asks for again every second, a canvas
    // that a script draws. Once its picture came the waiting line goes, nothing is told and the
    // window stays while it moves; it counts once: at once on the Embedded Media page or in a page
    // whose load ends, at the play's bound in a page whose load the stream holds for ever. What
    // shows nothing (a broken picture, a silent host, headers and then nothing) is still told.
    // The same rules for a frame's page, and for the moving picture that a page by address frames.
    void movingPictureIsNeverToldAsFailed_data()
    {
        // embed, test, address, finder: as above; camera: the stream's own address, by address.
        QTest::addColumn<QString>("road");
        // %cam the stream, %still a still, %broken bytes that are no picture, %silent a host that
        // takes the request and never answers, %headers one that sends headers and then nothing,
        // %campage a page that frames the stream.
        QTest::addColumn<QString>("markup");
        // counted: counted once the picture came; came: the line goes once the picture came, and it
        // counts at the bound (the stream holds the page's load for ever); shown: either, as the
        // engine ends the page's load or not; a message key: told.
        QTest::addColumn<QString>("outcome");
        const struct {
            const char* name;
            QString markup;
            const char* inPage; // the outcome on the roads of a web page (address, finder)
        } pictures[] = {
            {"camera stream in an img", "<img src='%cam' width='320' height='240'>", "counted"},
            {"camera stream in an iframe", "<iframe src='%cam' width='320' height='240'></iframe>", "came"},
            {"camera stream in an embed", "<embed src='%cam' width='320' height='240'>", "came"},
            {"a still asked for again every second",
             "<img id='cam' src='%still' width='320' height='240'><script>setInterval(function () { "
             "document.getElementById('cam').src = '%still?' + Date.now(); }, 1000);</script>",
             "counted"},
            {"a canvas drawn by script",
             "<canvas id='c' width='320' height='240'></canvas><script>var n = 0; setInterval(function () { "
             "var g = document.getElementById('c').getContext('2d'); g.fillStyle = n++ % 2 ? 'red' : 'blue'; "
             "g.fillRect(0, 0, 320, 240); }, 200);</script>",
             "counted"},
            {"a frame of a page that frames the stream", "<iframe src='%campage' width='400' height='300'></iframe>",
             "shown"},
        };
        for (const auto& picture : pictures) {
            for (const char* road : {"embed", "test"})
                addRow(road, picture.name, picture.markup, "counted");
            addRow("address", picture.name, picture.markup, picture.inPage);
            // The finder plays an embed alone; the rest it finds nothing of, and the page plays.
            addRow("finder", picture.name, picture.markup,
                   QByteArray(picture.name).endsWith("embed") ? "counted" : picture.inPage);
        }
        addRow("camera", "its own address", "%cam", "came");

        for (const char* road : {"embed", "test"}) {
            addRow(road, "a broken img", "<img src='%broken' width='320' height='240'>", "MSG_PLAY01");
            addRow(road, "an img of a silent host", "<img src='%silent' width='320' height='240'>", "MSG_PLAY01");
            addRow(road, "an iframe of a silent host", "<iframe src='%silent'></iframe>", "MSG_PLAY01");
            addRow(road, "an img whose host sends headers, then nothing", "<img src='%headers'>", "MSG_PLAY01");
            addRow(road, "an iframe whose host sends headers, then nothing", "<iframe src='%headers'></iframe>",
                   "MSG_PLAY01");
            addRow(road, "a canvas nobody draws", "<canvas width='320' height='240'></canvas>", "MSG_PLAY01");
        }
        addRow("finder", "an embed of a silent host", "<embed src='%silent'>", "MSG_PLAY01");
        addRow("camera", "a silent host", "%silent", "MSG_PLAY04");
        addRow("camera", "headers, then nothing", "%headers", "MSG_PLAY01");
    }
    void movingPictureIsNeverToldAsFailed()
    {
        QFETCH(QString, road);
        QFETCH(QString, markup);
        QFETCH(QString, outcome);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        const testsupport::RawHeaders html{{"Content-Type", "text/html"}};
        const testsupport::RawHeaders jpeg{{"Content-Type", "image/jpeg"}};
        const QList<QByteArray> frames{testsupport::photoJpeg(320, 240, 70, 1),
                                       testsupport::photoJpeg(320, 240, 70, 2)};
        // Ten pictures a second for a minute: it moves well past any bound of this test.
        server.route("/cam.mjpg", testsupport::FakeResponse::pictureStream(frames, 100, 600));
        server.handler("/still.jpg", [&frames](const testsupport::FakeRequest& request) {
            return testsupport::FakeResponse(200, frames.at(request.url().hasQuery() ? 1 : 0),
                                             {{"Content-Type", "image/jpeg"}});
        });
        server.route("/broken.jpg", 200, QByteArray(4000, 'x'), jpeg);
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
                                 .replace("%broken", server.url("/broken.jpg"))
                                 .replace("%silent", server.url("/silent"))
                                 .replace("%headers", server.url("/headers"))
                                 .replace("%campage", server.url("/campage.html"));
        server.route("/episode", 200, "<html><head><title>Cam</title></head><body>" + page.toUtf8() + "</body></html>",
                     html);
        // A play that counts at once is never raced against its bound, however slow the machine;
        // one that counts or is told at its bound reaches it within the test's time. The finder's
        // renderer never sees the end of a page that a stream holds: it gives up soon.
        const bool atOnce = outcome == "counted";
        modTV::setPlayTimeout(atOnce ? 600000 : outcome == "came" || outcome == "shown" ? 15000 : 6000);
        frmPlayerWeb::setPageTimeout(atOnce ? 600000 : 15000);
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
        if (outcome == "counted" || outcome == "came" || outcome == "shown") {
            // The picture came: the waiting line goes, and what counts at once has counted; what
            // counts at the bound has not yet.
            QTRY_VERIFY_WITH_TIMEOUT(!window || !status->isVisible(), 60000);
            QVERIFY2(window, "the window closed while its picture moved");
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            if (atOnce)
                QCOMPARE(host.markers, QStringList{"Cam=1"});
            else if (outcome == "came")
                QVERIFY2(host.markers.isEmpty(), "the waiting line stood until the bound");
            // It moves on past the bound (whose end a page that came counts, if its load has not):
            // the window stays, nothing is told, it counts once.
            QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Cam=1"}, 60000);
            QTest::qWait(atOnce ? 1500 : qMax<qint64>(1500, modTV::playTimeout() + 1500 - sinceLaunch.elapsed()));
            QVERIFY2(window, "the window closed while its picture moved");
            QVERIFY(window->isVisible());
            QVERIFY(!status->isVisible());
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            QCOMPARE(host.markers, QStringList{"Cam=1"});
            QCOMPARE(host.reports, reported);
            QCOMPARE(ended, road == "test" ? 1 : 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 60000);
        QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption(outcome)),
                 qPrintable(m_scene->dialogs.messages.first().text));
        QCOMPARE(m_scene->dialogs.messages.first().title, QString("Cam"));
        QTRY_VERIFY(!frmPlayerWeb::exists());
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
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

// A web page: by address and a camera's own address, and the page whose video the finder looks for.
class tst_MediaThatPlaysInPages : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlaysInPages() : MediaThatPlays({"address", "camera"}) {}
};

class tst_MediaThatPlaysFound : public MediaThatPlays {
    Q_OBJECT
public:
    tst_MediaThatPlaysFound() : MediaThatPlays({"finder"}) {}
};

CORVANE_TEST(tst_MediaThatPlays)
CORVANE_TEST(tst_MediaThatPlaysOnTestFirst)
CORVANE_TEST(tst_MediaThatPlaysInPages)
CORVANE_TEST(tst_MediaThatPlaysFound)
#include "tst_MediaThatPlays.moc"

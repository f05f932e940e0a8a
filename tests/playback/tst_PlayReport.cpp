#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "ShownBounds.h"
#include "TestMovie.h"
#include "TestRegistry.h"
#include "localization/modLanguages.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>

// A play counts ("View" for the selected channel, the seen marker) only once its page opened; a
// play that shows nothing says why.
class tst_PlayReport : public QObject {
    Q_OBJECT

    std::unique_ptr<PlayerScene> m_scene;

private slots:
    void init() { m_scene = std::make_unique<PlayerScene>(); }
    void cleanup()
    {
        m_scene.reset();
        modTV::setPlayTimeout(30000);
    }

    void webPlayCountsOnceItsPageCame_data()
    {
        QTest::addColumn<QString>("kind");    // how the source is played
        QTest::addColumn<QString>("url");     // the route played, or embed HTML
        QTest::addColumn<bool>("counted");    // "View" and the marker
        QTest::addColumn<QString>("message"); // the key told, or empty
        QTest::newRow("page") << "page"
                              << "/ok" << true << "";
        QTest::newRow("the server's own 404 page: shown, not counted") << "page"
                                                                       << "/missing" << false << "";
        QTest::newRow("nobody listens") << "page"
                                        << "http://127.0.0.1:1/x" << false << "MSG_PLAY04";
        QTest::newRow("nobody listens at a page-long address")
            << "page"
            << "http://127.0.0.1:1/" + QString(20000, 'x') << false << "MSG_PLAY04";
        QTest::newRow("a page that never comes") << "page"
                                                 << "/silent" << false << "MSG_PLAY04";
        QTest::newRow("a local file") << "page"
                                      << "file:///etc/hostname" << false << "MSG_PLAY05";
        QTest::newRow("a local file at a long address") << "page"
                                                        << "file:///" + QString(700, 'x') << false << "MSG_PLAY05";
        QTest::newRow("found video missing: the page instead") << "find"
                                                               << "/episode" << true << "";
        QTest::newRow("embed HTML of a frame") << "embed"
                                               << "<iframe src='about:blank'></iframe>" << true << "";
        QTest::newRow("embed HTML whose video is missing")
            << "embed"
            << "<video src='/nothing.mp4'></video>" << false << "MSG_PLAY01";
        QTest::newRow("neither video nor web") << "none"
                                               << "/ok" << false << "MSG_NOPLAYER01";
    }
    void webPlayCountsOnceItsPageCame()
    {
        QFETCH(QString, kind);
        QFETCH(QString, url);
        QFETCH(bool, counted);
        QFETCH(QString, message);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        server.route("/ok", 200, "<html><body>a page</body></html>");
        server.route("/missing", 404, "<html><body>No such episode</body></html>");
        server.route("/silent", testsupport::FakeResponse::silent());
        server.route("/episode", 200, "<html><body><video src='clip.mp4'></video></body></html>");
        // Only a page that never comes waits for the play's time to run out; any other is given
        // all of it, however slow the machine.
        if (url == "/silent")
            modTV::setPlayTimeout(1500);

        const QString address = url.startsWith('/') ? server.url(url) : url;
        auto feed = makeFeed(false, kind != "none", address, "Chan", 5);
        feed->NoEmbed = kind == "page";
        feed->Embed = kind == "embed";
        modTV::launchFeed(feed);
        // Nothing counts before the player says so.
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());

        if (counted) {
            QTRY_COMPARE_WITH_TIMEOUT(host.reports, QStringList{"7|5|View|"}, 20000);
            QCOMPARE(host.markers, QStringList{"Chan=1"});
            QTest::qWait(300); // a later word of the player counts nothing twice
            QCOMPARE(host.reports.size(), 1);
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            return;
        }
        if (!message.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
            QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption(message)),
                     qPrintable(m_scene->dialogs.messages.first().text));
            QCOMPARE(m_scene->dialogs.messages.first().title, QString("Chan"));
            // The address and the engine's words are told as a bounded part: the address whole, as
            // far as the box holds it.
            QVERIFY(m_scene->dialogs.messages.first().text.size() < 1000);
            if ((message == "MSG_PLAY04" || message == "MSG_PLAY05") && address.size() < 800)
                QVERIFY2(m_scene->dialogs.messages.first().text.contains(address),
                         qPrintable(m_scene->dialogs.messages.first().text));
            // No empty player stays behind the message.
            QTRY_VERIFY(!frmPlayerWeb::exists());
        } else {
            // The server's page is shown and says what it has to say.
            QVERIFY(frmPlayerWeb::exists());
            QTRY_VERIFY_WITH_TIMEOUT(frmPlayerWeb::instance()->HTMLViewer1->page()->url() == QUrl(address), 20000);
            QTest::qWait(500);
            QVERIFY(m_scene->dialogs.messages.isEmpty());
        }
        QVERIFY(host.reports.isEmpty());
        QVERIFY(host.markers.isEmpty());
    }

    // The program goes on while a play looks for its video; a play asked for meanwhile would enter
    // that search again: the search is called off (nothing of it plays, counts or is told) and the
    // new play comes once the handler that searched has returned.
    void aPlayAskedForDuringASearchComesAfterIt()
    {
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        server.route("/silent", testsupport::FakeResponse::silent());
        server.route("/ok", 200, "<html><body>a page</body></html>");
        modTV::setPlayTimeout(5000);
        auto second = makeFeed(false, true, server.url("/ok"), "Second", 6);
        second->NoEmbed = true;
        bool askedDuring = false, openedDuring = true;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (server.requestCount("/silent") < 1)
                return;
            poll.stop();
            modTV::launchFeed(second);
            askedDuring = true;
            openedDuring = frmPlayerWeb::exists();
        });
        poll.start(10);
        modTV::launchFeed(makeFeed(false, true, server.url("/silent"), "First", 5));

        QVERIFY(askedDuring);
        QVERIFY(!openedDuring);
        QTRY_VERIFY_WITH_TIMEOUT(frmPlayerWeb::exists() &&
                                     frmPlayerWeb::instance()->HTMLViewer1->page()->url() == QUrl(server.url("/ok")),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(host.reports, QStringList{"7|6|View|"}, 20000);
        QCOMPARE(host.markers, QStringList{"Second=1"});
        QTest::qWait(300);
        QVERIFY(m_scene->dialogs.messages.isEmpty());
        QCOMPARE(host.reports.size(), 1);
    }

    // A play has one time, from its start to its picture or its message. A search for the video
    // that gets nowhere ends within it, says why, asks for the page no more than twice and opens no
    // window that would only wait again.
    void searchThatGetsNowhereEndsWithinThePlaysTime_data()
    {
        QTest::addColumn<bool>("pageComes"); // the search's own download gets the page
        QTest::newRow("the page's host never answers") << false;
        QTest::newRow("the page comes, its rendering never") << true;
    }
    void searchThatGetsNowhereEndsWithinThePlaysTime()
    {
        QFETCH(bool, pageComes);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        std::atomic<int> served = 0;
        server.handler("/episode", [&served, pageComes](const testsupport::FakeRequest&) {
            return served++ == 0 && pageComes
                       ? testsupport::FakeResponse(200, "<html><body>no video here</body></html>")
                       : testsupport::FakeResponse::silent();
        });
        modTV::setPlayTimeout(3000);
        modTV::launchFeed(makeFeed(false, true, server.url("/episode"), "Chan", 5));

        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
        QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption("MSG_PLAY04")),
                 qPrintable(m_scene->dialogs.messages.first().text));
        QCOMPARE(m_scene->dialogs.messages.first().title, QString("Chan"));
        QVERIFY(!frmPlayerWeb::exists());
        QVERIFY(!frmHTMLViewer::exists());
        QVERIFY2(server.requestCount("/episode") <= 2, qPrintable(QString::number(server.requestCount("/episode"))));
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
    }

    // Media whose host takes the request and never sends a byte has no picture to show, however
    // long it keeps trying: once the play's time is up the user is told, the empty player goes and
    // nothing counts as watched.
    void stalledVideoIsToldAndNotCounted_data()
    {
        QTest::addColumn<bool>("inPage"); // found in its page, else embed HTML of its own
        QTest::newRow("embed HTML") << false;
        QTest::newRow("video found in its page") << true;
    }
    void stalledVideoIsToldAndNotCounted()
    {
        QFETCH(bool, inPage);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        server.route("/stalled.mp4", testsupport::FakeResponse::silent());
        server.route("/episode", 200, "<html><body><video src='stalled.mp4'></video></body></html>");
        // Time for the page and the video's request to come on a loaded machine.
        modTV::setPlayTimeout(10000);
        auto feed = makeFeed(
            false, true, inPage ? server.url("/episode") : "<video src='" + server.url("/stalled.mp4") + "'></video>",
            "Chan", 5);
        feed->Embed = !inPage;
        modTV::launchFeed(feed);
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/stalled.mp4") >= 1, 20000);

        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 30000);
        QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption("MSG_PLAY01")),
                 qPrintable(m_scene->dialogs.messages.first().text));
        QCOMPARE(m_scene->dialogs.messages.first().title, QString("Chan"));
        QTRY_VERIFY(!frmPlayerWeb::exists());
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
    }

    // Embedded media of every kind counts only once what it shows has come: a video's or a sound's
    // data (also where a frame, object or embed holds the engine's own page around a media address,
    // which loads at once, whatever the media does), or a frame's page. Media that never has data
    // (a host that never answers, or sends its headers and then nothing) is told at the play's bound;
    // bytes that are no media, or a frame whose host refuses it, give up sooner. Either way the user
    // is told it could not be played, the empty player goes and nothing counts. Every road into the
    // web window takes the same test: the source's embed HTML, the tag found in its page, Add
    // Content's Test First and the web window loading a media address itself. Meanwhile the player
    // says that it waits and that Escape stops it.
    // Played pages as sites write them count their media as well: a page that sets its own title, a
    // script from a host that never answers after the media (the page never finishes loading), a
    // frame's player page that does either or frames a player that does, and a page that asks its own
    // questions in a loop, whose boxes are bounded and stop coming after a few (a prompt is never
    // shown).
    void embeddedMediaCountsOnceItCame_data()
    {
        // embed: the source's embed HTML; page: the tag found in its page; test: Test First of embed
        // HTML; address: the web window loads the address of the data itself.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("tag"); // %1: the address of the data; %silent: a script that never comes
        // media: a sound; silent: takes the request, never answers; headers: sends its headers, then
        // nothing; junk: bytes that are no media; page: an HTML page; refused: nobody listens;
        // player-title, player-script: a player page around the sound that sets its title, or that
        // holds a script that never comes after the sound.
        QTest::addColumn<QString>("answer");
        // counted: shown and counted; page: the whole page instead, counted; else the key told.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("pageBoxes"); // the page's own boxes shown meanwhile
        const auto row = [](const QByteArray& name, const char* road, const QString& tag, const char* answer,
                            const char* outcome, int pageBoxes = 0) {
            QTest::newRow(name.constData()) << QString(road) << tag << QString(answer) << QString(outcome) << pageBoxes;
        };
        const struct {
            const char* kind;
            const char* tag;
        } kinds[] = {
            {"video", "<video src='%1' autoplay></video>"},
            {"audio", "<audio src='%1' autoplay></audio>"},
            {"object", "<object data='%1' width='640' height='360'></object>"},
            {"embed", "<embed src='%1' width='640' height='360'>"},
            {"iframe", "<iframe src='%1' width='640' height='360'></iframe>"},
        };
        for (const auto& k : kinds) {
            for (const char* answer : {"media", "silent", "headers", "junk"}) {
                row(QByteArray("embed HTML, ") + k.kind + ", " + answer + " host", "embed", k.tag, answer,
                    answer == QLatin1String("media") ? "counted" : "MSG_PLAY01");
            }
        }
        for (int i = 2; i < 5; ++i) {
            row(QByteArray("embed HTML, ") + kinds[i].kind + " whose page loaded", "embed", kinds[i].tag, "page",
                "counted");
            row(QByteArray("embed HTML, ") + kinds[i].kind + " whose host refuses it", "embed", kinds[i].tag, "refused",
                "MSG_PLAY01");
        }
        // The page's own scripts cannot speak for its media: neither a media element that says it has
        // data nor console lines such as the player's own scripts write count.
        row("embed HTML whose script speaks for its media", "embed",
            "<video src='%1'></video><iframe src='%1'></iframe><script>"
            "Object.defineProperty(HTMLMediaElement.prototype, 'readyState', {get: function () { return 4; }});"
            "setInterval(function () {"
            "  console.log('0 ok');"
            "  eval(\"console.log('top x'); console.log('0 ok')\\n//# sourceURL=userscript:corvaneLoads\");"
            "}, 100);</script>",
            "headers", "MSG_PLAY01");
        for (const char* answer : {"media", "silent", "headers"}) {
            row(QByteArray("embed found in its page, ") + answer + " host", "page", kinds[3].tag, answer,
                answer == QLatin1String("media") ? "counted" : "MSG_PLAY01");
        }
        row("embed found in its page, junk host: the page instead", "page", kinds[3].tag, "junk", "page");
        row("Test First, object, media host", "test", kinds[2].tag, "media", "counted");
        // Embed HTML whose video or sound would wait for a click on its own play button: the viewer
        // already asked for it to play.
        for (const char* tag : {"<video src='%1' preload='none'></video>", "<audio src='%1' controls preload=none>"}) {
            row(QByteArray("embed HTML waiting for a click: ") + tag, "embed", tag, "media", "counted");
            row(QByteArray("Test First waiting for a click: ") + tag, "test", tag, "media", "counted");
        }
        row("Test First, object, headers host", "test", kinds[2].tag, "headers", "MSG_PLAY01");
        row("address, media host", "address", QString(), "media", "counted");
        row("address, headers host", "address", QString(), "headers", "MSG_PLAY01");
        row("address, junk host", "address", QString(), "junk", "MSG_PLAY01");
        row("address, silent host", "address", QString(), "silent", "MSG_PLAY04");

        // As sites write them, on the catalogue's road, Add Content's and the finder's.
        const QString words = "'Now ' + 'x'.repeat(10000)";
        for (const char* road : {"embed", "test"}) {
            const QByteArray on = road == QLatin1String("embed") ? "embed HTML" : "Test First";
            row(on + " that sets its title", road,
                "<video src='%1' autoplay></video><script>document.title = 'Now playing';</script>", "media",
                "counted");
            row(on + " with a script that never comes after its video", road,
                "<video src='%1' autoplay></video><script src='%silent'></script><p>more</p>", "media", "counted");
            for (const char* answer : {"player-title", "player-script", "player-framed"})
                row(on + ", iframe of a " + answer + " page", road, kinds[4].tag, answer, "counted");
            row(on + " that alerts 10,000 characters in a loop", road,
                "<video src='%1' autoplay></video><script>for (var i = 0; i < 20; ++i) alert(" + words + ");</script>",
                "media", "counted", HTMLViewer::kPageDialogs);
            row(on + " that asks to confirm 10,000 characters in a loop", road,
                "<video src='%1' autoplay></video><script>while (confirm(" + words + ")) {}</script>", "media",
                "counted", HTMLViewer::kPageDialogs);
            row(on + " that prompts 10,000 characters in a loop", road,
                "<video src='%1' autoplay></video><script>for (var i = 0; i < 20; ++i) prompt(" + words +
                    ", 'x'.repeat(10000));</script>",
                "media", "counted");
        }
        for (const char* answer : {"player-title", "player-script"}) {
            row(QByteArray("embed found in its page, of a ") + answer + " page", "page", kinds[3].tag, answer,
                "counted");
            row(QByteArray("object found in its page, of a ") + answer + " page", "page", kinds[2].tag, answer,
                "counted");
        }
    }
    void embeddedMediaCountsOnceItCame()
    {
        QFETCH(QString, road);
        QFETCH(QString, tag);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        QFETCH(int, pageBoxes);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        const testsupport::RawHeaders sound{{"Content-Type", "audio/wav"}};
        const testsupport::RawHeaders html{{"Content-Type", "text/html"}};
        server.route("/media/clip.wav", 200, makeTestSound(4000), sound);
        server.route("/silent/clip.wav", testsupport::FakeResponse::silent());
        server.route("/silent/script.js", testsupport::FakeResponse::silent());
        server.route("/headers/clip.wav", testsupport::FakeResponse::headersThenNothing(sound));
        server.route("/junk/clip.wav", 200, QByteArray(4000, 'x'), sound);
        server.route("/page/player.html", 200, "<html><body>the player</body></html>", html);
        server.route("/player-title/player.html", 200,
                     "<html><head><title>Player</title></head><body><video src='/media/clip.wav' autoplay></video>"
                     "<script>document.title = 'Now playing';</script></body></html>",
                     html);
        server.route("/player-script/player.html", 200,
                     "<html><body><video src='/media/clip.wav' autoplay></video>"
                     "<script src='/silent/script.js'></script><p>more</p></body></html>",
                     html);
        // A player page that frames its player, as sites' embed pages do: its load never ends.
        server.route("/player-framed/player.html", 200,
                     "<html><body><iframe src='/player-script/player.html'></iframe></body></html>", html);
        const QString media = answer == "page" || answer.startsWith("player-") ? "/" + answer + "/player.html"
                                                                               : "/" + answer + "/clip.wav";
        const QString address = answer == "refused" ? "http://127.0.0.1:1/clip.wav" : server.url(media);
        const QString element =
            tag.isEmpty() ? QString() : tag.arg(address).replace("%silent", server.url("/silent/script.js"));
        server.route("/episode", 200, "<html><body><h1>Show</h1>" + element.toUtf8() + "</body></html>");
        const bool counted = outcome == "counted" || outcome == "page";
        // Only a play that is told waits for the play's bound (its media or its request must have
        // come by then, however slow the machine); one that counts is given all of its usual time.
        if (!counted)
            modTV::setPlayTimeout(10000);
        auto feed = makeFeed(road == "address", road != "address", address, "Chan", 5);
        if (road == "embed" || road == "test") {
            feed->URL = element;
            feed->Embed = true;
        } else if (road == "page") {
            feed->URL = server.url("/episode");
        }
        int ended = 0;
        if (road == "test")
            modTV::testFeed(feed, nullptr, [&ended] { ++ended; });
        else
            modTV::launchFeed(feed);

        // The player says what it waits for until it has come.
        QVERIFY(frmPlayerWeb::exists());
        const QLabel* status = frmPlayerWeb::instance()->findChild<QLabel*>("lblStatus");
        QVERIFY(status);
        QVERIFY(status->isVisible());
        QVERIFY2(status->text().startsWith(modLanguages::getCaption("MSG_MOVIE02")), qPrintable(status->text()));
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());

        if (counted) {
            // Test First reports to nobody; it writes the seen marker and hears that its play ended.
            if (road == "test") {
                QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Chan=1"}, 20000);
                QCOMPARE(ended, 1);
                QVERIFY(host.reports.isEmpty());
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(host.reports, QStringList{"7|5|View|"}, 20000);
                QCOMPARE(host.markers, QStringList{"Chan=1"});
            }
            QVERIFY(frmPlayerWeb::exists());
            QVERIFY(!status->isVisible());
            // Nothing is told but what the page itself asked, each box bounded, and only a few.
            QCOMPARE(m_scene->dialogs.messages.size(), pageBoxes);
            for (const platform::MsgRequest& box : std::as_const(m_scene->dialogs.messages)) {
                QVERIFY2(box.text.startsWith("Now xxx"), qPrintable(box.text.left(100)));
                const QString why = testsupport::boxDoesNotFit(box);
                QVERIFY2(why.isEmpty(), qPrintable(why));
            }
            if (outcome == "page")
                QCOMPARE(frmPlayerWeb::instance()->HTMLViewer1->requestedUrl(), QUrl(server.url("/episode")));
            else
                QVERIFY(frmPlayerWeb::instance()->HTMLViewer1->showsLocalPage() == (road != "address"));
            return;
        }
        if (answer == "silent" || answer == "headers")
            QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(media) >= 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 30000);
        QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption(outcome)),
                 qPrintable(m_scene->dialogs.messages.first().text));
        QCOMPARE(m_scene->dialogs.messages.first().title, QString("Chan"));
        QTRY_VERIFY(!frmPlayerWeb::exists());
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
        QCOMPARE(ended, road == "test" ? 1 : 0);
    }

    // A play counts for what it showed itself. A newer play replaces one still waiting: what the
    // older one's page or media does afterwards (it comes, its time runs out, or its window is
    // closed), while the newer play looks for its video, neither counts the newer play nor ends it,
    // and a replaced play is told to nobody: the only message is the newer play's own.
    void newerPlayIsNotCountedForAnOlderOnesPage_data()
    {
        QTest::addColumn<QString>("older");   // page: a page by address; embed: embed HTML of a sound
        QTest::addColumn<bool>("newerFound"); // the newer play's video is found in its page, else never comes
        QTest::newRow("older page, newer page never comes") << "page" << false;
        QTest::newRow("older embed, newer page never comes") << "embed" << false;
        QTest::newRow("older page, newer video found") << "page" << true;
        QTest::newRow("older embed, newer video found") << "embed" << true;
        // The older play's window, its page still to come, closed while the newer play searches.
        QTest::newRow("older closed, newer video found") << "closed" << true;
    }
    void newerPlayIsNotCountedForAnOlderOnesPage()
    {
        QFETCH(QString, older);
        QFETCH(bool, newerFound);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        const testsupport::RawHeaders sound{{"Content-Type", "audio/wav"}};
        // The older play's page or sound comes while the newer play's search waits for its page, or
        // the older play's time runs out first: a loaded machine decides which, and either way the
        // older play is over once the newer one was asked for.
        server.route("/late", testsupport::FakeResponse::delayed(1500, "<html><body>late page</body></html>"));
        testsupport::FakeResponse lateSound = testsupport::FakeResponse::delayed(1500, makeTestSound(4000));
        lateSound.header("Content-Type", "audio/wav");
        server.route("/late.wav", lateSound);
        server.route("/newer", testsupport::FakeResponse::delayed(
                                   4000, "<html><body><video src='newer.wav' autoplay></video></body></html>"));
        server.route("/newer.wav", 200, makeTestSound(4000), sound);
        modTV::setPlayTimeout(newerFound ? 30000 : 3000);

        auto first = makeFeed(false, true, server.url("/late"), "Older", 4);
        if (older == "embed") {
            first->URL = "<audio src='" + server.url("/late.wav") + "' autoplay></audio>";
            first->Embed = true;
        } else {
            first->NoEmbed = true;
        }
        server.route("/silent", testsupport::FakeResponse::silent());
        if (older == "closed")
            first->URL = server.url("/silent");
        modTV::launchFeed(first);
        QVERIFY(frmPlayerWeb::exists());
        QPointer<frmPlayerWeb> olderWindow = frmPlayerWeb::instance();
        if (older == "closed")
            QTimer::singleShot(1000, olderWindow, &QWidget::close);
        auto second = makeFeed(false, true, server.url(newerFound ? "/newer" : "/silent"), "Newer", 6);
        modTV::launchFeed(second); // returns once the search for its video has ended
        if (!newerFound) {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
            QVERIFY2(m_scene->dialogs.messages.first().text.startsWith(modLanguages::getCaption("MSG_PLAY04")),
                     qPrintable(m_scene->dialogs.messages.first().text));
            QCOMPARE(m_scene->dialogs.messages.first().title, QString("Newer"));
            // The older play's window has its say, whatever it is (its page or sound came, or its
            // time ran out before its request even went out), and says nothing.
            QVERIFY(olderWindow);
            const QLabel* status = olderWindow->findChild<QLabel*>("lblStatus");
            QTRY_VERIFY_WITH_TIMEOUT(!status->isVisible(), 20000);
            QTest::qWait(500);
            QCOMPARE(m_scene->dialogs.messages.size(), 1);
            QVERIFY2(host.reports.isEmpty(), qPrintable(host.reports.join(", ")));
            QVERIFY2(host.markers.isEmpty(), qPrintable(host.markers.join(", ")));
            return;
        }
        if (older != "closed")
            QVERIFY(server.requestCount(older == "embed" ? "/late.wav" : "/late") >= 1);
        QVERIFY2(host.reports.isEmpty(), qPrintable(host.reports.join(", "))); // its video has not come yet
        QTRY_COMPARE_WITH_TIMEOUT(host.reports, QStringList{"7|6|View|"}, 20000);
        QCOMPARE(host.markers, QStringList{"Newer=1"});
        QVERIFY(m_scene->dialogs.messages.isEmpty());
    }

    // The seen marker belongs to the user who asked for the play: a switch of user while the play
    // waits for its media neither moves the marker to the new user nor loses it.
    void seenMarkerGoesToTheUserWhoPlayed_data()
    {
        QTest::addColumn<QString>("road"); // embed: embed HTML of a sound; page: a page by address
        QTest::newRow("embed HTML") << "embed";
        QTest::newRow("page") << "page";
    }
    void seenMarkerGoesToTheUserWhoPlayed()
    {
        QFETCH(QString, road);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        testsupport::FakeResponse lateSound = testsupport::FakeResponse::delayed(1500, makeTestSound(4000));
        lateSound.header("Content-Type", "audio/wav");
        server.route("/late.wav", lateSound);
        server.route("/late", testsupport::FakeResponse::delayed(1500, "<html><body>late page</body></html>"));
        auto feed = makeFeed(false, true, server.url("/late"), "Chan", 5);
        if (road == "embed") {
            feed->URL = "<audio src='" + server.url("/late.wav") + "' autoplay></audio>";
            feed->Embed = true;
        } else {
            feed->NoEmbed = true;
        }
        host.userStore = "first user";
        modTV::launchFeed(feed);
        host.userStore = "second user"; // the switch, while the play waits
        QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Chan=1"}, 20000);
        QCOMPARE(host.markerStores, QStringList{"first user"});
        QCOMPARE(host.reports, QStringList{"7|5|View|"});
    }

    void noChannelSelectedStillMarksTheSource()
    {
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/ok", 200, "<html><body>a page</body></html>");
        auto feed = makeFeed(true, false, server.url("/ok"), "Seen");
        modTV::launchFeed(feed);
        QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Seen=1"}, 20000);
        QVERIFY(host.reports.isEmpty());
        modTV::launchFeed(nullptr);
        QCOMPARE(host.markers.size(), 1);
    }

    void closedBeforeThePageCameCountsNothing()
    {
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        testsupport::FakeHttpServer server;
        server.route("/silent", testsupport::FakeResponse::silent());
        auto feed = makeFeed(true, false, server.url("/silent"));
        modTV::launchFeed(feed);
        frmPlayerWeb::instance()->close();
        // A page the user left before it came is not told either.
        QTest::qWait(500);
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
        QVERIFY(m_scene->dialogs.messages.isEmpty());
    }
};

CORVANE_TEST(tst_PlayReport)
#include "tst_PlayReport.moc"

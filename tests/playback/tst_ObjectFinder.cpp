/*
 * Tests the search that decides, for a web address, whether to play one media tag taken from the
 * page, render the page in a hidden browser and search again, or show the whole page. The
 * data-driven cases pass page text straight to modTV::searchStaticPage, modTV::searchRenderedPage
 * and frmHTMLViewer::onDocumentComplete and compare the results. The end-to-end cases start a
 * FakeHttpServer inside a TempProgramFolder and call modTV::TryToLoadObject or findObject. They
 * then check the text HostRecorder holds in its slot, the embed page written to disk, the server's
 * request counts and which windows still exist.
 */
#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "net/modUsefulFunctions.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <atomic>

using modTV::ObjectSearch;

// Qt runs each function under private slots as a test, and a function ending in _data supplies the
// rows for the test of the same name.
class tst_ObjectFinder : public QObject {
    Q_OBJECT

    static QString pageFile()
    {
        // An unreadable file yields an empty string, so a later contains() check fails the test
        // rather than crashing it.
        QFile f(modTV::embedPagePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // Runs after every test, so a player or renderer window left open by one test, or a shortened
    // timeout such as the 500 ms set below, does not carry into the next test.
    void cleanup()
    {
        if (frmPlayerWeb::exists())
            delete frmPlayerWeb::instance();
        if (frmHTMLViewer::exists())
            delete frmHTMLViewer::instance();
        modTV::setObjectWaitTimeout(20000);
    }

    // Each row gives page text, the page's address, the expected outcome and the expected tag.
    // Every row is searched with "ads" as the unwanted word, so a tag holding it is skipped in
    // favour of the next one.
    void staticPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("tag");
        const QString url = "http://site.example/shows/page.html";
        QTest::newRow("object: every address absolute against the page")
            << "<p>x</p><object data=\"media/clip.mp4\" type=\"video/mp4\"><param name=\"movie\" "
               "value=\"media/clip.mp4\"><param name=\"wmode\" value=\"opaque\"></object>"
            << url << int(ObjectSearch::Play)
            << "<object data=\"http://site.example/shows/media/clip.mp4\" type=\"video/mp4\"><param name=\"movie\" "
               "value=\"http://site.example/shows/media/clip.mp4\"><param name=\"wmode\" value=\"opaque\"></object>";
        QTest::newRow("first object unwanted") << "<object id=ads></object><object id=ok></object>" << url
                                               << int(ObjectSearch::Play) << "<object id=ok></object>";
        QTest::newRow("unclosed embeds") << "<embed src='ads.mp4'><embed src='b.mp4'>" << url << int(ObjectSearch::Play)
                                         << "<embed src='http://site.example/shows/b.mp4'>";
        QTest::newRow("object before embed") << "<embed src='e.mp4'><object id=o></object>" << url
                                             << int(ObjectSearch::Play) << "<object id=o></object>";
        // Escaped markup is found once decoded, and a chosen video tag gets autoplay and controls
        // inserted after its name.
        QTest::newRow("escaped markup") << "&lt;video src=&quot;v.mp4&quot;&gt;&lt;/video&gt;" << url
                                        << int(ObjectSearch::Play)
                                        << "<video autoplay controls src=\"http://site.example/shows/v.mp4\"></video>";
        QTest::newRow("video sources and poster, any quoting")
            << "<video poster=../p.jpg><source src='/v/a.webm'><source src=\"//cdn.example/a.mp4\"></video>" << url
            << int(ObjectSearch::Play)
            << "<video autoplay controls poster=http://site.example/p.jpg><source "
               "src='http://site.example/v/a.webm'><source "
               "src=\"http://cdn.example/a.mp4\"></video>";
        QTest::newRow("absolute addresses and other attributes untouched")
            << "<video src=\"https://o.example/x.mp4\" data-src=\"rel.mp4\" title=\"a.mp4\"></video>" << url
            << int(ObjectSearch::Play)
            << "<video autoplay controls src=\"https://o.example/x.mp4\" data-src=\"rel.mp4\" title=\"a.mp4\"></video>";
        // A player page's script gives its video the media: played alone it would get none.
        QTest::newRow("video without any source: the whole page instead")
            << "<video id=player class='src'></video><script>player.src = 'v.mp4';</script>" << url
            << int(ObjectSearch::Nothing) << "";
        QTest::newRow("video whose source elements name none: the whole page instead")
            << "<video id=player><source type='video/mp4' src=''></video>" << url << int(ObjectSearch::Nothing) << "";
        QTest::newRow("flash object: the whole page instead")
            << "<object type=\"application/x-shockwave-flash\" data=\"p.swf\"></object>" << url
            << int(ObjectSearch::Nothing) << "";
        // For this host only the first /videos becomes /embed, ?skipTo=0 is appended even after an
        // existing query, and the iframe is 420 by 382.
        QTest::newRow("video site: iframe, first /videos only")
            << "no tags"
            << "http://www.VIDHOST.example/videos/12/videos?a=1" << int(ObjectSearch::Play)
            << "<iframe src='http://www.VIDHOST.example/embed/12/videos?a=1?skipTo=0' width='420' "
               "height='382' scrolling='no' frameborder='0'></iframe>";
        QTest::newRow("video site with object: object decides")
            << "<object id=o></object>"
            << "http://vidhost.example/videos/1" << int(ObjectSearch::Play) << "<object id=o></object>";
        // Text with no tag at all gives Render, which asks for the page to be rendered and
        // searched again. An object tag that never closes gives Nothing instead.
        QTest::newRow("no tag: render") << "Connection Error" << url << int(ObjectSearch::Render) << "";
        QTest::newRow("object never ends: nothing") << "<object data" << url << int(ObjectSearch::Nothing) << "";
    }
    void staticPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, url);
        QFETCH(int, outcome);
        QFETCH(QString, tag);
        const ObjectSearch found = modTV::searchStaticPage(page, url, "ads");
        QCOMPARE(int(found.outcome), outcome);
        QCOMPARE(found.tag, tag);
    }

    // Unlike the static search, the search of a rendered page has no Render outcome: anything it
    // cannot play gives Nothing.
    void renderedPageIsScreened_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("outcome");
        QTest::newRow("acceptable embed") << "<html><embed src=\"/a.mp4\"></html>" << int(ObjectSearch::Play);
        QTest::newRow("plug-in embed") << "<html><embed src=\"/a.swf\"></html>" << int(ObjectSearch::Nothing);
        QTest::newRow("video without a source")
            << "<html><video autoplay></video></html>" << int(ObjectSearch::Nothing);
        QTest::newRow("video with a source element")
            << "<html><video autoplay><source src='/a.mp4'></video></html>" << int(ObjectSearch::Play);
        QTest::newRow("only unwanted tags") << "<embed src='ads1'><embed src='ads2'>" << int(ObjectSearch::Nothing);
        QTest::newRow("no source") << "ERROR" << int(ObjectSearch::Nothing);
        // The address is on the video host, yet no iframe is built here, so the host rule applies
        // only to the static search.
        QTest::newRow("video site word not tested") << "none" << int(ObjectSearch::Nothing);
    }
    void renderedPageIsScreened()
    {
        QFETCH(QString, page);
        QFETCH(int, outcome);
        QCOMPARE(int(modTV::searchRenderedPage(page, "http://vidhost.example/videos/1", "ads").outcome), outcome);
    }

    // Each row pairs the address and source a finished load reports with the completion the viewer
    // must choose.
    void rendererHandOverRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("completion");
        using C = frmHTMLViewer::Completion;
        QTest::newRow("page") << "http://h/"
                              << "  <html> " << int(C::HandOver);
        // about:blank is ignored whatever its letter case.
        QTest::newRow("about:blank") << "about:blank"
                                     << "<html>" << int(C::Ignore);
        QTest::newRow("ABOUT:BLANK") << "ABOUT:BLANK"
                                     << "<html>" << int(C::Ignore);
        // An empty or whitespace-only source asks for a second look rather than handing over
        // nothing.
        QTest::newRow("nothing in it: a second look") << "http://h/"
                                                      << "" << int(C::WaitAndRetry);
        QTest::newRow("white space only") << "http://h/"
                                          << " \t\r\n"
                                          << int(C::WaitAndRetry);
        // sourceOrError turns the empty source of the second look into text that is handed over.
        QTest::newRow("nothing after the second look reads as ERROR")
            << "http://h/" << frmHTMLViewer::sourceOrError("") << int(C::HandOver);
    }
    void rendererHandOverRules()
    {
        QFETCH(QString, address);
        QFETCH(QString, source);
        QFETCH(int, completion);
        QCOMPARE(int(frmHTMLViewer::onDocumentComplete(address, source)), completion);
    }

    // The page's video has a relative src and the clip route is never set up, so the player has to
    // fall back from the clip to the page.
    void relativeVideoIsRequestedFromThePagesHost()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/shows/page.html", 200,
                     "<html><body><video src=\"media/clip.mp4\" autoplay></video></body></html>");
        const QString page = server.url("/shows/page.html");
        const AmplePlayTime time; // the player stays for as long as its pages take to come
        // The static download already finds the tag, so no renderer window is created.
        QVERIFY(modTV::TryToLoadObject(page, "Chan"));
        QVERIFY(!frmHTMLViewer::exists());
        const QPointer<frmPlayerWeb> window = frmPlayerWeb::instance();
        QCOMPARE(window->windowTitle(), QString("Chan"));
        // The embed page must hold the clip's absolute address on the test server.
        QVERIFY2(pageFile().contains("src=\"" + server.url("/shows/media/clip.mp4") + "\""), qPrintable(pageFile()));
        // The embed page is shown as part of the page it came from, so its media is fetched.
        QCOMPARE(window->HTMLViewer1->pageBase(), QUrl(page));
        // The browser needs time to fetch the clip, so the count is polled for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/shows/media/clip.mp4") >= 1, 20000);
        // The clip is not there: the whole page is shown instead.
        QTRY_COMPARE_WITH_TIMEOUT(window ? window->HTMLViewer1->requestedUrl() : QUrl(), QUrl(page), 20000);
        QCOMPARE(window->windowTitle(), QString("Chan"));
    }

    // The page as sent holds no tag, so only the renderer's document, built after the script ran,
    // can supply it.
    void rendererHandsOverTheDocumentItsScriptsMade()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // The tag exists only once the page's script ran: the text as sent holds none.
        server.route("/page", 200,
                     "<html><body><script>document.write('<vi' + 'deo src=\\'clip.mp4\\'></vi' + "
                     "'deo>');</script></body></html>");
        QVERIFY(modTV::TryToLoadObject(server.url("/page"), "Chan"));
        // The slot holds the serialised live document, with the script's single quotes written as
        // double quotes.
        QVERIFY2(host.slot.contains("<video src=\"clip.mp4\"></video>"), qPrintable(host.slot));
        QVERIFY(pageFile().contains("src=\"" + server.url("/clip.mp4") + "\""));
        // Downloaded once, rendered once: what the renderer hands over is what its view holds.
        QCOMPARE(server.requestCount("/page"), 2);
        QVERIFY(!frmHTMLViewer::exists());
    }

    // The script fills the body 1500 ms after the load, and finding late.mp4 shows the second look
    // waits long enough for it.
    void rendererLooksAgainAtAPageThatCameEmpty()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // Its body stays empty until a script fills it a while after the load.
        server.route("/page", 200,
                     "<html><body><script>setTimeout(function () { document.body.innerHTML = "
                     "'<em' + 'bed src=\\'late.mp4\\'>'; }, 1500);</script></body></html>");
        QVERIFY(modTV::TryToLoadObject(server.url("/page"), "Chan"));
        QVERIFY2(host.slot.contains("late.mp4"), qPrintable(host.slot));
    }

    // instance() creates the viewer if none exists. Its profile must be off the record and
    // separate from the default one, with audio muted and the window hidden.
    void rendererIsPrivateAndSilent()
    {
        frmHTMLViewer* viewer = frmHTMLViewer::instance();
        QWebEnginePage* page = viewer->HTMLViewer1->page();
        QVERIFY(page->profile()->isOffTheRecord());
        QVERIFY(page->profile() != QWebEngineProfile::defaultProfile());
        QVERIFY(page->isAudioMuted());
        QVERIFY(!viewer->isVisible());
    }

    void escapeEndsTheRenderersWaitAndClosesAPlayer()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // The first request gets a tagless page and later ones are never answered, so the search
        // ends up waiting on the renderer.
        std::atomic<int> served = 0;
        server.handler("/page", [&served](const testsupport::FakeRequest&) {
            return served++ == 0 ? testsupport::FakeResponse(200, "<html>nothing</html>")
                                 : testsupport::FakeResponse::silent();
        });
        // A player is opened beforehand so the test can check that Escape also closes it.
        frmPlayerWeb::instance();
        QPushButton other("other");
        other.show();
        int clicks = 0;
        connect(&other, &QPushButton::clicked, [&clicks] { ++clicks; });
        // Once the renderer has the page: a click, then Escape.
        int clicksDuring = -1;
        QTimer watch;
        // This polls every 20 ms until the renderer exists, then clicks another widget and presses
        // Escape while findObject is still running.
        connect(&watch, &QTimer::timeout, [&] {
            if (!frmHTMLViewer::exists())
                return;
            watch.stop();
            QTest::mouseClick(&other, Qt::LeftButton);
            clicksDuring = clicks;
            QTest::keyPress(&other, Qt::Key_Escape);
        });
        watch.start(20);
        modTV::setObjectWaitTimeout(20000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(modTV::findObject(server.url("/page"), "Chan"), modTV::FindOutcome::Cancelled);
        // The timeout is 20000 ms, so returning in under 10 seconds shows Escape ended the wait.
        QVERIFY(clock.elapsed() < 10000);
        // Releases the key pressed inside the timer, so the Escape press and release stay
        // balanced.
        QTest::keyRelease(&other, Qt::Key_Escape);
        QVERIFY(!watch.isActive());
        QVERIFY(!frmHTMLViewer::exists());
        QTRY_VERIFY(!frmPlayerWeb::exists());
        // The program went on meanwhile: the click was handled at once, and only once.
        QCOMPARE(clicksDuring, 1);
        QTest::qWait(200);
        QCOMPARE(clicks, 1);
    }

    void quittingEndsTheSearch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("during the download") << "/page";
        QTest::newRow("during the renderer's wait") << "/rendered";
    }
    void quittingEndsTheSearch()
    {
        QFETCH(QString, path);
        // The program's end runs once per process: a process of its own quits.
        if (!qEnvironmentVariableIsSet("CORVANE_QUIT_DURING_SEARCH")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("CORVANE_QUIT_DURING_SEARCH", "1");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {"tst_ObjectFinder", "--", QString("quittingEndsTheSearch:") + QTest::currentDataTag()});
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
            return;
        }
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // /page is never answered, which holds the search in its download. On /rendered the
        // download is answered without tags and the renderer's request is never answered.
        server.route("/page", testsupport::FakeResponse::silent());
        std::atomic<int> served = 0;
        server.handler("/rendered", [&served](const testsupport::FakeRequest&) {
            return served++ == 0 ? testsupport::FakeResponse(200, "<html>nothing</html>")
                                 : testsupport::FakeResponse::silent();
        });
        // The program's own loop runs the play, and the main window closes while it waits.
        modTV::FindOutcome outcome = modTV::FindOutcome::Played;
        QElapsedTimer clock;
        QTimer play;
        play.setSingleShot(true);
        // The single shot with a 0 ms delay starts the search from inside QCoreApplication::exec,
        // so quitting ends that loop while findObject waits.
        connect(&play, &QTimer::timeout, [&] { outcome = modTV::findObject(server.url(path), "Chan"); });
        // Quit once the search waits where the row says: for the page, or for the renderer.
        QTimer quit;
        connect(&quit, &QTimer::timeout, qApp, [&] {
            // For /page this waits until the download was requested and no renderer exists yet.
            // For /rendered it waits until the renderer has made its request and still exists.
            const bool waiting = path == "/page" ? server.requestCount("/page") >= 1 && !frmHTMLViewer::exists()
                                                 : served >= 2 && frmHTMLViewer::exists();
            if (!waiting)
                return;
            quit.stop();
            // The quit comes 300 ms after the wait is reached, and the clock measures from the
            // quit itself.
            QTimer::singleShot(300, qApp, [&clock] {
                clock.start();
                QCoreApplication::quit();
            });
        });
        QTimer stuck; // the wait did not end
        stuck.setSingleShot(true);
        // Exit code 2 makes the exec comparison fail when the search never ends.
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        play.start(0);
        quit.start(20);
        stuck.start(60000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // Ended within a few seconds of the quit, not at its own time-out.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(outcome, modTV::FindOutcome::Cancelled);
        QVERIFY(!frmHTMLViewer::exists());
    }

    void rendererThatNeverDeliversGivesUp()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        std::atomic<int> served = 0;
        // The download gets a page without tags; the renderer's own request is never answered.
        server.handler("/page", [&served](const testsupport::FakeRequest&) {
            return served++ == 0 ? testsupport::FakeResponse(200, "<html>nothing</html>")
                                 : testsupport::FakeResponse::silent();
        });
        // With a 500 ms timeout the renderer's unanswered request makes the load give up quickly.
        modTV::setObjectWaitTimeout(500);
        QVERIFY(!modTV::TryToLoadObject(server.url("/page"), "Chan"));
        // On giving up, the slot holds ERROR, and neither the renderer nor a player is left open.
        QCOMPARE(host.slot, QString("ERROR"));
        QVERIFY(!frmHTMLViewer::exists());
        QVERIFY(!frmPlayerWeb::exists());
    }
};

// The class declares Q_OBJECT inside this .cpp, so the moc output included after this line is
// needed for it to link.
CORVANE_TEST(tst_ObjectFinder)
#include "tst_ObjectFinder.moc"

#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "net/modUsefulFunctions.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <atomic>

using modTV::ObjectSearch;

class tst_ObjectFinder : public QObject {
    Q_OBJECT

    static QString pageFile()
    {
        QFile f(modTV::embedPagePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void cleanup()
    {
        if (frmPlayerWeb::exists())
            delete frmPlayerWeb::instance();
        if (frmHTMLViewer::exists())
            delete frmHTMLViewer::instance();
        modTV::setObjectWaitTimeout(20000);
    }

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
        QTest::newRow("flash object: the whole page instead")
            << "<object type=\"application/x-shockwave-flash\" data=\"p.swf\"></object>" << url
            << int(ObjectSearch::Nothing) << "";
        QTest::newRow("video site: iframe, first /videos only")
            << "no tags"
            << "http://www.VIDHOST.example/videos/12/videos?a=1" << int(ObjectSearch::Play)
            << "<iframe src='http://www.VIDHOST.example/embed/12/videos?a=1?skipTo=0' width='420' "
               "height='382' scrolling='no' frameborder='0'></iframe>";
        QTest::newRow("video site with object: object decides")
            << "<object id=o></object>"
            << "http://vidhost.example/videos/1" << int(ObjectSearch::Play) << "<object id=o></object>";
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

    void renderedPageIsScreened_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("outcome");
        QTest::newRow("acceptable embed") << "<html><embed src=\"/a.mp4\"></html>" << int(ObjectSearch::Play);
        QTest::newRow("plug-in embed") << "<html><embed src=\"/a.swf\"></html>" << int(ObjectSearch::Nothing);
        QTest::newRow("only unwanted tags") << "<embed src='ads1'><embed src='ads2'>" << int(ObjectSearch::Nothing);
        QTest::newRow("no source") << "ERROR" << int(ObjectSearch::Nothing);
        QTest::newRow("video site word not tested") << "none" << int(ObjectSearch::Nothing);
    }
    void renderedPageIsScreened()
    {
        QFETCH(QString, page);
        QFETCH(int, outcome);
        QCOMPARE(int(modTV::searchRenderedPage(page, "http://vidhost.example/videos/1", "ads").outcome), outcome);
    }

    void rendererHandOverRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("completion");
        using C = frmHTMLViewer::Completion;
        QTest::newRow("page") << "http://h/"
                              << "  <html> " << int(C::HandOver);
        QTest::newRow("about:blank") << "about:blank"
                                     << "<html>" << int(C::Ignore);
        QTest::newRow("ABOUT:BLANK") << "ABOUT:BLANK"
                                     << "<html>" << int(C::Ignore);
        QTest::newRow("empty reads as ERROR") << "http://h/" << frmHTMLViewer::sourceOrError("") << int(C::HandOver);
        QTest::newRow("white space only") << "http://h/"
                                          << " \t\r\n"
                                          << int(C::WaitAndRetry);
    }
    void rendererHandOverRules()
    {
        QFETCH(QString, address);
        QFETCH(QString, source);
        QFETCH(int, completion);
        QCOMPARE(int(frmHTMLViewer::onDocumentComplete(address, source)), completion);
    }

    void relativeVideoIsRequestedFromThePagesHost()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/shows/page.html", 200,
                     "<html><body><video src=\"media/clip.mp4\" autoplay></video></body></html>");
        const QString page = server.url("/shows/page.html");
        QVERIFY(modTV::TryToLoadObject(page, "Chan"));
        QVERIFY(!frmHTMLViewer::exists());
        frmPlayerWeb* window = frmPlayerWeb::instance();
        QCOMPARE(window->windowTitle(), QString("Chan"));
        QVERIFY2(pageFile().contains("src=\"" + server.url("/shows/media/clip.mp4") + "\""), qPrintable(pageFile()));
        // The embed page is shown as part of the page it came from, so its media is fetched.
        QCOMPARE(window->HTMLViewer1->pageBase(), QUrl(page));
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/shows/media/clip.mp4") >= 1, 20000);
        // The clip is not there: the whole page is shown instead.
        QTRY_COMPARE_WITH_TIMEOUT(window->HTMLViewer1->requestedUrl(), QUrl(page), 20000);
        QCOMPARE(window->windowTitle(), QString("Chan"));
    }

    void rendererHandsOverTheSourceAsSent()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // The tag exists only once the page's script ran: the source as sent holds none.
        const QByteArray body =
            "  <html><body><script>document.write('<em' + 'bed src=\"a.mp4\">');</script></body></html>\n";
        server.route("/page", 200, body);
        QVERIFY(!modTV::TryToLoadObject(server.url("/page"), "Chan"));
        QCOMPARE(host.slot, QString::fromUtf8(body));
        QVERIFY(!frmHTMLViewer::exists());
        QVERIFY(!frmPlayerWeb::exists());
    }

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
        std::atomic<int> served = 0;
        server.handler("/page", [&served](const testsupport::FakeRequest&) {
            return served++ == 0 ? testsupport::FakeResponse(200, "<html>nothing</html>")
                                 : testsupport::FakeResponse::silent();
        });
        frmPlayerWeb::instance();
        QPushButton other("other");
        other.show();
        bool clicked = false;
        connect(&other, &QPushButton::clicked, [&clicked] { clicked = true; });
        // Once the renderer has the page: a click, then Escape.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&other, &watch] {
            if (!frmHTMLViewer::exists())
                return;
            watch.stop();
            QTest::mouseClick(&other, Qt::LeftButton);
            QTest::keyPress(&other, Qt::Key_Escape);
        });
        watch.start(20);
        modTV::setObjectWaitTimeout(20000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(modTV::findObject(server.url("/page"), "Chan"), modTV::FindOutcome::Cancelled);
        QVERIFY(clock.elapsed() < 10000);
        QTest::keyRelease(&other, Qt::Key_Escape);
        QVERIFY(!watch.isActive());
        QVERIFY(!frmHTMLViewer::exists());
        QTRY_VERIFY(!frmPlayerWeb::exists());
        QVERIFY(!clicked); // the click waited out the search, as the user's other input did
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
        modTV::setObjectWaitTimeout(500);
        QVERIFY(!modTV::TryToLoadObject(server.url("/page"), "Chan"));
        QCOMPARE(host.slot, QString("ERROR"));
        QVERIFY(!frmHTMLViewer::exists());
        QVERIFY(!frmPlayerWeb::exists());
    }
};

CORVANE_TEST(tst_ObjectFinder)
#include "tst_ObjectFinder.moc"

#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "net/modUsefulFunctions.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QFile>
#include <QTest>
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
        QTest::newRow("object, relative movie made absolute")
            << "<p>x</p><object data=\"media/clip.swf\"><param name=\"movie\" value=\"media/clip.swf\"></object>" << url
            << int(ObjectSearch::Play)
            << "<object data=\"http://site.example/media/clip.swf\"><param name=\"movie\" "
               "value=\"http://site.example/media/clip.swf\"></object>";
        QTest::newRow("first object unwanted") << "<object id=ads></object><object id=ok></object>" << url
                                               << int(ObjectSearch::Play) << "<object id=ok></object>";
        QTest::newRow("unclosed embeds") << "<embed src='ads.swf'><embed src='b.swf'>" << url << int(ObjectSearch::Play)
                                         << "<embed src='b.swf'>";
        QTest::newRow("object before embed") << "<embed src='e.swf'><object id=o></object>" << url
                                             << int(ObjectSearch::Play) << "<object id=o></object>";
        QTest::newRow("escaped markup") << "&lt;video src=&quot;v.mp4&quot;&gt;&lt;/video&gt;" << url
                                        << int(ObjectSearch::Play) << "<video src=\"v.mp4\"></video>";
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
        QTest::newRow("acceptable embed") << "<html><embed src=\"/a.swf\"></html>" << int(ObjectSearch::Play);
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

    void staticObjectIsPlayedWithoutRenderer()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/page", 200, "<html><object data=\"clip.swf\"></object></html>");
        QVERIFY(modTV::TryToLoadObject(server.url("/page"), "Chan"));
        QVERIFY(!frmHTMLViewer::exists());
        QCOMPARE(frmPlayerWeb::instance()->windowTitle(), QString("Chan"));
        const QString base = modUsefulFunctions::getBaseURL(server.url("/page"));
        QVERIFY2(pageFile().contains("data=\"" + base + "/clip.swf\""), qPrintable(pageFile()));
    }

    void scriptInsertedEmbedIsFoundByRenderer()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/page", 200,
                     "<html><body><script>document.write('<em' + 'bed src=\"player.swf\">');</script></body></html>");
        QVERIFY(modTV::TryToLoadObject(server.url("/page"), "Chan"));
        QVERIFY(!frmHTMLViewer::exists());
        QVERIFY2(pageFile().contains("<embed src=\"player.swf\">"), qPrintable(pageFile()));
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

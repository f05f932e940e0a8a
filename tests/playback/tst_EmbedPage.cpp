/*
 * Tests how the embed page is built and shown. The templates put the media link into quoted
 * attributes, and sizeContent fills size placeholders from the viewer height. fitToWindow works
 * with the chkFullScreen preference, embeddedMediaPage wraps content in a fixed twelve-line page,
 * and CreateAndLoadPage writes temp.html in the program folder and points the single frmPlayerWeb
 * at it. Any test that reads preferences or writes the page first makes a TempProgramFolder, then
 * calls setDBPaths and createDatabase, in that order.
 */
#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QFile>
#include <QTest>

class tst_EmbedPage : public QObject {
    Q_OBJECT

    static QString readFile(const QString& path)
    {
        QFile f(path);
        // An unreadable or missing file yields an empty string, so a page that was never written
        // fails the later contains checks instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void cleanup()
    {
        // The web window outlives a CreateAndLoadPage call and is reused by the next one, so it is
        // deleted here to keep one test's window out of the next test.
        if (frmPlayerWeb::exists())
            delete frmPlayerWeb::instance();
    }

    void windowsMediaLinkIsSizedInAllFourPlaces()
    {
        const QString page = modTV::sizeContent(modTV::windowsMediaTemplate("mms://media.example/live"), 400);
        QVERIFY(page.contains("<PARAM NAME='FileName' VALUE='mms://media.example/live'>"));
        QVERIFY(page.contains("<EMBED TYPE='application/x-mplayer2' SRC='mms://media.example/live'"));
        // With a viewer 400 high, the height is 400 - 50 = 350 and the width is 350 * 4 / 3 = 466.
        // Each value appears twice, which makes four sized attributes in all.
        QCOMPARE(page.count("WIDTH='466'"), 2);
        QCOMPARE(page.count("HEIGHT='350'"), 2);
        QVERIFY(page.endsWith("</EMBED>"));
    }

    void linkCannotLeaveItsAttribute()
    {
        // A link holding a quote and a tag must not close its attribute. Only the absence of the
        // raw "<script>" and "a'>" is checked, not the form the escaping takes.
        const QString page = modTV::windowsMediaTemplate("mms://h/a'><script>alert(1)</script>");
        QVERIFY(!page.contains("<script>"));
        QVERIFY(!page.contains("a'>"));
        QVERIFY(!modTV::flashTemplate("x' onload='evil").contains("x' onload"));
    }

    void sizing_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("viewerHeight");
        QTest::addColumn<QString>("expected");
        QTest::newRow("4:3, fraction dropped")
            << "<embed height='CURRHEIGHT' width='CURRWIDTH'>" << 400 << "<embed height='350' width='466'>";
        // Placeholders match in any letter case: a viewer 350 high gives 350 - 50 = 300 and 300 *
        // 4 / 3 = 400.
        QTest::newRow("placeholders in any case")
            << "<embed height='currheight' width='CurrWidth'>" << 350 << "<embed height='300' width='400'>";
        QTest::newRow("no placeholder: unchanged") << "<embed height='10'>" << 400 << "<embed height='10'>";
    }
    void sizing()
    {
        QFETCH(QString, content);
        QFETCH(int, viewerHeight);
        QFETCH(QString, expected);
        QCOMPARE(modTV::sizeContent(content, viewerHeight), expected);
    }

    void fullScreenPreferenceFitsEmbedHtml_data()
    {
        // An empty pref saves nothing, so the row checks the default, which must behave like True.
        QTest::addColumn<QString>("pref"); // empty: no row
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        const QString own = "<object height=\"344\" width=\"425\"><embed height=\"344\" width=\"425\"></object>";
        QTest::newRow("default True") << "" << own
                                      << "<object height=\"350\" width=\"466\"><embed height=\"350\" "
                                         "width=\"466\"></object>";
        QTest::newRow("true in lower case") << "true"
                                            << "<embed height=344 width=425 >"
                                            << "<embed height=350 width=466 >";
        QTest::newRow("False keeps own size") << "False" << own << own;
        // Only size attributes written with the same quoting as the first one are changed, so the
        // embed's single-quoted 344 stays as it is.
        QTest::newRow("only heights written like the first") << "True"
                                                             << "<object height=\"344\"><embed height='344'></object>"
                                                             << "<object height=\"350\"><embed height='344'></object>";
        QTest::newRow("no size attributes") << "True"
                                            << "<iframe src='x'></iframe>"
                                            << "<iframe src='x'></iframe>";
    }
    void fullScreenPreferenceFitsEmbedHtml()
    {
        QFETCH(QString, pref);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        if (!pref.isEmpty())
            modTessaly::savePrefsData("chkFullScreen", pref);
        // The two calls run together as the player uses them: with the preference on and a viewer
        // 400 high, an own 344x425 becomes 350x466.
        QCOMPARE(modTV::sizeContent(modTV::fitToWindow(content), 400), expected);
    }

    void pageHasTwelveLines()
    {
        const QString page = modTV::embeddedMediaPage("<embed src='x'>");
        const QStringList lines = page.split('\n');
        // The content sits alone on lines[8], and the page has exactly one closing html tag, at
        // its very end.
        QCOMPARE(lines.size(), 12);
        QVERIFY(lines[0].startsWith("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""));
        QCOMPARE(lines[1], QString("<html>"));
        QCOMPARE(lines[5], QString("<html>"));
        QVERIFY(lines[6].startsWith("<body bgcolor='black' "));
        QCOMPARE(lines[8], QString("<embed src='x'>"));
        QCOMPARE(page.count("</html>"), 1);
        QVERIFY(page.endsWith("</html>"));
    }

    void pageIsShownInTheWebWindow()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        HostRecorder host;
        modTV::CreateAndLoadPage("mms://media.example/one", false, "First", true);
        QVERIFY(frmPlayerWeb::exists());
        frmPlayerWeb* window = frmPlayerWeb::instance();
        QCOMPARE(window->windowTitle(), QString("First"));
        QVERIFY(!window->tempFeed);
        QCOMPARE(host.webOpen, QList<bool>{true});
        QCOMPARE(window->HTMLViewer1->requestedUrl(), QUrl::fromLocalFile(modTV::embedPagePath()));
        QCOMPARE(modTV::embedPagePath(), folder.programFolder() + "/temp.html");
        const QString first = readFile(modTV::embedPagePath());
        QVERIFY(first.contains("VALUE='mms://media.example/one'"));
        // The height written into the page follows the viewer widget's real height minus 50, so it
        // is read back from the window rather than fixed.
        const int h = window->HTMLViewer1->height() - 50;
        QVERIFY(first.contains(QString("height='%1'").arg(h), Qt::CaseInsensitive));

        modTV::CreateAndLoadPage("<embed src='two.swf'>", false, "Second", false);
        // A second load reuses the same window and rewrites temp.html in place, so nothing of the
        // first link remains.
        QCOMPARE(frmPlayerWeb::instance(), window);
        QCOMPARE(window->windowTitle(), QString("Second"));
        const QString second = readFile(modTV::embedPagePath());
        QVERIFY(second.contains("<embed src='two.swf'>"));
        QVERIFY(!second.contains("mms://"));
    }

    void pageFetchesItsMediaFromTheWeb_data()
    {
        QTest::addColumn<bool>("fromPage"); // cut from a web page, or embed HTML of its own
        QTest::newRow("cut from a page: relative addresses") << true;
        QTest::newRow("embed HTML of its own") << false;
    }
    void pageFetchesItsMediaFromTheWeb()
    {
        QFETCH(bool, fromPage);
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/shows/frame.html", 200, "<html><body>frame</body></html>");
        const QString page = server.url("/shows/page.html");
        const QString content = fromPage ? QString("<img src='pic.png'><iframe src='frame.html'></iframe>")
                                         : QString("<img src='%1'><iframe src='%2'></iframe>")
                                               .arg(server.url("/shows/pic.png"), server.url("/shows/frame.html"));
        // With fromPage, the page address is passed so that pic.png and frame.html resolve against
        // /shows/. Otherwise the content carries absolute addresses. Either way, each resource
        // must be fetched exactly once within 20 s.
        modTV::CreateAndLoadPage(content, false, "T", false, fromPage ? page : QString());
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/shows/pic.png") == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/shows/frame.html") == 1, 20000);
        QCOMPARE(frmPlayerWeb::instance()->HTMLViewer1->requestedUrl(), QUrl::fromLocalFile(modTV::embedPagePath()));
    }

    void unwritableFolderStillOpensTheWindow()
    {
        testsupport::TempProgramFolder folder;
        HostRecorder host;
        // A file where the program folder belongs: nothing can be written into it.
        QFile blocker(folder.programFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // With a file standing where the folder belongs, writing the page fails, yet the window
        // must still open and request the page path.
        QVERIFY(!modTV::writeEmbedPage("x"));
        modTV::CreateAndLoadPage("<embed>", false, "T", false);
        QVERIFY(frmPlayerWeb::exists());
        QCOMPARE(frmPlayerWeb::instance()->HTMLViewer1->requestedUrl(), QUrl::fromLocalFile(modTV::embedPagePath()));
    }
};

CORVANE_TEST(tst_EmbedPage)
#include "tst_EmbedPage.moc"

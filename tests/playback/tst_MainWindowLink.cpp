/*
 * Checks that playback works through frmMain when it exists. BADFLASH entries reject matching
 * embeds, a launched web feed records its user mark in the main window, and the player windows'
 * open flags follow their windows. The HTML viewer source is shared with the host, and deleting
 * the main window takes the player windows with it.
 */
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "mainwindow/frmMain.h"
#include "playback/PlaybackHost.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QTest>

// Playback reads and writes the main window's own state when the main window exists.
class tst_MainWindowLink : public QObject {
    Q_OBJECT
private slots:
    void playsGoThroughTheMainWindow()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        frmMain* w = frmMain::instance();
        QVERIFY(!w->dbTV.isEmpty() && !w->dbTVUSER.isEmpty());

        // Saving "ads" as BADFLASH makes valFlashVideo reject an embed whose source contains it,
        // while another source still passes.
        w->saveTVDBData("BADFLASH", "ads");
        QVERIFY(!modTV::valFlashVideo("<embed src='ads.swf'>"));
        QVERIFY(modTV::valFlashVideo("<embed src='show.swf'>"));

        testsupport::FakeHttpServer server;
        server.route("/page", 200, "<html><body>a page</body></html>");
        auto feed = std::make_shared<clsFeed>();
        feed->Name = "Linked";
        feed->Video = true;
        feed->URL = server.url("/page");
        modTV::launchFeed(feed);
        // The page loads over HTTP, so the test polls up to 20 s for the feed's user data to
        // become "1".
        QTRY_COMPARE_WITH_TIMEOUT(w->getTVUserData("Linked", ""), QString("1"), 20000);
        frmPlayerWeb::instance()->close();

        // A local .mov path opens the video player instead of the web window, and its open flag is
        // cleared on close.
        feed->URL = folder.dataHome() + "/none.mov";
        modTV::launchFeed(feed);
        QVERIFY(w->bPlayerVideoQTOpen);
        frmPlayerVideoQT::instance()->close();
        QVERIFY(!w->bPlayerVideoQTOpen);

        modTV::CreateAndLoadPage("<embed>", false, "Page", false);
        QVERIFY(w->bPlayerWebOpen);
        frmPlayerWeb::instance()->close();
        QVERIFY(!w->bPlayerWebOpen);

        playback::host().setHtmlViewerSource("handed over");
        QCOMPARE(w->htmlViewerSource, QString("handed over"));
        QCOMPARE(playback::host().htmlViewerSource(), QString("handed over"));

        delete w;
        // The player windows go through deferred deletion, so posted DeferredDelete events must
        // run before their exists() turns false.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmMain::exists() && !frmPlayerWeb::exists() && !frmPlayerVideoQT::exists());
    }
};

CORVANE_TEST(tst_MainWindowLink)
#include "tst_MainWindowLink.moc"

#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modBanner.h"
#include "mainwindow/modMainForm.h"

#include <QTest>
#include <QTimer>

using testsupport::FakeHttpServer;

// The banner on the main window: fetched in the background, placed beside the content area,
// rotated by the timer and opened by a click.
class tst_BannerWindow : public QObject {
    Q_OBJECT
    testsupport::TempProgramFolder* m_folder = nullptr;
    FakeHttpServer* m_server = nullptr;
    bool m_banner = false, m_full = false;
    QString m_url;

    frmMain* open()
    {
        frmMain::setAdminMarkerPath(m_folder->dataHome() + QStringLiteral("/none.txt"));
        frmMain* w = frmMain::instance();
        w->timStart->stop();
        return w;
    }

private slots:
    void init()
    {
        m_folder = new testsupport::TempProgramFolder;
        m_server = new FakeHttpServer;
        m_server->route("/a.png", 200, testsupport::pngBytes(4, 4, Qt::red), {{"Content-Type", "image/png"}});
        // The second banner's picture is still on its way a while after its turn.
        m_server->route("/b.png", testsupport::FakeResponse::delayed(1500, testsupport::pngBytes(4, 4, Qt::blue))
                                      .header("Content-Type", "image/png"));
        m_banner = modHalvern::hvBanner;
        m_full = modHalvern::hvBannerFull;
        m_url = modHalvern::hvBannerURL;
    }
    void cleanup()
    {
        if (frmMain::exists()) {
            frmMain::instance()->close();
            QTRY_VERIFY(!frmMain::exists());
        }
        frmMain::setAdminMarkerPath(QString());
        modHalvern::hvBanner = m_banner;
        modHalvern::hvBannerFull = m_full;
        modHalvern::hvBannerURL = m_url;
        modBanner::bannerArray.clear();
        delete m_server;
        delete m_folder;
    }

    void switchedOffAsksNothing()
    {
        modHalvern::hvBanner = true;
        modHalvern::hvBannerFull = false;
        modHalvern::hvBannerURL = m_server->url("/list.txt");
        frmMain* w = open();
        QVERIFY(!modHalvern::hvBanner);
        QVERIFY(w->imgBanner->isHidden());
        QCOMPARE(m_server->requests().size(), 0);
    }

    void showsRotatesAndOpensTheLink()
    {
        m_server->route("/list.txt", 200,
                        QStringLiteral("rotate=true,rotateseconds=2|"
                                       "imageurl=%1,linkurl=http://ads.example/one,width=100,height=400,halign=right|"
                                       "imageurl=%2,linkurl=file:///bin/sh,width=468,height=60,valign=top")
                            .arg(m_server->url("/a.png"), m_server->url("/b.png"))
                            .toUtf8());
        modHalvern::hvBanner = true;
        modHalvern::hvBannerFull = true;
        modHalvern::hvBannerURL = m_server->url("/list.txt");
        frmMain* w = open();
        QTRY_VERIFY_WITH_TIMEOUT(!w->imgBanner->isHidden(), 10000);
        QVERIFY(w->timBanner->isActive());
        // The turns are the test's own from here: on a loaded machine the first picture may take
        // longer to come than the list's two seconds.
        w->timBanner->stop();
        QCOMPARE(w->imgBanner->size(), QSize(110, 410));
        QCOMPARE(w->Frame1->width(), w->Frame1->parentWidget()->width() - 160);
        QTRY_VERIFY_WITH_TIMEOUT(!w->imgBanner->pixmap().isNull(), 10000);

        testsupport::DialogRecorder dialogs;
        modMainForm::handleBannerMousedown();
        QCOMPARE(dialogs.opened, QList<QUrl>{QUrl("http://ads.example/one")});

        modMainForm::handleTimBanner();
        QCOMPARE(modBanner::bannerIndex, 0);
        modMainForm::handleTimBanner();
        QCOMPARE(modBanner::bannerIndex, 1);
        QCOMPARE(w->imgBanner->size(), QSize(478, 70));
        QCOMPARE(w->Frame1->y(), modBanner::iOrigTop + 80);
        // Until its own picture comes the banner shows none: never the previous banner's beside
        // this one's link.
        QVERIFY(w->imgBanner->pixmap().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!w->imgBanner->pixmap().isNull(), 10000);
        const QImage shown = w->imgBanner->pixmap().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
        // A link that is not a web address is not handed to the desktop.
        modMainForm::handleBannerMousedown();
        QCOMPARE(dialogs.opened.size(), 1);
    }
};

CORVANE_TEST(tst_BannerWindow)
#include "tst_BannerWindow.moc"

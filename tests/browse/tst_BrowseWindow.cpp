#include "BrowseFixture.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

using namespace browsetest;

namespace {

// The real main window over a small channel database: Alpha (three feeds, one offline, one for
// the US only), Amber (offline), Atlas (UK and DE feeds only) and Axe (already opened).
struct Window {
    testsupport::TempProgramFolder folder;
    testsupport::DialogRecorder dialogs;
    testsupport::FakeHttpServer server;
    std::unique_ptr<testsupport::ChannelDbBuilder> db;
    frmMain* w = nullptr;
    QString oldService;

    Window()
    {
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        server.route(QStringLiteral("/asp/channelupdate.asp"), 200, "OK");
        oldService = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = server.url(QString());
        db = std::make_unique<testsupport::ChannelDbBuilder>();
        addChan(*db, {1, "Alpha"});
        addFeed(*db, {11, 1});
        addFeed(*db, {12, 1, "All", true});
        addFeed(*db, {13, 1, "US"});
        addChan(*db, {2, "Amber", "TV", "", "", "", false, false, true});
        addFeed(*db, {21, 2});
        addChan(*db, {3, "Atlas"});
        addFeed(*db, {31, 3, "UK"});
        addFeed(*db, {32, 3, "DE"});
        addChan(*db, {4, "Axe"});
        addFeed(*db, {41, 4});
        setData(*db, db->dbTVUSER(), "Axe", "1");
        modTessaly::savePrefsData(QStringLiteral("chkHideContent"), QStringLiteral("True"));
        modTessaly::savePrefsData(QStringLiteral("cmbCountry"), QStringLiteral("US-United States"));

        w = frmMain::instance();
        w->timStart->stop();
        for (platform::Job* job : {&w->threadLoad, &w->threadLoadLoading, &w->ThreadFeed}) {
            job->kill();
            job->wait();
        }
        QCoreApplication::processEvents();
        w->dbTV = db->dbTV();
        w->dbTVUSER = db->dbTVUSER();
        w->bHome = false;
        w->bLoading = false;
        w->lstCamsModel->clear();
    }
    ~Window()
    {
        modHalvern::hvChannelDBURL = oldService;
        delete frmMain::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool load(const QString& search, const QString& category)
    {
        w->loadCams(search, category);
        return waitIdle();
    }
    bool waitIdle()
    {
        QElapsedTimer t;
        t.start();
        while (w->threadLoad.isRunning() && t.elapsed() < 10000)
            QTest::qWait(10);
        return !w->threadLoad.isRunning();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < w->lstCamsModel->rowCount(); ++r)
            out << w->lstCamsModel->rowAt(r)->cells.value(0);
        return out;
    }
    void select(int row) { w->lstCams->setCurrentIndex(w->lstCamsModel->index(row, 0)); }
    QStringList reports() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out << QString::fromUtf8(r.target);
        return out;
    }
};

} // namespace

class tst_BrowseWindow : public QObject {
    Q_OBJECT
private slots:
    void browseLoadFillsTheListAndTheStatusLine()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        QCOMPARE(f.rows(), QStringList({"Alpha", "Axe"}));
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 2 Channels - Skipped 2 Feeds not available in your region"));
        QCOMPARE(f.w->lstCamsModel->rowAt(1)->tag, 1);
        QVERIFY(f.w->lstCamsModel->rowAt(0)->bold);
        QVERIFY(!f.w->lstCamsModel->rowAt(1)->bold);
        QVERIFY(f.w->txtSearch->isEnabled());
        QVERIFY(!f.w->bLoading);
        QCOMPARE(f.w->aCams.size(), 2);
    }

    void requestDuringALoadOnlyStoresItsArguments()
    {
        Window f;
        f.w->loadCams(QString(), QString());
        f.w->loadCams(QStringLiteral("zzz"), QStringLiteral("Radio"));
        QVERIFY(f.waitIdle());
        QCOMPARE(f.w->mSearch, QString("zzz"));
        QCOMPARE(f.w->mCat, QString("Radio"));
        QCOMPARE(f.w->sCat, QString());
        QCOMPARE(f.rows(), QStringList({"Alpha", "Axe"}));
    }

    void homeViewLoadsAppendWithoutDrawing()
    {
        Window f;
        f.w->bHome = true;
        QVERIFY(f.load(QString(), QString()));
        QVERIFY(f.load(QString(), QString()));
        QCOMPARE(f.w->aCams.size(), 4);
        QCOMPARE(f.w->lstCamsModel->rowCount(), 0);
        QCOMPARE(f.w->txtStatus->text().left(18), QString("Loaded 4 Channels "));
    }

    void homeListIsDrawnFromItsOwnArray()
    {
        Window f;
        f.db->exec(f.db->dbTV(), "update tblChannels set channel_featured=1 where channel_id in (1, 4)");
        f.w->aCams = {std::make_shared<clsVideo>()};
        f.w->bHome = true;
        f.w->runThreadLoadLoading();
        QCOMPARE(f.w->txtStatus->text(), QString("Loading Home Videos..."));
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->threadLoadLoading.isRunning(), 10000);
        QCOMPARE(f.rows(), QStringList({"Alpha", "Axe"}));
        QCOMPARE(f.w->aCamsLoading.size(), 2);
        QCOMPARE(f.w->aCams.size(), 1); // the browse array is not the home loader's
        f.select(1);
        QCOMPARE(f.w->objCurrentCam, f.w->aCamsLoading.at(1));

        // A statement the database rejects is told once; the list stays empty.
        f.db->exec(f.db->dbTV(), "drop table tblChannels");
        f.w->runThreadLoadLoading();
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->threadLoadLoading.isRunning(), 10000);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.texts().value(0).contains(" - "));
        QCOMPARE(f.w->lstCamsModel->rowCount(), 0);
    }

    void selectionMakesTheChannelCurrent()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        QCOMPARE(f.w->objCurrentCam, f.w->aCams.at(0));
        QVERIFY(!f.w->lstCamsModel->rowAt(0)->bold);
        QCOMPARE(f.w->getTVUserData("Alpha", "0"), QString("1"));
        QVERIFY(f.w->objCurrentFeed);
        QCOMPARE(f.w->objCurrentFeed->id, 11);
        QVERIFY(!f.w->cmdFav1->isEnabled());

        // The same channel again: only the favourites-view flag changes.
        f.w->objCurrentFeed->CurrentIndex = 3;
        f.w->bFavorite = true;
        f.w->lstCams_Change();
        QVERIFY(!f.w->bFavorite);
        QCOMPARE(f.w->objCurrentFeed->CurrentIndex, 3);
    }

    void clickingARowMakesItsChannelCurrent()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w));
        const QRect cell = f.w->lstCams->visualRect(f.w->lstCamsModel->index(1, 0));
        QVERIFY(cell.isValid());
        QTest::mouseClick(f.w->lstCams->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(f.w->objCurrentCam, f.w->aCams.at(1));
    }

    void rowTagsIndexTheArrayOfTheView()
    {
        Window f;
        auto home = std::make_shared<clsVideo>();
        home->id = 90;
        auto browsed = std::make_shared<clsVideo>();
        browsed->id = 91;
        f.w->aCamsLoading = {home};
        f.w->aCams = {browsed};
        f.w->bHome = true;
        QVERIFY(f.w->setCurrentCam(0));
        QCOMPARE(f.w->objCurrentCam, home);
        f.w->bHome = false;
        QVERIFY(f.w->setCurrentCam(0));
        QCOMPARE(f.w->objCurrentCam, browsed);
        QVERIFY(!f.w->setCurrentCam(0)); // same channel
        QVERIFY(!f.w->setCurrentCam(5)); // no such entry
        QCOMPARE(f.w->objCurrentCam, browsed);
    }

    void searchStartsAtTheSixthTickOrOnReturn()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        QTest::keyClicks(f.w->txtSearch, "Ax");
        QVERIFY(f.w->timSearch->isActive());
        for (int i = 0; i < 5; ++i)
            f.w->timSearch_Action();
        QVERIFY(!f.w->threadLoad.isRunning());
        f.w->timSearch_Action();
        QCOMPARE(f.w->iSearch, 0);
        QVERIFY(!f.w->timSearch->isActive());
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Axe"}));

        f.w->txtSearch->setText(QStringLiteral("Alp"));
        f.w->timSearch_Action();
        f.w->timSearch_Action();
        QTest::keyClick(f.w->txtSearch, Qt::Key_Return);
        QVERIFY(!f.w->timSearch->isActive());
        QCOMPARE(f.w->iSearch, 2); // Return leaves the count: the next wait is shorter
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Alpha"}));
    }

    void letterBarAndStartTimer()
    {
        Window f;
        f.w->sCat = QStringLiteral("TV");
        f.w->txtSearch->setText(QStringLiteral("ignored"));
        f.w->SC1_Action(26);
        QCOMPARE(f.w->segLetter, QString("#"));
        QCOMPARE(f.w->mSearch, QString());
        QCOMPARE(f.w->mCat, QString("TV"));
        QVERIFY(f.waitIdle());
        f.w->SC1_Action(27);
        QCOMPARE(f.w->segLetter, QString("All"));
        QVERIFY(f.waitIdle());
        f.w->SC1_Action(30);
        QCOMPARE(f.w->segLetter, QString("All"));
        QVERIFY(f.waitIdle());
        f.w->SC1_Action(1);
        QCOMPARE(f.w->segLetter, QString("B"));
        QVERIFY(f.waitIdle());

        f.w->timStart->start();
        f.w->timStart_Action();
        QVERIFY(!f.w->timStart->isActive());
        QCOMPARE(f.w->mCat, QString());
        QVERIFY(f.waitIdle());
    }

    void favouriteReportAndRatingButtons()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        const clsVideoPtr cam = f.w->objCurrentCam;

        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(cam->Favorite);
        QCOMPARE(f.w->cmdFav->text(), QString("Remove Favorite"));
        QCOMPARE(f.db->value(f.db->dbTVUSER(), "select channel_favorite from tblChannels where channel_id=1").toInt(),
                 1);
        QCOMPARE(f.db->value(f.db->dbTV(), "select channel_favorite from tblChannels where channel_id=1").toInt(), 1);
        QTRY_COMPARE(f.reports().size(), 1);
        QVERIFY(f.reports().at(0).contains("action=Favorite"));

        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(!cam->Favorite);
        QCOMPARE(f.w->cmdFav->text(), QString("Add to Favorites"));
        QCOMPARE(f.db->value(f.db->dbTV(), "select channel_favorite from tblChannels where channel_id=1").toInt(), 0);

        QTest::mouseClick(f.w->cmdInactive, Qt::LeftButton);
        QCOMPARE(f.w->cmdInactive->text(), QString("Reported"));
        QVERIFY(!f.w->cmdInactive->isEnabled());

        QVERIFY(!f.w->star_MouseDown(4, 0, 0));
        QCOMPARE(cam->MyRating, 4);
        QCOMPARE(f.db->value(f.db->dbTVUSER(), "select channel_myrating from tblChannels where channel_id=1").toInt(),
                 4);
        QCOMPARE(f.w->lstCamsModel->rowAt(0)->cells.value(6), QString("4"));
        QTRY_COMPARE(f.reports().size(), 3);
        QStringList actions = f.reports();
        actions.sort();
        QVERIFY(actions.at(0).contains("action=Favorite"));
        QVERIFY(actions.at(1).contains("action=Offline"));
        QVERIFY(actions.at(2).contains("action=Rate&value=4"));
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void itemBecomesAFavouriteVideoChannel()
    {
        Window f;
        auto cam = std::make_shared<clsVideo>();
        cam->id = 1;
        cam->Language = "German";
        cam->Category = "Docs";
        cam->ImageURL = "http://pic/";
        auto feed = std::make_shared<clsFeed>();
        feed->VideoURL = "http://site";
        feed->Video = true;
        feed->Names = {"Item"};
        feed->URLs = {"/watch?v=1"};
        feed->Descriptions = {"About it"};
        feed->ImageURLs = {"http://thumb/"};
        f.w->objCurrentCam = cam;
        f.w->objCurrentFeed = feed;

        f.w->cmdFav1_Action();
        const int id = 2147483646;
        QCOMPARE(modTessaly::getPrefsData("customChanID", ""), QString::number(id));
        QCOMPARE(f.db->value(f.db->dbTV(), "select channel_name from tblChannels where channel_id=?", {id}).toString(),
                 QString("Item"));
        QCOMPARE(f.db->value(f.db->dbTV(),
                             "select channel_type || channel_language || channel_category || "
                             "channel_notes || channel_image || channel_favorite || channel_favorites "
                             "from tblChannels where channel_id=?",
                             {id})
                     .toString(),
                 QString("VideoGermanDocsAbout ithttp://pic/11"));
        QCOMPARE(f.db->value(f.db->dbTV(),
                             "select feed_url || feed_source || feed_locale || feed_imageIdent || "
                             "feed_video from tblFeeds where feed_id=? and channel_id=?",
                             {id, id})
                     .toString(),
                 QString("http://site/watch?v=1UserAllhttp://thumb/1"));
        QCOMPARE(
            f.db->value(f.db->dbTVUSER(), "select channel_favorite from tblChannels where channel_id=?", {id}).toInt(),
            1);

        f.w->cmdFav1_Action();
        QCOMPARE(modTessaly::getPrefsData("customChanID", ""), QString::number(id - 1));

        feed->CurrentIndex = 5; // the item arrays changed since the click
        f.w->cmdFav1_Action();
        QCOMPARE(modTessaly::getPrefsData("customChanID", ""), QString::number(id - 1));
    }
};

CORVANE_TEST(tst_BrowseWindow)
#include "tst_BrowseWindow.moc"

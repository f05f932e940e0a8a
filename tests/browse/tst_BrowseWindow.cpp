#include "BrowseWindowFixture.h"
#include "ShownBounds.h"
#include "TestRegistry.h"
#include "channeldb/UserRatings.h"
#include "platform/OutsideText.h"
#include "playback/frmPlayerVideoQT.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

using namespace browsetest;

namespace {
// One item of a channel's source was clicked, so "Add Video to Favorites" would store it.
void clickedItem(Window& f)
{
    auto cam = std::make_shared<clsVideo>();
    cam->id = 1;
    auto feed = std::make_shared<clsFeed>();
    feed->VideoURL = "http://site";
    feed->Names = {"Item"};
    feed->URLs = {"/watch?v=1"};
    f.w->objCurrentCam = cam;
    f.w->objCurrentFeed = feed;
    f.dialogs.messages.clear();
}
} // namespace

class tst_BrowseWindow : public QObject {
    Q_OBJECT
private slots:
    void browseLoadFillsTheListAndTheStatusLine()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        QCOMPARE(f.rows(), QStringList({"Alpha", "Aqua", "Axe"}));
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 3 Channels - Skipped 2 Feeds not available in your region"));
        QCOMPARE(f.w->lstCamsModel->rowAt(2)->tag, 2);
        QCOMPARE(f.w->lstCamsModel->rowAt(2)->cam, f.w->aCams.at(2));
        QVERIFY(f.w->lstCamsModel->rowAt(0)->bold);
        QVERIFY(!f.w->lstCamsModel->rowAt(2)->bold);
        QVERIFY(f.w->txtSearch->isEnabled());
        QVERIFY(!f.w->bLoading);
        QCOMPARE(f.w->aCams.size(), 3);
    }

    // A second request made while a load runs is the one the list shows.
    void newestRequestWins_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("category");
        QTest::newRow("category click") << "radio" << QStringList{"Rad"} << "Radio";
        QTest::newRow("search confirmed") << "search" << QStringList{"Axe"} << "";
        QTest::newRow("letter click") << "letter" << QStringList{} << "";
    }
    void newestRequestWins()
    {
        QFETCH(QString, second);
        QFETCH(QStringList, expected);
        QFETCH(QString, category);
        Window f;
        f.click("tiAll");
        QVERIFY(f.waitIdle()); // the search field is usable once a list was shown
        f.click("tiAll");
        QVERIFY(f.w->threadLoad.isRunning()); // its result waits for the event loop
        if (second == "radio") {
            f.click("tiRadio");
        } else if (second == "search") {
            QTest::keyClicks(f.w->txtSearch, "Ax");
            QTest::keyClick(f.w->txtSearch, Qt::Key_Return);
        } else {
            f.w->SC1_Action(1); // "B": no channel
        }
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), expected);
        QCOMPARE(f.w->sCat, category);
        QCOMPARE(f.w->txtStatus->text(), expected.size() == 1 ? QString("Loaded 1 Channel")
                                                              : QString("Loaded %1 Channels").arg(expected.size()));
    }

    // Home pressed while a home load runs and a browse view's rows are on screen: the list holds
    // the home rows alone, and each row opens its own channel.
    void homeDuringAHomeLoadReplacesTheBrowseRows()
    {
        Window f;
        LockedCopy locked(f);
        f.w->dbTV = locked.path;
        f.click("tiHome"); // this home load waits for the lock
        f.w->dbTV = f.db->dbTV();
        f.click("tiRadio");
        QVERIFY(f.waitFor(f.w->threadLoad));
        QCOMPARE(f.rows(), QStringList({"Rad"}));
        QVERIFY(f.w->threadLoadLoading.isRunning());

        f.click("tiHome");
        locked.release();
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Alpha", "Axe"}));
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 2 Channels"));
        for (int r = 0; r < 2; ++r) {
            f.select(r);
            QVERIFY(f.w->objCurrentCam);
            QCOMPARE(f.w->objCurrentCam->Name, f.w->lstCamsModel->cellText(r, 0));
        }
    }

    void homeLoadEndingInABrowseViewChangesNothing()
    {
        Window f;
        LockedCopy locked(f);
        f.w->dbTV = locked.path;
        f.click("tiHome");
        f.w->dbTV = f.db->dbTV();
        f.click("tiRadio");
        QVERIFY(f.waitFor(f.w->threadLoad));
        f.select(0);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Rad"));
        QVERIFY(f.waitFor(f.w->ThreadFeed));
        QVERIFY(!f.w->picControls->isHidden());
        QVERIFY(!f.w->picMain->isHidden());
        const QString status = f.w->txtStatus->text();

        locked.release();
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Rad"}));
        QCOMPARE(f.w->objCurrentCam->Name, QString("Rad"));
        QVERIFY(!f.w->picControls->isHidden());
        QVERIFY(!f.w->picMain->isHidden());
        QCOMPARE(f.w->txtStatus->text(), status);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // A viewer right after start: a home channel is chosen while the start-up browse load still
    // runs, that load ends, and an item plays in the movie window, which Escape closes. The
    // channel, its panes and its items are still on screen afterwards.
    void channelStaysChosenThroughTheStartUpLoadAndAPlay()
    {
        Window f;
        f.db->exec(f.db->dbTV(), "update tblFeeds set feed_video = 1, feed_url = ? where feed_id = 41",
                   {f.folder.dataHome() + "/gone.mov"});
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w));
        f.click("tiHome");
        QVERIFY(f.waitIdle());
        LockedCopy locked(f);
        f.w->dbTV = locked.path;
        f.w->timStart_Action();
        f.w->dbTV = f.db->dbTV();
        const int row = f.rows().indexOf("Axe");
        QVERIFY(row >= 0);
        f.select(row);
        QVERIFY(f.waitFor(f.w->ThreadFeed));
        const clsVideoPtr cam = f.w->objCurrentCam;
        QCOMPARE(cam->Name, QString("Axe"));
        locked.release();
        QVERIFY(f.waitIdle());

        f.w->lstCamShows_CellClick(0, mainwindow::ItemColumn::Play, 0, 0);
        QVERIFY(frmPlayerVideoQT::exists());
        QTest::keyClick(frmPlayerVideoQT::instance(), Qt::Key_Escape);
        QTRY_VERIFY(!frmPlayerVideoQT::instance()->isVisible());
        f.w->activateWindow();
        QTest::qWait(50);

        const QModelIndexList selected = f.w->lstCams->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), row);
        QCOMPARE(f.w->objCurrentCam, cam);
        QVERIFY(!f.w->picControls->isHidden());
        QVERIFY(!f.w->picMain->isHidden());
        QCOMPARE(f.w->lstCamShowsModel->rowCount(), 1);
        QCOMPARE(f.w->lblEpisode->text(), QString("Axe"));
        delete frmPlayerVideoQT::instance();
    }

    void sameChannelOpensAgainAfterAHomeReload()
    {
        Window f;
        f.click("tiHome");
        QVERIFY(f.waitIdle());
        f.select(0);
        QVERIFY(!f.w->picControls->isHidden());
        f.click("tiHome");
        QVERIFY(f.waitIdle());
        QVERIFY(f.w->picControls->isHidden());
        QVERIFY(!f.w->objCurrentCam);
        f.select(0);
        QCOMPARE(f.w->objCurrentCam, f.w->aCamsLoading.at(0));
        QVERIFY(!f.w->picControls->isHidden());
        QVERIFY(!f.w->picMain->isHidden());
    }

    // With both home lists switched off the Home item shows an empty list like any finished load:
    // no status line, pane or favourite button speaks of the channel shown before.
    void homeWithBothListsOffShowsNoChannel()
    {
        Window f;
        f.click("tiRadio");
        QVERIFY(f.waitIdle());
        f.select(0);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Rad"));
        QVERIFY(!f.w->picControls->isHidden());
        modTessaly::savePrefsData(QStringLiteral("chkFeatured"), QStringLiteral("False"));
        modTessaly::savePrefsData(QStringLiteral("chkFavorites"), QStringLiteral("False"));

        f.click("tiHome");
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList());
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 0 Channels"));
        QVERIFY(f.w->picControls->isHidden());
        QVERIFY(f.w->picMain->isHidden());
        QVERIFY(!f.w->objCurrentCam);
        f.w->cmdFav_Action();
        QCOMPARE(f.db->value(f.db->dbTVUSER(), "select count(*) from tblChannels").toInt(), 0);
    }

    void homeListIsDrawnFromItsOwnArray()
    {
        Window f;
        f.w->aCams = {std::make_shared<clsVideo>()};
        f.w->bHome = true;
        f.w->runThreadLoadLoading();
        QCOMPARE(f.w->txtStatus->text(), QString("Loading Home Videos..."));
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Alpha", "Axe"}));
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 2 Channels"));
        QCOMPARE(f.w->aCamsLoading.size(), 2);
        QCOMPARE(f.w->aCams.size(), 1); // the browse array is not the home loader's

        // A browse load in the home view fills its array without touching the list or the status.
        QVERIFY(f.load(QString(), QString()));
        QVERIFY(f.load(QString(), QString()));
        QCOMPARE(f.w->aCams.size(), 3); // replaced, not appended: no channel twice
        QCOMPARE(f.rows(), QStringList({"Alpha", "Axe"}));
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 2 Channels"));
        f.select(1);
        QCOMPARE(f.w->objCurrentCam, f.w->aCamsLoading.at(1));

        // A statement the database rejects is told in the status line, not counted as no channels;
        // the list stays empty.
        f.db->exec(f.db->dbTV(), "drop table tblChannels");
        f.w->runThreadLoadLoading();
        QVERIFY(f.waitIdle());
        QCOMPARE(f.w->txtStatus->text(), QString("The channel list could not be read. The file is damaged or is not "
                                                 "a file of this program (Error 1)."));
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(f.w->lstCamsModel->rowCount(), 0);
    }

    // The reload that ends an update shows the new catalogue in the view on screen, also when a
    // load runs at that moment.
    void updateReloadsTheViewOnScreen()
    {
        Window f;
        f.click("tiRadio");
        QVERIFY(f.waitIdle());
        addChan(*f.db, {7, "Rumba", "Radio", "", "", "", false, true});
        addFeed(*f.db, {71, 7});
        f.click("tiRadio");
        f.w->updateHooks().loadCams();
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Rad", "Rumba"}));
        QCOMPARE(f.w->sCat, QString("Radio"));

        f.click("tiHome");
        QVERIFY(f.waitIdle());
        f.db->exec(f.db->dbTV(), "update tblChannels set channel_featured=0 where channel_id=1");
        f.w->updateHooks().loadCams();
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Axe", "Rumba"}));
        QVERIFY(f.w->bHome);
    }

    void letterBarShowsItsLetterPressed()
    {
        Window f;
        QCOMPARE(f.w->segLetter, QString("A"));
        QCOMPARE(f.w->SC1->currentIndex(), 0);
        QVERIFY(f.w->SC1->segment(0)->isChecked());

        f.w->sCat = QStringLiteral("TV");
        f.w->txtSearch->setText(QStringLiteral("ignored"));
        QTest::mouseClick(f.w->SC1->segment(26), Qt::LeftButton);
        QCOMPARE(f.w->segLetter, QString("#"));
        QCOMPARE(f.w->SC1->currentIndex(), 26);
        QCOMPARE(f.w->mSearch, QString());
        QCOMPARE(f.w->mCat, QString("TV"));
        QVERIFY(f.waitIdle());

        f.w->SC1_Action(27);
        QCOMPARE(f.w->segLetter, QString("All"));
        QCOMPARE(f.w->SC1->currentIndex(), 27);
        f.w->SC1_Action(30); // no such segment: the letter stays
        QCOMPARE(f.w->segLetter, QString("All"));
        QCOMPARE(f.w->SC1->currentIndex(), 27);
        f.w->SC1_Action(1);
        QCOMPARE(f.w->segLetter, QString("B"));
        QCOMPARE(f.w->SC1->currentIndex(), 1);
        QVERIFY(f.waitIdle());

        f.w->timStart->start();
        f.w->timStart_Action();
        QVERIFY(!f.w->timStart->isActive());
        QCOMPARE(f.w->mCat, QString());
        QVERIFY(f.waitIdle());
    }

    void regionFilterOnScreen_data()
    {
        QTest::addColumn<QString>("country"); // empty: no choice stored
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("US") << "US-United States" << QStringList{"Alpha", "Aqua", "Axe"};
        QTest::newRow("DE") << "DE-Germany" << QStringList{"Alpha", "Atlas", "Axe"};
        QTest::newRow("none chosen") << "" << QStringList{"Alpha", "Aqua", "Atlas", "Axe"};
        QTest::newRow("all countries") << "All-All countries" << QStringList{"Alpha", "Aqua", "Atlas", "Axe"};
        QTest::newRow("show all") << "None-Show All" << QStringList{"Alpha", "Aqua", "Atlas", "Axe"};
        QTest::newRow("show all, as listed") << "None - Show All" << QStringList{"Alpha", "Aqua", "Atlas", "Axe"};
    }
    void regionFilterOnScreen()
    {
        QFETCH(QString, country);
        QFETCH(QStringList, expected);
        Window f;
        if (country.isEmpty())
            f.db->exec(modTessaly::DBPrefs, "delete from prefs where Name='cmbCountry'");
        else
            modTessaly::savePrefsData(QStringLiteral("cmbCountry"), country);
        f.click("tiAll");
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), expected);
    }

    // The sources list offers what the channel lists count as available: a new viewer in Germany who
    // hides blocked content is not offered, nor handed first, the British or American source.
    void sourcesListFollowsTheRegionFilter_data()
    {
        QTest::addColumn<QString>("hide");
        QTest::addColumn<QStringList>("sources");
        QTest::newRow("filter on") << "True" << QStringList{"src73", "src74"};
        QTest::newRow("filter off") << "False" << QStringList{"src71", "src72", "src73", "src74"};
    }
    void sourcesListFollowsTheRegionFilter()
    {
        QFETCH(QString, hide);
        QFETCH(QStringList, sources);
        Window f;
        addChan(*f.db, {7, "Apex"});
        addFeed(*f.db, {71, 7, "GB"});
        addFeed(*f.db, {72, 7, "US"});
        addFeed(*f.db, {73, 7, " de , AT"});
        addFeed(*f.db, {74, 7, "All"});
        modTessaly::savePrefsData(QStringLiteral("cmbCountry"), QStringLiteral("DE-Germany"));
        modTessaly::savePrefsData(QStringLiteral("chkHideContent"), hide);
        QVERIFY(f.load(QString(), QString()));
        f.select(int(f.rows().indexOf("Apex")));
        QCOMPARE(f.w->objCurrentCam->Name, QString("Apex"));

        QStringList listed;
        for (int i = 0; i < f.w->lstSource->topLevelItemCount(); ++i)
            listed << f.w->lstSource->topLevelItem(i)->text(0);
        QCOMPARE(listed, sources);
        QVERIFY(!f.w->lstSource->isHidden());
        QCOMPARE(f.w->objCurrentFeed->Source, sources.first());
        QVERIFY(f.waitFor(f.w->ThreadFeed));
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
        QVERIFY(!f.w->setCurrentCam(0));       // same channel
        QVERIFY(!f.w->setCurrentCam(5));       // no such entry
        QVERIFY(!f.w->setCurrentCam(0, home)); // a row of the other view's array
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

    // A view of the toolbar lists its channels without a search text: the field shows none, and a
    // search still counting down from the view before does not run in it.
    void viewShowsNoSearchTextItIsNotFilteredBy()
    {
        Window f;
        f.db->addUserRow(1, 1);
        f.db->addUserRow(6, 1);
        f.w->MarkFavorites();
        f.click("tiAll");
        QVERIFY(f.waitIdle());
        QTest::keyClicks(f.w->txtSearch, "Alp");
        QTest::keyClick(f.w->txtSearch, Qt::Key_Return);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Alpha"}));
        QTest::keyClicks(f.w->txtSearch, "h");
        QVERIFY(f.w->timSearch->isActive());

        f.click("tiFavorites");
        QCOMPARE(f.w->txtSearch->text(), QString());
        QVERIFY(!f.w->timSearch->isActive());
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Alpha", "Aqua"}));
        QCOMPARE(f.w->mSearch, QString());
    }

    void ratingCellsShowOneDecimalInAWideEnoughColumn()
    {
        Window f;
        f.db->exec(f.db->dbTV(), "update tblChannels set channel_rating=10, channel_votes=1 where channel_id=1");
        f.db->exec(f.db->dbTV(), "update tblChannels set channel_rating=1, channel_votes=20000 where channel_id=6");
        QVERIFY(f.load(QString(), QString()));
        QCOMPARE(f.w->lstCamsModel->cellText(0, 5), QString("10.0"));
        QCOMPARE(f.w->lstCamsModel->cellText(1, 5), QString("0.0"));

        QHeaderView* header = f.w->lstCams->header();
        for (const QString& heading : {QStringLiteral("Rating"), QStringLiteral("Bewertung")}) {
            modLanguages::detail::setLangData({QStringLiteral("<MSG_COL06>%1</MSG_COL06>").arg(heading)});
            f.w->initListColumns();
            QCOMPARE(f.w->lstCamsModel->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), heading);
            QVERIFY2(header->sectionSize(5) >= header->sectionSizeHint(5), qPrintable(heading));
            QVERIFY(header->sectionSize(5) >= f.w->lstCams->fontMetrics().horizontalAdvance("10.0"));
        }
        // A heading from a downloaded language file shows on one line as a title does, and takes
        // no more than the details column can give: the list keeps within its window.
        const int allColumns = header->length();
        for (const QString& heading : {QString(20 * 1024, 'x'), QStringLiteral("lorem ipsum ").repeated(2000)}) {
            modLanguages::detail::setLangData({QStringLiteral("<MSG_COL06>%1</MSG_COL06>").arg(heading)});
            f.w->initListColumns();
            const QString shown = f.w->lstCamsModel->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString();
            QVERIFY(shown.size() <= platform::kTitleChars + 1);
            QVERIFY2(header->length() <= allColumns, qPrintable(QString::number(header->length())));
            QVERIFY(header->sectionSize(5) >= f.w->lstCams->fontMetrics().horizontalAdvance("10.0"));
        }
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
        QCOMPARE(f.w->lstCamsModel->cellText(0, 6), QString("4"));
        QTRY_COMPARE(f.reports().size(), 3);
        QStringList actions = f.reports();
        actions.sort();
        QVERIFY(actions.at(0).contains("action=Favorite"));
        QVERIFY(actions.at(1).contains("action=Offline"));
        QVERIFY(actions.at(2).contains("action=Rate&value=4"));
        QVERIFY(f.dialogs.messages.isEmpty());

        // The report was about Alpha: the next channel can be reported.
        f.select(2);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Axe"));
        QCOMPARE(f.w->cmdInactive->text(), QString("Report Inactive"));
        QVERIFY(f.w->cmdInactive->isEnabled());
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
        feed->Names = {"Item", "Second"};
        feed->URLs = {"/watch?v=1", "/watch?v=2"};
        feed->Descriptions = {"About it", "More"};
        feed->ImageURLs = {"http://thumb/", "http://thumb2/"};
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

        // The preferences are lost: the count starts at the top again, but the item already stored
        // there keeps its row and the new one goes below it.
        QVERIFY(QFile::remove(modTessaly::DBPrefs));
        modTessaly::createDatabase();
        feed->CurrentIndex = 1;
        f.w->cmdFav1_Action();
        QCOMPARE(modTessaly::getPrefsData("customChanID", ""), QString::number(id - 1));
        QCOMPARE(f.db->value(f.db->dbTV(), "select channel_name from tblChannels where channel_id=?", {id}).toString(),
                 QString("Item"));
        QCOMPARE(f.db->value(f.db->dbTV(), "select feed_url from tblFeeds where feed_id=?", {id}).toString(),
                 QString("http://site/watch?v=1"));
        QCOMPARE(
            f.db->value(f.db->dbTV(), "select channel_name from tblChannels where channel_id=?", {id - 1}).toString(),
            QString("Second"));

        feed->CurrentIndex = 5; // the item arrays changed since the click
        f.w->cmdFav1_Action();
        QCOMPARE(modTessaly::getPrefsData("customChanID", ""), QString::number(id - 1));

        // An item without a picture: the channel still wears the picture of the one it came from,
        // and its source names none.
        feed->Names << "Third";
        feed->URLs << "/watch?v=3";
        feed->Descriptions << QString();
        feed->ImageURLs << QString();
        feed->CurrentIndex = 2;
        f.w->cmdFav1_Action();
        QCOMPARE(
            f.db->value(f.db->dbTV(), "select channel_image from tblChannels where channel_id=?", {id - 2}).toString(),
            QString("http://pic/"));
        QCOMPARE(f.db->value(f.db->dbTV(), "select feed_imageIdent from tblFeeds where feed_id=?", {id - 2}).toString(),
                 QString());
    }

    // A channel whose picture cannot be had and whose type has no picture of its own shows no
    // picture, never the one of the channel selected before it.
    void aChannelWithoutAPictureShowsNoneOfAnother()
    {
        Window f;
        addChan(*f.db, {7, "Avo", "Other"});
        addFeed(*f.db, {71, 7});
        QVERIFY(f.load(QString(), QString()));
        const int alpha = int(f.rows().indexOf("Alpha")), avo = int(f.rows().indexOf("Avo"));
        QVERIFY(alpha >= 0 && avo >= 0);
        f.select(alpha);
        QVERIFY(!f.w->imgShow->backdrop().isNull()); // its type's picture, as its own does not come
        f.select(avo);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Avo"));
        QVERIFY(f.w->imgShow->backdrop().isNull());
    }

    // "Add Video to Favorites" stores one channel per address, whenever the same item is added
    // again: in the same run, after a restart, after the preferences were lost, or after the
    // user took the favourite away. Each click says what became of it.
    void sameVideoIsOneChannel_data()
    {
        QTest::addColumn<QString>("between"); // what happens between the two clicks; empty: one click
        QTest::addColumn<QString>("told");    // the status line after the last click
        const QString added = QStringLiteral("The video \"Item\" was added to your favorites.");
        const QString already = QStringLiteral("The video \"Item\" is already in your favorites.");
        QTest::newRow("once") << QString() << added;
        QTest::newRow("twice") << "nothing" << already;
        QTest::newRow("after a restart") << "restart" << already;
        QTest::newRow("after a restart, preferences lost") << "prefs lost" << already;
        QTest::newRow("favourite taken away meanwhile") << "unmarked" << added;
        // The address makes the video: the page may name it differently on its next load.
        QTest::newRow("same address, new name") << "renamed"
                                                << QStringLiteral("The video \"Item, part 1\" is already in your "
                                                                  "favorites.");
    }
    void sameVideoIsOneChannel()
    {
        QFETCH(QString, between);
        QFETCH(QString, told);
        Window f;
        const int id = 2147483646;
        clickedItem(f);
        f.w->cmdFav1_Action();
        QCOMPARE(f.w->txtStatus->text(), QString("The video \"Item\" was added to your favorites."));
        if (between == QLatin1String("restart") || between == QLatin1String("prefs lost")) {
            f.restart();
            if (between == QLatin1String("prefs lost")) {
                QVERIFY(QFile::remove(modTessaly::DBPrefs));
                modTessaly::createDatabase();
            }
        } else if (between == QLatin1String("unmarked")) {
            QVERIFY(channeldb::saveFavorite(f.db->dbTVUSER(), id, false).stored);
        }
        if (!between.isEmpty()) {
            clickedItem(f);
            if (between == QLatin1String("renamed"))
                f.w->objCurrentFeed->Names = {"Item, part 1"};
            f.w->cmdFav1_Action();
        }
        QCOMPARE(f.w->txtStatus->text(), told);
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
        QCOMPARE(f.db->column(f.db->dbTV(), "select channel_id from tblChannels where channel_type='Video'"),
                 QVariantList{id});
        QCOMPARE(f.db->column(f.db->dbTV(), "select feed_id from tblFeeds where feed_source='User'"), QVariantList{id});
        QVERIFY(channeldb::readUserMarks(f.db->dbTVUSER(), id).favorite);
    }

    // The status line is one line: a page's long name is cut there, so the end of the sentence (what
    // became of the click) still shows, the first time and the next.
    void addedVideoIsToldWithABoundedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("20 KB address") << testsupport::hugeWord(20 * 1024);
        QTest::newRow("2 MB reply") << testsupport::hugeReply(2 * 1024 * 1024);
    }
    void addedVideoIsToldWithABoundedName()
    {
        QFETCH(QString, name);
        Window f;
        f.w->show();
        for (const char* told : {"\" was added to your favorites.", "\" is already in your favorites."}) {
            clickedItem(f);
            f.w->objCurrentFeed->Names = {name};
            f.w->cmdFav1_Action();
            const QString status = f.w->txtStatus->text();
            QVERIFY2(status.startsWith("The video \"" + name.left(25)), qPrintable(status.left(80)));
            QVERIFY2(status.endsWith(QChar(0x2026) + QString(told)), qPrintable(status.right(80)));
            const QString why = testsupport::labelDoesNotFit(f.w->txtStatus);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('|')));
    }

    // The channel and its source are one: a refused source keeps the channel out too, and nothing
    // is marked as a favourite.
    void refusedItemWriteKeepsNothingAndIsTold()
    {
        Window f;
        QVERIFY(f.db->exec(f.db->dbTV(), "create trigger refuse before insert on tblFeeds begin "
                                         "select raise(abort, 'sources refused'); end"));
        clickedItem(f);

        f.w->cmdFav1_Action();
        QCOMPARE(f.dialogs.messages.size(), 1);
        // What was not done, then the store's own words.
        QVERIFY2(QRegularExpression("^The video \".+\" was not added to your favorites\\. .*\\(Error \\d+: sources "
                                    "refused\\)\\.$")
                     .match(f.dialogs.texts().first())
                     .hasMatch(),
                 qPrintable(f.dialogs.texts().first()));
        const int id = 2147483646;
        QVERIFY(f.db->column(f.db->dbTV(), "select channel_id from tblChannels where channel_id=?", {id}).isEmpty());
        QVERIFY(
            f.db->column(f.db->dbTVUSER(), "select channel_id from tblChannels where channel_id=?", {id}).isEmpty());
    }

    // The preferences were lost, so the count starts at the top again, where an earlier item is
    // stored; the look-up that would walk past it fails. Nothing may be overwritten.
    void itemIsNotStoredWhenNoFreeIdCanBeFound()
    {
        Window f;
        const int earlier = 2147483646;
        addChan(*f.db, {earlier, "Earlier item", "Video"});
        QVERIFY(f.db->exec(f.db->dbTV(), "drop table tblFeeds"));
        clickedItem(f);

        f.w->cmdFav1_Action();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY(f.dialogs.texts().first().startsWith("The video could not be added to your favorites"));
        QVERIFY2(f.dialogs.texts().first().contains("damaged"), qPrintable(f.dialogs.texts().first()));
        QCOMPARE(
            f.db->value(f.db->dbTV(), "select channel_name from tblChannels where channel_id=?", {earlier}).toString(),
            QString("Earlier item"));
        QCOMPARE(modTessaly::getPrefsData("customChanID", "<none>"), QString("<none>"));
        QCOMPARE(f.db->value(f.db->dbTVUSER(), "select count(*) from tblChannels").toInt(), 0);
    }
};

CORVANE_TEST(tst_BrowseWindow)
#include "tst_BrowseWindow.moc"

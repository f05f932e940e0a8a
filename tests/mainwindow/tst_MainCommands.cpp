/*
 * Tests the main window's commands. Toolbar items and menu items are dispatched by name through
 * modMainForm and modProgramSpecific, and the tests cover the toolbar's name-based editing and the
 * menu and list layout. Two tables drive the data-driven tests. kAskedAgain lists single-instance
 * windows that must come to the front when asked for again, and kDesktopRoads lists each command
 * that hands an address or file to the desktop. Each test builds an OpenedMain fixture, whose
 * dialogs member collects the addresses opened and the message texts shown, and global settings
 * are restored at the end.
 */
#include "FakeHttpServer.h"
#include "MainFixture.h"
#include "ShippedLanguage.h"
#include "TestRegistry.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "localization/frmHelp.h"
#include "localization/frmLangs.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/clsBanner.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/modBanner.h"
#include "mainwindow/modMainForm.h"
#include "mainwindow/modProgramSpecific_main.h"
#include "net/frmProxy.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"
#include "settings/MediaSoftware.h"
#include "settings/frmAdd.h"
#include "settings/frmLocation.h"
#include "settings/frmSetup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QUrl>
#include <atomic>
#include <iterator>

using mwtest::OpenedMain;

namespace {
void clickItem(frmMain* w, const QString& name)
{
    // If two items share a name the last one is used, and the QVERIFY2 below fails when none has
    // it.
    QAction* item = nullptr;
    for (QAction* a : w->tbMain->actions())
        if (a->objectName() == name)
            item = a;
    QVERIFY2(item, qPrintable(name));
    // Items may be disabled in the current state, so the item is enabled first so that trigger
    // runs its real handler.
    item->setEnabled(true);
    item->trigger();
}

template <class W> void closeIfOpen()
{
    // Closing is followed by flushDeletes so the window's teardown finishes before the test goes
    // on.
    if (W::exists()) {
        W::instance()->close();
        mwtest::flushDeletes();
    }
}

template <class W> QWidget* openOne()
{
    // Returns the window only when it is already open, so a lookup never creates one.
    return W::exists() ? W::instance() : nullptr;
}

// The single-instance windows that the viewer can ask for again while they are open. Without ask,
// the test plays a page.
struct AskedAgain {
    const char* name;
    // A null ask makes the test play a page through modTV::launchFeed instead.
    void (*ask)(frmMain*);
    QWidget* (*window)();
    // When set, the test's fetcher keeps the update's download running until cleanup releases it.
    bool runHeld = false; // the update's download does not end while the test asks
};
// Preferences appears twice, from the menu and from the toolbar, and both rows expect the same
// frmSetup window.
const AskedAgain kAskedAgain[] = {
    {"About (menu)", [](frmMain* w) { w->mnuAboutThis()->trigger(); }, openOne<frmAbout>},
    {"Change Language (menu)", [](frmMain* w) { w->mnuChangeLanguages()->trigger(); }, openOne<frmLangs>},
    {"View Help (menu)", [](frmMain* w) { w->mnuViewHelp()->trigger(); }, openOne<frmHelp>},
    {"Connection Settings (menu)", [](frmMain* w) { w->mnuProxy()->trigger(); }, openOne<frmProxy>},
    {"Preferences (menu)", [](frmMain* w) { w->_mnuSetup_Action(); }, openOne<frmSetup>},
    {"Settings (toolbar)", [](frmMain* w) { clickItem(w, QStringLiteral("tiSettings")); }, openOne<frmSetup>},
    {"Add Content (toolbar)", [](frmMain* w) { clickItem(w, QStringLiteral("tiAdd")); }, openOne<frmAdd>},
    {"Update, after its run (toolbar)",
     [](frmMain* w) {
         clickItem(w, QStringLiteral("tiUpdate"));
         // Waiting here means the second ask meets a finished update, unlike the next row, whose
         // run is held.
         QVERIFY(channeldb::UpdateRunner::instance().waitForFinished());
     },
     openOne<frmUpdate>},
    {"Update, while it runs (toolbar)", [](frmMain* w) { clickItem(w, QStringLiteral("tiUpdate")); },
     openOne<frmUpdate>, true},
    {"a page played again", nullptr, openOne<frmPlayerWeb>},
};

// Every road that hands an address or a file to the desktop: what it opens first (in English), and
// the user's act that hands it over.
struct DesktopRoad {
    const char* name;
    void (*prepare)(frmMain*);
    void (*act)(frmMain*);
};
// Used by the roads whose act needs no window opened beforehand.
void noPreparation(frmMain*) {}
// prepare opens the window whose control act uses. It runs before the language switch and before
// the recorded messages are cleared.
const DesktopRoad kDesktopRoads[] = {
    {"web site button (toolbar)", noPreparation, [](frmMain* w) { clickItem(w, QStringLiteral("tbWebsite")); }},
    {"extra web site button (toolbar)", noPreparation,
     [](frmMain*) { modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite0")); }},
    {"web site (about window)", [](frmMain*) { frmAbout::instance(); },
     [](frmMain*) { QTest::mouseClick(frmAbout::instance()->txtWebsite, Qt::LeftButton); }},
    {"banner", noPreparation, [](frmMain*) { modMainForm::handleBannerMousedown(); }},
    {"plug-in page (menu command)", noPreparation,
     [](frmMain*) { modProgramSpecific::handleMenu(QStringLiteral("mnuFlash")); }},
    {"VPN page (preferences)", [](frmMain*) { frmSetup::instance(); },
     [](frmMain*) { frmSetup::instance()->PushButton1_Action(); }},
    {"Flash check page (preferences)", [](frmMain*) { frmSetup::instance(); },
     [](frmMain*) { frmSetup::instance()->BevelButton1_Action(); }},
    {"VPN page (getting started)", [](frmMain*) { frmLocation::instance(); },
     [](frmMain*) { frmLocation::instance()->cmdVPN_Action(); }},
    {"a link of the help page", [](frmMain*) { frmHelp::instance(); },
     [](frmMain*) { emit frmHelp::instance()->HTMLViewer1->anchorClicked(QUrl("http://help.example/more")); }},
    {"translation page (language chooser)", [](frmMain*) { frmLangs::instance(); },
     [](frmMain*) { frmLangs::instance()->cmdTrans_Action(); }},
    {"machine translation", noPreparation, [](frmMain*) { modLanguages::LaunchTransWindows(QString()); }},
    {"an export", noPreparation,
     [](frmMain*) {
         const QString path = modLanguages::exportsFolder() + QStringLiteral("/langs.txt");
         // The export must exist as a real file so openExport hands it over as a local file
         // address.
         QDir().mkpath(modLanguages::exportsFolder());
         QFile f(path);
         QVERIFY(f.open(QIODevice::WriteOnly));
         modLanguages::openExport(path);
     }},
};
} // namespace

class tst_MainCommands : public QObject {
    Q_OBJECT
private slots:
    void browseAndHomeItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("letterBar");
        // Home leaves sCat at "old" and shows no letter bar. Only tiAll and tiTV show the letter
        // bar.
        QTest::newRow("tiHome") << "tiHome" << true << "old" << false;
        QTest::newRow("tiAll") << "tiAll" << false << "" << true;
        QTest::newRow("tiTV") << "tiTV" << false << "TV" << true;
        QTest::newRow("tiRadio") << "tiRadio" << false << "Radio" << false;
        QTest::newRow("tiStreams") << "tiStreams" << false << "Stream" << false;
        QTest::newRow("tiVideo") << "tiVideo" << false << "Video" << false;
        QTest::newRow("tiApps") << "tiApps" << false << "App" << false;
        QTest::newRow("tiFavorites") << "tiFavorites" << false << "Favorites" << false;
        QTest::newRow("tiFeatured") << "tiFeatured" << false << "Featured" << false;
        // Item names are matched ignoring case.
        QTest::newRow("letter case ignored") << "TIradio" << false << "Radio" << false;
    }
    void browseAndHomeItems()
    {
        QFETCH(QString, item);
        QFETCH(bool, home);
        QFETCH(QString, category);
        QFETCH(bool, letterBar);
        OpenedMain m;
        frmMain* w = m.w;
        // bHome starts opposite to the expected value, and the "old" values show which fields the
        // click replaces.
        w->bHome = !home;
        w->sCat = QStringLiteral("old");
        w->mCat = QStringLiteral("old");
        w->txtSearch->setText(QStringLiteral("typed"));
        w->mSearch = QStringLiteral("old");
        // Recorded because a home click must leave the progress bar as it was.
        const bool progressBefore = !w->pbLoading->isHidden();
        modMainForm::handleTbMainClickGlobal(item);
        QCOMPARE(w->bHome, home);
        QCOMPARE(w->sCat, category);
        QCOMPARE(!w->SC1->isHidden(), letterBar);
        QCOMPARE(!w->lblBrowse->isHidden(), letterBar);
        QCOMPARE(!w->txtSearch->isHidden(), !home);
        QCOMPARE(!w->lblLoading->isHidden(), home);
        // A view is listed without a search text, and its field says so; home hides the field.
        QCOMPARE(w->txtSearch->text(), home ? QStringLiteral("typed") : QString());
        if (home) {
            QCOMPARE(!w->pbLoading->isHidden(), progressBefore);
            QCOMPARE(w->mCat, QStringLiteral("old"));
        } else {
            QVERIFY(!w->pbLoading->isHidden()); // the load has begun with the click
            QCOMPARE(w->mCat, category);
            QCOMPARE(w->mSearch, QString());
        }
        // The list ends at the same height either way.
        QCOMPARE(w->lstCams->geometry().bottom() + 1, 262);
    }

    void toolbarClickPassesTheItemName()
    {
        OpenedMain m;
        // The real toolbar action passes its object name to the same dispatcher as the direct
        // calls.
        clickItem(m.w, QStringLiteral("tiTV"));
        QCOMPARE(m.w->sCat, QStringLiteral("TV"));
        QVERIFY(!m.w->bHome);
    }

    void homeWhileTheHomeLoadRunsStartsAfresh()
    {
        OpenedMain m;
        QVERIFY(m.w->threadLoadLoading.isRunning()); // its result has not reached the window yet
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tiHome"));
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tiHome"));
        // Each click replaces the running load; only the newest one reaches the list.
        QCOMPARE(m.w->threadLoadLoading.generation(), quint64(3));
        QTRY_VERIFY_WITH_TIMEOUT(!m.w->threadLoadLoading.isRunning(), 5000);
        // After the last load ends, the list holds exactly the rows it produced.
        QCOMPARE(m.w->lstCamsModel->rowCount(), int(m.w->aCamsLoading.size()));
    }

    void unknownNamesDoNothing()
    {
        OpenedMain m;
        // An unknown or empty name changes nothing and opens nothing.
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tiNothing"));
        modMainForm::handleTbMainClickGlobal(QString());
        QVERIFY(m.w->bHome);
        QVERIFY(m.dialogs.opened.isEmpty());
    }

    // Nothing on the desktop opens what a road hands over (no web browser, no program for the file):
    // the user is told, in their language, once, and never left with a click that did nothing.
    void everyDesktopOpeningTellsWhenNothingOpensIt_data()
    {
        QTest::addColumn<int>("road");
        // One row per road, named after it, so a failure points at the command.
        for (int i = 0; i < int(std::size(kDesktopRoads)); ++i)
            QTest::newRow(kDesktopRoads[i].name) << i;
    }
    void everyDesktopOpeningTellsWhenNothingOpensIt()
    {
        QFETCH(int, road);
        OpenedMain m;
        // Gives every road something to hand over: the brand site, one extra site for tbWebsite0,
        // a banner at index 0 and a VPN partner.
        modHalvern::hvWebsiteURL = QStringLiteral("http://brand.example/");
        modHalvern::hvAWebUrls = {QStringLiteral("http://a.example/")};
        clsBanner banner;
        banner.LinkURL = QStringLiteral("http://ads.example/one");
        modBanner::bannerArray = {banner};
        modBanner::bannerIndex = 0;
        mediaSoftware::setVpnPartner(
            {QStringLiteral("Partner VPN"), QStringLiteral("http://vpn.example/"), QStringLiteral("0123456789")});
        // The guard restores the shared state and closes the windows even when a check fails and
        // leaves the test early.
        const auto restore = qScopeGuard([] {
            mediaSoftware::resetVpnPartner();
            modBanner::bannerArray.clear();
            modLanguages::detail::setLangData({});
            closeIfOpen<frmAbout>();
            closeIfOpen<frmSetup>();
            closeIfOpen<frmLocation>();
            closeIfOpen<frmHelp>();
            closeIfOpen<frmLangs>();
        });
        kDesktopRoads[road].prepare(m.w);
        testsupport::useShippedLanguage(QStringLiteral("German - Deutsch"));
        // Cleared after prepare and the language switch, so only messages caused by the act are
        // counted.
        m.dialogs.messages.clear();
        QList<QUrl> handed;
        // Records each handover and returns false, as if nothing on the desktop could open it.
        platform::setOpenHandler([&handed](const QUrl& url) {
            handed << url;
            return false;
        });

        kDesktopRoads[road].act(m.w);
        QCOMPARE(handed.size(), 1);
        // The expected German text depends on the kind of address. A local file names its native
        // path, and anything else names the address as displayed.
        const QString told =
            handed.first().isLocalFile()
                ? QStringLiteral("Die Datei %1 wurde geschrieben, aber es wurde kein Programm gefunden, das sie öffnen "
                                 "kann.")
                      .arg(QDir::toNativeSeparators(handed.first().toLocalFile()))
                : QStringLiteral("Es wurde kein Webbrowser gefunden, der %1 öffnen kann. Bitte installieren Sie einen, "
                                 "oder öffnen Sie die Adresse selbst in Ihrem Browser.")
                      .arg(handed.first().toDisplayString());
        // Exactly this one message proves the user is told once, in their language.
        QCOMPARE(m.dialogs.texts(), QStringList{told});
    }

    // The about window's link of a brand without a web address has nothing to open, so nothing is
    // missing: no box.
    void anEmptyAddressTellsNothing()
    {
        OpenedMain m;
        modHalvern::hvWebsiteURL.clear();
        const auto closed = qScopeGuard([] { closeIfOpen<frmAbout>(); });
        // The about window's link is clicked with no brand address set.
        QTest::mouseClick(frmAbout::instance()->txtWebsite, Qt::LeftButton);
        QVERIFY(m.dialogs.opened.isEmpty());
        QVERIFY(m.dialogs.messages.isEmpty());
    }

    void websiteButtonsOpenTheirAddresses()
    {
        OpenedMain m;
        modHalvern::hvWebsiteURL = QStringLiteral("http://brand.example/?r=s");
        modHalvern::hvAWebUrls = {"http://a.example/", "http://b.example/", "", "http://d.example/"};
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite"));
        modMainForm::handleTbMainClickGlobal(QStringLiteral("TBWEBSITE3"));
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite2")); // empty address
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite4")); // no such entry
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite6")); // beyond the six served
        // The language string is appended directly to each address, with no separator added even
        // after "?r=s".
        const QString lang = modLanguages::googleLangString();
        QCOMPARE(m.dialogs.opened,
                 (QList<QUrl>{QUrl("http://brand.example/?r=s" + lang), QUrl("http://d.example/" + lang)}));
        modHalvern::hvWebsiteURL.clear();
        modMainForm::handleTbMainClickGlobal(QStringLiteral("tbWebsite"));
        // With the brand address cleared, tbWebsite opens nothing, so the count stays at 2.
        QCOMPARE(m.dialogs.opened.size(), 2);
    }

    void itemsByName()
    {
        OpenedMain m;
        frmMain* w = m.w;
        const auto names = [w] {
            QStringList n;
            for (QAction* a : w->tbMain->actions())
                n << a->objectName();
            return n;
        };
        // The TV item's text carries a trailing space.
        QCOMPARE(w->tbMain->tiTV->text(), QStringLiteral("TV "));
        w->enableAllButtons(true);
        // An empty or unknown name leaves every item enabled.
        w->changeToolbar(QString(), false);
        w->changeToolbar(QStringLiteral("tiNone"), false);
        for (QAction* a : w->tbMain->actions())
            QVERIFY(a->isEnabled());
        w->removeToolbar(QStringLiteral("tiRadio"));
        QCOMPARE(names().indexOf("tiApps"), 5);
        w->removeToolbar(QStringLiteral("tiAdd"));
        const int count = int(w->tbMain->actions().size());
        // Removing a name that is already gone changes nothing.
        w->removeToolbar(QStringLiteral("tiAdd"));
        QCOMPARE(int(w->tbMain->actions().size()), count);
        // Two items of one name go together.
        w->tbMain->appendItem(QStringLiteral("twin"), QStringLiteral("a"), QIcon());
        w->tbMain->appendItem(QStringLiteral("twin"), QStringLiteral("b"), QIcon());
        // Names are matched ignoring case, and every item with the name is removed.
        w->removeToolbar(QStringLiteral("TWIN"));
        QVERIFY(!names().contains("twin"));
        w->enableAllButtons(false);
        QStringList enabled;
        for (QAction* a : w->tbMain->actions())
            if (a->isEnabled())
                enabled << a->objectName();
        // Disabling all buttons still leaves tiHome and tbWebsite enabled, in this order.
        QCOMPARE(enabled, (QStringList{"tiHome", "tbWebsite"}));
    }

    void menuBarHoldsTheFiveMenus()
    {
        OpenedMain m;
        auto* bar = qobject_cast<QMenuBar*>(m.w->menuWidget());
        QVERIFY(bar);
        QStringList menus;
        for (QAction* top : bar->actions())
            menus << top->menu()->objectName();
        // The five menus must appear in this order.
        QCOMPARE(menus, (QStringList{"FileMenu", "EditMenu", "mnuLanguages", "mnuAbout", "mnuHelp"}));
        const auto items = [bar](int i) {
            QStringList n;
            for (QAction* a : bar->actions().at(i)->menu()->actions())
                n << a->objectName();
            return n;
        };
        QCOMPARE(items(0), (QStringList{"mnuSetup", "mnuProxy", "FileQuit"}));
        QCOMPARE(items(1), (QStringList{"EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                                        "UntitledMenu0", "EditSelectAll"}));
        QVERIFY(m.w->UntitledMenu0()->isSeparator());
        QCOMPARE(m.w->mnuViewHelp()->shortcut(), QKeySequence(Qt::Key_F1));
        // Qt uses these menu roles to move Quit and Preferences into the application menu on
        // platforms that have one.
        QCOMPARE(m.w->FileQuit()->menuRole(), QAction::QuitRole);
        QCOMPARE(m.w->mnuSetup()->menuRole(), QAction::PreferencesRole);
        // After the opening the connection item has no icon; without an application menu the
        // File menu stays, so its items stay reachable.
        QVERIFY(m.w->mnuProxy()->icon().isNull());
        QVERIFY(m.w->FileMenu()->isVisible());
    }

    void menuDispatchByName()
    {
        OpenedMain m;
        // This name does not open the About window through modProgramSpecific::handleMenu, and
        // "mnuQuicktime" opens no page through handleMenuGlobal.
        modProgramSpecific::handleMenu(QStringLiteral("mnuAboutThis"));
        modMainForm::handleMenuGlobal(QStringLiteral("mnuQuicktime"));
        QVERIFY(!frmAbout::exists());
        QVERIFY(m.dialogs.opened.isEmpty());

        // handleMenuGlobal matches the name ignoring case and opens the About window.
        modMainForm::handleMenuGlobal(QStringLiteral("MNUABOUTTHIS"));
        QVERIFY(frmAbout::exists());
        frmAbout* about = frmAbout::instance();
        m.w->mnuAboutThis()->trigger();
        // Triggering again reuses the open window rather than making a second one.
        QCOMPARE(frmAbout::instance(), about);
        closeIfOpen<frmAbout>();

        m.w->mnuProxy()->trigger();
        QVERIFY(frmProxy::exists());
        closeIfOpen<frmProxy>();

        QVERIFY(m.w->_mnuViewHelp_Action());
        QVERIFY(frmHelp::exists());
        closeIfOpen<frmHelp>();

        // The language chooser records its calling form in these shared fields, so they are
        // cleared before and after the check.
        modLanguages::frmCalling = nullptr;
        modLanguages::frmCallingName.clear();
        m.w->mnuChangeLanguages()->trigger();
        QCOMPARE(modLanguages::frmCalling.data(), static_cast<QWidget*>(m.w));
        QCOMPARE(modLanguages::frmCallingName, QStringLiteral("FRMMAIN"));
        QVERIFY(frmLangs::exists());
        closeIfOpen<frmLangs>();
        modLanguages::frmCalling = nullptr;
        modLanguages::frmCallingName.clear();

        // Called directly, the plug-in handlers return true and open no page, unlike the same
        // names through handleMenu in pluginPages.
        for (bool (frmMain::*handler)() : {&frmMain::_mnuQuicktime_Action, &frmMain::_mnuWMP_Action,
                                           &frmMain::_mnuFlash_Action, &frmMain::_mnuFlip_Action})
            QVERIFY((m.w->*handler)());
        QVERIFY(m.dialogs.opened.isEmpty());
    }

    // Asked for again while it is open, behind the main window or minimised, a window comes to the
    // front as it was: the same window, not a second one.
    void windowsAskedForAgainComeToTheFront_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("minimised");
        for (int i = 0; i < int(std::size(kAskedAgain)); ++i)
            for (bool minimised : {false, true})
                QTest::addRow("%s%s", kAskedAgain[i].name, minimised ? ", minimised" : "") << i << minimised;
    }
    void windowsAskedForAgainComeToTheFront()
    {
        QFETCH(int, asked);
        QFETCH(bool, minimised);
        const AskedAgain& row = kAskedAgain[asked];
        OpenedMain m;
        m.w->show();
        // It is static so the capture-less fetcher can read it. It is atomic because the test
        // writes it while the fetcher polls it.
        static std::atomic_bool held{false};
        held = row.runHeld;
        channeldb::UpdateRunner::instance().setFetcher([](const QString&) {
            while (held)
                QThread::msleep(5);
            return channeldb::FetchReply{true, QStringLiteral("DATE^x"), {}};
        });
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/page"), 200, "<html><body>a page</body></html>");
        auto page = std::make_shared<clsFeed>();
        // The page is a web feed that is not embedded, served by the local fake server, for the
        // row without an ask.
        page->Web = true;
        page->NoEmbed = true;
        page->URL = server.url(QStringLiteral("/page"));
        page->Name = QStringLiteral("Chan");
        const auto ask = [&] {
            if (row.ask)
                row.ask(m.w);
            else
                modTV::launchFeed(page);
        };
        auto cleanup = qScopeGuard([] {
            // held is released first so waitForFinished can return. Then the fetcher is restored
            // and every other visible top-level window is closed.
            held = false;
            channeldb::UpdateRunner::instance().waitForFinished();
            channeldb::UpdateRunner::instance().setFetcher({});
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != frmMain::instance() && w->isVisible())
                    w->close();
            mwtest::flushDeletes();
        });

        ask();
        QPointer<QWidget> window = row.window();
        QVERIFY(window && window->isVisible());
        if (minimised)
            window->showMinimized();
        // Activating the main window puts the asked window behind it before the second ask.
        m.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m.w));

        ask();
        // The second ask must return the same window, restored and active.
        QCOMPARE(row.window(), window.data());
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::activeWindow(), window.data());
    }

    void pluginPages()
    {
        OpenedMain m;
        // handleMenu matches these names ignoring case ("MNUWMP") and opens one page for each.
        for (const char* name : {"mnuQuicktime", "MNUWMP", "mnuFlash", "mnuFlip"})
            modProgramSpecific::handleMenu(QLatin1String(name));
        QCOMPARE(m.dialogs.opened.size(), 4);
        for (const QUrl& url : m.dialogs.opened)
            QVERIFY(url.isValid() && !url.host().isEmpty());
    }

    void letterBarLayout()
    {
        OpenedMain m;
        frmMain* w = m.w;
        modProgramSpecific::showSegment(true);
        // Showing the letter bar twice gives the same layout as showing it once.
        modProgramSpecific::showSegment(true);
        QCOMPARE(w->lstCams->y(), 73);
        QCOMPARE(w->lstCams->height(), 189);
        QVERIFY(!w->SC1->isHidden() && !w->lblBrowse->isHidden());
        modProgramSpecific::showSegment(false);
        // Hiding the letter bar moves the list up by 36 and grows it by 36, keeping its bottom at
        // 262.
        QCOMPARE(w->lstCams->y(), 37);
        QCOMPARE(w->lstCams->height(), 225);
        QVERIFY(w->SC1->isHidden() && w->lblBrowse->isHidden());
    }
};

CORVANE_TEST(tst_MainCommands)
#include "tst_MainCommands.moc"

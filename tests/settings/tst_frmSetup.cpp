/*
 * Drives the preferences window through Qt Test: each slot opens the single frmSetup instance,
 * acts on its widgets as a user would, then checks the stored preferences, the messages and opened
 * pages recorded by the fixture's Environment, and the user data files in the program folder. init
 * builds a fresh Environment before each test. cleanup closes the window, flushes deferred deletes
 * and checks the instance is gone before dropping the Environment, so no window or stored value
 * leaks into the next test. Data-driven tests pair a _data slot that adds columns and rows with a
 * slot that fetches them by the same names and types. The tests cover country and check-box
 * storage, translation, the software and VPN offers, and adding, choosing and deleting users with
 * their database files.
 */
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "app/Resources.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UserRatings.h"
#include "settings/frmLocation.h"
#include "settings/frmSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

using namespace settingstest;

// Registered with the runner by CORVANE_TEST at the end. m_env is the per-test environment; its
// dialogs member records shown messages and opened URLs and holds the scripted answer and focus
// behaviour of questions.
class tst_frmSetup : public QObject {
    Q_OBJECT

    std::unique_ptr<Environment> m_env;

    // Returns the shared window from frmSetup::instance and shows it, so visibility checks and key
    // events behave as on screen. Tests that close the window and call this again get whatever
    // instance exists at that point.
    static frmSetup* open()
    {
        frmSetup* w = frmSetup::instance();
        w->show();
        return w;
    }

    // Collects the combo's item texts in row order, so a whole list can be compared in one
    // QCOMPARE; an empty combo gives an empty list.
    static QStringList rows(QComboBox* combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

    // Enters a name in the add box and presses cmdOK as a user would, so the window's own
    // trimming, checks and messages run on the name.
    static void addUser(frmSetup* w, const QString& name)
    {
        // Clearing first keeps text from an earlier add out of the new name.
        w->txtAddUser->clear();
        // 0x80 ends the ASCII range: a single character at or above it, such as an emoji half or
        // an accented letter, sends the whole name through insert instead of key clicks.
        const bool typeable = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (typeable)
            QTest::keyClicks(w->txtAddUser, name);
        else
            w->txtAddUser->insert(name); // as pasted: key events cannot carry these characters
        // cmdOK is the add button on the Users tab; its result is read back through pref and the
        // recorded messages.
        click(w->cmdOK);
    }

private slots:
    // A fresh environment per test means stored preferences and recorded dialogs from one test
    // never reach another.
    void init() { m_env = std::make_unique<Environment>(); }

    // The window is closed, then deferred deletes are flushed; the QVERIFY catches a window that
    // survives, which would make the next open() reuse old widget state.
    void cleanup()
    {
        if (frmSetup::exists())
            frmSetup::instance()->close();
        flushDeletes();
        QVERIFY(!frmSetup::exists());
        // Dropped only after the window is gone.
        m_env.reset();
    }

    // A first run shows built-in defaults (253 country rows with show-all chosen, four boxes
    // ticked and three clear, only the Default user), stores none of the checked keys and shows no
    // message.
    void firstOpeningShowsDefaultsAndWritesNothing()
    {
        frmSetup* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Preferences"));
        // Rows run from 0 to 252; choosingACountryStoresItsRow names rows 0, 1, 97, 233 and 252.
        QCOMPARE(w->cmbCountry->count(), 253);
        QCOMPARE(w->cmbCountry->currentText(), QStringLiteral("None - Show All"));
        QCOMPARE(w->chkHideContent->isChecked(), false);
        QCOMPARE(w->chkFullscreen2->isChecked(), false);
        QCOMPARE(w->chkCacheAll->isChecked(), false);
        QCOMPARE(w->chkFullscreen->isChecked(), true);
        QCOMPARE(w->chkFeatured->isChecked(), true);
        QCOMPARE(w->chkFavorites->isChecked(), true);
        QCOMPARE(w->chkCacheFav->isChecked(), true);
        // Opening with defaults must not write them back. The preference key is chkFullScreen
        // while the widget is chkFullscreen.
        for (const char* key : {"cmbCountry", "chkHideContent", "chkFeatured", "chkFullScreen", "currUser", "Users"})
            QCOMPARE(pref(key), QStringLiteral("<none>"));
        QCOMPARE(rows(w->cmbUser), QStringList{QStringLiteral("Default")});
        QCOMPARE(w->cmbUser->currentIndex(), 0);
        QVERIFY(m_env->dialogs.messages.isEmpty());
    }

    // Each row stores a country string plus one flag value in all seven check-box keys. In these
    // rows only the text "TRUE" ticks the boxes; "1", "yes" and empty leave them clear. Show-all
    // is recognised in any case and in its longer form and shown as "None - Show All"; a country
    // with no row is shown just as stored.
    void openingShowsStoredValues_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("flag"); // stored in every check box row
        QTest::addColumn<bool>("ticked");
        QTest::newRow("region, capitals TRUE") << "DE-Germany"
                                               << "DE-Germany"
                                               << "TRUE" << true;
        QTest::newRow("show-all in odd case, 1") << "none-SHOW all"
                                                 << "None - Show All"
                                                 << "1" << false;
        QTest::newRow("old show-all, yes") << "None-Show all content"
                                           << "None - Show All"
                                           << "yes" << false;
        QTest::newRow("no such row, empty") << "ZZ-Elsewhere"
                                            << "ZZ-Elsewhere"
                                            << "" << false;
    }

    // Stores the row's values before opening, then checks the combo text and every box. The last
    // compare shows that opening leaves the stored country as it was, even when the window shows
    // it in another form.
    void openingShowsStoredValues()
    {
        QFETCH(QString, country);
        QFETCH(QString, shown);
        QFETCH(QString, flag);
        QFETCH(bool, ticked);
        save("cmbCountry", country);
        // Preference keys in the same order as the widgets at the next loop; chkFullScreen and
        // chkFullScreen2 map to chkFullscreen and chkFullscreen2.
        for (const char* key : {"chkHideContent", "chkFeatured", "chkFavorites", "chkFullScreen", "chkFullScreen2",
                                "chkCacheFav", "chkCacheAll"})
            save(key, flag);
        frmSetup* w = open();
        QCOMPARE(w->cmbCountry->currentText(), shown);
        for (QCheckBox* box : {w->chkHideContent, w->chkFeatured, w->chkFavorites, w->chkFullscreen, w->chkFullscreen2,
                               w->chkCacheFav, w->chkCacheAll})
            QCOMPARE(box->isChecked(), ticked);
        QCOMPARE(pref("cmbCountry"), country); // opening stores nothing
    }

    // Rows 1 and 233 both store "US-United States", so the value comes from the row's country, not
    // its index. Row 0 stores "None-Show All", without the spaces the combo shows, and row 97
    // keeps a name that itself holds a dash.
    void choosingACountryStoresItsRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("stored");
        QTest::newRow("show-all row") << 0 << "None-Show All";
        QTest::newRow("leading US") << 1 << "US-United States";
        QTest::newRow("US in code order") << 233 << "US-United States";
        QTest::newRow("name with dash") << 97 << "GW-Guinea-Bissau";
        QTest::newRow("last row") << 252 << "Other-Not listed";
    }

    void choosingACountryStoresItsRow()
    {
        QFETCH(int, row);
        QFETCH(QString, stored);
        // The window opens on the Germany row (row 4, see showAllIsStoredUntranslatedInGerman), so
        // every tested row is a change of index and the combo signals it.
        save("cmbCountry", QStringLiteral("DE-Germany"));
        frmSetup* w = open();
        w->cmbCountry->setCurrentIndex(row);
        QCOMPARE(pref("cmbCountry"), stored);
    }

    // With only the show-all text and Germany translated, the combo shows the translations while
    // the preference always gets the English row value.
    void showAllIsStoredUntranslatedInGerman()
    {
        // setLangData takes tagged strings; the tag names the message each text replaces.
        modLanguages::detail::setLangData({QStringLiteral("<MSG_SHOWALL>Keine - Alle zeigen</MSG_SHOWALL>"),
                                           QStringLiteral("<MSG_COUNTRY_DE>Deutschland</MSG_COUNTRY_DE>")});
        frmSetup* w = open();
        QCOMPARE(w->cmbCountry->currentText(), QStringLiteral("Keine - Alle zeigen"));
        // Row 4 is Germany, shown as the code plus the translated name.
        w->cmbCountry->setCurrentIndex(4);
        QCOMPARE(w->cmbCountry->currentText(), QStringLiteral("DE-Deutschland"));
        QCOMPARE(pref("cmbCountry"), QStringLiteral("DE-Germany")); // stored as the row, whatever the language
        w->cmbCountry->setCurrentIndex(0);
        QCOMPARE(pref("cmbCountry"), QStringLiteral("None-Show All"));
    }

    // Typing alone stores nothing. Return on text that matches a row stores that row, here matched
    // without regard to case. Return on text matching no row stores nothing and puts the stored
    // choice back, after which the Down key moves to and stores the next row.
    void typingInTheRegionBoxSavesOnlyAChosenRow()
    {
        modLanguages::detail::setLangData({QStringLiteral("<MSG_COUNTRY_DE>Deutschland</MSG_COUNTRY_DE>")});
        save("cmbCountry", QStringLiteral("US-United States"));
        frmSetup* w = open();
        QLineEdit* edit = w->cmbCountry->lineEdit();
        edit->selectAll();
        // A lower-case partial text matches no row yet, so nothing is stored.
        QTest::keyClicks(edit, QStringLiteral("de-deutschl"));
        QCOMPARE(pref("cmbCountry"), QStringLiteral("US-United States")); // keystrokes store nothing
        // Completes "de-deutschland", which matches the translated Germany row once case is
        // ignored.
        QTest::keyClicks(edit, QStringLiteral("and"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(pref("cmbCountry"), QStringLiteral("DE-Germany"));

        edit->selectAll();
        // "Atlantis" matches no row.
        QTest::keyClicks(edit, QStringLiteral("Atlantis"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(pref("cmbCountry"), QStringLiteral("DE-Germany"));
        QCOMPARE(w->cmbCountry->currentText(), QStringLiteral("DE-Deutschland")); // the stored choice again

        // Down from Germany at row 4 lands on Australia, which is stored at once.
        QTest::keyClick(edit, Qt::Key_Down); // the next row, chosen with the keyboard
        QCOMPARE(pref("cmbCountry"), QStringLiteral("AU-Australia"));
    }

    // afterClick is what the first click stores from first-run defaults: boxes ticked by default
    // store "False" and the others "True". The stored words are "True" and "False", unlike the
    // "TRUE" read in openingShowsStoredValues. box is the widget name and key the preference name.
    void eachBoxWritesOnlyItsOwnRow_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("afterClick"); // from the first-run state
        QTest::newRow("hide") << "chkHideContent"
                              << "chkHideContent"
                              << "True";
        QTest::newRow("featured") << "chkFeatured"
                                  << "chkFeatured"
                                  << "False";
        QTest::newRow("favorites") << "chkFavorites"
                                   << "chkFavorites"
                                   << "False";
        QTest::newRow("resize") << "chkFullscreen"
                                << "chkFullScreen"
                                << "False";
        QTest::newRow("fullscreen") << "chkFullscreen2"
                                    << "chkFullScreen2"
                                    << "True";
        QTest::newRow("cache favourites") << "chkCacheFav"
                                          << "chkCacheFav"
                                          << "False";
        QTest::newRow("cache all") << "chkCacheAll"
                                   << "chkCacheAll"
                                   << "True";
    }

    // Ticks the box twice and checks the stored value flips each time, then that no other known
    // key, including cmbCountry, was written.
    void eachBoxWritesOnlyItsOwnRow()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(QString, afterClick);
        frmSetup* w = open();
        // Widgets are found by object name, so a renamed box fails the QVERIFY instead of
        // crashing.
        auto* check = w->findChild<QCheckBox*>(box);
        QVERIFY(check);
        // The hide box is on tab 0 and the rest on tab 1; switching first puts the box on the
        // shown tab before tick acts on it.
        w->TabPanel1->setCurrentIndex(box == QLatin1String("chkHideContent") ? 0 : 1);
        tick(check);
        QCOMPARE(modTessaly::getPrefsData(key, QStringLiteral("<none>")), afterClick);
        tick(check);
        // The second click stores the opposite word.
        QCOMPARE(modTessaly::getPrefsData(key, QStringLiteral("<none>")),
                 afterClick == QLatin1String("True") ? QStringLiteral("False") : QStringLiteral("True"));
        const QStringList others = {"chkHideContent", "chkFeatured", "chkFavorites", "chkFullScreen",
                                    "chkFullScreen2", "chkCacheFav", "chkCacheAll",  "cmbCountry"};
        for (const QString& other : others) {
            if (other != key)
                QCOMPARE(modTessaly::getPrefsData(other, QStringLiteral("<none>")), QStringLiteral("<none>"));
        }
    }

    // Tab 3 lists media software. With setInstalledOverride(1, 0) the WMP button and image are
    // hidden and disabled, lblDoubt keeps its English text although a translation for its tag is
    // loaded, Quicktime shows the v_1_0805 backdrop and Flip4Mac none; with (0, 1) Quicktime shows
    // v_1_09074 and Flip4Mac v_1_0805. Backdrops are compared by cacheKey, which matches when both
    // pixmaps share the same data.
    void softwareTab()
    {
        modLanguages::detail::setLangData({QStringLiteral("<FRMSETUP_LBLDOUBT>translated label</FRMSETUP_LBLDOUBT>")});
        mediaSoftware::setInstalledOverride(1, 0);
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(3);
        QVERIFY(!w->cmdWMP->isVisible());
        QVERIFY(!w->imgWMP->isVisible());
        QVERIFY(!w->cmdWMP->isEnabled());
        QCOMPARE(w->lblDoubt->text(), QStringLiteral("When in doubt: if it works in Safari it will work here"));
        QCOMPARE(w->imgQuicktime->backdrop().cacheKey(), v_1_0805().cacheKey());
        QVERIFY(w->imgFlip4Mac->backdrop().isNull());
        // Closing and flushing deletes makes the next open() build a new window that reads the new
        // override.
        w->close();
        flushDeletes();

        mediaSoftware::setInstalledOverride(0, 1);
        w = open();
        QCOMPARE(w->imgQuicktime->backdrop().cacheKey(), v_1_09074().cacheKey());
        QCOMPARE(w->imgFlip4Mac->backdrop().cacheKey(), v_1_0805().cacheKey());
    }

    // Each button is clicked twice and both clicks must record a page, so a button keeps working
    // after its first use and the window stays open. PushButton1 sits on tab 0 and the others on
    // tab 3.
    void buttonsOpenTheirPages()
    {
        frmSetup* w = open();
        const QList<QPair<QPushButton*, QString>> table = {
            {w->cmdAdobe, "/products/flashplayer/"},
            {w->BevelButton1, "/software/flash/about/"},
            {w->cmdQuicktime, "/quicktime/download/"},
            {w->cmdFilp4Mac, "/windows/windowsmedia/player/wmcomponents.mspx"},
            {w->PushButton1, "/r.php"},
        };
        for (const auto& [button, path] : table) {
            w->TabPanel1->setCurrentIndex(button == w->PushButton1 ? 0 : 3);
            // Cleared per button, so the size check counts only this button's opens.
            m_env->dialogs.opened.clear();
            click(button);
            click(button);
            QCOMPARE(m_env->dialogs.opened.size(), 2);
            QCOMPARE(m_env->dialogs.opened.first().path(), path);
        }
        // After the loop the list holds PushButton1's two opens; its query carries the referral id
        // set for the partner.
        QCOMPARE(m_env->dialogs.opened.last().query(), QStringLiteral("i=0123456789"));
        // No button stores a country.
        QCOMPARE(pref("cmbCountry"), QStringLiteral("<none>"));
        QVERIFY(frmSetup::exists());
    }

    // The VPN partner is a build setting; both windows offer it only when it is named with an address.
    void vpnOfferFollowsThePartnerSettings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("referral");
        QTest::addColumn<QString>("page"); // empty: no offer
        // page is the URL a click must open: the address with r.php added and, when a referral is
        // set, ?i= and the referral. A trailing slash in the address is not doubled. Empty name,
        // empty address or a non-web scheme gives no offer.
        QTest::newRow("nothing set") << "" << "" << "" << "";
        QTest::newRow("no address") << "Safe VPN" << "" << "42" << "";
        QTest::newRow("no name") << "" << "https://vpn.example.invalid" << "42" << "";
        QTest::newRow("not a web address") << "Safe VPN" << "ftp://vpn.example.invalid" << "" << "";
        QTest::newRow("full") << "Safe VPN" << "https://vpn.example.invalid/" << "0987654321"
                              << "https://vpn.example.invalid/r.php?i=0987654321";
        QTest::newRow("no referral") << "Safe VPN" << "https://vpn.example.invalid" << ""
                                     << "https://vpn.example.invalid/r.php";
    }
    // Checks the setup window's GroupBox2 and the location window's Network tab (index 1) against
    // the same partner setting, and that each click opens exactly the expected page. The location
    // box and the other two tabs stay shown in every case.
    void vpnOfferFollowsThePartnerSettings()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, referral);
        QFETCH(QString, page);
        // Brace order is name, address, referral.
        mediaSoftware::setVpnPartner({name, url, referral});
        const bool offered = !page.isEmpty();

        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(0);
        QCOMPARE(w->GroupBox2->isVisible(), offered);
        QVERIFY(w->grpLocation->isVisible());
        if (offered) {
            QCOMPARE(w->PushButton1->text(), name);
            click(w->PushButton1);
            QCOMPARE(m_env->dialogs.opened, QList<QUrl>{QUrl(page)});
        }
        // The setup window is closed before the location window opens; cleanup still checks the
        // setup instance is gone.
        w->close();

        frmLocation* l = frmLocation::instance();
        l->show();
        QCOMPARE(l->TabPanel1->isTabVisible(1), offered);
        // The tab keeps its title when hidden, so its index stays 1 in every case.
        QCOMPARE(l->TabPanel1->tabText(1), QStringLiteral("Network"));
        QVERIFY(l->TabPanel1->isTabVisible(0) && l->TabPanel1->isTabVisible(2));
        if (offered) {
            l->TabPanel1->setCurrentIndex(1);
            QCOMPARE(l->cmdVPN->text(), name);
            click(l->cmdVPN);
            // The setup window's click already recorded one URL, so the location window's click is
            // the second.
            QCOMPARE(m_env->dialogs.opened.size(), 2);
            QCOMPARE(m_env->dialogs.opened.last(), QUrl(page));
        }
        delete l; // closing would carry on to the main window
        flushDeletes();
    }

    // Three tagged strings translate the caption, the tab 2 title and cmdOK; cmdOK1 has no entry
    // and keeps its English caption "Delete".
    void translatedInTheChosenLanguage()
    {
        modLanguages::detail::setLangData({QStringLiteral("<FRMSETUP_CAPTION>Einstellungen</FRMSETUP_CAPTION>"),
                                           QStringLiteral("<FRMSETUP_TABPANEL12>Benutzer</FRMSETUP_TABPANEL12>"),
                                           QStringLiteral("<FRMSETUP_CMDOK>Hinzufügen</FRMSETUP_CMDOK>")});
        frmSetup* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Einstellungen"));
        QCOMPARE(w->TabPanel1->tabText(2), QStringLiteral("Benutzer"));
        QCOMPARE(w->cmdOK->text(), QStringLiteral("Hinzufügen"));
        QCOMPARE(w->cmdOK1->text(), QStringLiteral("Delete"));
    }

    // ---- users ----

    void storedUsersAreListed_data()
    {
        // Users holds names each ended by "|". Empty and blank pieces are skipped, names are not
        // trimmed, and text after the last bar (all of it, when there is none) is not listed.
        // "Default" always heads the list.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("none") << "" << QStringList{"Default"};
        QTest::newRow("two") << "Anna|Bob|" << QStringList{"Default", "Anna", "Bob"};
        QTest::newRow("empty pieces") << "Anna||Bob|" << QStringList{"Default", "Anna", "Bob"};
        QTest::newRow("blank piece, untrimmed names") << " Anna| |Bob|" << QStringList{"Default", " Anna", "Bob"};
        QTest::newRow("no bar holds no names") << "Anna" << QStringList{"Default"};
    }

    void storedUsersAreListed()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, rows);
        save("Users", stored);
        // The class name qualifies rows because the fetched variable of the same name hides the
        // helper.
        QCOMPARE(tst_frmSetup::rows(open()->cmbUser), rows);
    }

    // written is the whole Users value after the add. The typed name is trimmed and compared with
    // listed names and with Default without regard to case; in the last row the decomposed "Zoe"
    // plus diaeresis also matches the stored composed form. A stored list with no bar reads as
    // empty, so adding writes only the new name. Dots inside a name are accepted, unlike "." and
    // ".." alone.
    void addingUsers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("added"); // the user told as added; empty: nothing is told
        QTest::newRow("new name, trimmed") << "Anna|"
                                           << "  Bob  "
                                           << "Anna|Bob|"
                                           << "Bob";
        QTest::newRow("same name other case") << "Anna|"
                                              << "anna"
                                              << "Anna|" << QString();
        // Nothing is added; the list is stored in its tidy form.
        QTest::newRow("listed name, list with a blank entry") << "Anna||Bob|"
                                                              << "anna"
                                                              << "Anna|Bob|" << QString();
        QTest::newRow("default user") << "Anna|"
                                      << "DEFAULT"
                                      << "Anna|" << QString();
        QTest::newRow("dots inside a name") << "Anna|"
                                            << "x..y"
                                            << "Anna|x..y|"
                                            << "x..y";
        QTest::newRow("emoji, a whole pair")
            << "Anna|" << QString::fromUcs4(U"Bob \U0001F600") << QString::fromUcs4(U"Anna|Bob \U0001F600|")
            << QString::fromUcs4(U"Bob \U0001F600");
        QTest::newRow("list without bar is lost") << "Anna"
                                                  << "Carl"
                                                  << "Carl|"
                                                  << "Carl";
        // The same letters, one accent composed and one decomposed.
        QTest::newRow("same name other accent form")
            << QStringLiteral("Zo\u00EB|") << QStringLiteral("Zoe\u0308") << QStringLiteral("Zo\u00EB|") << QString();
    }

    // Adds through the Users tab (index 2), then checks the stored list, that the combo stays on
    // Default with no current user stored, and the single message, if any.
    void addingUsers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, added);
        save("Users", stored);
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        addUser(w, typed);
        QCOMPARE(pref("Users"), written);
        QCOMPARE(w->cmbUser->currentIndex(), 0); // an added user is not chosen
        QCOMPARE(pref("currUser"), QStringLiteral("<none>"));
        // An added user is told, with how to make them current; a name already listed adds nothing.
        QCOMPARE(m_env->dialogs.texts(),
                 added.isEmpty() ? QStringList()
                                 : QStringList{"The user \"" + added +
                                               "\" was added. Choose them in the list of users to make them the "
                                               "current user."});
    }

    // A name typed into the user list that is no user does not stay shown once the typing ends,
    // whichever way it ends: the list shows the current user again, and nothing is switched or told.
    void typedNameThatIsNoUserGivesWayToTheCurrentUser_data()
    {
        QTest::addColumn<int>("current"); // row chosen before typing
        QTest::addColumn<QString>("ending");
        QTest::newRow("Default, Return") << 0 << "return";
        QTest::newRow("Default, focus leaves") << 0 << "focus";
        QTest::newRow("Default, Delete") << 0 << "delete";
        QTest::newRow("Anna, Return") << 1 << "return";
        QTest::newRow("Anna, Delete") << 1 << "delete";
    }
    // Types "Zed" over the chosen row and ends by Return, a focus change or Delete; the combo
    // text, index, rows and current user must stay as they were, and no message, not even a delete
    // question, may appear.
    void typedNameThatIsNoUserGivesWayToTheCurrentUser()
    {
        QFETCH(int, current);
        QFETCH(QString, ending);
        save("Users", QStringLiteral("Anna|"));
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        w->cmbUser->setCurrentIndex(current);
        // Taken after choosing, so the row's own switch of current user is part of the baseline.
        const QString user = pref("currUser");
        const QString shown = w->cmbUser->currentText();
        w->activateWindow(); // the focus moves only in the active window
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The line edit needs focus so the focus-leaves ending has focus to lose.
        w->cmbUser->lineEdit()->setFocus();
        w->cmbUser->lineEdit()->selectAll();
        QTest::keyClicks(w->cmbUser->lineEdit(), QStringLiteral("Zed"));
        if (ending == QLatin1String("return"))
            QTest::keyClick(w->cmbUser->lineEdit(), Qt::Key_Return);
        else if (ending == QLatin1String("focus"))
            w->txtAddUser->setFocus();
        else
            click(w->cmdOK1);
        QCOMPARE(w->cmbUser->currentText(), shown);
        QCOMPARE(w->cmbUser->currentIndex(), current);
        QCOMPARE(pref("currUser"), user);
        QCOMPARE(rows(w->cmbUser), (QStringList{"Default", "Anna"}));
        QVERIFY2(m_env->dialogs.messages.isEmpty(), qPrintable(m_env->dialogs.texts().join('|')));
    }

    // shown is text the single refusal message must contain. Invisible and non-character code
    // points are shown as U+FFFD; the override row needs only "evil" and the long row only 40 n's,
    // so those rows check presence, not the whole rendering. Blank and braille-blank rows are
    // matched by the reason given instead.
    void namesThatCannotBeFilesOrListEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // what the message shows of the name
        QTest::newRow("path") << "../evil"
                              << "../evil";
        QTest::newRow("separator") << "a/b"
                                   << "a/b";
        QTest::newRow("list separator") << "Ann|Bob"
                                        << "Ann|Bob";
        QTest::newRow("dot") << "."
                             << ".";
        QTest::newRow("dot dot") << ".."
                                 << "..";
        QTest::newRow("text-direction override") << QStringLiteral("evil\u202Etxt") << "evil";
        // 240 characters passes the 239-byte longest name accepted in
        // longNamesAreAddedDeletedAndAddedAgain.
        QTest::newRow("file name too long") << QString(240, QLatin1Char('n')) << QString(40, QLatin1Char('n'));
        QTest::newRow("blank") << "   "
                               << "";
        // Each looks like "Anna" in every list.
        QTest::newRow("zero-width joiner") << QStringLiteral("An\u200Dna") << QStringLiteral("An\uFFFDna");
        QTest::newRow("variation selector") << QStringLiteral("Anna\uFE0F") << QStringLiteral("Anna\uFFFD");
        QTest::newRow("grapheme joiner") << QStringLiteral("Anna\u034F") << QStringLiteral("Anna\uFFFD");
        QTest::newRow("Hangul filler") << QStringLiteral("Anna\u3164") << QStringLiteral("Anna\uFFFD");
        QTest::newRow("braille blank") << QStringLiteral("Anna\u2800") << QStringLiteral("begins or ends with a blank");
        QTest::newRow("noncharacter U+FFFE") << QStringLiteral("An\uFFFEna") << QStringLiteral("An\uFFFDna");
        QTest::newRow("noncharacter U+FDD0") << QStringLiteral("Anna\uFDD0") << QStringLiteral("Anna\uFFFD");
        QTest::newRow("noncharacter U+10FFFF") << QString::fromUcs4(U"Anna\U0010FFFF") << QStringLiteral("Anna\uFFFD");
        // Half of a pair, as pasted: no file name gives it back.
        QTest::newRow("lone high surrogate") << QString(QStringLiteral("Anna") + QChar(0xD83D))
                                             << QStringLiteral("\"Anna\uFFFD\" holds a broken character");
        QTest::newRow("lone low surrogate") << QString(QChar(0xDE00) + QStringLiteral("Anna"))
                                            << QStringLiteral("\"\uFFFDAnna\" holds a broken character");
    }

    // A refused name gives exactly one message, leaves the combo rows and the stored list as they
    // were, and creates no file in the program folder.
    void namesThatCannotBeFilesOrListEntriesAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        save("Users", QStringLiteral("Anna|"));
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        // The folder listing is taken before the add so any new file shows as a difference.
        const QStringList files = QDir(modTessaly::programFolder()).entryList(QDir::Files);
        addUser(w, typed);
        QCOMPARE(m_env->dialogs.messages.size(), 1);
        QVERIFY2(m_env->dialogs.messages.first().text.contains(shown), qPrintable(m_env->dialogs.texts().first()));
        QCOMPARE(rows(w->cmbUser), (QStringList{"Default", "Anna"}));
        QCOMPARE(pref("Users"), QStringLiteral("Anna|"));
        QCOMPARE(QDir(modTessaly::programFolder()).entryList(QDir::Files), files); // no stray file
    }

    // A name an older version let into the user list, which cannot be a file: choosing it is
    // refused with the reason, the current user stays, and no file is made for it. (A lone
    // surrogate never comes back from the preferences as it went in; the database's own road
    // refuses it: tst_TVDatabases.)
    void storedNameThatCannotBeAFileIsNotChosen_data()
    {
        // says is the start of the expected reason: the offending character for names holding a
        // separator, and a general refusal for "..".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("says");
        QTest::newRow("path separator") << "../Anna"
                                        << "\"../Anna\" cannot be used because it contains \"/\"";
        QTest::newRow("backslash") << "a\\b"
                                   << "\"a\\b\" cannot be used because it contains";
        QTest::newRow("dot dot") << ".."
                                 << "\"..\" cannot be used as a user name";
    }
    // A stored bad name is listed as written, but choosing it gives one message and changes
    // neither the current user, nor the database path, nor the folder's files.
    void storedNameThatCannotBeAFileIsNotChosen()
    {
        QFETCH(QString, stored);
        QFETCH(QString, says);
        // The bar is added because text without a closing bar is not listed.
        save("Users", stored + QLatin1Char('|'));
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        const QString userData = settingsLinks::userDatabase();
        const QStringList files = QDir(modTessaly::programFolder()).entryList(QDir::Files);
        QCOMPARE(rows(w->cmbUser), (QStringList{"Default", stored}));

        w->cmbUser->setCurrentIndex(1);
        QCOMPARE(m_env->dialogs.messages.size(), 1);
        QVERIFY2(m_env->dialogs.texts().first().contains(says), qPrintable(m_env->dialogs.texts().first()));
        QCOMPARE(pref("currUser"), QStringLiteral("<none>"));
        QCOMPARE(settingsLinks::userDatabase(), userData);
        QCOMPARE(QDir(modTessaly::programFolder()).entryList(QDir::Files), files); // no stray file
    }

    // Walks Delete through three cases: with Default shown it is refused with a message; after
    // choosing Anna, Cancel on the question changes nothing; OK removes Anna, and since choosing
    // her made her current, Default becomes current with USER.DAT.
    void deletingUsers()
    {
        save("Users", QStringLiteral("Anna|Bob|"));
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);

        click(w->cmdOK1); // the default user is shown
        QCOMPARE(m_env->dialogs.texts(), QStringList{QStringLiteral("You cannot delete the default user.")});

        // Choosing row 1 makes Anna current, as the later compare confirms.
        w->cmbUser->setCurrentIndex(1);
        m_env->dialogs.messages.clear();
        // The recorded question returns Cancel, so the delete must stop there.
        m_env->dialogs.answer = platform::MsgResult::Cancel;
        click(w->cmdOK1);
        QCOMPARE(m_env->dialogs.texts(), QStringList{QStringLiteral("Are you sure you want to delete Anna?")});
        QCOMPARE(pref("Users"), QStringLiteral("Anna|Bob|"));

        // Anna is the current user: after her delete the default user is, and the user is told.
        QCOMPARE(pref("currUser"), QStringLiteral("Anna"));
        m_env->dialogs.answer = platform::MsgResult::Ok;
        m_env->dialogs.messages.clear();
        click(w->cmdOK1);
        QCOMPARE(rows(w->cmbUser), (QStringList{"Default", "Bob"}));
        QCOMPARE(pref("Users"), QStringLiteral("Bob|"));
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
        QCOMPARE(w->cmbUser->currentText(), QStringLiteral("Default"));
        // The default user's database is named USER.DAT, with no name between.
        QVERIFY(settingsLinks::userDatabase().endsWith(QLatin1String("/USER.DAT")));
        QCOMPARE(m_env->dialogs.texts(), (QStringList{QStringLiteral("Are you sure you want to delete Anna?"),
                                                      QStringLiteral("The default user is now the current user.")}));
    }

    // Delete acts on the typed text, not the chosen row: typing Bob over chosen Anna removes Bob
    // and leaves Anna current with her database path unchanged. The question's cancel button takes
    // the MSG_CANCEL translation.
    void deletingAnotherUserKeepsTheCurrentOne()
    {
        modLanguages::detail::setLangData({QStringLiteral("<MSG_CANCEL>Abbrechen</MSG_CANCEL>")});
        save("Users", QStringLiteral("Anna|Bob|"));
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        w->cmbUser->setCurrentIndex(1); // Anna chosen
        const QString annaFile = settingsLinks::userDatabase();
        w->cmbUser->lineEdit()->selectAll();
        QTest::keyClicks(w->cmbUser->lineEdit(), QStringLiteral("Bob")); // typed, not chosen
        click(w->cmdOK1);
        QCOMPARE(m_env->dialogs.texts(), QStringList{QStringLiteral("Are you sure you want to delete Bob?")});
        QCOMPARE(m_env->dialogs.messages.first().cancelText, QStringLiteral("Abbrechen")); // in the user's language
        QCOMPARE(pref("Users"), QStringLiteral("Anna|"));
        QCOMPARE(pref("currUser"), QStringLiteral("Anna"));
        QCOMPARE(w->cmbUser->currentText(), QStringLiteral("Anna"));
        QCOMPARE(settingsLinks::userDatabase(), annaFile);
    }

    // Delete's question is a window of its own: while it is asked the typed name loses the focus,
    // which the list box would take as that name chosen. The name typed is deleted (or, on Cancel,
    // left listed) and nobody is made the current user on the way.
    void deletingATypedUserSwitchesNobody_data()
    {
        QTest::addColumn<QString>("current"); // the current user before
        QTest::addColumn<bool>("sure");       // the answer to the question
        QTest::newRow("Anna current, OK") << "Anna" << true;
        QTest::newRow("Anna current, Cancel") << "Anna" << false;
        QTest::newRow("default user current, OK") << "Default" << true;
        QTest::newRow("default user current, Cancel") << "Default" << false;
    }
    // The question takes the focus, as a real window would, so the typed name loses it mid-delete.
    // Neither answer may switch the current user or the database; OK removes Bob and Cancel keeps
    // him listed and choosable.
    void deletingATypedUserSwitchesNobody()
    {
        QFETCH(QString, current);
        QFETCH(bool, sure);
        save("Users", QStringLiteral("Anna|Bob|"));
        save("currUser", current);
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        // Read before typing: after OK the combo must show this user again.
        const QString shown = w->cmbUser->currentText();
        const QString dataBefore = settingsLinks::userDatabase();
        w->activateWindow(); // the focus moves only in the active window
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->cmbUser->lineEdit()->setFocus();
        w->cmbUser->lineEdit()->selectAll();
        QTest::keyClicks(w->cmbUser->lineEdit(), QStringLiteral("Bob"));
        m_env->dialogs.takesFocus = true;
        m_env->dialogs.answer = sure ? platform::MsgResult::Ok : platform::MsgResult::Cancel;
        click(w->cmdOK1);
        QCOMPARE(m_env->dialogs.texts(), QStringList{QStringLiteral("Are you sure you want to delete Bob?")});
        QCOMPARE(pref("currUser"), current);
        QCOMPARE(pref("Users"), sure ? QStringLiteral("Anna|") : QStringLiteral("Anna|Bob|"));
        QCOMPARE(settingsLinks::userDatabase(), dataBefore);
        if (sure)
            QCOMPARE(w->cmbUser->currentText(), shown); // the user in force
        QCOMPARE(rows(w->cmbUser), sure ? (QStringList{"Default", "Anna"}) : (QStringList{"Default", "Anna", "Bob"}));
        // A later choice of Bob from the list still makes him the current user.
        if (!sure) {
            // After Cancel Bob is still row 2, and choosing him now switches as normal.
            w->cmbUser->setCurrentIndex(2);
            QCOMPARE(pref("currUser"), QStringLiteral("Bob"));
        }
    }

    // The stored current user Anna opens as text with index -1, so Delete must go by the shown
    // text: it removes Anna and makes Default current.
    void deletingTheCurrentUserShownAsText()
    {
        save("Users", QStringLiteral("Anna|Bob|"));
        save("currUser", QStringLiteral("Anna"));
        frmSetup* w = open();
        QCOMPARE(w->cmbUser->currentText(), QStringLiteral("Anna"));
        QCOMPARE(w->cmbUser->currentIndex(), -1);
        w->TabPanel1->setCurrentIndex(2);
        click(w->cmdOK1);
        QCOMPARE(m_env->dialogs.texts(), (QStringList{QStringLiteral("Are you sure you want to delete Anna?"),
                                                      QStringLiteral("The default user is now the current user.")}));
        QCOMPARE(pref("Users"), QStringLiteral("Bob|")); // the user named in the question is the one removed
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
    }

    // Anna is deleted and added again: the new Anna starts without the old one's marks, which are
    // kept aside. So does a name whose file an older version left behind after a delete.
    void reAddedUserStartsEmpty_data()
    {
        QTest::addColumn<bool>("current"); // Anna is the current user when she is deleted
        QTest::newRow("another user") << false;
        QTest::newRow("the current user") << true;
    }
    // Gives Anna a favourite on channel 7, a rating on 8 and a TV user value, then deletes her as
    // the current user or as text typed over chosen Bob. Her file must be renamed to a
    // USERAnna.DAT.deleted-* name that still holds the favourite, and re-added Anna gets the same
    // path with no marks.
    void reAddedUserStartsEmpty()
    {
        QFETCH(bool, current);
        save("Users", QStringLiteral("Anna|Bob|"));
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        // findText gives the row of the name; the lambda returns the database path the choice puts
        // in force.
        const auto choose = [w](const QString& name) {
            w->cmbUser->setCurrentIndex(w->cmbUser->findText(name));
            return settingsLinks::userDatabase();
        };
        const QString anna = choose(QStringLiteral("Anna"));
        QVERIFY(channeldb::saveFavorite(anna, 7, true).stored);
        QVERIFY(channeldb::saveRating(anna, 8, 4).stored);
        // Written while Anna is current; re-added Anna must read the default "0" for it.
        settingsLinks::standInDatabases().saveTVUserData(QStringLiteral("Seen Channel"), QStringLiteral("1"));
        if (!current) {
            choose(QStringLiteral("Bob"));
            w->cmbUser->lineEdit()->selectAll();
            QTest::keyClicks(w->cmbUser->lineEdit(), QStringLiteral("Anna")); // shown, not chosen
        }
        click(w->cmdOK1);
        QCOMPARE(pref("currUser"), current ? QStringLiteral("Default") : QStringLiteral("Bob"));
        QCOMPARE(pref("Users"), QStringLiteral("Bob|"));
        QVERIFY(!QFile::exists(anna));
        // The glob matches only files set aside for Anna.
        const QStringList kept =
            QDir(QFileInfo(anna).path()).entryList({QStringLiteral("USERAnna.DAT.deleted-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QFileInfo(anna).path() + QLatin1Char('/') + kept.first();
        QCOMPARE(channeldb::readUserMarks(keptPath, 7).favorite, true);

        addUser(w, QStringLiteral("Anna"));
        QCOMPARE(choose(QStringLiteral("Anna")), anna);
        QCOMPARE(channeldb::readUserMarks(anna, 7).favorite, false);
        QCOMPARE(channeldb::readUserMarks(anna, 8).rating, 0);
        QCOMPARE(settingsLinks::standInDatabases().getTVUserData(QStringLiteral("Seen Channel"), QStringLiteral("0")),
                 QStringLiteral("0"));

        // A file left by a user deleted before files were set aside is set aside when the name is added.
        const QString carl = QFileInfo(anna).path() + QStringLiteral("/USERCarl.DAT");
        // A copy of the set-aside file stands for a file a deleted Carl left behind; adding Carl
        // must set it aside, so his database starts without the favourite.
        QVERIFY(QFile::copy(keptPath, carl));
        addUser(w, QStringLiteral("Carl"));
        QVERIFY(!QFile::exists(carl));
        QCOMPARE(channeldb::readUserMarks(choose(QStringLiteral("Carl")), 7).favorite, false);
        // Added names go to the end of the list.
        QCOMPARE(pref("Users"), QStringLiteral("Bob|Anna|Carl|"));
    }

    // Every file made from a user name keeps within the file system's 255 bytes, the name a deleted
    // user's data is set aside under too: the longest names go the whole way (added where an
    // earlier user of the name left a file, chosen, deleted, added again), each file set aside.
    void longNamesAreAddedDeletedAndAddedAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");
        QTest::newRow("223 bytes") << QString(223, QLatin1Char('a')) << 223;
        QTest::newRow("224 bytes") << QString(224, QLatin1Char('b')) << 224;
        QTest::newRow("239 bytes, the longest") << QString(239, QLatin1Char('c')) << 239;
        QTest::newRow("56 emoji") << QString::fromUcs4(U"\U0001F600").repeated(56) << 224;
    }
    // Names are ASCII or four-byte emoji, so 56 emoji encode to 224 bytes, as the first compare
    // checks. With "USER" and ".DAT" the 239-byte name makes a 247-byte file name.
    void longNamesAreAddedDeletedAndAddedAgain()
    {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        QCOMPARE(QFile::encodeName(name).size(), bytes);
        const QString folder = modTessaly::programFolder();
        const QString data = folder + QStringLiteral("/USER") + name + QStringLiteral(".DAT");
        // Lists set-aside user files, dropping side files whose names end -wal, -shm or -journal,
        // so each count is one per database.
        const auto setAside = [&] {
            QStringList kept = QDir(folder).entryList({QStringLiteral("USER*.DAT.deleted-*")}, QDir::Files);
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [](const QString& f) { return f.endsWith(QLatin1String("-wal")) ||
                                                                    f.endsWith(QLatin1String("-shm")) ||
                                                                    f.endsWith(QLatin1String("-journal")); }),
                       kept.end());
            return kept;
        };
        // Returns the set-aside files holding a favourite on the channel, telling whose data each
        // file kept.
        const auto markedIn = [&](int channel) {
            QStringList holding;
            for (const QString& file : setAside())
                if (channeldb::readUserMarks(folder + QLatin1Char('/') + file, channel).favorite)
                    holding << file;
            return holding;
        };
        // An earlier user of the name left a file behind.
        const channeldb::UserStore left = channeldb::openUserDatabase(name);
        QCOMPARE(int(left.state), int(channeldb::UserStore::Ready));
        QCOMPARE(left.path, data);
        QVERIFY(channeldb::saveFavorite(data, 7, true).stored);

        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        addUser(w, name);
        QCOMPARE(pref("Users"), name + QLatin1Char('|'));
        // Adding sets the existing file aside, so the path is free for the new user.
        QVERIFY(!QFile::exists(data));
        QCOMPARE(markedIn(7).size(), 1);

        w->cmbUser->setCurrentIndex(w->cmbUser->findText(name));
        QCOMPARE(pref("currUser"), name);
        QCOMPARE(settingsLinks::userDatabase(), data);
        QVERIFY(channeldb::saveFavorite(data, 8, true).stored);

        m_env->dialogs.messages.clear();
        click(w->cmdOK1);
        QCOMPARE(m_env->dialogs.texts(), (QStringList{QStringLiteral("Are you sure you want to delete %1?").arg(name),
                                                      QStringLiteral("The default user is now the current user.")}));
        // Removing the only user stores an empty string, not an unset key.
        QCOMPARE(pref("Users"), QString());
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
        QVERIFY(!QFile::exists(data));
        QCOMPARE(markedIn(8).size(), 1);

        m_env->dialogs.messages.clear();
        addUser(w, name);
        QCOMPARE(m_env->dialogs.messages.size(), 1);
        QVERIFY2(m_env->dialogs.texts().first().contains(QLatin1String("was added")),
                 qPrintable(m_env->dialogs.texts().first()));
        w->cmbUser->setCurrentIndex(w->cmbUser->findText(name));
        QCOMPARE(settingsLinks::userDatabase(), data);
        QVERIFY(!channeldb::readUserMarks(data, 7).favorite && !channeldb::readUserMarks(data, 8).favorite);
        // Both old files are kept, each under a name the file system took with room for its journal.
        QCOMPARE(setAside().size(), 2);
        // Adding "-journal" (8 bytes) to each set-aside name must still fit in 255 bytes.
        for (const QString& file : setAside())
            QVERIFY2(QFile::encodeName(file + QStringLiteral("-journal")).size() <= 255, qPrintable(file));
    }

    // Choosing Anna stores her as current and creates USERAnna.DAT; choosing row 0 goes back to
    // Default and USER.DAT.
    void choosingAUserSwitchesItsDatabase()
    {
        save("Users", QStringLiteral("Anna|"));
        frmSetup* w = open();
        w->cmbUser->setCurrentIndex(1);
        QCOMPARE(pref("currUser"), QStringLiteral("Anna"));
        const QString annaFile = settingsLinks::userDatabase();
        QVERIFY(annaFile.endsWith(QLatin1String("/USERAnna.DAT")));
        QVERIFY(QFile::exists(annaFile));

        w->cmbUser->setCurrentIndex(0);
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
        QVERIFY(settingsLinks::userDatabase().endsWith(QLatin1String("/USER.DAT")));
    }

    // A name stored by an older version that the program now refuses is never made the current user.
    void choosingARefusedStoredNameChangesNothing()
    {
        // Row 0 is Default, so the refused name is row 1.
        save("Users", QStringLiteral("../evil|Anna|"));
        frmSetup* w = open();
        const QString before = settingsLinks::userDatabase();
        w->cmbUser->setCurrentIndex(1);
        QCOMPARE(m_env->dialogs.messages.size(), 1);
        QVERIFY(m_env->dialogs.messages.first().text.contains(QStringLiteral("../evil")));
        QCOMPARE(pref("currUser"), QStringLiteral("<none>"));
        QCOMPARE(settingsLinks::userDatabase(), before);
    }

    // Names stored before the program refused look-alikes (as new names now are, see above) keep
    // working: each is chosen with its own database.
    void storedLookAlikesStayUsable()
    {
        // A leading blank and a zero-width joiner, both refused by the add path, stay usable when
        // stored; each file name is "USER", the name unchanged and ".DAT".
        save("Users", QStringLiteral(" Anna|Bo\u200Db|"));
        frmSetup* w = open();
        w->TabPanel1->setCurrentIndex(2);
        w->cmbUser->setCurrentIndex(1);
        QCOMPARE(pref("currUser"), QStringLiteral(" Anna"));
        QVERIFY(settingsLinks::userDatabase().endsWith(QLatin1String("/USER Anna.DAT")));
        w->cmbUser->setCurrentIndex(2);
        QCOMPARE(pref("currUser"), QStringLiteral("Bo\u200Db"));
        QVERIFY(settingsLinks::userDatabase().endsWith(QStringLiteral("/USERBo\u200Db.DAT")));
        QVERIFY(QFile::exists(settingsLinks::userDatabase()));
        QVERIFY(m_env->dialogs.messages.isEmpty());
    }

    // Default is shown as its translation "Standard" but stored as "Default".
    void defaultUserIsStoredUntranslated()
    {
        modLanguages::detail::setLangData({QStringLiteral("<MSG_DEFAULTUSER>Standard</MSG_DEFAULTUSER>")});
        save("Users", QStringLiteral("Anna|"));
        save("currUser", QStringLiteral("Anna"));
        frmSetup* w = open();
        QCOMPARE(rows(w->cmbUser), (QStringList{"Standard", "Anna"}));
        w->cmbUser->setCurrentIndex(0);
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
    }
};

// Registers the class with the project's test runner; the moc include supplies the Q_OBJECT code
// for a class declared in a .cpp file.
CORVANE_TEST(tst_frmSetup)
#include "tst_frmSetup.moc"

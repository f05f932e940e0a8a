/*
 * Tests frmStartup's start-up decision: which single window it shows for the stored preferences,
 * that deciding writes nothing and can be repeated, and that the startup window has no menus. It
 * also checks what modHalvern::eventAppOpen prepares: the brand name, the preferences store's path
 * and the language. Each test works in its own TempProgramFolder. cleanup closes every window and
 * resets hvAppStore, so one row's state does not reach the next.
 */
#include "DialogRecorder.h"
#include "RoadHelpers.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/MenuBarEmpty.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTest>

// Lets an optional be a data column, so a row can tell an absent preference row (none) from a
// stored empty string (v("")).
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
const std::optional<QString> none;
// Always gives a present value, even for an empty literal.
std::optional<QString> v(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

class tst_StartupDecision : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        road::closeAll();
        modHalvern::hvAppStore = false;
    }

    // Stored preferences (none: no row) -> the one window the decision shows.
    void doOpenShowsOneWindow_data()
    {
        QTest::addColumn<bool>("appStore");
        QTest::addColumn<std::optional<QString>>("agreement");
        QTest::addColumn<std::optional<QString>>("choseLang");
        QTest::addColumn<std::optional<QString>>("location");
        QTest::addColumn<QString>("shown");

        // From the rows: without hvAppStore, any non-empty agreement passes frmAgreement, then any
        // non-empty ChoseLang passes frmLangs to frmSplash, and the location is ignored. With
        // hvAppStore the other two rows are ignored, and an absent location or lower-case "false"
        // shows frmLocation, while "True", empty or other text shows frmMain.
        QTest::newRow("first start") << false << none << none << none << "frmAgreement";
        QTest::newRow("agreement stored empty") << false << v("") << v("True") << none << "frmAgreement";
        QTest::newRow("any agreement text counts") << false << v("False") << none << none << "frmLangs";
        QTest::newRow("language pending") << false << v("True") << none << v("True") << "frmLangs";
        QTest::newRow("language stored empty") << false << v("True") << v("") << none << "frmLangs";
        QTest::newRow("ready") << false << v("True") << v("True") << none << "frmSplash";
        QTest::newRow("ready, any text") << false << v("x") << v("False") << v("True") << "frmSplash";
        QTest::newRow("store: no location row") << true << none << none << none << "frmLocation";
        QTest::newRow("store: false in lower case") << true << none << none << v("false") << "frmLocation";
        QTest::newRow("store: True") << true << none << none << v("True") << "frmMain";
        QTest::newRow("store: empty") << true << v("True") << v("True") << v("") << "frmMain";
        QTest::newRow("store: other text") << true << none << none << v("no") << "frmMain";
    }
    void doOpenShowsOneWindow()
    {
        QFETCH(bool, appStore);
        QFETCH(std::optional<QString>, agreement);
        QFETCH(std::optional<QString>, choseLang);
        QFETCH(std::optional<QString>, location);
        QFETCH(QString, shown);

        testsupport::TempProgramFolder folder;
        // The paths are set before the database is made, so the rows below land in this test's
        // folder.
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        // A none value writes no row at all, unlike v(""), which writes an empty one.
        const auto store = [](const char* key, const std::optional<QString>& value) {
            if (value)
                modTessaly::savePrefsData(QLatin1String(key), *value);
        };
        store("UserAgreement2", agreement);
        store("ChoseLang", choseLang);
        store("ChooseLocation2", location);
        modHalvern::hvAppStore = appStore;

        frmStartup* startup = frmStartup::instance(); // its open handler decides once
        QVERIFY(!startup->isVisible());
        QCOMPARE(road::visibleWindows(), QStringList{shown});
        // frmCallingName is "Startup" only when the decision opened frmLangs, and empty otherwise.
        QCOMPARE(modLanguages::frmCallingName,
                 shown == QLatin1String("frmLangs") ? QStringLiteral("Startup") : QString());

        // Deciding writes nothing, and deciding again shows the same single window.
        startup->doOpen();
        QCOMPARE(road::visibleWindows(), QStringList{shown});
        // With "-" as the default, an absent agreement row must still be absent and a stored one
        // unchanged.
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("UserAgreement2"), QStringLiteral("-")),
                 agreement.value_or(QStringLiteral("-")));
    }

    void startupWindowCarriesNoMenus()
    {
        testsupport::TempProgramFolder folder;
        frmStartup* startup = frmStartup::instance();
        // The window stays hidden with the title "Untitled", and neither the shared MenuBarEmpty
        // nor any menu bar under the window holds an action.
        QCOMPARE(startup->windowTitle(), QStringLiteral("Untitled"));
        QVERIFY(!startup->isVisible());
        QVERIFY(MenuBarEmpty::instance()->actions().isEmpty());
        for (QMenuBar* bar : startup->findChildren<QMenuBar*>())
            QVERIFY(bar->actions().isEmpty());
    }

    void openEventPreparesStoreAndLanguage_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("strLang");
        QTest::newRow("no row: the system's language") << none << modLanguages::constLang();
        QTest::newRow("stored empty: English") << v("") << "English - English";
        QTest::newRow("stored") << v("German - Deutsch") << "German - Deutsch";
    }
    void openEventPreparesStoreAndLanguage()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, strLang);
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        // The store is made beforehand only when a value is to be stored; in the no-row case
        // eventAppOpen must create it, which the exists check below confirms.
        if (stored) {
            QDir().mkpath(folder.programFolder());
            modTessaly::setDBPaths();
            modTessaly::createDatabase();
            modTessaly::savePrefsData(QStringLiteral("Language"), *stored);
        }
        modHalvern::hvProgName = QStringLiteral("Changed"); // doHalvern sets the brand again
        modHalvern::eventAppOpen();
        QCOMPARE(modHalvern::hvProgName, QStringLiteral("Corvane"));
        QCOMPARE(modTessaly::DBPrefs, folder.dataHome() + QStringLiteral("/Corvane/prefs.rsd"));
        QVERIFY(QFile::exists(modTessaly::DBPrefs));
        QCOMPARE(modLanguages::strLang, strLang);
        QCOMPARE(modLanguages::aLangList, modLanguages::ListLangs());
        // No dialog may appear during the open event, in any row.
        QVERIFY(rec.messages.isEmpty());
    }

    void brandAddressesComeFromTheDeploymentSettings()
    {
        // The website address ends in "/?r=s" with no doubled slash, the channel address is a
        // prefix of the deployment setting, and the channel and translation addresses end without
        // a slash.
        QVERIFY(modHalvern::hvWebsiteURL.endsWith(QStringLiteral("/?r=s")));
        QVERIFY(!modHalvern::hvWebsiteURL.contains(QStringLiteral("//?")));
        QVERIFY(modHalvern::hvWebsiteURL.startsWith(QStringLiteral(CORVANE_WEBSITE_URL)));
        QVERIFY(QStringLiteral(CORVANE_CHANNELDB_URL).startsWith(modHalvern::hvChannelDBURL));
        QVERIFY(!modHalvern::hvChannelDBURL.endsWith(QLatin1Char('/')));
        QVERIFY(!modHalvern::hvTranslationURL.endsWith(QLatin1Char('/')));
    }
};

CORVANE_TEST(tst_StartupDecision)
#include "tst_StartupDecision.moc"

// A language picked while other windows are open: each of them reads in it, what they tell of a
// state included, and nothing they show changes what it stands for. With translation switched off
// (Make File) they keep every text.
#include "DialogRecorder.h"
#include "LangFixtures.h"
#include "TestRegistry.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "localization/frmHelp.h"
#include "localization/frmLangs.h"
#include "mainwindow/frmAbout.h"
#include "net/frmProxy.h"
#include "settings/SettingsLinks.h"
#include "settings/frmAdd.h"
#include "settings/frmLocation.h"
#include "settings/frmSetup.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace langtest;

namespace {
// Picks a language in the chooser opened from the main menu, as the user does.
void pick(const QString& language)
{
    // Emitting activated by hand stands in for a choice from the list, because setCurrentIndex
    // alone never emits activated, which QComboBox sends only for a user's choice. The calling
    // name FRMMAIN makes the chooser treat the pick as one made from the main menu.
    modLanguages::frmCallingName = QStringLiteral("FRMMAIN");
    frmLangs* w = frmLangs::instance();
    const int row = w->cmbLang->findText(language);
    // A language missing from the list fails the test and leaves pick before any row is set.
    // QVERIFY returns only from the function it is in, so the calling test goes on to its own
    // checks.
    QVERIFY(row >= 0);
    w->cmbLang->setCurrentIndex(row);
    emit w->cmbLang->activated(row);
}

// Closes each of the singleton windows the tests open. Each one is first checked with exists(), so
// that closing never goes through instance(), which the tests use to open a window.
void closeAll()
{
    if (frmLangs::exists())
        frmLangs::instance()->close();
    if (frmSetup::exists())
        frmSetup::instance()->close();
    if (frmProxy::exists())
        frmProxy::instance()->close();
    if (frmUpdate::exists())
        frmUpdate::instance()->close();
    if (frmAdd::exists())
        frmAdd::instance()->close();
    if (frmHelp::exists())
        frmHelp::instance()->close();
    if (frmAbout::exists())
        frmAbout::instance()->close();
    if (frmLocation::exists())
        delete frmLocation::instance(); // its close would open the main window
    // Runs the deletions queued while closing, so the windows are gone before the next data row
    // starts rather than at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clears the state that pick and the tests set, so that neither a calling name nor a
    // "translation off" row carries into the next row.
    modLanguages::frmCallingName.clear();
    modLanguages::bNoTrans = false;
}

QString pref(const char* key)
{
    return modTessaly::getPrefsData(QLatin1String(key), QStringLiteral("<none>"));
}
} // namespace

class tst_OpenWindowsLanguage : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs cleanup after every test function and after each data row, also when a check
    // left the function early. It is the one place where windows are closed.
    void cleanup() { closeAll(); }

    // Makes three rows for each window: German picked while English is in force, English picked
    // while German is in force, and German picked with translation off, where the window must keep
    // its English texts.
    void openWindowsFollowThePick_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("translating"); // false: translation switched off
        QTest::addColumn<QString>("from");     // the language in force when the window opens
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("told"); // what the window tells, after the picks
        // Each list must hold as many texts as the window's shown lambda returns, and in the same
        // order.
        struct Told {
            const char* window;
            QStringList german, english, untranslated;
        };
        // The empty third text of the running update stands for a hidden error label: shown then
        // gives a null QString, which compares equal to an empty one.
        const QList<Told> windows{
            {"preferences",
             {"Einstellungen", "Standard", "Standard", "Keine - Alle zeigen"},
             {"Preferences", "Default", "Default", "None - Show All"},
             {"Preferences", "Default", "Default", "None - Show All"}},
            {"connection settings",
             {"Verbindungseinstellungen", "Manuell: Proxy aktiv"},
             {"Connection Settings", "Manual: Proxy Enabled"},
             {"Connection Settings", "Manual: Proxy Enabled"}},
            {"update, failed",
             {"Aktualisierung", "Schließen",
              "Die Aktualisierung konnte nicht verwendet werden: Die Antwort des Dienstes ist keine Aktualisierung "
              "(eine Fehlerseite oder ein anderer Text). Es wurde nichts geändert; bitte versuchen Sie es später "
              "erneut."},
             {"Update", "Close",
              "The update could not be used: the service's reply is not an update (an error page or other text). "
              "Nothing was changed; please try again later."},
             {"Update", "Close",
              "The update could not be used: the service's reply is not an update (an error page or other text). "
              "Nothing was changed; please try again later."}},
            {"update, running",
             {"Aktualisierung", "Abbrechen", ""},
             {"Update", "Cancel", ""},
             {"Update", "Cancel", ""}},
            {"add content",
             {"Inhalt hinzufügen", "Mein Sendername"},
             {"Add Content", "My Channel Name"},
             {"Add Content", "My Channel Name"}},
            // The help page is the language's own, whichever way the pick goes.
            {"help",
             {"Corvane Hilfe", "Inhaltsverzeichnis", "Erste Schritte"},
             {"Corvane Help", "Table of Contents", "Getting started"},
             {"Corvane Help", "Table of Contents", "Getting started"}},
            {"about",
             {"Über Corvane", "Besuchen Sie uns!"},
             {"About Corvane", "Check Us Out!"},
             {"About Corvane", "Check Us Out!"}},
            {"getting started",
             {"Erste Schritte", "Keine - Alle zeigen"},
             {"Getting Started", "None - Show All"},
             {"Getting Started", "None - Show All"}},
        };
        // These are the texts as the chooser lists them; findText in pick needs them exactly.
        const QString english = QStringLiteral("English - English");
        const QString german = QStringLiteral("German - Deutsch");
        for (const Told& w : windows) {
            // The window name is the row tag, with a suffix for the other rows, for example
            // "update, failed, translation off".
            QTest::addRow("%s", w.window) << w.window << true << english << german << w.german;
            QTest::addRow("%s, back to English", w.window) << w.window << true << german << english << w.english;
            QTest::addRow("%s, translation off", w.window) << w.window << false << english << german << w.untranslated;
        }
    }
    void openWindowsFollowThePick()
    {
        QFETCH(QString, window);
        QFETCH(bool, translating);
        QFETCH(QString, from);
        QFETCH(QString, picked);
        QFETCH(QStringList, told);
        ShippedLanguages f;
        testsupport::DialogRecorder rec;
        modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("3"));
        // The window opens in the "from" language, so the pick always moves from one loaded
        // language to the other.
        modLanguages::strLang = from;
        modLanguages::LoadLang(from);

        // Each branch opens its window now, in the "from" language, and stores a lambda that reads
        // its texts. The lambda is called only after the pick, so it sees the window as the pick
        // left it.
        std::function<QStringList()> shown;
        if (window == QLatin1String("preferences")) {
            frmSetup* w = frmSetup::instance();
            w->TabPanel1->setCurrentIndex(2);
            shown = [w] {
                // The rows expect the first item and the current item to read the same, so the
                // default user's row must be both first and current.
                return QStringList{w->windowTitle(), w->cmbUser->itemText(0), w->cmbUser->currentText(),
                                   w->cmbCountry->currentText()};
            };
        } else if (window == QLatin1String("connection settings")) {
            frmProxy* w = frmProxy::instance();
            shown = [w] { return QStringList{w->windowTitle(), w->txtStatus->text()}; };
        } else if (window.startsWith(QLatin1String("update"))) {
            frmUpdate* w = frmUpdate::instance();
            // Every update row starts a run; the running rows stop here, with the button reading
            // Cancel and no error shown.
            w->beginRun();
            if (window == QLatin1String("update, failed")) {
                channeldb::UpdateResult result;
                result.status = channeldb::UpdateResult::DownloadFailed;
                result.reason = channeldb::UpdateResult::NotAnUpdate;
                // Ends the run with a download that failed because the reply was not an update.
                // The close button and the reason sentence must then read in the picked language.
                w->endRun(result);
            }
            shown = [w] {
                // isVisibleTo(w) asks whether the label would show if w did. The window is never
                // shown in this test, so isVisible would be false for every label.
                return QStringList{w->windowTitle(), w->cmdClose->text(),
                                   w->lblError->isVisibleTo(w) ? w->lblError->text() : QString()};
            };
        } else if (window == QLatin1String("help")) {
            frmHelp* w = frmHelp::instance();
            shown = [w] {
                // value() gives an empty QString past the last line, so a page shorter than two
                // lines fails the compare rather than reading out of range.
                const QStringList lines = w->HTMLViewer1->toPlainText().split(QLatin1Char('\n'));
                return QStringList{w->windowTitle(), lines.value(0), lines.value(1)};
            };
        } else if (window == QLatin1String("about")) {
            frmAbout* w = frmAbout::instance();
            shown = [w] { return QStringList{w->windowTitle(), w->txtWebsite->text()}; };
        } else if (window == QLatin1String("getting started")) {
            frmLocation* w = frmLocation::instance();
            shown = [w] { return QStringList{w->windowTitle(), w->cmbCountry->currentText()}; };
        } else {
            // Only "add content" is left to reach this branch.
            frmAdd* w = frmAdd::instance();
            shown = [w] { return QStringList{w->windowTitle(), w->txtName->placeholderText()}; };
        }
        // Translation is switched off after the window opened in the "from" language and before
        // the pick. Only the pick then runs without translation.
        modLanguages::bNoTrans = !translating;
        pick(picked);
        QCOMPARE(shown(), told);
        // On failure every recorded message is printed, joined by bars.
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join('|')));
    }

    // The default user's row stands for the default user in whichever language it was written:
    // choosing it after a pick makes the default user current (never a user named after its
    // words), and saving the list stores the users only.
    void theDefaultUsersRowOutlivesAPick_data()
    {
        // The same steps run once with translation on and once with it off.
        QTest::addColumn<bool>("translating");
        QTest::newRow("translating") << true;
        QTest::newRow("translation off") << false;
    }
    void theDefaultUsersRowOutlivesAPick()
    {
        QFETCH(bool, translating);
        ShippedLanguages f;
        testsupport::DialogRecorder rec;
        settingsLinks::standInDatabases() = {};
        // With the stored list "Anna|", the user combo holds the default user's row at index 0 and
        // Anna at index 1, which the selections below rely on.
        modTessaly::savePrefsData(QStringLiteral("Users"), QStringLiteral("Anna|"));
        frmSetup* w = frmSetup::instance();
        w->TabPanel1->setCurrentIndex(2);
        modLanguages::bNoTrans = !translating;
        pick(QStringLiteral("German - Deutsch"));

        // Choosing a row stores currUser at once; no OK is needed.
        w->cmbUser->setCurrentIndex(1);
        QCOMPARE(pref("currUser"), QStringLiteral("Anna"));
        w->cmbUser->setCurrentIndex(0);
        // After the German pick, row 0 reads in German, yet selecting it stores "Default", not the
        // words it shows.
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
        QVERIFY(settingsLinks::userDatabase().endsWith(QLatin1String("/USER.DAT")));
        // No user database is made under either of the row's words, German or English.
        for (const char* name : {"Standard", "Default"})
            QVERIFY(!QFile::exists(f.path(QStringLiteral("USER%1.DAT").arg(QLatin1String(name)))));

        w->txtAddUser->setText(QStringLiteral("Carl"));
        w->cmdOK->click();
        // The stored list gains only "Carl|"; the default user's row is never written into it.
        QCOMPARE(pref("Users"), QStringLiteral("Anna|Carl|"));
        // Delete on the default user's row says it cannot be deleted.
        rec.messages.clear();
        // Row 0, the default user's, is still current from the earlier selection.
        w->cmdOK1->click();
        QCOMPARE(rec.texts().size(), 1);
        QCOMPARE(pref("Users"), QStringLiteral("Anna|Carl|"));
        settingsLinks::standInDatabases() = {};
    }
};

CORVANE_TEST(tst_OpenWindowsLanguage)
#include "tst_OpenWindowsLanguage.moc"

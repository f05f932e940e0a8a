/*
 * Checks the exports that feed translators, along with the small lookups around them. getLangXML
 * turns a window's texts into tagged lines. makeTransTemplate and makeLanguageFile write the
 * template and the English language file into the working folder and open them through the dialog
 * recorder. A scan of the sources checks that the English template has a line for every message
 * key the program looks up. The remaining cases cover language-code lookup in the shared file, the
 * fixed language list, the web translation fragment and the comparison of version replies.
 */
#include "DialogRecorder.h"
#include "LangFixtures.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "localization/modProgramSpecific_lang.h"
#include "platform/SaveFile.h"
#include "settings/modCountryList.h"

#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

using namespace langtest;

namespace {
// Sets the object name that the export builds its tag from. Only a non-negative index also sets
// the index property; -1 leaves it unset.
QWidget* named(QWidget* w, const char* name, int index = -1)
{
    w->setObjectName(name);
    if (index >= 0)
        w->setProperty("index", index);
    return w;
}
} // namespace

class tst_Exports : public QObject {
    Q_OBJECT
private slots:
    void windowExport()
    {
        QMainWindow w;
        w.setWindowTitle("Set&up");
        auto* c = new QWidget;
        auto* lay = new QVBoxLayout(c);
        w.setCentralWidget(c);
        // Indexes 0 to 2 give the tags LBLX, LBLX1 and LBLX2, so index 0 adds no suffix.
        for (int i = 0; i < 3; ++i)
            lay->addWidget(named(new QLabel(QString("Label %1").arg(i)), "lblX", i));
        lay->addWidget(named(new QLabel(" "), "lblBlank"));
        lay->addWidget(named(new QLabel("  "), "lblTwo"));
        QWidget* data = named(new QLabel("Channel One"), "lblName"); // shows data: no text to translate
        data->setProperty("holdsData", true);
        lay->addWidget(data);
        // A button reading "untitled" gets no line in the expected output.
        lay->addWidget(named(new QPushButton("untitled"), "cmdU"));
        // The ampersand is dropped from "A & B" and both spaces stay, giving "A  B". Likewise
        // "Set&up" becomes the caption "Setup".
        lay->addWidget(named(new QGroupBox("A & B"), "grpA"));
        auto* tabs = static_cast<QTabWidget*>(named(new QTabWidget, "TabPanel1"));
        tabs->addTab(new QWidget, "Location");
        // The "-" tab is left out, yet the other tabs keep their own index in the tag: TABPANEL10
        // and TABPANEL12.
        tabs->addTab(new QWidget, "-");
        tabs->addTab(new QWidget, "Options");
        lay->addWidget(tabs);
        QToolBar* tb = w.addToolBar("t");
        tb->setObjectName("tbMain");
        tb->addAction("Home")->setObjectName("tiHome");
        tb->addSeparator();
        QMenu* m = w.menuBar()->addMenu("&Languages");
        m->setObjectName("mnuLanguages");
        m->addAction("&Change Language")->setObjectName("mnuChangeLanguages");
        m->addSeparator();
        // The submenu's own title is exported as MNUMORE, but the expected output has no line for
        // the action inside it.
        QMenu* sub = m->addMenu("More");
        sub->setObjectName("mnuMore");
        sub->addAction("Deep")->setObjectName("mnuDeep");

        // The caption comes first, then the widgets, the toolbar action and the menus. The
        // single-space label, the data label and the separators give no line, while the two-space
        // label does.
        QCOMPARE(modLanguages::getLangXML(&w, "frmSetup"),
                 QStringLiteral("<FRMSETUP_CAPTION>Setup</FRMSETUP_CAPTION>\n"
                                "<FRMSETUP_LBLX>Label 0</FRMSETUP_LBLX>\n"
                                "<FRMSETUP_LBLX1>Label 1</FRMSETUP_LBLX1>\n"
                                "<FRMSETUP_LBLX2>Label 2</FRMSETUP_LBLX2>\n"
                                "<FRMSETUP_LBLTWO>  </FRMSETUP_LBLTWO>\n"
                                "<FRMSETUP_GRPA>A  B</FRMSETUP_GRPA>\n"
                                "<FRMSETUP_TABPANEL10>Location</FRMSETUP_TABPANEL10>\n"
                                "<FRMSETUP_TABPANEL12>Options</FRMSETUP_TABPANEL12>\n"
                                "<FRMSETUP_TIHOME>Home</FRMSETUP_TIHOME>\n"
                                "<FRMSETUP_MNULANGUAGES>Languages</FRMSETUP_MNULANGUAGES>\n"
                                "<FRMSETUP_MNUCHANGELANGUAGES>Change Language</FRMSETUP_MNUCHANGELANGUAGES>\n"
                                "<FRMSETUP_MNUMORE>More</FRMSETUP_MNUMORE>\n"));

        QWidget untitled;
        // A window titled UNTITLED exports nothing at all, not even a caption, while an empty
        // title still yields an empty caption line.
        untitled.setWindowTitle("UNTITLED");
        QCOMPARE(modLanguages::getLangXML(&untitled, "X"), QString());
        untitled.setWindowTitle("");
        QCOMPARE(modLanguages::getLangXML(&untitled, "X"), QStringLiteral("<X_CAPTION></X_CAPTION>\n"));
    }

    void languageCodes()
    {
        LangFolder f;
        QCOMPARE(modLanguages::getLangShort("German - Deutsch"), QString()); // no file
        // Two groups share the German name, and the lookup must return the first one's code, "de".
        f.global(langFile(
            "1.0", {{"en", "English - English", {}}, {"de", "German - Deutsch", {}}, {"xx", "German - Deutsch", {}}}));
        // Name matching ignores case, but a leading space makes it fail, so the name is not
        // trimmed.
        QCOMPARE(modLanguages::getLangShort("german - deutsch"), QStringLiteral("de"));
        QCOMPARE(modLanguages::getLangShort("English - English"), QStringLiteral("en"));
        QCOMPARE(modLanguages::getLangShort(" English - English"), QString());
    }

    void translatorTemplates()
    {
        LangFolder f;
        WorkingFolder wf;
        testsupport::DialogRecorder rec;
        f.global(langFile("1.0", {{"de", "German - Deutsch", {}}}));
        // A stale template is put in place to show that it is overwritten, not appended to.
        writeFile(wf.files("Localization.txt"), "old text that must go");
        modLanguages::makeTransTemplate();
        const QString t = readFile(wf.files("Localization.txt"));
        QVERIFY(t.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n<LOCALIZATION_FILE_INFO>\n"
                             "<LOCALIZATION_FILE_VERSION>1.00</LOCALIZATION_FILE_VERSION>\n"));
        QVERIFY(t.contains("<DESCRIPTION>This file contains translations for Corvane software</DESCRIPTION>\n"));
        // There are twelve groups. The one English group, with an empty code, is marked Human, and
        // eleven are marked Computer. Among those is the German group from the shared file, with
        // its items empty.
        QCOMPARE(t.count("<LANGUAGE_GROUP"), 12);
        QCOMPARE(t.count("<TRANSLATION_SOURCE>Human</TRANSLATION_SOURCE>"), 1);
        QCOMPARE(t.count("<TRANSLATION_SOURCE>Computer</TRANSLATION_SOURCE>"), 11);
        QVERIFY(t.contains("<LANGUAGE_GROUP xml:lang=\"de\">\n<LANGUAGE_NAME>German - Deutsch</LANGUAGE_NAME>\n"
                           "<TRANSLATION_SOURCE>Computer</TRANSLATION_SOURCE>\n<TRANSLATION_ITEMS>\n\n"
                           "</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n"));
        QVERIFY(t.contains("<LANGUAGE_GROUP xml:lang=\"\">\n<LANGUAGE_NAME>English - English</LANGUAGE_NAME>\n"));
        QVERIFY(t.endsWith("</LANGUAGE_GROUP>\n"));

        // Program number 0 names the export Translation0.txt.
        modHalvern::hvProgNumber = 0;
        QLabel lbl("Hi");
        lbl.setWindowTitle("Window");
        // The window provider is swapped in for this export only and cleared right after it, so
        // later tests see no stray window.
        modProgramSpecific::setTranslationWindows([&] { return QList<QPair<QWidget*, QString>>{{&lbl, "FRMADD"}}; });
        modProgramSpecific::makeLanguageFile();
        modProgramSpecific::setTranslationWindows({});
        const QString e = readFile(wf.files("Translation0.txt"));
        QVERIFY(e.contains("<VERSION_NOTES>1.0 Added English</VERSION_NOTES>\n<LANGUAGE_GROUP xml:lang=\"en\">\n"
                           "<LANGUAGE_NAME>English</LANGUAGE_NAME>\n<TRANSLATION_ITEMS>\n"
                           "<FRMADD_CAPTION>Window</FRMADD_CAPTION>\n<MSG_TY01>"));
        // The built-in lines, then the messages kept outside the table, each once.
        QVERIFY(e.contains("<MSG_PLAY04>This page could not be opened. The address may be wrong or the server may not "
                           "answer.</MSG_PLAY04>\n<MSG_"));
        QVERIFY(e.contains("<MSG_LOAD06_ONE>video</MSG_LOAD06_ONE>\n"));
        QCOMPARE(e.count("<MSG_TY01>"), 1);
        QVERIFY(e.endsWith("</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n"));
        // Both exports are opened through the recorder, and the second is the English language
        // file.
        QCOMPARE(rec.opened.size(), 2);
        QCOMPARE(rec.opened[1], QUrl::fromLocalFile(wf.files("Translation0.txt")));
        QVERIFY(wf.untouched());
    }

    void anExportThatCannotBeWrittenIsToldAndNotOpened()
    {
        LangFolder f;
        WorkingFolder wf;
        testsupport::DialogRecorder rec;
        writeFile(wf.files("Localization.txt"), "the last template");
        // Makes every save fail by answering true for every path. It is cleared right after the
        // call.
        platform::setSaveFault([](const QString&) { return true; });
        modLanguages::makeTransTemplate();
        platform::setSaveFault({});
        // The refused save leaves the previous template in place, opens nothing and shows one
        // message naming the file.
        QCOMPARE(readFile(wf.files("Localization.txt")), QStringLiteral("the last template"));
        QVERIFY(rec.opened.isEmpty());
        QCOMPARE(rec.texts().size(), 1);
        QVERIFY(rec.texts().first().contains(wf.files("Localization.txt")));
    }

    // Every message key the sources look up has a line in the English template, so translators see it.
    void templateHoldsEveryKeyTheProgramLooksUp()
    {
        const QString text = modProgramSpecific::languageFileText({});
        // Captures a MSG_ key written in a string literal, together with the one character after
        // it.
        static const QRegularExpression literal(QStringLiteral("\"(MSG_[A-Z0-9_]+)(.)"));
        // Catches keys passed to myMsgBox without the MSG_ prefix; the prefix is added back before
        // the check.
        static const QRegularExpression boxKey(QStringLiteral("myMsgBox\\(QStringLiteral\\(\"([A-Z0-9_]+)\""));
        QStringList missing;
        const auto need = [&](const QString& key, bool prefix) {
            // A prefix check leaves out the closing '>', so "<MSG_CAT" is satisfied by any line
            // whose tag starts that way.
            if (!text.contains('<' + key + (prefix ? "" : ">")))
                missing << key;
        };
        QDirIterator files(QStringLiteral(CORVANE_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        QSet<QString> found;
        while (files.hasNext()) {
            const QString source = readFile(files.next());
            for (auto m = literal.globalMatch(source); m.hasNext();) {
                const auto hit = m.next();
                // For "MSG_CAT%1" the key is MSG_CAT with '%' after it, and "MSG_COUNTRY_" + code
                // gives a key ending in '_'. Both are checked as prefixes.
                const QString key = hit.captured(1);
                found << key;
                // "MSG_CAT%1", "MSG_COUNTRY_" + code: a family, of which at least one key is there.
                need(key, key.endsWith('_') || hit.captured(2) == "%");
            }
            for (auto m = boxKey.globalMatch(source); m.hasNext();)
                need("MSG_" + m.next().captured(1), false);
        }
        // Guards the scan itself: if no sources were read, the missing list would be empty and the
        // test would pass on nothing.
        QVERIFY(found.contains("MSG_EXPORT01") && found.contains("MSG_CAT"));
        // The first country value is skipped. For every other value, the text before its first '-'
        // is upper-cased into a key, so "ab-cd" needs MSG_COUNTRY_AB.
        const QStringList regions = modProgramSpecific::countryValues().mid(1);
        for (const QString& region : regions)
            need("MSG_COUNTRY_" + region.section('-', 0, 0).toUpper(), false);
        // Each missing key is reported once, even when many sources use it.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
    }

    void listsAndFragments()
    {
        // Twelve names come in a fixed order. Clearing the returned list leaves the next call's
        // list whole.
        QStringList shortList = modLanguages::ListLangsShort();
        QCOMPARE(shortList.size(), 12);
        QCOMPARE(shortList[1], QStringLiteral("Chinese (Simplified) - 中文（简体）"));
        shortList.clear();
        QCOMPARE(modLanguages::ListLangsShort().size(), 12);

        const QString oldUrl = modHalvern::hvWebsiteURL;
        const struct {
            const char* code;
            const char* url;
            const char* expected;
        } cases[] = {
            {"de", "http://www.TESSALY.example", "#googtrans/en/de"},
            {"fr", "http://vozevaduriruvez.example", "#googtrans/en/fr"},
            {"EN", "http://www.tessaly.example", ""},
            {"", "http://www.tessaly.example", ""},
            {"de", "http://other.example", ""},
        };
        // The fragment depends on both the short code and the website URL, as the table gives.
        // Afterwards the URL is restored and strLangShort is left at "en".
        for (const auto& c : cases) {
            modLanguages::strLangShort = c.code;
            modHalvern::hvWebsiteURL = c.url;
            QCOMPARE(modLanguages::googleLangString(), QString(c.expected));
        }
        modHalvern::hvWebsiteURL = oldUrl;
        modLanguages::strLangShort = "en";
    }

    void versionCheck_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("newer");
        // Replies have the form version|rest. Newer means a higher major number, or the same major
        // and a higher minor, so "2.0" against "1.5|" is false although 5 is above 0. A reply with
        // no bar, no point or a non-number part counts as not newer, and so does a current version
        // with no point. A third part is ignored.
        QTest::newRow("minor up") << "1.4"
                                  << "1.5|x" << true;
        QTest::newRow("major up") << "1.9"
                                  << "2.0|" << true;
        QTest::newRow("older major, higher minor") << "2.0"
                                                   << "1.5|" << false;
        QTest::newRow("same") << "1.5"
                              << "1.5|" << false;
        QTest::newRow("no bar") << "1.4"
                                << "1.5" << false;
        QTest::newRow("no point") << "1.4"
                                  << "15|" << false;
        QTest::newRow("not a number") << "1.4"
                                      << "1.a|" << false;
        QTest::newRow("third piece ignored") << "1.4"
                                             << "1.5.9|" << true;
        QTest::newRow("current without point") << "0"
                                               << "1.5|" << false;
        QTest::newRow("error text") << "1.0"
                                    << "Connection Error" << false;
    }
    void versionCheck()
    {
        QFETCH(QString, current);
        QFETCH(QString, reply);
        QFETCH(bool, newer);
        QCOMPARE(modLanguages::isNewerVersion(current, reply), newer);
    }
};

CORVANE_TEST(tst_Exports)
#include "tst_Exports.moc"

/*
 * Tests how the help page is built from language files and shown in the help window. LoadHelp and
 * its local variants read the APP_HELP_HTML items of a language group and add a table of contents
 * with anchors built from the h1 headings. They also fill placeholders, store the page in
 * modLanguages::strHelpFile and put the file's version in helpVersion. Window cases go through
 * frmHelp::instance(), which shows that page, and each ends with closeAndFlush so that the next
 * instance() starts fresh. Bundle texts are replaced through setBundleTextOverride and reset with
 * std::nullopt afterwards.
 */
#include "DialogRecorder.h"
#include "LangFixtures.h"
#include "ShownBounds.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "localization/frmHelp.h"
#include "localization/frmLangs.h"
#include "platform/OutsideText.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace langtest;
using modLanguages::detail::setBundleTextOverride;

namespace {
// The fixed head every built page starts with. Expected pages are compared as kHead, then the
// body, then "</BODY></HTML>".
const QString kHead = "<HTML><HEAD><meta http-equiv='Content-Type' content='text/html; charset=utf-8'></HEAD><BODY>";

// Wraps the help lines between the APP_HELP_HTML markers inside one group coded "en" but carrying
// the given name. A name other than English therefore tests the group lookup by name.
QString helpFile(const QString& version, const QString& name, const QStringList& help)
{
    QStringList items{"<APP_HELP_HTML>"};
    items << help << "</APP_HELP_HTML>";
    return langFile(version, {{"en", name, items}});
}

// Delivering DeferredDelete events after close destroys a window scheduled with deleteLater at
// once. Its cleanup has then run, and the next instance() call builds a new window.
void closeAndFlush(QWidget* w)
{
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class tst_Help : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. The local builder puts this company name in for [CompanyName],
    // whereas LoadHelp puts the program name there.
    void init() { modHalvern::hvCompany = "Acme"; }

    void loadHelpPage_data()
    {
        QTest::addColumn<QStringList>("help");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page"); // without the head and "</BODY></HTML>"

        // The language name is matched after dropping the leading '*' and ignoring case. Headings
        // come out lower-cased, each with an anchor before it and a contents link.
        QTest::newRow("intro and two sections")
            << QStringList{"Intro", "<h1>Start</h1>go", "<H1>Use</H1>it"} << "*english - ENGLISH"
            << "<font face='Helvetica'><h3><H1>Table of Contents</H1><a href='#Start'>Start</a><BR>"
               "<a href='#Use'>Use</a><BR></h3></font>\n\nIntro\n<a name='Start'></a><h1>Start</h1>go\n"
               "<a name='Use'></a><h1>Use</h1>it\n\n";
        QTest::newRow("no sections")
            << QStringList{"Just text"} << "English - English"
            << "<font face='Helvetica'><h3><H1>Table of Contents</H1></h3></font>\n\nJust text\n\n";
        // An unclosed heading gets an empty anchor name and runs to the end of the page.
        QTest::newRow("section without closing heading")
            << QStringList{"<h1>Loose"} << "English - English"
            << "<font face='Helvetica'><h3><H1>Table of Contents</H1><a href='#'></a><BR></h3></font>\n\n"
               "<a name=''></a><h1>Loose\n\n</h1>";
        // In this builder every placeholder, the company one included, becomes the program name.
        QTest::newRow("placeholders everywhere, company is the program")
            << QStringList{"[programname] [ProgramName] [CompanyName]"} << "English - English"
            << "<font face='Helvetica'><h3><H1>Table of Contents</H1></h3></font>\n\nCorvane Corvane Corvane\n\n";
        // Quotes and angle brackets of a heading are escaped inside href and name, while the link
        // text keeps the markup.
        QTest::newRow("headings cannot break out of attributes")
            << QStringList{"<h1>Tom's \"<b>x</b>\"</h1>"} << "English - English"
            << "<font face='Helvetica'><h3><H1>Table of Contents</H1>"
               "<a href='#Tom&#39;s &quot;&lt;b&gt;x&lt;/b&gt;&quot;'>Tom's \"<b>x</b>\"</a><BR></h3></font>\n\n"
               "<a name='Tom&#39;s &quot;&lt;b&gt;x&lt;/b&gt;&quot;'></a><h1>Tom's \"<b>x</b>\"</h1>\n\n";
    }
    void loadHelpPage()
    {
        QFETCH(QStringList, help);
        QFETCH(QString, name);
        QFETCH(QString, page);
        LangFolder f;
        writeFile(f.path("Help.xml"), helpFile("2.1", "English - English", help));
        modLanguages::LoadHelp(name);
        QCOMPARE(modLanguages::strHelpFile, kHead + page + "</BODY></HTML>");
        QCOMPARE(modLanguages::helpVersion, QStringLiteral("2.1"));
    }

    void loadHelpWithoutFileOrGroup()
    {
        LangFolder f;
        modLanguages::strHelpFile = "kept";
        modLanguages::LoadHelp("English - English"); // no Help.xml: nothing changes
        QCOMPARE(modLanguages::strHelpFile, QStringLiteral("kept"));
        // A file without the requested group yields an empty page, but its version is still taken.
        writeFile(f.path("Help.xml"), helpFile("3.0", "German - Deutsch", {"x"}));
        modLanguages::LoadHelp("English - English");
        QCOMPARE(modLanguages::strHelpFile, QString());
        QCOMPARE(modLanguages::helpVersion, QStringLiteral("3.0"));
    }

    void localBuildersUseTheBundleAndTheCompany()
    {
        LangFolder f;
        WorkingFolder wf;
        setBundleTextOverride("HelpEN.txt",
                              helpFile("1.2", "English - English", {"[CompanyName]", "<h1>A</h1>a"}).toUtf8());
        modLanguages::LoadHelpLocal();
        // Unlike LoadHelp's page, the local builder's page has no font wrapper around the
        // contents, and [CompanyName] becomes the company.
        QCOMPARE(modLanguages::strHelpFile, kHead + "<H1>Table of Contents</H1><a href='#A'>A</a><BR>\n\nAcme\n<a "
                                                    "name='A'></a><h1>A</h1>a\n\n</BODY></HTML>");
        QCOMPARE(modLanguages::helpVersion, QStringLiteral("1.2"));

        // A HelpEN.xml in the program folder wins, even without the English group; one in the
        // folder the program was started from is not looked at.
        const QString started = QDir::currentPath();
        // The current directory moves to a temporary folder holding a HelpEN.xml. It is restored
        // before the check, so a failure cannot leave it changed.
        QTemporaryDir elsewhere;
        QDir::setCurrent(elsewhere.path());
        writeFile(elsewhere.path() + "/HelpEN.xml", helpFile("1.3", "English - English", {"<h1>Stray</h1>"}));
        modLanguages::LoadHelpLocal();
        QDir::setCurrent(started);
        QVERIFY(!modLanguages::strHelpFile.contains("Stray"));
        writeFile(f.path("HelpEN.xml"), helpFile("1.3", "German - Deutsch", {"x"}));
        modLanguages::LoadHelpLocal();
        // The program folder's HelpEN.xml has no English group, so the page comes out empty.
        QCOMPARE(modLanguages::strHelpFile, QString());
        setBundleTextOverride("HelpEN.txt", std::nullopt);

        // The shipped language file carries a help page in German.
        modLanguages::LoadHelpLocalNew("German - Deutsch");
        QVERIFY(modLanguages::strHelpFile.contains("<a href='#Erste Schritte'>Erste Schritte</a><BR>"));
        QVERIFY(modLanguages::strHelpFile.startsWith(kHead + "<H1>Table of Contents</H1>"));
        // Loading from the shipped file also leaves Localization.xml in the program folder.
        QVERIFY(QFile::exists(f.path("Localization.xml")));
        // An unknown language gives an empty page.
        modLanguages::LoadHelpLocalNew("Klingon - tlhIngan");
        QCOMPARE(modLanguages::strHelpFile, QString());
    }

    void windowShowsContentsFollowsLinksAndCleansUp()
    {
        LangFolder f;
        testsupport::DialogRecorder rec;
        // The bundled Localization1.txt reads as empty while this window is built.
        setBundleTextOverride("Localization1.txt", QByteArray());
        modLanguages::strLang = "English - English";
        frmHelp* w = frmHelp::instance();
        w->show();
        QCOMPARE(w->windowTitle(), QStringLiteral("Help"));
        const QString shown = w->HTMLViewer1->toPlainText();
        QVERIFY(shown.startsWith("Table of Contents"));
        QVERIFY2(shown.contains("Getting started"), qPrintable(shown.left(300)));
        QVERIFY(QFile::exists(f.path("temphelp.html")));
        // English help is shown without any prompt, and the page is also written to temphelp.html.
        QVERIFY(rec.messages.isEmpty());

        w->resize(600, 400);
        QScrollBar* bar = w->HTMLViewer1->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // An in-page anchor scrolls the viewer; the resize before it gives the page reason to
        // scroll.
        emit w->HTMLViewer1->anchorClicked(QUrl("#Languages"));
        QVERIFY(bar->value() > 0);
        // An outside link is not loaded in the viewer but handed on, where the recorder lists it
        // in opened.
        emit w->HTMLViewer1->anchorClicked(QUrl("http://site.example/"));
        QCOMPARE(rec.opened, QList<QUrl>{QUrl("http://site.example/")});

        QCOMPARE(frmHelp::instance(), w); // a second showing neither asks nor rebuilds
        closeAndFlush(w);
        // Closing the window removes the page file it wrote.
        QVERIFY(!QFile::exists(f.path("temphelp.html")));
        setBundleTextOverride("Localization1.txt", std::nullopt);
    }

    void pageThatCannotBeWrittenIsShownAnyway()
    {
        LangFolder f;
        testsupport::DialogRecorder rec;
        setBundleTextOverride("Localization1.txt", QByteArray());
        modLanguages::strLang = "English - English";
        // A directory at the page file's path makes writing it fail. The window still shows the
        // page and leaves the directory in place.
        QVERIFY(QDir().mkpath(f.path("temphelp.html") + "/blocked")); // a folder where the page file goes
        frmHelp* w = frmHelp::instance();
        const QString shown = w->HTMLViewer1->toPlainText();
        closeAndFlush(w);
        setBundleTextOverride("Localization1.txt", std::nullopt);
        QVERIFY(shown.startsWith("Table of Contents"));
        QVERIFY(QFileInfo(f.path("temphelp.html")).isDir()); // not ours to remove
    }

    void windowAsksBeforeDownloadingAndStaysEmptyOnCancel()
    {
        LangFolder f;
        testsupport::DialogRecorder rec;
        // Cancel is the answer to the download prompt.
        rec.answer = platform::MsgResult::Cancel;
        setBundleTextOverride("Localization1.txt", QByteArray());
        modLanguages::strLang = "German - Deutsch";
        frmHelp* w = frmHelp::instance();
        // For German the window asks once, with OK and Cancel, before downloading. On Cancel the
        // viewer stays empty and the title stays "Help".
        QCOMPARE(rec.texts(),
                 QStringList{"Please wait while the help file is downloaded.  You will only have to do this once."});
        QCOMPARE(rec.messages[0].buttons, platform::MsgButtons::OkCancel);
        QVERIFY(w->HTMLViewer1->toPlainText().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("Help"));
        closeAndFlush(w);
        frmHelp::instance();
        // Cancel is not remembered: a new window asks again.
        QCOMPARE(rec.messages.size(), 2); // asks again
        closeAndFlush(frmHelp::instance());
        setBundleTextOverride("Localization1.txt", std::nullopt);
    }

    // The help file is the translation service's reply: its markup is shown in a bounded shape,
    // so no help file holds the window while the viewer lays it out.
    void hostileHelpIsShownBounded_data()
    {
        QTest::addColumn<QString>("help");
        QTest::addColumn<QStringList>("language"); // the loaded language's texts
        // 2 MiB is 2,097,152 characters. The "<ul><li>" row repeats its 8 characters size / 8 =
        // 262,144 times.
        const qsizetype size = 2 * 1024 * 1024;
        const QString tables = QStringLiteral("<table><tr><td>").repeated(40);
        // The language's contents heading and website caption carry 40 nested tables and the
        // [Website] placeholder. Bounding must therefore cover texts from the language as well as
        // the help body.
        QTest::newRow("the contents heading and the web site's caption")
            << "[Website]<h1>A</h1>[website]"
            << QStringList{"<MSG_TOC>" + tables + "[Website]</MSG_TOC>",
                           "<MSG_WEBSITE01>[Website]" + tables + "</MSG_WEBSITE01>"};
        QTest::newRow("40 nested tables") << QStringLiteral("<table><tr><td>").repeated(40) + "deep" +
                                                 QStringLiteral("</td></tr></table>").repeated(40)
                                          << QStringList();
        QTest::newRow("a 2 MB word") << "<h1>Start</h1>" + QString(size, QLatin1Char('x')) << QStringList();
        QTest::newRow("2 MB of sections")
            << QStringLiteral("<h1>Section</h1><p>Text</p>").repeated(size / 26) << QStringList();
        QTest::newRow("2 MB of nested lists")
            << "<h1>Lists</h1>" + QStringLiteral("<ul><li>").repeated(size / 8) << QStringList();
        // Huge fonts, a style, a script, a picture and links to file: addresses; no file:
        // reference may survive in the built page.
        QTest::newRow("pictures, styles, scripts")
            << "<h1 style='font-size:20000px'>Big</h1><img src='file:///etc/hostname'><font size=99>f</font>"
               "<style>body{font-size:9999px}</style><script>x()</script><a href='file:///etc/passwd'>f</a>"
            << QStringList();
    }
    void hostileHelpIsShownBounded()
    {
        QFETCH(QString, help);
        QFETCH(QStringList, language);
        LangFolder f;
        testsupport::DialogRecorder rec;
        // Replaces the loaded language's texts with the row's list.
        modLanguages::detail::setLangData(language);
        setBundleTextOverride("Localization1.txt", QByteArray());
        writeFile(f.path("Help.xml"), helpFile("2.0", "English - English", {help}));
        modLanguages::LoadHelp("English - English");
        // Looked at before a viewer lays it out: unbounded, the page would hold the window for minutes.
        const QString why = testsupport::markupNotBounded(modLanguages::strHelpFile, 3 * platform::kMarkupChars,
                                                          platform::kMarkupDepth + 4, platform::kAreaRunChars);
        // The override is reset before the verdict, since a failing QVERIFY2 returns at once and
        // would leave it set.
        setBundleTextOverride("Localization1.txt", std::nullopt);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(!modLanguages::strHelpFile.contains("file:", Qt::CaseInsensitive));

        setBundleTextOverride("Localization1.txt", QByteArray());
        modLanguages::strLang = "English - English";
        frmHelp* w = frmHelp::instance();
        w->show();
        // Lets the viewer lay the page out before its text is read.
        QCoreApplication::processEvents();
        const QString shown = w->HTMLViewer1->toPlainText();
        closeAndFlush(w);
        setBundleTextOverride("Localization1.txt", std::nullopt);
        // With language texts loaded, the shown text begins with "<table>" as literal characters.
        // The table markup from the language is therefore displayed as text, not laid out.
        QVERIFY2(shown.startsWith(language.isEmpty() ? "Table of Contents" : "<table>"), qPrintable(shown.left(100)));
        const QString area = testsupport::areaNotBounded(shown, 3 * platform::kMarkupChars, platform::kAreaRunChars);
        QVERIFY2(area.isEmpty(), qPrintable(area));
        QVERIFY(rec.messages.isEmpty());
    }

    void windowTranslatesItselfFromTheShippedFile()
    {
        LangFolder f;
        // Writes the shipped language files so LoadLang can read German from them.
        modLanguages::createLanguageFiles();
        modLanguages::strLang = "German - Deutsch";
        modLanguages::LoadLang(modLanguages::strLang);
        frmHelp* w = frmHelp::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvane Hilfe"));
        QVERIFY(w->HTMLViewer1->toPlainText().startsWith("Inhaltsverzeichnis"));
        QVERIFY(w->HTMLViewer1->toPlainText().contains("Sprache wechseln"));
        // The window must be centred on the primary screen's available area within one pixel on
        // each axis.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(w->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(w->geometry().center().y() - screen.center().y()) <= 1);
        closeAndFlush(w);
    }

    // A language pick shows the page the help window opens with, and writes nothing: the language
    // file stays as it was, also where the window's opening would seed it from the bundle again.
    void aPickBuildsTheHelpPageAndWritesNothing_data()
    {
        QTest::addColumn<QString>("file"); // Localization.xml before the pick; empty: none
        QTest::addColumn<QString>("heading");
        const QStringList own{"<MSG_YES>Yes</MSG_YES>", "<APP_HELP_HTML>", "<h1>Own</h1>", "</APP_HELP_HTML>"};
        const QString older = langFile("1.0", {{"en", "English - English", own}});
        // An older, cut-off or absent file gives the bundle's help with its "Getting started"
        // heading; only a newer file's own "Own" heading wins.
        QTest::newRow("older than the bundle's") << older << "Getting started";
        QTest::newRow("broken off") << older.left(older.indexOf("</TRANSLATION_ITEMS>")) << "Getting started";
        QTest::newRow("none") << ""
                              << "Getting started";
        QTest::newRow("newer than the bundle's") << langFile("9.0", {{"en", "English - English", own}}) << "Own";
    }
    void aPickBuildsTheHelpPageAndWritesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, heading);
        LangFolder f;
        testsupport::DialogRecorder rec;
        const QString path = f.path("Localization.xml");
        if (!file.isEmpty())
            writeFile(path, file);
        modLanguages::frmCallingName.clear();
        frmLangs* w = frmLangs::instance();
        w->show();
        QLineEdit* edit = w->cmbLang->lineEdit();
        edit->selectAll();
        // Typing the name and pressing Return makes the pick.
        QTest::keyClicks(edit, "English - English");
        QTest::keyClick(edit, Qt::Key_Return);
        const QString picked = modLanguages::strHelpFile;
        closeAndFlush(w);

        QVERIFY2(picked.contains("<a href='#" + heading + "'>"), qPrintable(picked.left(300)));
        // The file is neither created nor changed, and no message appears.
        QCOMPARE(QFile::exists(path), !file.isEmpty());
        QCOMPARE(readFile(path), file);
        QVERIFY(rec.messages.isEmpty());
        // The page of the help window's opening, which seeds the file first.
        modLanguages::loadHelpPage("English - English", modLanguages::HelpSeeding::SeedLanguageFile);
        // The pick must give exactly the page the help window opens with when it seeds the
        // language file first.
        QCOMPARE(modLanguages::strHelpFile, picked);
    }
};

CORVANE_TEST(tst_Help)
#include "tst_Help.moc"

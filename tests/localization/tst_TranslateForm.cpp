/*
 * Tests translateForm, which puts the texts of the loaded language lines into a window's controls,
 * each looked up under the form key and the control's object name. frmProbeMain is a main window
 * with one control of each kind, named the way the program's windows name theirs, and fullLanguage
 * gives a line for each of its keys. Each test loads lines with setLangData, builds or opens a
 * window, runs translateForm and compares the texts. Before every test function, init calls
 * resetModule and sets hvCustID to 0, so no lines or customer number carry from one test into the
 * next.
 */
#include "LangFixtures.h"
#include "ShownBounds.h"
#include "TestRegistry.h"
#include "app/frmAgreement.h"
#include "app/modHalvern.h"
#include "platform/OutsideText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

using namespace langtest;
using modLanguages::detail::setLangData;

// A window with one control of every kind that translation handles, named as windows name them.
class frmProbeMain : public QMainWindow {
    Q_OBJECT
public:
    // Counts the calls to initListColumns. The tests expect one for each translateForm run, also
    // when translation is off.
    int headingsSet = 0;
    QLabel* lblName;
    QPushButton* cmdGo;
    QCheckBox* chkAuth;
    // All three radios share the object name rbProxy and differ in their "index" property: 0, 1
    // and 3. In fullLanguage, rb[0] takes the key rbProxy ("Kein"), rb[1] takes rbProxy1 ("Auto")
    // and rb[2] takes rbProxy3 ("Hand"). So index 0 uses the bare name and any other index is
    // appended to it.
    QRadioButton* rb[3];
    QGroupBox* grpBox;
    QTabWidget* TabPanel1;
    QLineEdit* txtSearch;
    QListWidget* lstCams;
    // A label whose name ends in a digit. nameEndingInDigitSharesTheArrayKey shows that member 1
    // of an array named x is looked up under this same key, x1.
    QLabel* x1;
    QToolBar* tbMain;
    QAction *tiHome, *tiAll;
    QMenu *mnuHelp, *mnuSub;
    QAction *mnuViewHelp, *mnuDeep;

    frmProbeMain()
    {
        setWindowTitle("Design title");
        auto* central = new QWidget(this);
        auto* lay = new QVBoxLayout(central);
        setCentralWidget(central);
        // Sets the object name and returns the widget. The static_cast back is sound because each
        // call passes a widget it has just made of that type.
        const auto named = [](QWidget* w, const char* name) {
            w->setObjectName(name);
            return w;
        };
        lay->addWidget(lblName = static_cast<QLabel*>(named(new QLabel("Name:"), "lblName")));
        lay->addWidget(cmdGo = static_cast<QPushButton*>(named(new QPushButton("Go"), "cmdGo")));
        lay->addWidget(x1 = static_cast<QLabel*>(named(new QLabel("x one"), "x1")));
        grpBox = static_cast<QGroupBox*>(named(new QGroupBox("Group"), "grpBox"));
        auto* gl = new QVBoxLayout(grpBox);
        gl->addWidget(chkAuth = static_cast<QCheckBox*>(named(new QCheckBox("Auth"), "chkAuth")));
        const int indices[3] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            rb[i] = static_cast<QRadioButton*>(named(new QRadioButton(QString("r%1").arg(i)), "rbProxy"));
            rb[i]->setProperty("index", indices[i]);
            gl->addWidget(rb[i]);
        }
        lay->addWidget(grpBox);
        // The panel's own key (TabPanel1) is never applied. Tab i is looked up under TabPanel1
        // followed by i, so tab 0 uses TabPanel10 and tab 1 uses TabPanel11.
        TabPanel1 = static_cast<QTabWidget*>(named(new QTabWidget, "TabPanel1"));
        auto* page = new QWidget;
        auto* pl = new QVBoxLayout(page);
        pl->addWidget(txtSearch = static_cast<QLineEdit*>(named(new QLineEdit("typed"), "txtSearch")));
        TabPanel1->addTab(page, "Page0");
        TabPanel1->addTab(new QWidget, "Page1");
        lay->addWidget(TabPanel1);
        lay->addWidget(lstCams = static_cast<QListWidget*>(named(new QListWidget, "lstCams")));
        lstCams->addItem("row");

        // Toolbar actions are keyed by their object names; the separator between them has none.
        tbMain = addToolBar("tb");
        tbMain->setObjectName("tbMain");
        tiHome = tbMain->addAction("Home");
        tiHome->setObjectName("tiHome");
        tbMain->addSeparator();
        tiAll = tbMain->addAction("All Content");
        tiAll->setObjectName("tiAll");

        // Three menu levels: the menu bar's Help menu, its items (one of them the submenu mnuSub),
        // and mnuDeep inside that submenu. fullLanguage has no line for mnuSub, and its "never"
        // for mnuDeep must stay unused.
        mnuHelp = menuBar()->addMenu("&Help");
        mnuHelp->setObjectName("mnuHelp");
        mnuViewHelp = mnuHelp->addAction("View &Help");
        mnuViewHelp->setObjectName("mnuViewHelp");
        mnuSub = mnuHelp->addMenu("More");
        mnuSub->setObjectName("mnuSub");
        mnuDeep = mnuSub->addAction("Deep");
        mnuDeep->setObjectName("mnuDeep");
    }
public slots:
    void initListColumns() { ++headingsSet; }
};

class tst_TranslateForm : public QObject {
    Q_OBJECT
private:
    // "never" marks a key whose control must keep its text; any compare sees it if it is applied.
    // The keys mix letter cases (CMDGO matches cmdGo), so the control part of a key is matched
    // without regard to case.
    QStringList fullLanguage() const
    {
        return {"<FRMMAIN_CAPTION>Haupt</FRMMAIN_CAPTION>",
                "<FRMMAIN_lblName>Name (de):</FRMMAIN_lblName>",
                "<FRMMAIN_CMDGO>Los</FRMMAIN_CMDGO>",
                "<FRMMAIN_chkAuth>Anmelden</FRMMAIN_chkAuth>",
                "<FRMMAIN_rbProxy>Kein</FRMMAIN_rbProxy>",
                "<FRMMAIN_rbProxy1>Auto</FRMMAIN_rbProxy1>",
                "<FRMMAIN_rbProxy3>Hand</FRMMAIN_rbProxy3>",
                "<FRMMAIN_grpBox>Gruppe</FRMMAIN_grpBox>",
                "<FRMMAIN_TabPanel1>never</FRMMAIN_TabPanel1>",
                "<FRMMAIN_TabPanel10>Seite 0</FRMMAIN_TabPanel10>",
                "<FRMMAIN_TabPanel11></FRMMAIN_TabPanel11>",
                "<FRMMAIN_txtSearch>never</FRMMAIN_txtSearch>",
                "<FRMMAIN_lstCams>never</FRMMAIN_lstCams>",
                "<FRMMAIN_tiHome>Start</FRMMAIN_tiHome>",
                "<FRMMAIN_tiAll>   </FRMMAIN_tiAll>",
                "<FRMMAIN_mnuHelp>&Hilfe</FRMMAIN_mnuHelp>",
                "<FRMMAIN_mnuViewHelp>Hilfe &anzeigen</FRMMAIN_mnuViewHelp>",
                "<FRMMAIN_mnuDeep>never</FRMMAIN_mnuDeep>"};
    }

private slots:
    void init()
    {
        // Runs before every test function.
        resetModule();
        modHalvern::hvCustID = 0;
    }

    void translatesEveryKindByItsKey()
    {
        setLangData(fullLanguage());
        frmProbeMain w;
        modLanguages::translateForm(&w, "FRMMAIN");
        QCOMPARE(w.windowTitle(), QStringLiteral("Haupt"));
        QCOMPARE(w.lblName->text(), QStringLiteral("Name (de):"));
        QCOMPARE(w.cmdGo->text(), QStringLiteral("Los"));
        QCOMPARE(w.chkAuth->text(), QStringLiteral("Anmelden"));
        QCOMPARE(w.rb[0]->text(), QStringLiteral("Kein"));
        QCOMPARE(w.rb[1]->text(), QStringLiteral("Auto"));
        QCOMPARE(w.rb[2]->text(), QStringLiteral("Hand"));
        QCOMPARE(w.grpBox->title(), QStringLiteral("Gruppe"));
        QCOMPARE(w.TabPanel1->tabText(0), QStringLiteral("Seite 0"));
        QCOMPARE(w.TabPanel1->tabText(1), QStringLiteral("Page1")); // an empty text keeps the window's own
        QCOMPARE(w.txtSearch->text(), QStringLiteral("typed"));     // text fields get nothing
        QCOMPARE(w.lstCams->item(0)->text(), QStringLiteral("row")); // lists get nothing
        QCOMPARE(w.tiHome->text(), QStringLiteral("Start"));
        QCOMPARE(w.tiAll->text(), QStringLiteral("All Content")); // blanks only keep the window's own
        QCOMPARE(w.mnuHelp->title(), QStringLiteral("&Hilfe"));
        QCOMPARE(w.mnuViewHelp->text(), QStringLiteral("Hilfe &anzeigen"));
        QCOMPARE(w.mnuDeep->text(), QStringLiteral("Deep")); // third level is not visited
        // One translateForm run calls initListColumns exactly once.
        QCOMPARE(w.headingsSet, 1);

        modLanguages::translateForm(&w, "FRMMAIN"); // twice: the same result
        // The second run must find the same keys as the first, so each radio keeps its own text.
        QCOMPARE(w.rb[2]->text(), QStringLiteral("Hand"));
        QCOMPARE(w.tiHome->text(), QStringLiteral("Start"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Haupt"));
    }

    // A language file is the translation service's reply: whatever it holds, every control shows
    // it as text, a caption on one line at most a title long, a label that wraps what a lookup
    // gives, and the window still fits the screen.
    void captionsOfAnyLengthAreBounded_data()
    {
        QTest::addColumn<QString>("text");
        // Rows: a single unbroken word of 20 KB and one of 2 MB; 2 MB of short words
        // (2*1024*1024/12 = 174762 repeats of a 12-character phrase); and markup that a label
        // could show as rich text.
        QTest::newRow("20 KB word") << testsupport::hugeWord(20 * 1024);
        QTest::newRow("2 MB word") << testsupport::hugeWord(2 * 1024 * 1024);
        QTest::newRow("2 MB of words") << QStringLiteral("lorem ipsum ").repeated(2 * 1024 * 1024 / 12);
        QTest::newRow("markup") << QStringLiteral("<b>bold</b><img src='file:///x'><table><tr><td>cell</table>");
    }
    void captionsOfAnyLengthAreBounded()
    {
        QFETCH(QString, text);
        QStringList lines;
        // Adds a key for x1, so that the wrapping label gets the text too.
        const QStringList keys = fullLanguage() << "<FRMMAIN_x1>x</FRMMAIN_x1>";
        for (const QString& line : keys)
            lines << line.left(line.indexOf('>') + 1) + text + line.mid(line.indexOf("</"));
        setLangData(lines);
        frmProbeMain w;
        // Word wrap is set before translating, so x1 is the label that wraps and lblName the one
        // that stays on one line.
        w.x1->setWordWrap(true);
        modLanguages::translateForm(&w, "FRMMAIN");

        const qsizetype oneLine = platform::kTitleChars + 3; // with the ellipsis and an isolate around it
        const QList<QPair<const char*, QString>> captions{
            {"title", w.windowTitle()},  {"button", w.cmdGo->text()},  {"check box", w.chkAuth->text()},
            {"radio", w.rb[1]->text()},  {"group", w.grpBox->title()}, {"tab", w.TabPanel1->tabText(0)},
            {"tool", w.tiHome->text()},  {"menu", w.mnuHelp->title()}, {"menu item", w.mnuViewHelp->text()},
            {"label", w.lblName->text()}};
        // Every single-line caption must keep within one title's length and hold no line break.
        for (const auto& [what, caption] : captions) {
            QVERIFY2(caption.size() <= oneLine, what);
            QVERIFY2(!caption.contains('\n'), what);
        }
        // The helper gives a reason when x1's text is not kept within the given bounds, and an
        // empty text when it is.
        const QString wrapped = testsupport::areaNotBounded(w.x1->text(), platform::kBoxChars, platform::kRunChars);
        QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped));
        for (QLabel* label : {w.lblName, w.x1}) {
            // Looked at before it is laid out: markup in a label would hold the window for minutes.
            QVERIFY(label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()));
            const QString why = testsupport::labelDoesNotFit(label);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        // Besides each label, the whole window must fit the screen.
        const QString why = testsupport::windowDoesNotFit(&w);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void nameEndingInDigitSharesTheArrayKey()
    {
        setLangData({"<FRMMAIN_x1>Gemeinsam</FRMMAIN_x1>"});
        frmProbeMain w;
        // Renamed to "x" with its "index" property still 1, this radio is looked up as x1, the
        // very key of the label x1. So one line fills both.
        w.rb[1]->setObjectName("x"); // member 1 of an array "x"
        modLanguages::translateForm(&w, "FRMMAIN");
        QCOMPARE(w.x1->text(), QStringLiteral("Gemeinsam"));
        QCOMPARE(w.rb[1]->text(), QStringLiteral("Gemeinsam"));
    }

    void languageChangeKeepsPreviousTextsWhereTheNewHasNone()
    {
        setLangData(fullLanguage());
        frmProbeMain w;
        modLanguages::translateForm(&w, "FRMMAIN");
        // The new language has a line only for cmdGo, and the next run names the form in small
        // letters.
        setLangData({"<FRMMAIN_cmdGo>Allez</FRMMAIN_cmdGo>"});
        modLanguages::translateForm(&w, "frmmain");
        QCOMPARE(w.cmdGo->text(), QStringLiteral("Allez"));
        // lblName keeps the German text from the first run and does not go back to its design text
        // "Name:".
        QCOMPARE(w.lblName->text(), QStringLiteral("Name (de):"));
        QCOMPARE(w.headingsSet, 2); // small letters count as FRMMAIN
    }

    void programNameTitle_data()
    {
        QTest::addColumn<int>("custId");
        QTest::addColumn<QString>("formKey");
        QTest::addColumn<bool>("withCaptionKey");
        QTest::addColumn<QString>("title");
        // Only customer 6 with the FRMMAIN form takes HVPROGNAME as the window title, and a
        // FRMMAIN_CAPTION line wins over it. Any other customer or form keeps the design title.
        QTest::newRow("customer 6, main window") << 6 << "FRMMAIN" << false << "TV Lokal";
        QTest::newRow("customer 6, caption key wins") << 6 << "FRMMAIN" << true << "Haupt";
        QTest::newRow("other customer") << 1 << "FRMMAIN" << false << "Design title";
        QTest::newRow("customer 6, other window") << 6 << "FRMSETUP" << false << "Design title";
    }
    void programNameTitle()
    {
        QFETCH(int, custId);
        QFETCH(QString, formKey);
        QFETCH(bool, withCaptionKey);
        QFETCH(QString, title);
        QStringList lines{"<HVPROGNAME>TV Lokal</HVPROGNAME>"};
        if (withCaptionKey)
            lines << "<FRMMAIN_CAPTION>Haupt</FRMMAIN_CAPTION>";
        setLangData(lines);
        modHalvern::hvCustID = custId;
        frmProbeMain w;
        modLanguages::translateForm(&w, formKey);
        QCOMPARE(w.windowTitle(), title);
        // hvCaptionLocal takes the HVPROGNAME text in every row, whatever the customer or the
        // form.
        QCOMPARE(modLanguages::hvCaptionLocal, QStringLiteral("TV Lokal"));
        modHalvern::hvCustID = 0;
    }

    void switchedOffTranslatesNothingButSetsHeadings()
    {
        // The language has both a full set of keys and an HVPROGNAME line, so any change made with
        // translation off would show.
        setLangData(fullLanguage() << "<HVPROGNAME>Neu</HVPROGNAME>");
        modLanguages::hvCaptionLocal = QStringLiteral("Alt");
        modLanguages::bNoTrans = true;
        frmProbeMain w;
        modLanguages::translateForm(&w, "FRMMAIN");
        // Switched back on before the compares: a failing QCOMPARE returns at once and would
        // otherwise leave translation off for the tests that follow.
        modLanguages::bNoTrans = false;
        QCOMPARE(w.windowTitle(), QStringLiteral("Design title"));
        QCOMPARE(w.cmdGo->text(), QStringLiteral("Go"));
        QCOMPARE(modLanguages::hvCaptionLocal, QStringLiteral("Alt"));
        // With translation off the texts stay, but initListColumns is still called once.
        QCOMPARE(w.headingsSet, 1);
    }

    void pictureLabelsKeepTheirPictures()
    {
        setLangData({"<FRMAGREEMENT_imgBanner>Banner</FRMAGREEMENT_imgBanner>",
                     "<FRMAGREEMENT_txtAgree>Nutzungsvertrag</FRMAGREEMENT_txtAgree>",
                     "<FRMPLAIN_imgLater>Later</FRMPLAIN_imgLater>"});
        frmAgreement* agreement = frmAgreement::instance(); // translated as it opens
        // QLabel::setText clears a label's picture. A kept pixmap and an empty text show that
        // translation never set the imgBanner key's text on it.
        QVERIFY(!agreement->imgBanner->pixmap().isNull());
        QVERIFY(agreement->imgBanner->text().isEmpty());
        QCOMPARE(agreement->txtAgree->text(), QStringLiteral("Nutzungsvertrag")); // the text on it still is
        delete agreement;

        QWidget w; // a well whose picture arrives after the translation
        auto* well = new QLabel(&w);
        well->setObjectName("imgLater");
        // The "picture" property alone marks this label as a picture well, even before it holds a
        // pixmap. Its key "Later" must leave its text empty.
        well->setProperty("picture", true);
        modLanguages::translateForm(&w, "FRMPLAIN");
        QVERIFY(well->text().isEmpty());
    }

    // A control that shows data keeps it, whatever the language file has under its key.
    void dataControlsKeepTheirData()
    {
        setLangData({"<FRMPLAIN_lblName>Sendung</FRMPLAIN_lblName>", "<FRMPLAIN_lblRate>Bewerten:</FRMPLAIN_lblRate>"});
        QWidget w;
        auto* name = new QLabel("Channel One", &w);
        name->setObjectName("lblName");
        // The "holdsData" property keeps the label's data text, whatever its key holds. The rate
        // label has no such property and is translated.
        name->setProperty("holdsData", true);
        auto* rate = new QLabel("Rate:", &w);
        rate->setObjectName("lblRate");
        modLanguages::translateForm(&w, "FRMPLAIN");
        QCOMPARE(name->text(), QStringLiteral("Channel One"));
        QCOMPARE(rate->text(), QStringLiteral("Bewerten:"));
    }

    void windowWithoutMenuBar()
    {
        setLangData({"<FRMPLAIN_CAPTION>Schlicht</FRMPLAIN_CAPTION>", "<FRMPLAIN_lbl>Text</FRMPLAIN_lbl>"});
        QWidget w;
        auto* lbl = new QLabel("design", &w);
        lbl->setObjectName("lbl");
        modLanguages::translateForm(&w, "FRMPLAIN");
        QCOMPARE(w.windowTitle(), QStringLiteral("Schlicht"));
        QCOMPARE(lbl->text(), QStringLiteral("Text"));
        // On a plain widget, translating makes no menu bar.
        QVERIFY(!w.findChild<QMenuBar*>());
    }
};

CORVANE_TEST(tst_TranslateForm)
#include "tst_TranslateForm.moc"

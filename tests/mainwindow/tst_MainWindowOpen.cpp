/*
 * Tests what opening the main window through the OpenedMain fixture sets up: the two database
 * files, the loader generations, the half-second start timer and the loading view. They also check
 * how global settings in modHalvern and modLanguages shape the toolbar, the title, the website
 * buttons, the moderation panel and the banner. Most tests open at construction. Tests that must
 * set globals first build the fixture with false, assign the globals, then call open(). close()
 * destroys the window, and the fixture counts program quits in quits, so a close/open pair inside
 * one test models a restart.
 */
#include "MainFixture.h"
#include "TestRegistry.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/modMainForm.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using mwtest::OpenedMain;

namespace {
// Returns the object names of every toolbar action in toolbar order, disabled ones included, so a
// test can compare the toolbar's whole layout against an expected list.
QStringList itemNames(frmMain* w)
{
    QStringList names;
    for (QAction* a : w->tbMain->actions())
        names << a->objectName();
    return names;
}

// Like itemNames but keeps only enabled actions, still in toolbar order. During loading the
// expected result is exactly the home item and the website button.
QStringList enabledItems(frmMain* w)
{
    QStringList names;
    for (QAction* a : w->tbMain->actions())
        if (a->isEnabled())
            names << a->objectName();
    return names;
}
} // namespace

class tst_MainWindowOpen : public QObject {
    Q_OBJECT
private slots:
    void openingCreatesTheDatabasesAndStartsTheLoaders()
    {
        OpenedMain m;
        frmMain* w = m.w;
        QVERIFY(QFile::exists(w->dbTV));
        QVERIFY(w->dbTV.startsWith(m.folder.programFolder()));
        QVERIFY(QFile::exists(w->dbTVUSER));
        QVERIFY(w->dbTVUSER.endsWith(QStringLiteral("USER.DAT")));
        QVERIFY(w->bCreatedNewDB);
        // The loading-loader generation counts the loads it was asked for, so 1 means opening
        // started exactly one.
        QCOMPARE(w->threadLoadLoading.generation(), quint64(1));
        QVERIFY(w->timStart->isActive());
        QVERIFY(w->timStart->isSingleShot());
        // A 500 ms single-shot timer. The wait below allows 5000 ms, ten times its interval,
        // before the tick must have happened.
        QCOMPARE(w->timStart->interval(), 500);
        QVERIFY(w->bHome);
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        // Loading view: search row and letter bar hidden, notice and progress bar shown.
        QVERIFY(w->txtSearch->isHidden() && w->lblSearch->isHidden() && w->cmdDelSearch->isHidden());
        QVERIFY(w->SC1->isHidden() && w->lblBrowse->isHidden());
        QVERIFY(!w->lblLoading->isHidden() && !w->pbLoading->isHidden());
        QCOMPARE(w->windowTitle(),
                 modHalvern::hvProgramTitle +
                     " - Displaying Featured and Favorite channels while the main channel list loads");
        QCOMPARE(enabledItems(w), (QStringList{"tiHome", "tbWebsite"}));
        // The start timer's tick asks for the first browse list.
        QTRY_VERIFY_WITH_TIMEOUT(w->threadLoad.generation() == 1, 5000);
        // Being single-shot, the timer stops after its one tick instead of re-arming.
        QVERIFY(!w->timStart->isActive());
    }

    void secondOpeningKeepsTheChannelDatabase()
    {
        OpenedMain m;
        const QString path = m.w->dbTV;
        // The first close counts one quit. Reopening in the same fixture then finds the database
        // file already there, so the path is reused and bCreatedNewDB stays false.
        m.close();
        QCOMPARE(m.quits, 1);
        m.open();
        QCOMPARE(m.w->dbTV, path);
        QVERIFY(!m.w->bCreatedNewDB);
    }

    void secondReferenceIsTheSameWindow()
    {
        OpenedMain m;
        // instance() hands back the window already opened rather than opening another, which the
        // unchanged generation of 1 confirms.
        QCOMPARE(frmMain::instance(), m.w);
        QCOMPARE(m.w->threadLoadLoading.generation(), quint64(1)); // no second opening
    }

    // Rows cover no marker, an empty marker, and a marker whose content becomes the password after
    // trimming. For example, " secret\n" loses its leading blank and line end and gives "secret".
    // An empty marker still shows the panel, with an empty password.
    void moderationMarker_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("password");
        QTest::newRow("no marker") << false << QByteArray() << QString();
        QTest::newRow("empty marker") << true << QByteArray() << QString();
        QTest::newRow("blanks and line end trimmed") << true << QByteArray(" secret\n") << QStringLiteral("secret");
    }
    void moderationMarker()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(QString, password);
        // nullopt makes the fixture open without a marker. Any byte array, even an empty one,
        // makes it open with one.
        OpenedMain m(present ? std::optional<QByteArray>(content) : std::nullopt);
        QCOMPARE(!m.w->adminPanel->isHidden(), present);
        QCOMPARE(m.w->adminpass, password);
        // The list takes the letter bar's place whatever the panel did to it.
        QCOMPARE(m.w->lstCams->y(), m.w->SC1->y());
        // The list height is the same 225 whether or not the panel is shown.
        QCOMPARE(m.w->lstCams->height(), 225);
    }

    // Each row names the items expected to be missing. The "sibling product" and "both" rows spell
    // the same name in different letter cases, and both drop tiRadio, so the expected pruning does
    // not depend on case. The store flag alone drops tiAdd.
    void brandPrunesTheToolbar_data()
    {
        QTest::addColumn<QString>("progName");
        QTest::addColumn<bool>("appStore");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("plain") << "Corvane" << false << QStringList{};
        QTest::newRow("sibling product") << "SORVATEL" << false << QStringList{"tiRadio", "tiAdd"};
        QTest::newRow("store edition") << "Corvane" << true << QStringList{"tiAdd"};
        QTest::newRow("both") << "Sorvatel" << true << QStringList{"tiRadio", "tiAdd"};
    }
    void brandPrunesTheToolbar()
    {
        QFETCH(QString, progName);
        QFETCH(bool, appStore);
        QFETCH(QStringList, missing);
        // Built unopened so the brand globals below are in place before open() builds the toolbar.
        OpenedMain m(false);
        modHalvern::hvProgName = progName;
        modHalvern::hvAppStore = appStore;
        m.open();
        // The full toolbar in order. removeAll keeps the remaining order, so the comparison also
        // checks that pruning leaves the other items where they were.
        QStringList expected{"tiHome",      "tiAll",      "tiTV",  "tiStreams", "tiVideo",    "tiRadio",  "tiApps",
                             "tiFavorites", "tiFeatured", "tiAdd", "tiUpdate",  "tiSettings", "tbWebsite"};
        for (const QString& n : missing)
            expected.removeAll(n);
        QCOMPARE(itemNames(m.w), expected);
    }

    void closingEndsTheProgramUnlessTranslationIsOff()
    {
        OpenedMain m;
        // With translation off, closing destroys the window without ending the program: quits
        // stays 0. With translation back on, a reopen and close counts one quit.
        modLanguages::bNoTrans = true;
        m.close();
        QCOMPARE(m.quits, 0);
        QVERIFY(!frmMain::exists());
        modLanguages::bNoTrans = false;
        m.open();
        m.close();
        QCOMPARE(m.quits, 1);
    }

    // Expected titles: an empty program title falls back to the program name. Customer 6 shows the
    // local caption untouched, blanks included, unless it is only blanks, in which case the
    // program title shows. Any other customer shows the program title.
    void title_data()
    {
        QTest::addColumn<QString>("programTitle");
        QTest::addColumn<int>("custID");
        QTest::addColumn<QString>("captionLocal");
        QTest::addColumn<QString>("title");
        QTest::newRow("no title: program name") << "" << 6 << "Lokal"
                                                << "ProgName";
        QTest::newRow("customer 6, translated name with blanks") << "Title" << 6 << " Lokal "
                                                                 << " Lokal ";
        QTest::newRow("customer 6, blank name") << "Title" << 6 << "   "
                                                << "Title";
        QTest::newRow("other customer") << "Title" << 5 << "Lokal"
                                        << "Title";
    }
    void title()
    {
        QFETCH(QString, programTitle);
        QFETCH(int, custID);
        QFETCH(QString, captionLocal);
        QFETCH(QString, title);
        OpenedMain m;
        modHalvern::hvProgName = QStringLiteral("ProgName");
        modHalvern::hvProgramTitle = programTitle;
        modHalvern::hvCustID = custID;
        modLanguages::hvCaptionLocal = captionLocal;
        // Run again on the open window so the globals assigned just above decide the title.
        modMainForm::initMainForm();
        QCOMPARE(m.w->windowTitle(), title);
    }

    // Rows give the main caption and the comma-separated caption and URL lists. A non-empty
    // caption yields tbWebsite. Extra buttons tbWebsite0, tbWebsite1 and so on appear only when
    // both lists are non-empty, one per caption entry. For example, "A,,B" with URLs "x" gives
    // three extras captioned A, "" and B. After opening, each list ends in a comma: "x" becomes
    // "x,", and a list already ending in one is left as is.
    void websiteButtons_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QString>("urls");
        QTest::addColumn<QStringList>("after"); // items after tiSettings
        QTest::addColumn<QStringList>("texts"); // their captions
        QTest::addColumn<QString>("captionsAfter");
        QTest::addColumn<QString>("urlsAfter");
        QTest::newRow("none") << "Visit"
                              << ""
                              << "" << QStringList{"tbWebsite"} << QStringList{"Visit"} << ""
                              << "";
        QTest::newRow("no caption, two extras") << ""
                                                << "One, Two"
                                                << "http://a/,http://b/," << QStringList{"tbWebsite0", "tbWebsite1"}
                                                << QStringList{"One", "Two"} << "One, Two,"
                                                << "http://a/,http://b/,";
        QTest::newRow("one list empty") << "Visit"
                                        << "One"
                                        << "" << QStringList{"tbWebsite"} << QStringList{"Visit"} << "One"
                                        << "";
        QTest::newRow("empty entry") << "Visit"
                                     << "A,,B"
                                     << "x" << QStringList{"tbWebsite", "tbWebsite0", "tbWebsite1", "tbWebsite2"}
                                     << QStringList{"Visit", "A", "", "B"} << "A,,B,"
                                     << "x,";
    }
    void websiteButtons()
    {
        QFETCH(QString, caption);
        QFETCH(QString, captions);
        QFETCH(QString, urls);
        QFETCH(QStringList, after);
        QFETCH(QStringList, texts);
        QFETCH(QString, captionsAfter);
        QFETCH(QString, urlsAfter);
        OpenedMain m(false);
        modHalvern::hvWebsiteCaption = caption;
        modHalvern::hvSecondaryWebsites = captions;
        modHalvern::hvSecondaryURLs = urls;
        modHalvern::hvAWebCaptions.clear();
        m.open();
        const QStringList names = itemNames(m.w);
        // Everything after tiSettings is the website group, whatever precedes it.
        QCOMPARE(names.mid(names.indexOf("tiSettings") + 1), after);
        QStringList shown;
        for (const QString& n : after) {
            QAction* a = m.w->tbMain->findChild<QAction*>(n);
            shown << a->text();
            // Every website button, extra ones included, needs an icon and must be enabled.
            QVERIFY(!a->icon().isNull());
            QVERIFY(a->isEnabled());
        }
        QCOMPARE(shown, texts);
        QCOMPARE(modHalvern::hvSecondaryWebsites, captionsAfter);
        QCOMPARE(modHalvern::hvSecondaryURLs, urlsAfter);
        // A new window makes its buttons again; the lists do not grow.
        m.close();
        m.open();
        QCOMPARE(itemNames(m.w).mid(itemNames(m.w).indexOf("tiSettings") + 1), after);
        QCOMPARE(modHalvern::hvSecondaryWebsites, captionsAfter);
    }

    // Asking for a banner without the full-banner switch turns hvBanner back off at opening, hides
    // the banner image and leaves its timer stopped.
    void bannerStaysOffWithoutFullSwitch()
    {
        OpenedMain m(false);
        modHalvern::hvBanner = true;
        modHalvern::hvBannerFull = false;
        m.open();
        QVERIFY(!modHalvern::hvBanner);
        QVERIFY(m.w->imgBanner->isHidden());
        QVERIFY(!m.w->timBanner->isActive());
    }
};

CORVANE_TEST(tst_MainWindowOpen)
#include "tst_MainWindowOpen.moc"

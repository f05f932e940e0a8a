/*
 * Tests the override icons in modIcons::aIconArray, a list of name and pixmap pairs. getIcon finds
 * the last entry whose name matches ignoring case. changeFormIcons walks a window's tool bar
 * items, marked bevel buttons, menus and their direct items. It gives each the picture stored
 * under "<FORM>_<objectName>" and leaves alone the controls it does not reach. The Window fixture
 * builds one control of each kind, and colourOf reads a pixel so icons compare by colour name.
 * cleanup empties the shared table each test fills.
 */
#include "TestRegistry.h"
#include "mainwindow/modIcons.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <memory>

using modIcons::aIconArray;

namespace {
QPixmap solid(Qt::GlobalColor colour)
{
    // A single colour makes any pixel of the icon identify the picture.
    QPixmap p(8, 8);
    p.fill(colour);
    return p;
}
// The colour an icon shows, or "none" for an empty icon.
QString colourOf(const QIcon& icon)
{
    if (icon.isNull())
        return QStringLiteral("none");
    // Pixel (2, 2) lies inside the 8 x 8 picture. name() gives "#rrggbb", so comparisons are plain
    // strings.
    return QColor(icon.pixmap(8, 8).toImage().pixel(2, 2)).name();
}
QAction* named(QAction* a, const char* name)
{
    // The walk matches controls by object name, so each action must carry the name a table key
    // uses.
    a->setObjectName(QLatin1String(name));
    return a;
}
} // namespace

class tst_IconOverrides : public QObject {
    Q_OBJECT

    // A window with each kind of control the walk meets or must leave alone.
    struct Window {
        // Deleting the window deletes every control created under it through Qt parenting.
        std::unique_ptr<QMainWindow> w = std::make_unique<QMainWindow>();
        QAction* tiHome;
        QAction* tiAll;
        QPushButton* cmdFav;
        QPushButton* cmdAdminDB;
        QMenu* mnuFile;
        QAction* mnuQuit;
        QAction* mnuDeep;
        Window()
        {
            auto* bar = w->addToolBar(QStringLiteral("tb"));
            tiHome = named(bar->addAction(QStringLiteral("Home")), "tiHome");
            bar->addSeparator();
            // tiAll starts with a gray design icon, so a test can tell whether an override
            // replaced it.
            tiAll = named(bar->addAction(QIcon(solid(Qt::gray)), QStringLiteral("All")), "tiAll");
            auto* central = new QWidget;
            w->setCentralWidget(central);
            cmdFav = new QPushButton(central);
            cmdFav->setObjectName(QStringLiteral("cmdFav"));
            // Only a marked button is treated as a bevel button. cmdAdminDB stays a plain push
            // button that the walk must skip.
            modIcons::markBevelButton(cmdFav);
            cmdAdminDB = new QPushButton(central);
            cmdAdminDB->setObjectName(QStringLiteral("cmdAdminDB"));
            mnuFile = w->menuBar()->addMenu(QStringLiteral("File"));
            mnuFile->setObjectName(QStringLiteral("mnuFile"));
            mnuQuit = named(mnuFile->addAction(QStringLiteral("Quit")), "mnuQuit");
            // The submenu adds an item one level deeper than the walk goes.
            QMenu* sub = mnuFile->addMenu(QStringLiteral("More"));
            mnuDeep = named(sub->addAction(QStringLiteral("Deep")), "mnuDeep");
        }
    };

private slots:
    void cleanup() { aIconArray.clear(); }

    void lookupLastMatchWinsIgnoringCase()
    {
        QVERIFY(modIcons::getIcon(QStringLiteral("FRMMAIN_tiHome")).isNull());
        aIconArray.append({QStringLiteral("frmmain_tihome"), solid(Qt::red)});
        aIconArray.append({QStringLiteral("FRMMAIN_TIHOME"), solid(Qt::blue)});
        // Both keys match ignoring case, and the later blue entry wins over the red one.
        QCOMPARE(QColor(modIcons::getIcon(QStringLiteral("FRMMAIN_tiHome")).toImage().pixel(0, 0)), QColor(Qt::blue));
        aIconArray.append({QStringLiteral("FRMMAIN_tiHome"), QPixmap()});
        // A later matching entry with no picture still wins and yields an empty icon.
        QVERIFY(modIcons::getIcon(QStringLiteral("FRMMAIN_tiHome")).isNull());
    }

    void emptyTableChangesNothing()
    {
        Window win;
        modIcons::changeFormIcons(win.w.get(), QStringLiteral("FRMMAIN"));
        QCOMPARE(colourOf(win.tiHome->icon()), QStringLiteral("none"));
        // Without entries, existing design icons are kept rather than cleared.
        QCOMPARE(colourOf(win.tiAll->icon()), QColor(Qt::gray).name());
        QCOMPARE(colourOf(win.cmdFav->icon()), QStringLiteral("none"));
    }

    void overridesReachToolItemsBevelButtonsAndTwoMenuLevels()
    {
        Window win;
        const QString red = QColor(Qt::red).name();
        aIconArray = {{QStringLiteral("FRMMAIN_tiHome"), solid(Qt::red)},
                      {QStringLiteral("FRMMAIN_tiAll"), solid(Qt::green)},
                      {QStringLiteral("FRMMAIN_tiAll"), QPixmap()}, // last match without a picture
                      {QStringLiteral("FRMMAIN_cmdFav"), solid(Qt::red)},
                      {QStringLiteral("FRMMAIN_cmdAdminDB"), solid(Qt::red)}, // a push button
                      {QStringLiteral("FRMMAIN_mnuFile"), solid(Qt::red)},
                      {QStringLiteral("FRMMAIN_mnuQuit"), solid(Qt::red)},
                      {QStringLiteral("FRMMAIN_mnuDeep"), solid(Qt::red)},
                      {QStringLiteral("FRMSETUP_tiHome"), solid(Qt::blue)}};
        // The FRMSETUP entry is ignored because only keys with this form's prefix apply.
        modIcons::changeFormIcons(win.w.get(), QStringLiteral("FRMMAIN"));
        QCOMPARE(colourOf(win.tiHome->icon()), red);
        // The last tiAll entry has no picture, so the walk leaves the design icon instead of
        // applying the earlier green one.
        QCOMPARE(colourOf(win.tiAll->icon()), QColor(Qt::gray).name()); // keeps its design icon
        QCOMPARE(colourOf(win.cmdFav->icon()), red);
        QCOMPARE(colourOf(win.cmdAdminDB->icon()), QStringLiteral("none"));
        QCOMPARE(colourOf(win.mnuFile->menuAction()->icon()), red);
        QCOMPARE(colourOf(win.mnuQuit->icon()), red);
        // The submenu's item is out of the walk's reach, so its matching entry has no effect.
        QCOMPARE(colourOf(win.mnuDeep->icon()), QStringLiteral("none"));
    }

    void itemAddedBetweenTwoPassesGetsItsIconOnTheSecond()
    {
        Window win;
        aIconArray = {{QStringLiteral("FRMMAIN_tbWeb1"), solid(Qt::red)}};
        // A pass changes only the items present at that moment. An item added later waits for the
        // next call.
        modIcons::changeFormIcons(win.w.get(), QStringLiteral("FRMMAIN"));
        QAction* web = named(win.w->findChild<QToolBar*>()->addAction(QStringLiteral("Site")), "tbWeb1");
        QCOMPARE(colourOf(web->icon()), QStringLiteral("none"));
        modIcons::changeFormIcons(win.w.get(), QStringLiteral("FRMMAIN"));
        QCOMPARE(colourOf(web->icon()), QColor(Qt::red).name());
    }
};

CORVANE_TEST(tst_IconOverrides)
#include "tst_IconOverrides.moc"

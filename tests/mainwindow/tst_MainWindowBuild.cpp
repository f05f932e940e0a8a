#include "ShownInk.h"
#include "TestRegistry.h"
#include "channeldb/frmUpdate.h"
#include "localization/frmLangs.h"
#include "localization/modLanguages.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/frmMain.h"
#include "platform/SpellChecker.h"
#include "platform/WindowWait.h"
#include "settings/frmAdd.h"
#include "settings/frmLocation.h"
#include "settings/frmSetup.h"
#include "settings/modCountryList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>
#include <memory>

using mainwindow::Canvas;

using namespace mwtest;

// A window as built, before its open handler ran.
class tst_MainWindowBuild : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> w;

private slots:
    void initTestCase() { modLanguages::setMessages(); }
    void init() { w.reset(new frmMain); }
    void cleanup() { w.reset(); }

    void startValues()
    {
        QVERIFY(w->bHome);
        QCOMPARE(w->segLetter, QStringLiteral("A"));
        QCOMPARE(w->iSearch, 0);
        QVERIFY(w->aCams.isEmpty() && w->aCamsLoading.isEmpty());
        QVERIFY(!w->objCurrentCam && !w->objCurrentFeed);
        QVERIFY(!w->bCancelUpdate && !w->bLoading && !w->bFavorite && !w->bCreatedNewDB);
        QVERIFY(w->CamListURL.endsWith(QStringLiteral("/asp/getupdate2.asp")));
        QVERIFY(w->CamListURLBE.endsWith(QStringLiteral("/asp/getupdateBE.asp")));
        QVERIFY(w->CamListURLER.endsWith(QStringLiteral("/asp/getupdateER.asp")));
        for (const QString& url : {w->CamListURL, w->CamListURLBE, w->CamListURLER})
            QVERIFY(url.startsWith(QStringLiteral("http")));
        QVERIFY(!w->timStart->isActive() && !w->timSearch->isActive() && !w->timBanner->isActive());
        QCOMPARE(w->timStart->interval(), 500);
        QCOMPARE(w->timSearch->interval(), 250);
        QCOMPARE(w->timBanner->interval(), 1000);
    }

    void controlsShownAndHiddenAsDesigned()
    {
        for (QWidget* shown :
             std::initializer_list<QWidget*>{w->tabPanel1, w->lblSearch, w->txtSearch, w->cmdDelSearch, w->lblLoading,
                                             w->pbSearch, w->SC1, w->lstCams, w->txtStatus})
            QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
        for (QWidget* hidden : std::initializer_list<QWidget*>{
                 w->WindowSplitter1, w->WindowSplitter2, w->picControls, w->picMain, w->adminPanel, w->imgBanner,
                 w->pbLoading, w->cmdPlay, w->lstSource, w->lstCamShows, w->cmbCat, w->txtAppSearch})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        QVERIFY(!w->txtSearch->isEnabled() && !w->cmdDelSearch->isEnabled() && !w->cmdFav1->isEnabled());
        QCOMPARE(w->lstCamsModel->rowCount(), 0);
        QCOMPARE(w->lstCamShowsModel->rowCount(), 0);
        QCOMPARE(w->lstSource->topLevelItemCount(), 0);
    }

    void controlsAreFoundByTheirNames()
    {
        const char* const names[] = {
            "txtStatus",    "imgBanner",   "Frame1",          "WindowSplitter1", "picMain",      "lstSource",
            "taDesc",       "cmdPlay",     "cmbCat",          "txtAppSearch",    "cmdGoSearch",  "lstCamShows",
            "lblAppSearch", "lblCategory", "WindowSplitter2", "picControls",     "cmdFav",       "cmdInactive",
            "StaticText1",  "imgShow",     "lblName",         "cmdFav1",         "lblEpisode",   "tabPanel1",
            "lblSearch",    "txtSearch",   "lstCams",         "cmdDelSearch",    "lblLoading",   "pbSearch",
            "SC1",          "lblBrowse",   "adminPanel",      "cmdAdminDB",      "cmdAdminBE",   "cmdAdminBEA",
            "cmdAdminER",   "cmdAdminDC",  "cmdAdminVC",      "cmdAdminVC1",     "cmdAdminVC11", "cmdAdminDF",
            "cmdAdminVF",   "cmdAdminVF1", "cmbCountry",      "cmdAuto",         "PushButton1",  "pbLoading",
            "tbMain"};
        for (const char* n : names)
            QVERIFY2(w->findChild<QWidget*>(QLatin1String(n)), n);
        for (const char* n : {"timBanner", "timStart", "timSearch"})
            QVERIFY2(w->findChild<QTimer*>(QLatin1String(n)), n);
        QCOMPARE(w->threadLoadLoading.objectName(), QStringLiteral("threadLoadLoading"));
        QVERIFY(platform::spellCheckerOf(w->taDesc));
        QCOMPARE(w->cmbCountry->count(), 248);
        QCOMPARE(w->cmbCountry->itemText(0), QStringLiteral("All-All countries"));
        QCOMPARE(w->cmbCountry->itemText(247), QStringLiteral("Other-Not listed"));
        QCOMPARE(w->cmbCountry->currentIndex(), 0);
        // The panel names each region as the preferences' country list does.
        const QStringList countries = modProgramSpecific::countryValues();
        for (int i = 1; i < 247; ++i)
            QVERIFY2(countries.contains(w->cmbCountry->itemText(i)), qPrintable(w->cmbCountry->itemText(i)));
    }

    void starsRunLeftToRight()
    {
        QVERIFY(!w->star(0) && !w->star(6));
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(w->star(i)->property("index").toInt(), i);
            if (i > 1)
                QVERIFY(w->star(i)->x() > w->star(i - 1)->x());
        }
    }

    void letterBarHasTwentyEightSegments()
    {
        QCOMPARE(w->SC1->segmentCount(), 28);
        QCOMPARE(w->SC1->segment(0)->text(), QStringLiteral("A"));
        QCOMPARE(w->SC1->segment(26)->text(), QStringLiteral("#"));
        QCOMPARE(w->SC1->segment(27)->text(), QStringLiteral("All"));
        QList<int> seen;
        connect(w->SC1, &mainwindow::SegmentedControl::Action, this, [&seen](int i) { seen << i; });
        w->SC1->segment(27)->click();
        w->SC1->segment(26)->click();
        QCOMPARE(seen, (QList<int>{27, 26}));
    }

    // Every segment of the letter bar can be clicked and reached by keyboard whatever room the
    // window gives the bar and whatever the desktop's font: a desktop at 144 dpi scales a window
    // maximised on a 1280-pixel screen to 853 pixels, one at 192 dpi to 640; a desktop may also
    // only make its fonts larger. At the design size the bar looks as designed.
    void letterBarSegmentsCanAllBeReached_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("fontScale");
        QTest::addColumn<QString>("all"); // the last segment's caption
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("design size") << 1108 << 1.0 << "All" << false;
        QTest::newRow("maximised on 1280 pixels at 144 dpi") << 853 << 1.0 << "All" << false;
        QTest::newRow("fonts half as large again on 1280 pixels") << 1280 << 1.5 << "All" << false;
        QTest::newRow("maximised at 144 dpi, fonts half as large again") << 853 << 1.5 << "All" << false;
        QTest::newRow("maximised on 1280 pixels at 192 dpi") << 640 << 1.0 << "All" << false;
        QTest::newRow("maximised at 192 dpi, fonts half as large again") << 640 << 1.5 << "All" << true;
        QTest::newRow("a narrow window") << 400 << 1.0 << "All" << true;
        QTest::newRow("a long word for All, design size") << 1108 << 1.0 << "Alle Sender" << false;
        QTest::newRow("a long word for All, at 144 dpi") << 853 << 1.0 << "Alle Sender" << false;
    }
    void letterBarSegmentsCanAllBeReached()
    {
        QFETCH(int, windowWidth);
        QFETCH(qreal, fontScale);
        QFETCH(QString, all);
        QFETCH(bool, scrolls);
        mainwindow::SegmentedControl* bar = w->SC1;
        disconnect(bar, nullptr, w.get(), nullptr); // no list to load here
        QList<int> chosen;
        connect(bar, &mainwindow::SegmentedControl::Action, this, [&chosen](int i) { chosen << i; });
        if (fontScale != 1.0) {
            QFont larger = w->font();
            larger.setPointSizeF(larger.pointSizeF() * fontScale);
            w->setFont(larger);
        }
        bar->segment(27)->setText(all);
        w->show();
        w->resize(windowWidth, 660);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCoreApplication::processEvents();
        QCOMPARE(w->width(), windowWidth);
        QVERIFY(bar->mapTo(w.get(), QPoint(bar->width(), 0)).x() <= w->width());
        QCOMPARE(bar->scrolls(), scrolls);
        QToolButton* forward = nullptr;
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->arrowType() == Qt::RightArrow)
                forward = b;
        QVERIFY(forward);

        // Where the user sees a segment, a click reaches it.
        const auto shown = [&](int i) {
            QAbstractButton* segment = bar->segment(i);
            return w->childAt(segment->mapTo(w.get(), segment->rect().center())) == segment;
        };
        for (int i = 0; i < 28; ++i) {
            QAbstractButton* segment = bar->segment(i);
            for (int clicks = 0; !shown(i) && clicks < 100 && forward->isVisible(); ++clicks)
                QTest::mouseClick(forward, Qt::LeftButton);
            QVERIFY2(shown(i), qPrintable(segment->text()));
            // Its title shows whole.
            QVERIFY2(segment->fontMetrics().horizontalAdvance(segment->text()) <= segment->width() - 2,
                     qPrintable(segment->text()));
            QTest::mouseClick(segment, Qt::LeftButton);
            QCOMPARE(chosen.last(), i);
            QCOMPARE(bar->currentIndex(), i);
            if (scrolls) // scrolled, as designed
                QCOMPARE(segment->font(), bar->font());
            if (windowWidth == 1108 && fontScale == 1.0 && all == "All") {
                QCOMPARE(segment->geometry(), QRect(28 * i, 0, 28, bar->height()));
                QCOMPARE(segment->font(), bar->font());
            }
        }

        // The keyboard: Tab comes to the selected segment, the arrows go from one to the next.
        bar->setCurrentIndex(0);
        w->lstCams->setFocus(Qt::OtherFocusReason);
        for (int tabs = 0; tabs < 60 && QApplication::focusWidget() != bar->segment(0); ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), bar->segment(0));
        chosen.clear();
        for (int i = 1; i < 28; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QCOMPARE(QApplication::focusWidget(), bar->segment(i));
            QCOMPARE(chosen.last(), i);
            QVERIFY2(shown(i), qPrintable(bar->segment(i)->text()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), bar->segment(26));
        QVERIFY(shown(26));
        QCOMPARE(chosen, QList<int>(QList<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                               15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 26}));
    }

    // A line of text shows whole: what hangs below the line (an underscore, a descender) shows as
    // the font draws it, in any font and at any size, and the line stays where it is drawn. The
    // channel pane's name and episode (12 points), and the other one-line labels of the windows
    // (sized for the program's small font) at a desktop's larger one. A name longer than the
    // channel pane is wide shows its start on that one line, as written, and whole in the tooltip.
    void linesShowWhatHangsBelowThem_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("family"); // empty: as built
        QTest::addColumn<int>("points");     // 0: as built
        QTest::addColumn<QString>("start");  // a name's start, which fits the line
        QTest::addColumn<QString>("rest");   // what follows it, too long for the line
        QTest::addColumn<int>("widths");     // the whole name is at least this many times as wide as the line
        for (const char* label : {"episode", "name"}) {
            QTest::addRow("%s, as built", label) << label << QString() << 0 << QString() << QString() << 0;
            QTest::addRow("%s, serif", label) << label << "DejaVu Serif" << 0 << QString() << QString() << 0;
            QTest::addRow("%s, deep descenders", label) << label << "Z003" << 0 << QString() << QString() << 0;
            QTest::addRow("%s, sans", label) << label << "Nimbus Sans" << 0 << QString() << QString() << 0;
            QTest::addRow("%s, book", label) << label << "URW Bookman" << 0 << QString() << QString() << 0;
            QTest::addRow("%s, 9 points", label) << label << QString() << 9 << QString() << QString() << 0;
            QTest::addRow("%s, 16 points", label) << label << QString() << 16 << QString() << QString() << 0;
            QTest::addRow("%s, 18 points (12 at 144 dpi)", label)
                << label << QString() << 18 << QString() << QString() << 0;
            for (const int points : {0, 18}) {
                const char* size = points ? "18 points" : "as built";
                QTest::addRow("%s, %s, twice the pane's width", label, size)
                    << label << QString() << points << "Morning"
                    << " News from the River Valley, Morning News from the River Valley, and the Weather" << 2;
                QTest::addRow("%s, %s, markup", label, size)
                    << label << QString() << points << "<b>TV</b>"
                    << " <i>Morning News</i> &amp; <a href=\"#x\">Weather</a> from the River Valley" << 1;
                QTest::addRow("%s, %s, one long word", label, size)
                    << label << QString() << points << "Morning"
                    << "NewsFromTheRiverValley_Weekly_Roundup_Episode_94_Part_Two" << 1;
            }
        }
        for (const char* label :
             {"status line", "about: caption", "about: web site", "preferences: users' note", "add content: caption",
              "region: caption", "languages: caption", "update: first line", "update: success line",
              "update: counter's caption", "update: counter", "a wait's own status line"}) {
            QTest::addRow("%s, 11 points", label) << label << QString() << 11 << QString() << QString() << 0;
            QTest::addRow("%s, 14 points", label) << label << QString() << 14 << QString() << QString() << 0;
        }
    }
    void linesShowWhatHangsBelowThem()
    {
        QFETCH(QString, label);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(QString, start);
        QFETCH(QString, rest);
        QFETCH(int, widths);
        std::unique_ptr<QWidget> other;
        const auto in = [&](QWidget* window, const char* name) {
            other.reset(window);
            return window->findChild<QLabel*>(QLatin1String(name));
        };
        // The line a wait with something to say adds to a window that has no status line, made in
        // the window's font.
        std::unique_ptr<platform::WindowWait> wait;
        const auto waitLine = [&] {
            other = std::make_unique<QWidget>();
            other->resize(400, 200);
            QFont font = other->font();
            font.setPointSize(points);
            other->setFont(font);
            other->show();
            wait = std::make_unique<platform::WindowWait>(
                platform::WaitSpec{platform::WaitInput::GoesOn, QStringLiteral("Waiting"), false, other.get()});
            return other->findChild<QLabel*>();
        };
        QLabel* line = label == "name"                        ? w->lblName
                       : label == "episode"                   ? w->lblEpisode
                       : label == "status line"               ? w->txtStatus
                       : label == "about: caption"            ? in(new frmAbout, "lblVersion")
                       : label == "about: web site"           ? in(new frmAbout, "txtWebsite")
                       : label == "preferences: users' note"  ? in(new frmSetup, "Label1")
                       : label == "add content: caption"      ? in(new frmAdd, "lblName1")
                       : label == "region: caption"           ? in(new frmLocation, "StaticText2")
                       : label == "update: first line"        ? in(new frmUpdate, "lblDownload")
                       : label == "update: success line"      ? in(new frmUpdate, "lblSuccess")
                       : label == "update: counter's caption" ? in(new frmUpdate, "lblDL")
                       : label == "update: counter"           ? in(new frmUpdate, "txtDL")
                       : label == "a wait's own status line"  ? waitLine()
                                                              : in(new frmLangs, "lblLanguage");
        QVERIFY(line);
        const QRect built = line->geometry();
        if (!family.isEmpty() || points > 0) {
            QFont font = line->font();
            if (!family.isEmpty())
                font.setFamily(family);
            if (points > 0)
                font.setPointSize(points);
            line->setFont(font);
        }
        // Where the line is drawn stays: the label's top when its line is at its top, else its middle.
        QCOMPARE(line->x(), built.x());
        QCOMPARE(line->width(), built.width());
        if (line->alignment().testFlag(Qt::AlignTop))
            QCOMPARE(line->y(), built.y());
        else
            QVERIFY(std::abs(2 * line->y() + line->height() - (2 * built.y() + built.height())) <= 1);
        if (family.isEmpty() && points == 0) {
            // As built, each line of the channel pane keeps clear of the one below it.
            QVERIFY(w->lblName->geometry().bottom() < w->lblEpisode->y());
            QVERIFY(w->lblEpisode->geometry().bottom() < w->star(1)->y());
        }

        const QImage empty = shownIn(line, QString());
        // The baseline, where the foot of an x stands.
        const Ink x = inkRows(shownIn(line, "x"), empty);
        QVERIFY(!x.none());
        const int baseline = x.bottom - freeInk(line->font(), "x").bottom;
        // The underscore: what it adds to a name on the side the name does not stand on, all of it
        // below the baseline.
        const bool right = line->alignment().testFlag(Qt::AlignRight);
        const Ink underscore = inkRows(shownIn(line, right ? "_photo" : "photo_"), shownIn(line, "photo"));
        QVERIFY2(!underscore.none(), "the underscore does not show");
        const Ink drawn = freeInk(line->font(), "_");
        QVERIFY(drawn.top > 0);
        QCOMPARE(underscore.top - baseline, drawn.top);
        QCOMPARE(underscore.bottom - baseline, drawn.bottom);
        // Descenders and ascenders, to the same depth and height as the font draws them.
        const Ink whole = inkRows(shownIn(line, "photo_94.jpg"), empty);
        const Ink free = freeInk(line->font(), "photo_94.jpg");
        QCOMPARE(whole.bottom - baseline, free.bottom);
        QCOMPARE(whole.top - baseline, free.top);
        if (start.isEmpty())
            return;

        // A name too long for the line.
        const QString name = start + rest;
        QVERIFY(line->fontMetrics().horizontalAdvance(name) >= widths * line->width());
        // Its start alone shows as written (markup as its characters), as wide as the font draws it.
        const QImage alone = shownIn(line, start);
        const Ink startColumns = inkColumns(alone, empty);
        QVERIFY(!startColumns.none());
        QCOMPARE(startColumns.bottom - startColumns.top + 1, freeInkWidth(line->font(), start));
        // The whole name shows that start where it shows alone, pixel for pixel and nothing above or
        // below it (a second line would), the last columns aside, where the next letter may touch.
        const QImage shown = shownIn(line, name);
        for (int x = 0; x <= startColumns.bottom - 2; ++x)
            for (int y = 0; y < shown.height(); ++y)
                QVERIFY2(shown.pixel(x, y) == alone.pixel(x, y), qPrintable(QString("at %1, %2").arg(x).arg(y)));
        // All of what shows stands on the one line, within what the font draws of the name.
        const Ink nameRows = inkRows(shown, empty);
        const Ink nameFree = freeInk(line->font(), name);
        QVERIFY2(nameRows.top - baseline >= nameFree.top && nameRows.bottom - baseline <= nameFree.bottom,
                 qPrintable(QString("rows %1 to %2 from the baseline, the name's ink %3 to %4")
                                .arg(nameRows.top - baseline)
                                .arg(nameRows.bottom - baseline)
                                .arg(nameFree.top)
                                .arg(nameFree.bottom)));
        // The line ends cut, as far as the label reaches, and the whole name is its tooltip.
        QVERIFY(inkColumns(shown, empty).bottom >= line->width() - 2 * line->fontMetrics().horizontalAdvance('M'));
        hover(line, line->rect().center());
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(shownTip(), name);
        QToolTip::hideText();
    }

    void resizingKeepsLockedEdges_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("larger") << 200 << 100;
        QTest::newRow("narrower") << -80 << 0;
    }
    void resizingKeepsLockedEdges()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        const auto before = [this] {
            QMap<QString, QRect> g;
            for (QWidget* c : w->centralWidget()->findChildren<QWidget*>())
                if (!c->objectName().isEmpty())
                    g.insert(c->objectName() + QString::number(c->property("index").toInt()), c->geometry());
            return g;
        }();
        auto* client = qobject_cast<Canvas*>(w->centralWidget());
        client->setGeometryNow(QRect(0, 0, 1108 + dx, 660 + dy));
        const auto delta = [&](QWidget* c) {
            const QRect a = before.value(c->objectName() + QString::number(c->property("index").toInt()));
            const QRect b = c->geometry();
            return QList<int>{b.x() - a.x(), b.y() - a.y(), b.width() - a.width(), b.height() - a.height()};
        };
        using L = QList<int>;
        QCOMPARE(delta(w->Frame1), (L{0, 0, dx, dy}));
        QCOMPARE(delta(w->txtStatus), (L{0, dy, dx, 0}));
        QCOMPARE(delta(w->pbLoading), (L{0, dy, dx, 0}));
        QCOMPARE(w->pbLoading->x(), 262);
        QCOMPARE(client->width() - w->pbLoading->geometry().right() - 1, 20);
        QCOMPARE(delta(w->imgBanner), (L{0, 0, 0, 0}));
        // The horizontal bar keeps its share of the content's height, so the channel list and the
        // lower panes grow together.
        const int s = int(std::lround(279.0 * (626 + dy) / 626)) - 279;
        QVERIFY(dy == 0 || (s > 0 && s < dy));
        QCOMPARE(delta(w->tabPanel1), (L{0, 0, dx, s}));
        QCOMPARE(delta(w->WindowSplitter1), (L{0, s, dx, 0}));
        QCOMPARE(delta(w->picControls), (L{0, s, 0, dy - s}));
        QCOMPARE(delta(w->WindowSplitter2), (L{0, s, 0, dy - s}));
        QCOMPARE(delta(w->picMain), (L{0, s, dx, dy - s}));
        for (QWidget* c : std::initializer_list<QWidget*>{w->txtSearch, w->lblLoading, w->SC1})
            QCOMPARE(delta(c), (L{0, 0, dx, 0}));
        QCOMPARE(delta(w->lstCams), (L{0, 0, dx, s}));
        QCOMPARE(delta(w->cmdDelSearch), (L{dx, 0, 0, 0}));
        // The panes, although hidden, follow at once.
        QCOMPARE(delta(w->imgShow), (L{0, 0, 0, dy - s}));
        QCOMPARE(delta(w->lstSource), (L{0, 0, 0, dy - s}));
        QCOMPARE(delta(w->lstCamShows), (L{0, 0, dx, dy - s}));
        for (QWidget* c : std::initializer_list<QWidget*>{w->cmbCat, w->txtAppSearch, w->taDesc})
            QCOMPARE(delta(c), (L{0, 0, dx, 0}));
        QCOMPARE(delta(w->cmdGoSearch), (L{dx, 0, 0, 0}));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(delta(w->star(i)), (L{0, 0, 0, 0}));
        QCOMPARE(delta(w->cmdFav), (L{0, 0, 0, 0}));
        QCOMPARE(w->minimumSize(), QSize(64, 64));
    }

    void splittersMoveTheirPanesAndKeepMinimumAreas()
    {
        const QRect top = w->tabPanel1->geometry();
        const QRect main = w->picMain->geometry();
        const QRect controls = w->picControls->geometry();
        QCOMPARE(w->WindowSplitter1->moveBy(-50), -50);
        QCOMPARE(w->tabPanel1->height(), top.height() - 50);
        QCOMPARE(w->picMain->geometry(), main.adjusted(0, -50, 0, 0));
        QCOMPARE(w->picControls->geometry(), controls.adjusted(0, -50, 0, 0));
        QCOMPARE(w->WindowSplitter2->y(), w->picMain->y());
        // Down as far as it goes: 225 pixels stay below the bar.
        w->WindowSplitter1->moveBy(10000);
        QCOMPARE(w->Frame1->height() - w->WindowSplitter1->geometry().bottom() - 1, 225);

        const int paneWidth = w->picControls->width();
        QCOMPARE(w->WindowSplitter2->moveBy(30), 30);
        QCOMPARE(w->picControls->width(), paneWidth + 30);
        QCOMPARE(w->lblName->width(), 215 + 30); // stretches with the pane
        QCOMPARE(w->cmdFav->width(), 215);       // does not
        w->WindowSplitter2->moveBy(10000);
        QCOMPARE(w->Frame1->width() - w->WindowSplitter2->geometry().right() - 1, 35);
    }

    void areasDockBelowFortyPixels()
    {
        auto* client = qobject_cast<Canvas*>(w->centralWidget());
        // The window as built gives its content the default size, menu bar and toolbar aside.
        QCOMPARE(client->size(), QSize(1108, 660));
        // Dragged to a top area of 45 pixels it stays; below 40 the channel list closes up.
        QCOMPARE(w->WindowSplitter1->moveBy(45 - w->WindowSplitter1->y()), 45 - 279);
        QCOMPARE(w->tabPanel1->height(), 43);
        w->WindowSplitter1->moveBy(-10);
        QCOMPARE(w->WindowSplitter1->y(), 0);
        QCOMPARE(w->tabPanel1->height(), 0);
        QCOMPARE(w->picMain->y(), 16);
        // A docked area stays docked as the window grows; the lower panes take it all.
        client->setGeometryNow(QRect(0, 0, 1108, 900));
        QCOMPARE(w->WindowSplitter1->y(), 0);
        QCOMPARE(w->picMain->geometry().bottom(), w->Frame1->height() - 1);
        // The vertical bar docks the channel pane the same way.
        w->WindowSplitter2->moveBy(30 - w->WindowSplitter2->x());
        QCOMPARE(w->WindowSplitter2->x(), 0);
        QCOMPARE(w->picControls->width(), 0);
    }

    void columnWidthLists_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("shares") << "25*,5*,20*,5*,0,5*,5*,30*,5*" << 1000
                                << QList<int>{250, 50, 200, 50, 0, 50, 50, 300, 50};
        QTest::newRow("pixels, percent, rest") << "120,48,20%,*,10%" << 1000 << QList<int>{120, 48, 200, 532, 100};
        QTest::newRow("too narrow for the pixels") << "120,*" << 100 << QList<int>{120, 0};
    }
    void columnWidthLists()
    {
        QFETCH(QString, spec);
        QFETCH(int, total);
        QFETCH(QList<int>, widths);
        QCOMPARE(mainwindow::columnWidths(spec, total), widths);
    }

    void headingsFollowTheLanguage()
    {
        w->initListColumns();
        const auto heading = [](QTreeView* v, int c) { return v->model()->headerData(c, Qt::Horizontal).toString(); };
        const char* const cams[] = {"MSG_COL01", "MSG_COL02", "MSG_COL03", "MSG_COL04", "MSG_COL05",
                                    "MSG_COL06", "MSG_COL07", "MSG_COL08", "MSG_COL09"};
        for (int c = 0; c < 9; ++c)
            QCOMPARE(heading(w->lstCams, c), modLanguages::getCaption(QLatin1String(cams[c])));
        const char* const shows[] = {"MSG_COL13", "MSG_COL14", "MSG_COL01", "MSG_COL10", "MSG_COL12"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(heading(w->lstCamShows, c), modLanguages::getCaption(QLatin1String(shows[c])));
        QCOMPARE(w->lstSource->headerItem()->text(0), modLanguages::getCaption(QStringLiteral("MSG_COL11")));
        QCOMPARE(heading(w->lstCams, 0), QStringLiteral("Name"));
        QCOMPARE(heading(w->lstCamShows, 2), heading(w->lstCams, 0));
        // The Favorites column is there but never shows.
        QCOMPARE(w->lstCams->header()->sectionSize(4), 0);
        QCOMPARE(w->lstCams->model()->columnCount(), 9);
    }

    void listsHoldRecordsInBatches()
    {
        using Row = mainwindow::ChannelListModel::Row;
        QList<Row> rows;
        for (int i = 0; i < 3; ++i) {
            auto cam = std::make_shared<clsVideo>();
            cam->Name = QStringLiteral("Channel %1").arg(i);
            rows.append(Row{cam, i, {cam->Name}, i == 1});
        }
        int inserts = 0;
        connect(w->lstCamsModel, &QAbstractItemModel::rowsInserted, this, [&inserts] { ++inserts; });
        w->lstCamsModel->appendRows(rows);
        QCOMPARE(inserts, 1);
        QCOMPARE(w->lstCamsModel->rowCount(), 3);
        QCOMPARE(w->lstCamsModel->index(2, 0).data().toString(), QStringLiteral("Channel 2"));
        QCOMPARE(w->lstCamsModel->index(1, 0).data(Qt::UserRole).toInt(), 1);
        QVERIFY(w->lstCamsModel->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
        w->lstCamsModel->setCell(0, 4, QStringLiteral("1"));
        QCOMPARE(w->lstCamsModel->index(0, 4).data().toString(), QStringLiteral("1"));
        QVERIFY(w->lstCams->uniformRowHeights());

        w->lstCamShowsModel->appendRows({mainwindow::ItemListModel::Row{QImage(), {}, 0, nullptr}});
        QCOMPARE(w->lstCamShowsModel->index(0, 1).data(Qt::SizeHintRole).toSize().height(), 90);
        QVERIFY(w->lstCamShows->uniformRowHeights());
    }
};

CORVANE_TEST(tst_MainWindowBuild)
#include "tst_MainWindowBuild.moc"

/*
 * Tests the view-state operations of a frmMain that is constructed but never opened. These are the
 * pane toggles, favourite captions, search and loading indicators, and the reset helpers. Each
 * test gets a fresh window from init() and loses it in cleanup(), so no toggle state carries from
 * one test to the next. Messages are loaded once in initTestCase so that captions looked up with
 * getCaption resolve. Most checks compare visibility, texts and geometry right after a single
 * toggle call, or after a sequence showing what one call keeps and what another clears.
 */
#include "TestRegistry.h"
#include "app/Resources.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

namespace {
// Every item text of the combo box, in row order.
QStringList comboRows(QComboBox* c)
{
    QStringList rows;
    for (int i = 0; i < c->count(); ++i)
        rows << c->itemText(i);
    return rows;
}
} // namespace

// The panes' view state on a window as built (the operations need no opening).
class tst_PaneViewState : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> w;

private slots:
    // Loads the message table once, before any window exists, so that captions such as MSG_REPORT
    // have text.
    void initTestCase() { modLanguages::setMessages(); }
    void init() { w.reset(new frmMain); }
    void cleanup() { w.reset(); }

    // Rows expect WindowSplitter1 to stay visible in every case, while WindowSplitter2 shows only
    // when both the channel pane and the feed pane are shown.
    void splittersFollowThePanes_data()
    {
        QTest::addColumn<bool>("channelPane");
        QTest::addColumn<bool>("feedPane");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("neither") << false << false << false;
        QTest::newRow("channel pane only") << true << false << false;
        QTest::newRow("feed pane only") << false << true << false;
        QTest::newRow("both") << true << true << true;
    }
    void splittersFollowThePanes()
    {
        QFETCH(bool, channelPane);
        QFETCH(bool, feedPane);
        QFETCH(bool, vertical);
        w->toggleChannelControls(channelPane, QString(), QString(), false, false, 0);
        w->toggleFeedControls(feedPane, QString(), false, false, QString(), false);
        QVERIFY(!w->WindowSplitter1->isHidden());
        QCOMPARE(!w->WindowSplitter2->isHidden(), vertical);
    }

    void channelPaneShownAndReset()
    {
        // A rating of 3 lights stars 1 to 3 and leaves stars 4 and 5 grey. Comparing pixmap
        // cacheKeys tells which of the two images each star holds.
        w->toggleChannelControls(true, QStringLiteral("Channel One"), QString(), true, false, 3);
        QCOMPARE(w->lblName->text(), QStringLiteral("Channel One"));
        QVERIFY(!w->cmdFav1->isEnabled());
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(w->star(i)->backdrop().cacheKey(), (i <= 3 ? v_1_05011() : v_1_0501BW()).cacheKey());

        // An item click: the name stays when none is given, the item shows, the button enables.
        w->toggleChannelControls(true, QString(), QStringLiteral("Episode 4"), false, true, 6);
        QCOMPARE(w->lblName->text(), QStringLiteral("Channel One"));
        QCOMPARE(w->lblEpisode->text(), QStringLiteral("Episode 4"));
        QVERIFY(w->cmdFav1->isEnabled());
        QCOMPARE(w->star(3)->backdrop().cacheKey(), v_1_05011().cacheKey()); // 6 changes nothing

        w->imgShow->setBackdrop(v_1_0103());
        w->cmdInactive->setText(QStringLiteral("Reported"));
        w->cmdInactive->setEnabled(false);
        // Hiding the pane clears the picture and the episode label, and gives the report button
        // back its translated caption and its enabled state.
        w->toggleChannelControls(false, QString(), QString(), false, false, 0);
        QVERIFY(w->picControls->isHidden());
        QVERIFY(w->imgShow->backdrop().isNull());
        QCOMPARE(w->cmdInactive->text(), modLanguages::getCaption(QStringLiteral("MSG_REPORT")));
        QVERIFY(w->cmdInactive->isEnabled());
        QVERIFY(w->lblEpisode->text().isEmpty());
        // Name, favourite button and stars are left as they were.
        QCOMPARE(w->lblName->text(), QStringLiteral("Channel One"));
        QVERIFY(w->cmdFav1->isEnabled());
        QCOMPARE(w->star(3)->backdrop().cacheKey(), v_1_05011().cacheKey());
    }

    // The channel picture, fitted to the pane when it came, keeps its proportions when a splitter or
    // the window changes the pane's size: as large as the pane holds it, never stretched.
    void channelPictureKeepsItsProportions()
    {
        w->toggleChannelControls(true, QStringLiteral("Chan"), QString(), false, false, 0);
        w->toggleFeedControls(true, QString(), false, false, QString(), false);
        w->imgShow->resize(200, 150);
        // A 400 x 100 picture fitted to a 200 x 150 well scales by half, to 200 x 50, and sits at
        // the top-left corner.
        QPixmap picture(200, 50); // as a 400 x 100 picture is fitted to a 200 x 150 well
        picture.fill(Qt::red);
        w->imgShow->setBackdrop(picture);
        // Finds the bounding rectangle of the pure red pixels in a grab of the picture well, which
        // is where the picture was drawn.
        const auto drawn = [this] {
            const QImage shot = w->imgShow->grab().toImage();
            QRect red;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixelColor(x, y) == QColor(Qt::red))
                        red |= QRect(x, y, 1, 1);
            return red;
        };
        QCOMPARE(drawn(), QRect(0, 0, 200, 50));
        w->WindowSplitter2->moveBy(-100); // a narrower channel pane
        QCOMPARE(w->imgShow->width(), 100);
        // At 100 wide, the 4:1 picture is 25 high.
        QCOMPARE(drawn(), QRect(0, 0, 100, 25));
        w->WindowSplitter2->moveBy(300); // wider than the picture: it grows, still 4:1
        w->show();
        w->resize(w->width() + 300, w->height() + 200);
        QCoreApplication::processEvents();
        QVERIFY(w->imgShow->width() > 200 && w->imgShow->height() > 150);
        // For example, a 320 x 200 well would give 320 x 80: the width limits before the height
        // does.
        const QSize fitted = QSize(200, 50).scaled(w->imgShow->size(), Qt::KeepAspectRatio);
        QVERIFY(fitted.width() > 200);
        QCOMPARE(drawn(), QRect(QPoint(0, 0), fitted));
    }

    void favouriteCaptions()
    {
        // cmdFav belongs to the channel and cmdFav1 to the feed, and each is toggled by its own
        // method.
        w->toggleChannelFavorite(true);
        QCOMPARE(w->cmdFav->text(), QStringLiteral("Remove Favorite"));
        w->toggleChannelFavorite(false);
        QCOMPARE(w->cmdFav->text(), QStringLiteral("Add to Favorites"));
        w->toggleFeedFavorite(true);
        QCOMPARE(w->cmdFav1->text(), QStringLiteral("Remove Favorite"));
    }

    // Entries are comma-separated "caption|value" pairs. Two or more entries give a "Default" row
    // plus one row per caption, while a single entry adds no rows. In
    // "plain,A|b|c,|empty,News|news," the entry without a bar and the empty trailing entry are
    // dropped, "A|b|c" keeps "A", and "|empty" gives an empty caption. This yields Default, A, "",
    // News.
    void categoryRows_data()
    {
        QTest::addColumn<bool>("hasCategories");
        QTest::addColumn<QString>("catList");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("two entries") << true << "News|news,Sport|sport" << QStringList{"Default", "News", "Sport"};
        QTest::newRow("one entry adds nothing") << true << "News|news" << QStringList{};
        QTest::newRow("odd entries") << true << "plain,A|b|c,|empty,News|news,"
                                     << QStringList{"Default", "A", "", "News"};
        QTest::newRow("no categories") << false << "News|news,Sport|sport" << QStringList{};
    }
    void categoryRows()
    {
        QFETCH(bool, hasCategories);
        QFETCH(QString, catList);
        QFETCH(QStringList, rows);
        // Called twice so that the comparison shows rows are replaced, not appended.
        for (int twice = 0; twice < 2; ++twice)
            w->toggleFeedControls(true, QStringLiteral("About"), false, hasCategories, catList, false);
        if (hasCategories) {
            QCOMPARE(comboRows(w->cmbCat), rows);
            QVERIFY(!w->cmbCat->isHidden());
            if (!rows.isEmpty())
                QCOMPARE(w->cmbCat->currentText(), QStringLiteral("Default"));
        } else {
            QVERIFY(w->cmbCat->isHidden());
        }
        QCOMPARE(w->taDesc->toPlainText(), QStringLiteral("About"));
    }

    // Tops are in window coordinates, which is why the pane's offset is added. The search row
    // alone decides the placement whenever it shows (top 379, height 64). Categories alone give
    // top 337 and height 100. Neither gives top 305 and height 130.
    void descriptionPlacement_data()
    {
        QTest::addColumn<bool>("hasCategories");
        QTest::addColumn<bool>("hasSearch");
        QTest::addColumn<int>("top"); // window coordinates
        QTest::addColumn<int>("height");
        QTest::newRow("both rows") << true << true << 379 << 64;
        QTest::newRow("categories only") << true << false << 337 << 100;
        QTest::newRow("search only") << false << true << 379 << 64;
        QTest::newRow("neither") << false << false << 305 << 130;
    }
    void descriptionPlacement()
    {
        QFETCH(bool, hasCategories);
        QFETCH(bool, hasSearch);
        QFETCH(int, top);
        QFETCH(int, height);
        // Text left in the search box, which the toggle must empty whether or not the search row
        // shows.
        w->txtAppSearch->setText(QStringLiteral("left over"));
        w->toggleFeedControls(true, QString(), hasSearch, hasCategories, QStringLiteral("A|a,B|b"), false);
        QCOMPARE(w->taDesc->y() + w->picMain->y(), top);
        QCOMPARE(w->taDesc->height(), height);
        QCOMPARE(!w->txtAppSearch->isHidden(), hasSearch);
        QCOMPARE(!w->cmdGoSearch->isHidden(), hasSearch);
        QVERIFY(w->txtAppSearch->text().isEmpty());
        QVERIFY(w->cmdPlay->isHidden());
    }

    // Showing the source list pushes the episode list to x 415 with width 688. Hiding it returns
    // the list to x 262 with width 821.
    void sourcesListMovesTheEpisodeList()
    {
        w->toggleFeedControls(true, QString(), false, false, QString(), true);
        QVERIFY(!w->lstSource->isHidden());
        QCOMPARE(w->lstCamShows->x() + w->picMain->x(), 415);
        QCOMPARE(w->lstCamShows->width(), 688);
        w->toggleFeedControls(true, QString(), false, false, QString(), false);
        QVERIFY(w->lstSource->isHidden());
        QCOMPARE(w->lstCamShows->x() + w->picMain->x(), 262);
        QCOMPARE(w->lstCamShows->width(), 821);
    }

    // Hiding the feed pane empties the category combo and the description and hides the episode
    // list. It leaves the source list's visibility and the episode list's geometry from the last
    // shown layout unchanged.
    void hidingTheFeedPaneEmptiesIt()
    {
        w->toggleFeedControls(true, QStringLiteral("About"), true, true, QStringLiteral("A|a,B|b"), true);
        const QRect episodes = w->lstCamShows->geometry();
        w->toggleFeedControls(false, QString(), false, false, QString(), false);
        QVERIFY(w->picMain->isHidden());
        QCOMPARE(w->cmbCat->count(), 0);
        QVERIFY(w->taDesc->toPlainText().isEmpty());
        QVERIFY(w->lstCamShows->isHidden());
        QVERIFY(!w->lstSource->isHidden()); // keeps its visibility
        QCOMPARE(w->lstCamShows->geometry(), episodes);
    }

    void searchRowAndLoadingIndicators()
    {
        w->ShowSearch(false);
        QVERIFY(w->lblSearch->isHidden() && w->txtSearch->isHidden() && w->cmdDelSearch->isHidden());
        w->ShowLoading(true);
        QVERIFY(!w->pbLoading->isHidden() && !w->lblLoading->isHidden());
        w->toggleMainSearch(true);
        QVERIFY(w->txtSearch->isEnabled() && w->cmdDelSearch->isEnabled());

        // resetProgressBar(false) sets both value and maximum to 0 and hides the bar. The 40 set
        // here shows that the value really is cleared.
        w->pbLoading->setValue(40);
        w->resetProgressBar(false);
        QCOMPARE(w->pbLoading->value(), 0);
        QCOMPARE(w->pbLoading->maximum(), 0);
        QVERIFY(w->pbLoading->isHidden());
    }

    void resetsOfTheItemDisplay()
    {
        w->cmdFav1->setEnabled(true);
        w->lblEpisode->setText(QStringLiteral("Episode"));
        w->lstCamShowsModel->appendRows({mainwindow::ItemListModel::Row{}});
        // resetCamDisplay disables the feed favourite button, clears the episode label and removes
        // every row of the item model.
        w->resetCamDisplay();
        QVERIFY(!w->cmdFav1->isEnabled());
        QVERIFY(w->lblEpisode->text().isEmpty());
        QCOMPARE(w->lstCamShowsModel->rowCount(), 0);

        auto cam = std::make_shared<clsVideo>();
        w->objCurrentFeed = std::make_shared<clsFeed>();
        // deleteAllFeeds empties the channel's feed list and drops the current feed as well.
        w->deleteAllFeeds(cam);
        QVERIFY(cam->Feeds.isEmpty());
        QVERIFY(!w->objCurrentFeed);

        w->aPictures = {QImage(2, 2, QImage::Format_RGB32)};
        // resetPictures leaves exactly one picture, a null image, in place of whatever was there.
        w->resetPictures();
        QCOMPARE(w->aPictures.size(), 1);
        QVERIFY(w->aPictures.first().isNull());
    }
};

CORVANE_TEST(tst_PaneViewState)
#include "tst_PaneViewState.moc"

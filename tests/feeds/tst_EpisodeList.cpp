#include "FeedPaneFixture.h"
#include "TestRegistry.h"
#include "app/Resources.h"
#include "mainwindow/MainControls.h"

#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QTreeView>
#include <QTreeWidget>

using namespace feedstest;
using mainwindow::ItemListModel;
namespace ItemColumn = mainwindow::ItemColumn;

namespace {

const QColor kHover(211, 211, 211);
const QColor kWhite(255, 255, 255);
const QColor kUnpainted(255, 0, 255); // the list's own background, set by the test

QImage solid(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A cell as the list should show it: its colour, with the picture centred on it.
QImage cellWith(const QSize& size, const QColor& colour, const QPixmap& picture)
{
    QImage image = solid(size, colour);
    QPainter p(&image);
    p.drawPixmap((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2, picture);
    return image;
}

} // namespace

// The episode list as the user sees it and clicks it.
class tst_EpisodeList : public QObject {
    Q_OBJECT
private slots:
    void paintsHoverThumbnailsAndPlayPictures()
    {
        Fixture f;
        f.w->show();
        f.w->toggleFeedControls(true, QString(), false, false, QString(), false);
        QTreeView* list = f.w->lstCamShows;
        list->resize(list->width(), 5 * ItemListModel::kRowHeight);
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, kUnpainted);
        list->setPalette(palette);

        QList<ItemListModel::Row> rows;
        for (int i = 0; i < 3; ++i) {
            ItemListModel::Row row;
            row.tag = i;
            row.cells = QStringList{QString(), QString(), QStringLiteral("Episode %1").arg(i), QString(), "All"};
            if (i != 1) // item 1 has no picture
                row.thumbnail = solid(QSize(60, 40), QColor(0, 0, 200)).convertToFormat(QImage::Format_ARGB32);
            rows << row;
        }
        ItemListModel::Row message;
        message.message = true;
        message.cells = QStringList{modLanguages::getCaption(QStringLiteral("MSG_EPISODES02"))};
        rows << message;
        f.w->lstCamShowsModel->appendRows(rows);
        QVERIFY(QTest::qWaitForWindowExposed(f.w));

        auto cell = [list, &f](int row, int column) {
            return list->visualRect(f.w->lstCamShowsModel->index(row, column));
        };
        // A point of a cell that no text or picture covers.
        auto corner = [&cell](int row, int column) { return cell(row, column).bottomRight() - QPoint(2, 2); };
        auto grab = [list] { return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        QCOMPARE(cell(0, ItemColumn::Play).height(), ItemListModel::kRowHeight);

        // The mouse over row 1's play picture: that row is grey and its play picture lit.
        QCursor::setPos(list->viewport()->mapToGlobal(cell(1, ItemColumn::Play).center()));
        QImage shot = grab();
        for (int column : {int(ItemColumn::Play), int(ItemColumn::Name)}) {
            QCOMPARE(shot.pixelColor(corner(1, column)), kHover);
            QCOMPARE(shot.pixelColor(corner(0, column)), kWhite);
            QCOMPARE(shot.pixelColor(corner(2, column)), kWhite);
        }
        const QSize playSize = cell(0, ItemColumn::Play).size();
        QCOMPARE(shot.copy(cell(1, ItemColumn::Play)), cellWith(playSize, kHover, v_1_0707active()));
        QCOMPARE(shot.copy(cell(0, ItemColumn::Play)), cellWith(playSize, kWhite, v_1_07072()));
        QCOMPARE(shot.copy(cell(2, ItemColumn::Play)), cellWith(playSize, kWhite, v_1_07072()));
        // Thumbnails centred on the cell colour; an item without one leaves its cell unpainted,
        // and so does every cell of the message row.
        QCOMPARE(shot.pixelColor(cell(0, ItemColumn::Image).center()), QColor(0, 0, 200));
        QCOMPARE(shot.pixelColor(corner(0, ItemColumn::Image)), kWhite);
        QCOMPARE(shot.pixelColor(corner(1, ItemColumn::Image)), kUnpainted);
        for (int column : {int(ItemColumn::Image), int(ItemColumn::Play), int(ItemColumn::Name)})
            QCOMPARE(shot.pixelColor(corner(3, column)), kUnpainted);

        // Over another column of row 2: the row is lit, its play picture is not.
        QCursor::setPos(list->viewport()->mapToGlobal(corner(2, ItemColumn::Name)));
        shot = grab();
        QCOMPARE(shot.pixelColor(corner(1, ItemColumn::Name)), kWhite);
        QCOMPARE(shot.pixelColor(corner(2, ItemColumn::Name)), kHover);
        QCOMPARE(shot.pixelColor(corner(2, ItemColumn::Image)), kHover);
        QCOMPARE(shot.copy(cell(2, ItemColumn::Play)), cellWith(playSize, kHover, v_1_07072()));
        QCOMPARE(shot.copy(cell(1, ItemColumn::Play)), cellWith(playSize, kWhite, v_1_07072()));
    }

    void allVideoRowsPlayTheirOwnSource()
    {
        Fixture f;
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), (QStringList{"One", "Two"}));
        const clsVideoPtr listed = f.w->objCurrentCam;
        QCOMPARE(f.w->objCurrentFeed, listed->feedAt(0));

        auto other = std::make_shared<clsVideo>();
        other->Type = QStringLiteral("Video");
        other->Feeds = {std::make_shared<clsFeed>()};
        other->Feeds[0]->Name = QStringLiteral("Other");
        other->Feeds[0]->URL = QStringLiteral("http://other.example/show");
        f.w->aCams = {listed, other};
        f.w->displayAllVideoFeeds();
        QCOMPARE(f.w->lstCamShowsModel->rowCount(), 4);

        // The row of the channel being listed plays that channel's source, not one of its episodes.
        f.w->lstCamShows_CellClick(2, ItemColumn::Play, 0, 0);
        f.w->lstCamShows_CellClick(3, ItemColumn::Play, 0, 0);
        QCOMPARE(f.played.size(), 2);
        QCOMPARE(f.played[0]->URL, f.server.url(QStringLiteral("/page")));
        QCOMPARE(f.played[1]->URL, QStringLiteral("http://other.example/show"));
        // An episode row still plays its episode.
        f.w->lstCamShows_CellClick(0, ItemColumn::Play, 0, 0);
        QCOMPARE(f.played.size(), 3);
        QCOMPARE(f.played[2]->URL, QStringLiteral("http://play/e%201"));
    }

    // A play may let the user's input go on while it looks for a page's video: what the user turned
    // to meanwhile stays on screen, and the click that played writes nothing of its own after it.
    void aPlayLeavesWhatTheUserTurnedToMeanwhile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QString();
        QTest::newRow("another episode played") << "episode";
        QTest::newRow("another source listed") << "source";
        QTest::newRow("the source listed anew") << "relisted";
    }
    void aPlayLeavesWhatTheUserTurnedToMeanwhile()
    {
        QFETCH(QString, meanwhile);
        Fixture f;
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), (QStringList{"One", "Two"}));
        QString shownMeanwhile = QStringLiteral("One");
        int plays = 0;
        modTV::setPlayHandler([&](const clsFeedPtr&) {
            if (++plays > 1 || meanwhile.isEmpty())
                return;
            if (meanwhile == QLatin1String("episode"))
                f.w->lstCamShows_CellClick(1, ItemColumn::Play, 0, 0);
            else if (meanwhile == QLatin1String("source"))
                f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(1));
            else
                f.w->resetCamDisplay();
            shownMeanwhile = f.w->lblEpisode->text();
        });
        f.w->lstCamShows_CellClick(0, ItemColumn::Play, 0, 0);
        QCOMPARE(plays, meanwhile == QLatin1String("episode") ? 2 : 1);
        QCOMPARE(f.w->lblEpisode->text(), shownMeanwhile);
        if (meanwhile == QLatin1String("episode"))
            QCOMPARE(shownMeanwhile, QStringLiteral("Two"));
        else if (!meanwhile.isEmpty())
            QVERIFY(shownMeanwhile != QStringLiteral("One"));
    }
};

CORVANE_TEST(tst_EpisodeList)
#include "tst_EpisodeList.moc"

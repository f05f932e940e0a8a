// Texts from the catalogue, pages and language files in the main window: tooltips show them as
// written, and names keep to one line and to their own direction.
#include "ShownBounds.h"
#include "ShownInk.h"
#include "TestRegistry.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/frmMain.h"
#include "platform/OutsideText.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>
#include <memory>

namespace {

using ChannelRow = mainwindow::ChannelListModel::Row;
using ItemRow = mainwindow::ItemListModel::Row;
namespace ChannelColumn = mainwindow::ChannelColumn;
namespace ItemColumn = mainwindow::ItemColumn;

const QChar kRLO(0x202E);
using mwtest::hover;
using mwtest::shownTip;

void hoverCell(QTreeView* view, int row, int column)
{
    hover(view->viewport(), view->visualRect(view->model()->index(row, column)).center());
}

} // namespace

class tst_ShownTexts : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> w;

    void addChannel(const QString& name, const QString& details)
    {
        auto cam = std::make_shared<clsVideo>();
        cam->Name = name;
        cam->Description = details;
        ChannelRow row;
        row.cam = cam;
        row.tag = w->lstCamsModel->rowCount();
        w->lstCamsModel->appendRows({row});
    }
    void addItem(const QString& name, const QString& description)
    {
        ItemRow row;
        row.tag = w->lstCamShowsModel->rowCount();
        row.cells = QStringList{QString(), QString(), name, description, QStringLiteral("DE")};
        w->lstCamShowsModel->appendRows({row});
    }
    // Columns too narrow for their texts, after the window has laid its lists out.
    static void narrow(QTreeView* view, std::initializer_list<int> columns)
    {
        QCoreApplication::processEvents();
        for (int c : columns)
            view->header()->resizeSection(c, 24);
    }

private slots:
    void initTestCase() { modLanguages::setMessages(); }
    void init()
    {
        w.reset(new frmMain);
        w->show();
        w->toggleFeedControls(true, QString(), false, false, QString(), true); // the episode list shows
        QCoreApplication::processEvents();
    }
    void cleanup()
    {
        QToolTip::hideText();
        w.reset();
    }

    void cutCellsShowTheirMarkupAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
        QTest::newRow("local picture") << QStringLiteral("<img src=\"file:///etc/hostname\">seen");
        // Laid out as rich text, one hover over this name held the window for minutes.
        // (With blanks: a longer run without one is broken onto further lines.)
        QTest::newRow("28 nested tables") << QStringLiteral("<table><tr> <td>").repeated(28) + QStringLiteral("deep") +
                                                 QStringLiteral("</td></tr> </table>").repeated(28);
    }
    void cutCellsShowTheirMarkupAsText()
    {
        QFETCH(QString, text);
        addChannel(text, text);
        addItem(text, text);
        lstSourceRow(text);
        narrow(w->lstCams, {ChannelColumn::Name, ChannelColumn::Details});
        narrow(w->lstCamShows, {ItemColumn::Name, ItemColumn::Description});
        // Its one column otherwise stretches to the list's width, which holds a short text whole.
        w->lstSource->header()->setStretchLastSection(false);
        w->lstSource->setColumnWidth(0, 24);

        const struct {
            QTreeView* list;
            int column;
        } cells[] = {{w->lstCams, ChannelColumn::Name},
                     {w->lstCams, ChannelColumn::Details},
                     {w->lstCamShows, ItemColumn::Name},
                     {w->lstCamShows, ItemColumn::Description},
                     {w->lstSource, 0}};
        for (const auto& cell : cells) {
            const QString where = cell.list->objectName() + QLatin1Char(' ') + QString::number(cell.column);
            hoverCell(cell.list, 0, cell.column);
            QVERIFY2(QToolTip::isVisible(), qPrintable(where));
            QCOMPARE(shownTip(), text);
        }
    }

    // Headings, button and toolbar captions come from language files, which the translation
    // service sends.
    void captionTipsShowTheirMarkupAsText()
    {
        const QString heading = QStringLiteral("<b>Name</b><img src=\"file:///etc/hostname\">");
        w->lstCamsModel->setHeaderData(ChannelColumn::Name, Qt::Horizontal, heading, Qt::DisplayRole);
        QHeaderView* header = w->lstCams->header();
        hover(header->viewport(),
              QPoint(header->sectionViewportPosition(ChannelColumn::Name) + 4, header->height() / 2));
        QCOMPARE(shownTip(), heading);

        const QString caption = QStringLiteral("<i>Add Channel to Favorites and tell everyone about it</i>");
        w->cmdFav->setText(caption);
        hover(w->cmdFav, w->cmdFav->rect().center());
        QCOMPARE(shownTip(), caption);

        const QString item = QStringLiteral("<b>Start</b>");
        w->tbMain->tiHome->setText(item);
        QWidget* button = w->tbMain->widgetForAction(w->tbMain->tiHome);
        QVERIFY(button);
        hover(button, button->rect().center());
        QCOMPARE(shownTip(), item);
        // A plain caption stays the platform's own tooltip.
        w->tbMain->tiHome->setText(QStringLiteral("&Home"));
        QCOMPARE(w->tbMain->tiHome->toolTip(), QStringLiteral("Home"));
    }

    void namesKeepToOneLineAndTheirDirection()
    {
        const QString name = QStringLiteral("Sky\nNews\r\nabc") + kRLO + QStringLiteral("gnp.exe");
        const QString shown = platform::shownName(name);
        QVERIFY(!shown.contains('\n') && !shown.contains('\r'));
        QVERIFY(shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069)));

        QString oneLine = name;
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\n', ' ');
        addChannel(oneLine, oneLine);
        addChannel(name, name);
        // A row with line ends in its name would be as tall as its lines, and with uniform row
        // heights so would every other row.
        QCOMPARE(w->lstCams->sizeHintForRow(1), w->lstCams->sizeHintForRow(0));
        narrow(w->lstCams, {ChannelColumn::Name, ChannelColumn::Details});
        for (int column : {int(ChannelColumn::Name), int(ChannelColumn::Details)}) {
            hoverCell(w->lstCams, 1, column);
            QCOMPARE(shownTip(), shown);
        }

        addItem(name, QStringLiteral("first line\nsecond line"));
        narrow(w->lstCamShows, {ItemColumn::Name, ItemColumn::Description});
        hoverCell(w->lstCamShows, 0, ItemColumn::Name);
        QCOMPARE(shownTip(), shown);
        hoverCell(w->lstCamShows, 0, ItemColumn::Description); // a description keeps its lines
        QCOMPARE(shownTip(), QStringLiteral("first line\nsecond line"));

        lstSourceRow(oneLine);
        lstSourceRow(name);
        QCOMPARE(w->lstSource->sizeHintForRow(1), w->lstSource->sizeHintForRow(0));

        w->toggleChannelControls(true, name, name, false, true, 0);
        QCOMPARE(w->lblName->text(), shown);
        QCOMPARE(w->lblEpisode->text(), shown);
    }

    // The channel pane shows a bounded part of what the catalogue and pages sent, however long: the
    // name and episode labels (which wrap), the description and the categories; nothing laid out
    // asks for more than the screen, and a category still leads to its own page.
    void channelPaneShowsABoundedPartOfOutsideText_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("text");
        for (const char* member : {"name", "episode", "description", "category"}) {
            for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(2 * 1024 * 1024)}) {
                const char* kb = size < 1024 * 1024 ? "20 KB" : "2 MB";
                QTest::addRow("%s, %s address", member, kb) << QString(member) << testsupport::hugeWord(size);
                QTest::addRow("%s, %s reply", member, kb) << QString(member) << testsupport::hugeReply(size);
            }
        }
    }
    void channelPaneShowsABoundedPartOfOutsideText()
    {
        QFETCH(QString, member);
        QFETCH(QString, text);
        QString why;
        if (member == "name" || member == "episode") {
            w->toggleChannelControls(true, text, text, false, true, 0);
            QLabel* label = member == "name" ? w->lblName : w->lblEpisode;
            QVERIFY(label->text().startsWith(text.left(25)));
            why = testsupport::labelDoesNotFit(label, label->width());
        } else if (member == "description") {
            w->toggleFeedControls(true, text, false, false, QString(), true);
            const QString shown = w->taDesc->toPlainText();
            QVERIFY(shown.startsWith(text.left(25)));
            why = testsupport::areaNotBounded(shown, platform::kAreaChars, platform::kAreaRunChars);
        } else {
            w->toggleFeedControls(true, QString(), false, true, QStringLiteral("News|/news,") + text + "|/x", true);
            QCOMPARE(w->cmbCat->count(), 3);
            QCOMPARE(w->cmbCat->itemData(2, frmMain::kCategoryNameRole).toString(), text);
            const QString shown = w->cmbCat->itemText(2);
            QVERIFY(shown.startsWith(text.left(25)));
            if (shown.size() > 2 * platform::kTitleChars)
                why = QString("the category shows %1 characters").arg(shown.size());
            else if (w->cmbCat->sizeHint().width() > testsupport::kSmallScreen.width())
                why = QString("the list of categories is %1 wide").arg(w->cmbCat->sizeHint().width());
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // The channel pane's name and episode each keep to their one line whatever the name and whatever
    // happened since it was set: a name the line cannot hold is cut there and shows whole in the
    // tooltip, one it holds has no tooltip, and markup shows as its characters.
    void channelPaneLinesFollowTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("then");
        const QString twice = QStringLiteral("Morning News from the River Valley, Morning News from the River Valley");
        const QString word = QStringLiteral("MorningNewsFromTheRiverValley_Episode_94");
        QTest::newRow("plain names that fit") << "Channel One"
                                              << "Episode 4"
                                              << "";
        QTest::newRow("markup") << "<b>News</b> &amp; <i>Weather</i> at <a href=\"#x\">Nine</a>"
                                << "<i>Episode</i> 4"
                                << "";
        QTest::newRow("one long word") << word << word << "";
        QTest::newRow("twice the pane's width") << twice << twice << "";
        QTest::newRow("no episode") << "Channel One"
                                    << ""
                                    << "";
        QTest::newRow("a language change") << twice << word << "language";
        QTest::newRow("another channel chosen") << twice << word << "another channel";
        QTest::newRow("the window resized") << twice << word << "window resized";
        QTest::newRow("the pane widened") << word << word << "pane widened";
        QTest::newRow("the pane narrowed") << "Channel One"
                                           << "Episode 4"
                                           << "pane narrowed";
        // Glyphs are placed at fractions of a pixel: a name a little wider than its line is cut too.
        QTest::newRow("a name a fraction of a pixel wider than its line")
            << "Morning News from the River Valley"
            << "Episode 4"
            << "a fraction too wide";
    }
    void channelPaneLinesFollowTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, episode);
        QFETCH(QString, then);
        w->toggleChannelControls(true, name, episode, false, true, 0);
        QCoreApplication::processEvents();
        // The line draws its text cut: what it shows differs from what it shows with room for all of it.
        const auto cut = [](QLabel* line) {
            const QSize size = line->size();
            const QImage shown = line->grab().toImage();
            line->resize(size.width() + 4000, size.height());
            const QImage whole = line->grab(QRect(QPoint(0, 0), size)).toImage();
            line->resize(size);
            return shown != whole;
        };
        const bool cutBefore = cut(w->lblName);
        if (then == "a fraction too wide") {
            // The longest start of the name that is wider than a whole number of pixels by less than half a
            // pixel, in a line that whole number wide.
            const QFontMetricsF metrics(w->lblName->font());
            qreal width = 0;
            while (!name.isEmpty()) {
                width = metrics.horizontalAdvance(name);
                if (width - std::floor(width) > 0.05 && width - std::floor(width) < 0.45)
                    break;
                name.chop(1);
            }
            if (name.isEmpty())
                QSKIP("this font places its glyphs at whole pixels");
            w->toggleChannelControls(true, name, episode, false, true, 0);
            const int room = int(std::floor(width));
            w->WindowSplitter2->moveBy(room - w->lblName->contentsRect().width());
            QCOMPARE(w->lblName->contentsRect().width(), room);
        } else if (then == "language") {
            modLanguages::detail::setLangData({QStringLiteral("<FRMMAIN_lblName>Sendername</FRMMAIN_lblName>"),
                                               QStringLiteral("<FRMMAIN_lblEpisode>Folge</FRMMAIN_lblEpisode>")});
            modLanguages::translateForm(w.get(), QStringLiteral("FRMMAIN"));
            modLanguages::detail::setLangData({});
        } else if (then == "another channel") {
            name = QStringLiteral("Channel Two");
            episode = QStringLiteral("Episode 5");
            w->toggleChannelControls(true, name, episode, false, true, 0);
        } else if (then == "window resized") {
            w->resize(w->width() + 300, w->height() + 200);
        } else if (then == "pane widened") {
            QVERIFY(w->WindowSplitter2->moveBy(400) > 300);
        } else if (then == "pane narrowed") {
            QVERIFY(w->WindowSplitter2->moveBy(-150) < -100);
        }
        QCoreApplication::processEvents();
        if (then == "pane widened" || then == "pane narrowed")
            QVERIFY2(cut(w->lblName) != cutBefore, "the row changes nothing the line shows");

        for (const auto& [line, text] : {std::pair{w->lblName, name}, std::pair{w->lblEpisode, episode}}) {
            const QString what = line->objectName();
            QCOMPARE(line->text(), platform::shownName(text));
            // One line high, drawn on it: what shows stands within the rows the font draws the name in.
            QVERIFY2(line->height() < 2 * line->fontMetrics().lineSpacing(), qPrintable(what));
            const QImage shown = line->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString kept = line->text();
            const QImage empty = mwtest::shownIn(line, QString());
            const mwtest::Ink x = mwtest::inkRows(mwtest::shownIn(line, QStringLiteral("x")), empty);
            line->setText(kept);
            const int baseline = x.bottom - mwtest::freeInk(line->font(), QStringLiteral("x")).bottom;
            const mwtest::Ink rows = mwtest::inkRows(shown, empty);
            QCOMPARE(rows.none(), text.isEmpty());
            if (!rows.none()) {
                const mwtest::Ink free = mwtest::freeInk(line->font(), text);
                QVERIFY2(rows.top - baseline >= free.top && rows.bottom - baseline <= free.bottom, qPrintable(what));
            }
            // The whole name in the tooltip exactly when the line cuts it.
            hover(line, line->rect().center());
            QCOMPARE(QToolTip::isVisible(), cut(line));
            if (cut(line))
                QCOMPARE(shownTip(), text);
        }
    }

private:
    void lstSourceRow(const QString& name)
    {
        auto cam = std::make_shared<clsVideo>();
        cam->Feeds.clear();
        for (int i = 0; i < w->lstSource->topLevelItemCount(); ++i) {
            auto feed = std::make_shared<clsFeed>();
            feed->Source = w->lstSource->topLevelItem(i)->text(0);
            cam->Feeds.append(feed);
        }
        auto feed = std::make_shared<clsFeed>();
        feed->Source = name;
        cam->Feeds.append(feed);
        w->displayFeedSources(cam);
        w->toggleSource(true);
    }
};

CORVANE_TEST(tst_ShownTexts)
#include "tst_ShownTexts.moc"

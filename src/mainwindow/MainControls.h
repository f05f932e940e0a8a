#pragma once
// Control kinds the main window needs that Qt lacks as such: canvases that keep their children's
// edges locked to their own when resized, the splitter bar that moves registered controls, the
// letter bar, picture canvases that report the mouse, and the models behind the two long lists.
#include "browse/ChannelListRows.h"
#include "channeldb/clsFeed.h"
#include "channeldb/clsVideo.h"
#include "platform/OutsideText.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>

class QButtonGroup;
class QAbstractButton;
class QToolButton;

namespace mainwindow {

// Locked edges of a control inside its container.
enum Lock { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };

// Places w in window coordinates (x, y relative to the window's client area) inside parent, and
// records its locked edges.
void place(QWidget* w, int x, int y, int width, int height, int locks);
int locksOf(const QWidget* w);

// A container whose direct children keep their locked edges at the same distance from its own
// edges when it changes size. The layout is applied from the size it last laid out for, so a
// container resized while hidden catches up the moment it is next laid out.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);
    // Lays the children out for the current size (idempotent).
    void relayout();
    // Sets the geometry and lays the children out at once, hidden or not.
    void setGeometryNow(const QRect& rect);

    // A picture drawn as the background, stretched to fit; with keepAspect it keeps its
    // proportions instead: drawn from the top left as large as the canvas holds it.
    void setBackdrop(const QPixmap& picture);
    QPixmap backdrop() const { return m_backdrop; }
    void setBackdropKeepsAspect(bool keepAspect);
    // Where the backdrop is drawn, in the canvas's coordinates (empty without one).
    QRect backdropRect() const;

signals:
    void mouseDown(int x, int y);
    void mouseEnter();
    void mouseExit();
    // The children have been laid out for a new size (emitted after they moved).
    void laidOut(const QSize& oldSize, const QSize& newSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QSize m_laidOut;
    QPixmap m_backdrop;
    bool m_keepAspect = false;
};

// Sets a control's geometry; a Canvas lays its own children out at once.
void setGeometryOf(QWidget* w, const QRect& rect);

// A label placed for one line of text is made as high as its font's line needs (never lower than
// placed), now and whenever its font changes, so what hangs below the line (an underscore, a
// descender) shows in any font and at any size. The line stays where it is drawn: a label whose
// line is at its top grows downwards, a centred one as much up as down. Its width and locks stay.
void fitLineHeight(QLabel* label);

// The splitter bar: dragging it moves the bar and resizes the controls registered before it
// (above or left) and after it (below or right), keeping the minimum areas. An area dragged
// smaller than its docking size closes up altogether.
class Splitter : public QWidget {
    Q_OBJECT
public:
    // horizontalBar: a bar lying across that moves up and down.
    Splitter(bool horizontalBar, QWidget* parent = nullptr);
    void AddControl(QWidget* control, bool before);
    int MinBeforeArea = 0;
    int MinAfterArea = 0;
    bool DockBefore = false;
    int DockBeforeSize = 40;
    bool DockAfter = false;
    int DockAfterSize = 40;
    // When the container (a Canvas) changes size, the bar keeps its share of it, so the areas on
    // both sides grow and shrink together; otherwise the locked edges alone decide.
    bool KeepShare = false;
    bool horizontalBar() const { return m_horizontal; }
    // Moves the bar by delta pixels as a drag does (clamped to the minimum areas, docked where an
    // area becomes smaller than its docking size); returns the distance moved.
    int moveBy(int delta);

signals:
    void SplitterMoved(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Puts the bar at target, moving and resizing the registered controls; returns the distance.
    int moveTo(int target);
    void containerLaidOut(const QSize& oldSize, const QSize& newSize);
    int span(const QSize& container) const; // the room the bar moves in

    bool m_horizontal;
    QList<QPointer<QWidget>> m_before;
    QList<QPointer<QWidget>> m_after;
    int m_grab = -1;
    double m_share = -1; // bar position over span, once known
};

// A row of titled segments, one selectable at a time. Each segment has its design width while the
// row has room for them all (and a title longer than that, a translated one, the width it needs).
// In a narrower row they share its width, each as wide as its title needs at least, then in a smaller
// font; where even that is too wide the row scrolls, its segments as designed, between two arrow
// buttons (and with the wheel).
// The segments are one stop of the keyboard's Tab: the arrow keys go from one to the next and select
// it as radio buttons do, Space selects, and the row scrolls to the segment that has the focus.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget* parent = nullptr);
    void addSegment(const QString& title, int width);
    int segmentCount() const;
    QAbstractButton* segment(int index) const;
    // The pressed segment (-1: none). Setting it raises no Action.
    int currentIndex() const;
    void setCurrentIndex(int index);
    // Makes the control as wide as its segments' design widths.
    void SizeToFit();
    // The row scrolls: its segments do not fit its width even at the smallest font.
    bool scrolls() const;
    // Scrolls the row so that the segment shows whole (nothing to do when it does not scroll).
    void ensureShown(int index);

signals:
    void Action(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutSegments();
    void setTabStop();
    void scrollTo(int offset);
    void scrollBy(int delta);

    QButtonGroup* m_group;
    QList<int> m_designWidths;
    int m_width = 0;
    QWidget* m_view;  // clips the strip between the arrows
    QWidget* m_strip; // holds the segments side by side; moved to scroll
    QToolButton* m_back;
    QToolButton* m_forward;
    int m_offset = 0;
    bool m_layingOut = false;
};

// A small spinning wheel for work without a measure; it turns only while shown.
class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_timer = 0;
    int m_step = 0;
};

// A push button whose caption fits its design size: a caption too long for it is drawn in a
// smaller font, down to a floor, and beyond that cut with an ellipsis, the whole caption then
// being its tooltip. text() keeps the whole caption.
class FittingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // The caption as drawn, its font and the room it is drawn in (as of the last fitting).
    QString shownCaption() const;
    QFont captionFont() const;
    QRect captionRect() const;
    bool captionElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitCaption() const;

    mutable QString m_fittedFor; // the caption, size and font the fitting was made for
    mutable QSize m_fittedSize;
    mutable QFont m_fittedFont;
    mutable QString m_shown;
    mutable QFont m_font;
    mutable QRect m_room;
    mutable bool m_elided = false;
    mutable bool m_ownTip = false;
};

// Item views of outside texts: each cell shows its text on one line, isolated as a name
// (platform::shownName), and a cell whose text is cut shows it whole as its tooltip, as text.
class ElidedTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A label of outside text kept to one line in any font and at any width: a text wider than the
// label is drawn cut with an ellipsis and shows whole (as text) in its tooltip. text() keeps the
// whole text; what is drawn is made from it, its width and its font at each paint. It asks for no
// more than three quarters of its screen's width.
class OneLineLabel : public QLabel {
    Q_OBJECT
public:
    explicit OneLineLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text does not fit the label's width: it is drawn cut.
    bool elided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect textRoom() const;
    // What is drawn of the text: cut with an ellipsis where the label ends.
    QString shownText() const;
};

// The picture well of the banner: a label that reports a mouse press.
class ImageWell : public QLabel {
    Q_OBJECT
public:
    explicit ImageWell(QWidget* parent = nullptr) : QLabel(parent) {}
signals:
    void mouseDown(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Applies a column-width list ("25*,5*,0,120,20%") to a header of the given total width:
// pixels, percentages of the width and shares of what is left.
QList<int> columnWidths(const QString& spec, int totalWidth);

// A table of rows that each hold one text per column, with settable headings. Rows arrive in
// batches so a long list costs one view update per batch, not one per row.
template <class RowT, int Columns> class RowTableModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = Columns;
    using Row = RowT;

    explicit RowTableModel(QObject* parent) : QAbstractTableModel(parent) { m_headings.resize(kColumns); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // A heading cut to its column's width can still be read whole; headings come from
        // language files, which the translation service sends.
        if (orientation == Qt::Horizontal && section >= 0 && section < kColumns) {
            if (role == Qt::DisplayRole)
                return m_headings.at(section);
            if (role == Qt::ToolTipRole)
                return platform::plainToolTip(m_headings.at(section));
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override
    {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
            section >= kColumns)
            return false;
        m_headings[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }

    // Appends rows in one step (one view update for the whole batch).
    void appendRows(const QList<Row>& rows)
    {
        if (rows.isEmpty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
        m_rows.append(rows);
        for (qsizetype i = m_rows.size() - rows.size(); i < m_rows.size(); ++i)
            m_rows[i].cells.resize(kColumns);
        endInsertRows();
    }
    void clear()
    {
        if (m_rows.isEmpty())
            return;
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    const Row* rowAt(int row) const { return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr; }

protected:
    QList<Row> m_rows;
    QStringList m_headings;
};

struct ChannelListRow {
    clsVideoPtr cam;
    int tag = 0;              // the channel's index in the array the row was filled from
    QStringList cells;        // texts that stand in for the record's own (given whole or by setCell); usually empty
    bool bold = false;        // not yet seen
    QString name = QString(); // cell 0 as displayed (the cleaned name); null shows the record's Name
};

} // namespace mainwindow
// A row moves as its bytes (a shared pointer, two implicitly shared texts): a list of 200,000 grows
// without moving each row by hand.
Q_DECLARE_TYPEINFO(mainwindow::ChannelListRow, Q_RELOCATABLE_TYPE);
namespace mainwindow {

// The channel list's rows: one channel each, tagged with its index in the array it came from.
// Cells are made from the row's record when the view asks for them, so a row costs a few words
// and 200,000 of them are handed over without copying.
namespace ChannelColumn = browse::ChannelColumn;

class ChannelListModel : public RowTableModel<ChannelListRow, ChannelColumn::Count> {
    Q_OBJECT
public:
    explicit ChannelListModel(QObject* parent = nullptr) : RowTableModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    // The text of one cell as the view shows it.
    QString cellText(int row, int column) const;
    // Appends rows in one step; the rows' own cells are kept as given.
    void appendRows(const QList<Row>& rows);
    void appendRows(QList<Row>&& rows);
    // The rows of a new view replace the list in one step (taken over, not copied).
    void setRows(QList<Row>&& rows);
    // Empties the list and hands its rows to the caller.
    QList<Row> takeRows();
    void removeRowAt(int row);
    void setCell(int row, int column, const QString& text);
    void setBold(int row, bool bold);
    // The text of the Featured cell ("Yes" in the user's language).
    void setYesText(const QString& text);

private:
    QString m_yes = QStringLiteral("Yes");
};

struct ItemListRow {
    QImage thumbnail;
    QStringList cells; // one text per column
    int tag = 0;
    clsFeedPtr source;    // set on a row that plays a whole source as it stands, not an item of the listed one
    bool message = false; // the row says the list is empty ("No videos found"); it plays nothing
};

// The episode list's columns, in the order the list shows them.
namespace ItemColumn {
enum : int { Image, Play, Name, Description, Region, Count };
}

// The episode list's rows: the items of one source, each with its thumbnail.
class ItemListModel : public RowTableModel<ItemListRow, ItemColumn::Count> {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 90;
    explicit ItemListModel(QObject* parent = nullptr) : RowTableModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    void setThumbnail(int row, const QImage& picture);
    // The text of the rows that say the list is empty, in the language now loaded.
    void setMessageText(const QString& text);
};

} // namespace mainwindow

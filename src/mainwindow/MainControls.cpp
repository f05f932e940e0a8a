/*
 * Places and resizes the main window's hand-built controls and fits their texts. place() puts a
 * widget at design coordinates of the layout root and stores an edge-lock mask on it. A Canvas
 * then moves or stretches its locked children by its own size change and emits laidOut, which a
 * Splitter on that canvas uses to keep its share of the room. FittingButton, OneLineLabel and
 * ElidedTipDelegate shrink or cut captions that do not fit and show the whole text in a tooltip.
 * The rest is a scrolling segmented row, a spinning wheel, a column-width parser and two list
 * models whose cells either come from stored text or are computed from the row's record.
 */
#include "MainControls.h"

#include "browse/ChannelListRows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace mainwindow {

namespace {
// Name of the dynamic property that holds the lock mask place() stores. A widget never placed
// reads 0, so Canvas::relayout neither moves nor stretches it.
const char* const kLocks = "locks";
// Name of a property that marks the widget whose coordinates design positions are given in. The
// origin walk stops at such a widget, or at a window.
const char* const kDesignRoot = "designRoot";

// Origin of w in the coordinates of the layout root (the window's client area).
QPoint designOrigin(const QWidget* w)
{
    // Adds the pos() of w and each ancestor below the root. For example, a frame at (10,20) inside
    // a panel at (5,5) on the root gives (15,25).
    QPoint origin;
    while (w && !w->property(kDesignRoot).toBool() && !w->isWindow()) {
        origin += w->pos();
        w = w->parentWidget();
    }
    return origin;
}
} // namespace

void place(QWidget* w, int x, int y, int width, int height, int locks)
{
    // x and y are in root coordinates and are turned into parent coordinates. With the frame above
    // as parent, place(child, 100, 100, …) puts the child at (85,75) inside the frame.
    const QPoint origin = designOrigin(w->parentWidget());
    setGeometryOf(w, QRect(x - origin.x(), y - origin.y(), width, height));
    // These locks tell the parent Canvas how to treat w when that canvas is resized. They say
    // nothing about w's own children.
    w->setProperty(kLocks, locks);
}

int locksOf(const QWidget* w)
{
    return w->property(kLocks).toInt();
}

void setGeometryOf(QWidget* w, const QRect& rect)
{
    // A Canvas is laid out at once through setGeometryNow, even while hidden. Its later resize
    // event then finds no size change and moves nothing twice.
    if (auto* canvas = qobject_cast<Canvas*>(w))
        canvas->setGeometryNow(rect);
    else
        w->setGeometry(rect);
}

namespace {
// Keeps a label as high as its font's line needs whenever its font changes (see fitLineHeight).
class LineHeight : public QObject {
public:
    // The filter object is a child of the label, so it is deleted with it. It fits the label once
    // when installed.
    explicit LineHeight(QLabel* label) : QObject(label) { fit(label); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            fit(static_cast<QLabel*>(watched));
        // Returning false lets the label handle its own FontChange as well.
        return false;
    }

private:
    void fit(QLabel* label)
    {
        // The rectangle as placed (and since moved by its canvas), without what an earlier font took.
        const QRect placed = label->geometry().adjusted(0, m_above, 0, -m_below);
        const QFontMetrics metrics = label->fontMetrics();
        // An underscore's or a descender's ink may reach below the font's stated descent.
        const int deeper = std::max(0, metrics.boundingRect(QStringLiteral("_gjpqy")).bottom() + 1 - metrics.descent());
        m_above = m_below = 0;
        if (label->alignment().testFlag(Qt::AlignTop)) {
            // A top-aligned label grows only downward and never shrinks below its placed height.
            // With a line height of 16, deeper 1 and a placed height of 14, it grows 3 pixels
            // below.
            m_below = std::max(0, metrics.height() + deeper - placed.height());
        } else {
            // A centred line stays where it is drawn: the label grows by as much above it as below.
            const int grow = metrics.height() + 2 * deeper - placed.height();
            if (grow > 0) {
                m_above = grow / 2;
                m_below = grow - m_above;
            }
        }
        const QRect fitted = placed.adjusted(0, -m_above, 0, m_below);
        if (fitted != label->geometry())
            label->setGeometry(fitted);
    }

    int m_above = 0, m_below = 0;
};
} // namespace

void fitLineHeight(QLabel* label)
{
    // The event filter is owned by the label, so nothing else needs to delete it.
    label->installEventFilter(new LineHeight(label));
}

// --- Canvas

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    // m_laidOut is the size the children were last laid out for. Relayout moves them by the
    // difference from it.
    m_laidOut = size();
}

void Canvas::setGeometryNow(const QRect& rect)
{
    setGeometry(rect);
    relayout();
}

// A child locked both left and right stretches, one locked right only moves, and any other child
// stays put (the same holds vertically). For example, when the canvas grows from 400 to 450, a
// right-locked child at x=300 moves to 350, and a left-and-right child 100 wide becomes 150.
// laidOut is emitted only when the size changed.
void Canvas::relayout()
{
    const QSize now = size();
    const QSize old = m_laidOut;
    const int dx = now.width() - m_laidOut.width();
    const int dy = now.height() - m_laidOut.height();
    m_laidOut = now;
    if (dx == 0 && dy == 0)
        return;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Top-level windows parented here keep their own geometry.
        if (!w || w->isWindow())
            continue;
        const int locks = locksOf(w);
        QRect r = w->geometry();
        if ((locks & LockLeft) && (locks & LockRight))
            r.setWidth(r.width() + dx);
        else if (locks & LockRight)
            r.moveLeft(r.left() + dx);
        if ((locks & LockTop) && (locks & LockBottom))
            r.setHeight(r.height() + dy);
        else if (locks & LockBottom)
            r.moveTop(r.top() + dy);
        // Children go through setGeometryOf, so a nested Canvas lays out its own children in the
        // same pass.
        if (r != w->geometry())
            setGeometryOf(w, r);
    }
    emit laidOut(old, now);
}

void Canvas::setBackdrop(const QPixmap& picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::setBackdropKeepsAspect(bool keepAspect)
{
    m_keepAspect = keepAspect;
    update();
}

// A null backdrop gives an empty rectangle, and paintEvent draws nothing. Stretching fills the
// canvas. Keeping the aspect scales the picture's logical size to fit and anchors it at the top
// left, so a 200×100 picture in a 300×300 canvas is drawn at 300×150 from (0,0).
QRect Canvas::backdropRect() const
{
    if (m_backdrop.isNull())
        return QRect();
    if (!m_keepAspect)
        return rect();
    QSize drawn = m_backdrop.deviceIndependentSize().toSize();
    drawn.scale(size(), Qt::KeepAspectRatio);
    return QRect(QPoint(0, 0), drawn);
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes that come from setGeometry or a parent layout lay the children out here. After
    // setGeometryNow this finds no change.
    relayout();
}

void Canvas::paintEvent(QPaintEvent* event)
{
    // The base paint runs first, and the backdrop is drawn over it.
    QWidget::paintEvent(event);
    if (m_backdrop.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(backdropRect(), m_backdrop);
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    // The position is cut to whole pixels, and the base handler still runs so the press propagates
    // as usual.
    emit mouseDown(int(event->position().x()), int(event->position().y()));
    QWidget::mousePressEvent(event);
}

void Canvas::enterEvent(QEnterEvent* event)
{
    emit mouseEnter();
    QWidget::enterEvent(event);
}

void Canvas::leaveEvent(QEvent* event)
{
    emit mouseExit();
    QWidget::leaveEvent(event);
}

// --- FittingButton

void FittingButton::fitCaption() const
{
    const QString caption = text();
    // The result is cached on the caption, size and font. A null m_room means nothing has been
    // computed yet, so the first call always fits.
    if (caption == m_fittedFor && size() == m_fittedSize && font() == m_fittedFont && !m_room.isNull())
        return;
    m_fittedFor = caption;
    m_fittedSize = size();
    m_fittedFont = font();
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The room is the style's contents rectangle less 2 pixels on each side. An icon takes its
    // width plus 4 more from the left.
    m_room = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(2, 0, -2, 0);
    if (!icon().isNull())
        m_room.setLeft(m_room.left() + iconSize().width() + 4);
    m_font = font();
    m_shown = caption;
    m_elided = false;
    const int room = qMax(0, m_room.width());
    auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(caption) <= room; };
    if (!fits(m_font)) {
        // A smaller font first, down to three quarters of the size (never below 6 points).
        const qreal base = m_font.pointSizeF() > 0 ? m_font.pointSizeF() : 9.0;
        const qreal floor = qMax<qreal>(6.0, base * 0.75);
        QFont smaller = m_font;
        for (qreal size = base - 0.5; size >= floor; size -= 0.5) {
            smaller.setPointSizeF(size);
            if (fits(smaller))
                break;
        }
        // When no size fits, smaller holds the last size tried, the floor, and the caption is then
        // cut with an ellipsis in that font.
        m_font = smaller;
        if (!fits(m_font)) {
            m_shown = QFontMetrics(m_font).elidedText(caption, Qt::ElideRight, room);
            m_elided = true;
        }
    }
    // The getters are const, so the tooltip is set through a cast. While the caption is cut, the
    // tooltip is replaced by the whole caption. m_ownTip marks that this code set it, so it clears
    // only its own tooltip and leaves one set elsewhere alone.
    auto* self = const_cast<FittingButton*>(this);
    if (m_elided) {
        self->setToolTip(platform::plainToolTip(caption)); // captions come from language files
        m_ownTip = true;
    } else if (m_ownTip) {
        self->setToolTip(QString());
        m_ownTip = false;
    }
}

QString FittingButton::shownCaption() const
{
    // Like the other getters, this fits first, so it reflects the current text, size and font
    // without waiting for a paint.
    fitCaption();
    return m_shown;
}

QFont FittingButton::captionFont() const
{
    fitCaption();
    return m_font;
}

QRect FittingButton::captionRect() const
{
    fitCaption();
    return m_room;
}

bool FittingButton::captionElided() const
{
    fitCaption();
    return m_elided;
}

void FittingButton::paintEvent(QPaintEvent*)
{
    fitCaption();
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style draws the fitted text, and fontMetrics is set to match so the style measures it in
    // the possibly smaller font.
    opt.text = m_shown;
    opt.fontMetrics = QFontMetrics(m_font);
    p.setFont(m_font);
    p.drawControl(QStyle::CE_PushButton, opt);
}

bool FittingButton::event(QEvent* event)
{
    // The caption may have changed since the last paint (a translation): the tooltip follows it.
    if (event->type() == QEvent::ToolTip)
        fitCaption();
    return QPushButton::event(event);
}

// --- OneLineLabel

QRect OneLineLabel::textRoom() const
{
    const int m = margin();
    // The text room is the contents rectangle less the label's margin on each side.
    return contentsRect().adjusted(m, m, -m, -m);
}

QString OneLineLabel::shownText() const
{
    // Cuts the whole text at the room's width, on one line. When it fits, it is returned
    // unchanged.
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRoom().width(), Qt::TextSingleLine);
}

bool OneLineLabel::elided() const
{
    // What is drawn decides: glyphs stand at fractions of a pixel, so a text less than half a pixel
    // wider than the label is cut too (its width in whole pixels would say it fits).
    return shownText() != text();
}

QSize OneLineLabel::sizeHint() const
{
    const QSize whole = QLabel::sizeHint();
    const QScreen* shownOn = screen();
    // The width is capped at three quarters of the available screen width, so 1440 on a 1920-pixel
    // screen. With no screen, the full text width is used.
    const int widest = shownOn ? shownOn->availableGeometry().width() * 3 / 4 : whole.width();
    return QSize(std::min(whole.width(), widest), minimumSizeHint().height());
}

QSize OneLineLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins around = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    // The label can shrink until only an ellipsis shows, plus its margins.
    return QSize(metrics.horizontalAdvance(QChar(0x2026)), metrics.height()).grownBy(around);
}

void OneLineLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect room = textRoom();
    const QString shown = shownText();
    // The text is drawn through the style with its alignment mirrored for right-to-left layouts.
    style()->drawItemText(&p, room, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine,
                          palette(), isEnabled(), shown, foregroundRole());
}

bool OneLineLabel::event(QEvent* event)
{
    // A tooltip of its own (none is set on the channel pane's lines) stands; otherwise a cut text
    // shows whole in one.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (elided()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), platform::plainToolTip(text()), this,
                               rect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Returns true in both cases, so QLabel never shows a tooltip of its own. A text that is
        // not cut closes any open tip and ignores the event.
        return true;
    }
    return QLabel::event(event);
}

// --- ElidedTipDelegate

bool ElidedTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    // Only tooltip events are handled here. Everything else goes to the base delegate.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString& text = opt.text; // as the cell shows it
    // The cell counts as cut when the text is wider than the cell less this margin on both sides.
    // With a margin of 3, that means wider than the cell's width minus 6.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    if (!text.isEmpty() && opt.fontMetrics.horizontalAdvance(text) > option.rect.width() - 2 * margin) {
        QToolTip::showText(event->globalPos(), platform::plainToolTip(text), view->viewport(), option.rect);
        // The tip is tied to the cell's rectangle in the viewport, so it closes when the mouse
        // leaves that cell.
        return true;
    }
    // A text that fits closes any tip left over from another cell, and the event is still taken so
    // no default tip appears.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void ElidedTipDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // Painting and helpEvent both go through this, so the tooltip test measures exactly the text
    // the cell draws.
    QStyledItemDelegate::initStyleOption(option, index);
    // A name with line ends would make every row of the list as tall as its own; one with a
    // direction override would turn the text after it around.
    if (option->features & QStyleOptionViewItem::HasDisplay)
        option->text = platform::shownName(option->text);
}

// --- Splitter

Splitter::Splitter(bool horizontalBar, QWidget* parent) : QWidget(parent), m_horizontal(horizontalBar)
{
    // A horizontal bar splits the area top from bottom, so it gets the vertical split cursor.
    setCursor(horizontalBar ? Qt::SplitVCursor : Qt::SplitHCursor);
    // Only a Canvas parent emits laidOut. Under any other parent, the bar is never moved to keep
    // its share.
    if (auto* container = qobject_cast<Canvas*>(parent))
        connect(container, &Canvas::laidOut, this, &Splitter::containerLaidOut);
}

// Controls before the bar grow or shrink with it, and controls after it move their leading edge.
// Both lists hold QPointer, so deleted controls are skipped.
void Splitter::AddControl(QWidget* control, bool before)
{
    (before ? m_before : m_after).append(control);
}

int Splitter::span(const QSize& container) const
{
    // The span is the container's extent less the bar's thickness. The bar's position is stored as
    // a share of this room.
    return (m_horizontal ? container.height() - height() : container.width() - width());
}

int Splitter::moveBy(int delta)
{
    QWidget* area = parentWidget();
    // Without a parent, or with no movement, nothing happens and the result is 0.
    if (!area || delta == 0)
        return 0;
    const int start = m_horizontal ? y() : x();
    const int length = m_horizontal ? height() : width();
    const int total = m_horizontal ? area->height() : area->width();
    const int lowest = MinBeforeArea;
    const int highest = total - MinAfterArea - length;
    // With a total of 500, a bar 6 thick and minimum areas of 50, the bar may stand from 50 to
    // 444. The upper bound is never let below the lower one.
    int target = std::clamp(start + delta, lowest, std::max(lowest, highest));
    // Docking snaps a bar that comes near an end: within DockBeforeSize of the start it goes to
    // the lowest place, and with less than DockAfterSize behind it it goes to the highest.
    if (DockBefore && target < DockBeforeSize)
        target = lowest;
    else if (DockAfter && total - target - length < DockAfterSize)
        target = std::max(lowest, highest);
    const int moved = moveTo(target);
    if (const int room = span(area->size()); room > 0)
        m_share = double(m_horizontal ? y() : x()) / room;
    return moved;
}

void Splitter::containerLaidOut(const QSize& oldSize, const QSize& newSize)
{
    // With KeepShare off, the bar is not repositioned when its container is resized.
    if (!KeepShare)
        return;
    // A negative share means none has been recorded yet, so it is taken from the size the bar was
    // placed for. If that room is empty, nothing is done.
    if (m_share < 0) {
        // The first layout after placing: the bar's share of the size it was placed for.
        const int room = span(oldSize);
        if (room <= 0)
            return;
        m_share = double(m_horizontal ? y() : x()) / room;
    }
    const int lowest = MinBeforeArea;
    const int highest =
        (m_horizontal ? newSize.height() : newSize.width()) - MinAfterArea - (m_horizontal ? height() : width());
    // For example, a share of 0.4 of a new span of 800 puts the bar at 320, within the same bounds
    // as a drag.
    moveTo(std::clamp(int(std::lround(m_share * span(newSize))), lowest, std::max(lowest, highest)));
}

int Splitter::moveTo(int target)
{
    // d is measured from the bar's current place. Controls before it change length by d, never
    // below 0. Controls after it move their leading edge by d while keeping the far edge, so they
    // shrink or grow by the same amount.
    const QRect bar = geometry();
    const int start = m_horizontal ? bar.top() : bar.left();
    const int d = target - start;
    if (d == 0)
        return 0;
    for (const QPointer<QWidget>& w : m_before) {
        if (!w)
            continue;
        QRect r = w->geometry();
        if (m_horizontal)
            r.setHeight(qMax(0, r.height() + d));
        else
            r.setWidth(qMax(0, r.width() + d));
        setGeometryOf(w, r);
    }
    for (const QPointer<QWidget>& w : m_after) {
        if (!w)
            continue;
        QRect r = w->geometry();
        if (m_horizontal) {
            r.setTop(r.top() + d);
            if (r.height() < 0)
                r.setHeight(0);
        } else {
            r.setLeft(r.left() + d);
            if (r.width() < 0)
                r.setWidth(0);
        }
        setGeometryOf(w, r);
    }
    // The bar moves last, after the controls it divides. The return value is the distance actually
    // moved.
    move(m_horizontal ? QPoint(bar.left(), target) : QPoint(target, bar.top()));
    return d;
}

void Splitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor grip = palette().color(QPalette::Mid);
    p.setPen(grip);
    const QPoint c = rect().center();
    // Draws five grip dots 6 pixels apart along the bar, centred.
    for (int i = -2; i <= 2; ++i) {
        if (m_horizontal)
            p.drawEllipse(QPoint(c.x() + i * 6, c.y()), 1, 1);
        else
            p.drawEllipse(QPoint(c.x(), c.y() + i * 6), 1, 1);
    }
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    // The grab point is kept in the bar's own coordinates. Because the bar follows the mouse, each
    // move measures only the distance from it, and the grab point is never updated during a drag.
    if (event->button() == Qt::LeftButton)
        m_grab = m_horizontal ? int(event->position().y()) : int(event->position().x());
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    // Without a left press there is no drag.
    if (m_grab < 0)
        return;
    const int now = m_horizontal ? int(event->position().y()) : int(event->position().x());
    const int moved = moveBy(now - m_grab);
    // The signal fires only when the bar actually moved, for example not when it is clamped at a
    // bound.
    if (moved != 0)
        emit SplitterMoved(x(), y());
}

void Splitter::mouseReleaseEvent(QMouseEvent*)
{
    // A value of -1 ends the drag.
    m_grab = -1;
}

// --- SegmentedControl

SegmentedControl::SegmentedControl(QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_view(new QWidget(this)), m_strip(new QWidget(m_view)),
      m_back(new QToolButton(this)), m_forward(new QToolButton(this))
{
    m_group->setExclusive(true);
    // idClicked fires only on user clicks, so setCurrentIndex does not emit Action. idToggled
    // keeps the Tab stop on the checked segment.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::Action);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            setTabStop();
    });
    m_back->setArrowType(Qt::LeftArrow);
    m_forward->setArrowType(Qt::RightArrow);
    // The arrows take no focus, repeat while held, and stay hidden until layoutSegments decides
    // the row must scroll.
    for (QToolButton* arrow : {m_back, m_forward}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->hide();
    }
    // Each arrow click scrolls by half the visible width, and always by at least 1 pixel.
    connect(m_back, &QToolButton::clicked, this, [this] { scrollBy(-std::max(1, m_view->width() / 2)); });
    connect(m_forward, &QToolButton::clicked, this, [this] { scrollBy(std::max(1, m_view->width() / 2)); });
    // A title changed while shown (a translation) asks its container for a new layout.
    m_strip->installEventFilter(this);
}

void SegmentedControl::addSegment(const QString& title, int width)
{
    auto* b = new QToolButton(m_strip);
    b->setText(title);
    b->setCheckable(true);
    b->setAutoRaise(false);
    // One Tab stop for the row, the arrow keys within it: an auto-exclusive button moves the focus
    // to its neighbour with the arrows (whatever the neighbour's focus policy) and selects it.
    b->setAutoExclusive(true);
    b->installEventFilter(this);
    // The id is the count before appending, so ids run 0 to n-1 and match the index into
    // m_designWidths.
    m_group->addButton(b, int(m_designWidths.size()));
    m_designWidths.append(width);
    // m_width is the sum of the design widths, which SizeToFit uses.
    m_width += width;
    setTabStop();
    layoutSegments();
}

void SegmentedControl::setTabStop()
{
    // Tab comes to the selected segment (the first while none is), as in a group of radio buttons.
    QAbstractButton* stop = m_group->checkedButton() ? m_group->checkedButton() : segment(0);
    // Exactly one segment takes Tab focus. The others are reached with the arrow keys.
    for (QAbstractButton* b : m_group->buttons())
        b->setFocusPolicy(b == stop ? Qt::TabFocus : Qt::NoFocus);
}

int SegmentedControl::segmentCount() const
{
    return int(m_designWidths.size());
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    // Returns null for an index that has no segment.
    return m_group->button(index);
}

int SegmentedControl::currentIndex() const
{
    // Returns -1 while no segment is checked.
    return m_group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    // An index with no segment is ignored. A valid one is checked and scrolled into view.
    if (QAbstractButton* b = m_group->button(index)) {
        b->setChecked(true);
        ensureShown(index);
    }
}

void SegmentedControl::SizeToFit()
{
    // Only the width changes, to the sum of the design widths. The height is kept.
    resize(m_width, height());
}

bool SegmentedControl::scrolls() const
{
    // Scrolling is read from the forward arrow, which layoutSegments shows only when the row
    // scrolls.
    return !m_forward->isHidden();
}

void SegmentedControl::ensureShown(int index)
{
    QAbstractButton* b = segment(index);
    if (!b || !scrolls())
        return;
    const QRect r = b->geometry();
    // Scrolls as little as possible. For example, with a view 200 wide at offset 0, a segment
    // spanning 180 to 239 gives scrollTo(40).
    if (r.left() < m_offset)
        scrollTo(r.left());
    else if (r.right() + 1 > m_offset + m_view->width())
        scrollTo(r.right() + 1 - m_view->width());
}

void SegmentedControl::scrollTo(int offset)
{
    // The offset is clamped between 0 and the strip width minus the view width, and each arrow is
    // disabled at its end.
    const int most = std::max(0, m_strip->width() - m_view->width());
    m_offset = std::clamp(offset, 0, most);
    m_strip->move(-m_offset, 0);
    m_back->setEnabled(m_offset > 0);
    m_forward->setEnabled(m_offset < most);
}

void SegmentedControl::scrollBy(int delta)
{
    scrollTo(m_offset + delta);
}

void SegmentedControl::layoutSegments()
{
    // Guards against a nested call while the pass is still setting fonts and geometries.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const int n = int(m_designWidths.size());
    const int room = width();
    const QFont base = font();
    // What a title needs to show whole: its text and the button's frame on both sides, with a pixel
    // to spare on each.
    const auto needs = [this, n](const QFont& f) {
        const QFontMetrics metrics(f);
        QList<int> need;
        for (int i = 0; i < n; ++i) {
            QAbstractButton* b = segment(i);
            const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            need.append(metrics.horizontalAdvance(b->text()) + 2 * frame + 2);
        }
        return need;
    };
    const auto sum = [](const QList<int>& widths) { return std::accumulate(widths.cbegin(), widths.cend(), 0); };

    QFont shown = base;
    QList<int> need = needs(base);
    QList<int> want(n);
    // Each segment wants the larger of its design width and its need.
    for (int i = 0; i < n; ++i)
        want[i] = std::max(m_designWidths.at(i), need.at(i));
    QList<int> widths = want;
    bool scroll = false;
    if (sum(want) > room) {
        // A smaller font, down to three quarters of the size (never below 6 points), before the row scrolls.
        const qreal points = base.pointSizeF();
        const int pixels = base.pixelSize();
        // Font factors run 0.95, 0.90, …, 0.75, and 0.749 allows for float drift at the last step.
        // The floor is 6 points, or 8 pixels for a pixel-sized font. The loop stops early once the
        // floor stops the font from changing.
        for (qreal factor = 0.95; sum(need) > room && factor >= 0.749; factor -= 0.05) {
            QFont smaller = base;
            if (points > 0)
                smaller.setPointSizeF(std::max<qreal>(6.0, points * factor));
            else if (pixels > 0)
                smaller.setPixelSize(std::max(8, int(std::lround(pixels * factor))));
            if (smaller == shown)
                break;
            shown = smaller;
            need = needs(shown);
        }
        // If the row is still too wide, it scrolls with the full font and the wanted widths.
        scroll = sum(need) > room;
        widths = need;
        if (scroll) {
            // Scrolled anyway: as designed, in the full font.
            shown = base;
            widths = want;
        } else {
            const int most = *std::max_element(need.cbegin(), need.cend());
            // If the widest need times the count fits, all segments get the same width, and the
            // spare pixels go to the first ones. For example, 301 pixels over 3 segments gives
            // 101, 100 and 100.
            if (most * n <= room) {
                // All alike, as at the design size.
                for (int i = 0; i < n; ++i)
                    widths[i] = room / n + (i < room % n ? 1 : 0);
            } else {
                // Each its title's need and a share of the rest in proportion to how much more it wants.
                const int extra = room - sum(need);
                int shortfall = 0;
                for (int i = 0; i < n; ++i)
                    shortfall += want.at(i) - need.at(i);
                int given = 0;
                for (int i = 0; i < n && shortfall > 0; ++i) {
                    const int more = int(qint64(extra) * (want.at(i) - need.at(i)) / shortfall);
                    widths[i] += more;
                    given += more;
                }
                for (int i = 0; i < n && given < extra; ++i)
                    if (widths.at(i) < want.at(i)) {
                        ++widths[i];
                        ++given;
                    }
            }
        }
    }

    // Each arrow is two thirds of the height wide, and at least 12 pixels.
    const int arrow = scroll ? std::max(12, height() * 2 / 3) : 0;
    m_back->setVisible(scroll);
    m_forward->setVisible(scroll);
    if (scroll) {
        m_back->setGeometry(0, 0, arrow, height());
        m_forward->setGeometry(width() - arrow, 0, arrow, height());
    }
    // The view fills the room between the arrows, or the whole width when there are none.
    m_view->setGeometry(arrow, 0, std::max(0, width() - 2 * arrow), height());
    int x = 0;
    for (int i = 0; i < n; ++i) {
        QAbstractButton* b = segment(i);
        if (b->font() != shown)
            b->setFont(shown == base ? QFont() : shown);
        b->setGeometry(x, 0, widths.at(i), height());
        x += widths.at(i);
    }
    m_strip->resize(x, height());
    // A row that does not scroll always returns to offset 0.
    scrollTo(scroll ? m_offset : 0);
    m_layingOut = false;
    // The segment the user is at stays in view.
    QWidget* focused = QApplication::focusWidget();
    // The focused segment is preferred over the checked one. With neither, the index is -1 and
    // ensureShown does nothing.
    const int at = focused && focused->parentWidget() == m_strip ? m_group->id(static_cast<QAbstractButton*>(focused))
                                                                 : currentIndex();
    ensureShown(at);
}

void SegmentedControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

void SegmentedControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutSegments(); // titles changed while hidden ask for nothing
}

void SegmentedControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of font or style changes every need, so the row is laid out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layoutSegments();
}

void SegmentedControl::wheelEvent(QWheelEvent* event)
{
    if (!scrolls()) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint steps = event->angleDelta();
    const int delta = std::abs(steps.x()) > std::abs(steps.y()) ? steps.x() : steps.y();
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are preferred when the device gives them, and the larger axis is used.
    const int pixelDelta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    // A notch moves two segments' worth.
    const int segmentWidth = segmentCount() > 0 ? m_strip->width() / segmentCount() : 0;
    // A 120-step notch moves two average segment widths. For example, with a strip 600 wide
    // holding 6 segments, one notch down (-120) scrolls 200 pixels forward.
    scrollBy(pixelDelta != 0 ? -pixelDelta : -delta * 2 * segmentWidth / 120);
    event->accept();
}

bool SegmentedControl::eventFilter(QObject* watched, QEvent* event)
{
    // On the strip, a LayoutRequest, as posted when a title changes, lays the row out again. On a
    // segment, FocusIn, as when an arrow key moves focus, scrolls that segment into view. Both
    // return false, so the events still reach their targets.
    if (watched == m_strip) {
        if (event->type() == QEvent::LayoutRequest)
            layoutSegments();
        return false;
    }
    if (event->type() == QEvent::FocusIn)
        ensureShown(m_group->id(static_cast<QAbstractButton*>(watched)));
    return false;
}

// --- ProgressWheel

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent) {}

void ProgressWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor c = palette().color(QPalette::WindowText);
    // Eight spokes stand 45 degrees apart, each covering the outer half of the radius. Alpha runs
    // from 0.15 to 1 by (i − m_step) mod 8, so spoke m_step is faintest and spoke m_step−1 is
    // brightest.
    for (int i = 0; i < 8; ++i) {
        c.setAlphaF(0.15 + 0.85 * ((i + 8 - m_step) % 8) / 7.0);
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.translate(r.center());
        p.rotate(i * 45.0);
        p.drawLine(QPointF(0, -r.height() / 4), QPointF(0, -r.height() / 2));
        p.restore();
    }
}

void ProgressWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer runs only while the wheel is shown, and hideEvent stops it.
    if (!m_timer)
        m_timer = startTimer(100);
}

void ProgressWheel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void ProgressWheel::timerEvent(QTimerEvent*)
{
    // Advancing the step every 100 ms turns the bright spoke one place clockwise.
    m_step = (m_step + 1) % 8;
    update();
}

// --- ImageWell

void ImageWell::mousePressEvent(QMouseEvent* event)
{
    // The position is cut to whole pixels, as in Canvas, and the label's own handler still runs.
    emit mouseDown(int(event->position().x()), int(event->position().y()));
    QLabel::mousePressEvent(event);
}

// --- column widths

QList<int> columnWidths(const QString& spec, int totalWidth)
{
    // Each entry is "n*" for n shares (a bare "*" is 1 share), "n%" for a percent of the total, or
    // otherwise pixels, where text that is not a number gives 0. For example, "100,25%,*,2*" over
    // 800 gives 100 and 200, leaving 500 for 1 and 2 shares: 166 and 333. Results are truncated,
    // so a few pixels may stay unused.
    const QStringList parts = spec.split(QLatin1Char(','));
    QList<int> widths(parts.size(), 0);
    QList<double> shares(parts.size(), 0.0);
    int fixed = 0;
    double shareSum = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString p = parts.at(i).trimmed();
        if (p.endsWith(QLatin1Char('*'))) {
            const QString n = p.chopped(1);
            shares[i] = n.isEmpty() ? 1.0 : n.toDouble();
            shareSum += shares[i];
        } else if (p.endsWith(QLatin1Char('%'))) {
            widths[i] = int(totalWidth * p.chopped(1).toDouble() / 100.0);
            fixed += widths[i];
        } else {
            widths[i] = p.toInt();
            fixed += widths[i];
        }
    }
    // Fixed and percent widths come first. If they exceed the total, shared columns get 0.
    const int rest = qMax(0, totalWidth - fixed);
    for (int i = 0; i < parts.size(); ++i)
        if (shares[i] > 0)
            widths[i] = int(rest * shares[i] / shareSum);
    return widths;
}

// --- ChannelListModel

QString ChannelListModel::cellText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= kColumns)
        return {};
    const Row& r = m_rows.at(row);
    // A stored cell that is not null wins, even when it is empty. Otherwise the text is computed
    // from the row's record, using the row's own name when one is set.
    if (column < r.cells.size() && !r.cells.at(column).isNull())
        return r.cells.at(column);
    if (!r.cam)
        return {};
    return browse::listCell(*r.cam, column, r.name.isNull() ? r.cam->Name : r.name, m_yes);
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(index.row(), index.column());
    // A FontRole font is given only for bold rows. Other rows fall through to the view's font.
    if (role == Qt::FontRole && r.bold) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::UserRole)
        return r.tag;
    return {};
}

void ChannelListModel::appendRows(const QList<Row>& rows)
{
    // Copies the list and hands it to the move overload.
    appendRows(QList<Row>(rows));
}

void ChannelListModel::appendRows(QList<Row>&& rows)
{
    if (rows.isEmpty())
        return;
    // The inserted range is announced before the rows are stored. An empty model takes the whole
    // list at once.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    if (m_rows.isEmpty())
        m_rows = std::move(rows);
    else
        m_rows.append(std::move(rows));
    endInsertRows();
}

void ChannelListModel::setRows(QList<Row>&& rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QList<ChannelListModel::Row> ChannelListModel::takeRows()
{
    // An empty model returns at once and emits no reset. Otherwise the rows are handed out and the
    // model is left empty.
    if (m_rows.isEmpty())
        return {};
    beginResetModel();
    QList<Row> rows = std::exchange(m_rows, {});
    endResetModel();
    return rows;
}

void ChannelListModel::removeRowAt(int row)
{
    // A row index out of range is ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void ChannelListModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= kColumns)
        return;
    QStringList& cells = m_rows[row].cells;
    // The cell list is grown to every column so the index is valid. Cells that are not set stay
    // null and are still computed.
    if (cells.size() < kColumns)
        cells.resize(kColumns);
    // A null text would hand the cell back to the record.
    cells[column] = text.isNull() ? QStringLiteral("") : text;
    emit dataChanged(index(row, column), index(row, column));
}

void ChannelListModel::setBold(int row, bool bold)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].bold = bold;
    // Bold affects the whole row, so every column of it is announced as changed.
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void ChannelListModel::setYesText(const QString& text)
{
    // An unchanged text emits nothing. A new one announces only the Featured column of every row.
    if (text == m_yes)
        return;
    m_yes = text;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, ChannelColumn::Featured), index(int(m_rows.size()) - 1, ChannelColumn::Featured));
}

// --- ItemListModel

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Columns before Name give no text. The Image column shows the thumbnail only when the row
        // has one.
        return index.column() >= ItemColumn::Name ? r.cells.value(index.column()) : QVariant();
    case Qt::SizeHintRole:
        // A width of -1 leaves the width to the view, while every row is kRowHeight tall.
        return QSize(-1, kRowHeight);
    case Qt::DecorationRole:
        return index.column() == ItemColumn::Image && !r.thumbnail.isNull() ? QVariant(r.thumbnail) : QVariant();
    case Qt::UserRole:
        return r.tag;
    default:
        return {};
    }
}

void ItemListModel::setThumbnail(int row, const QImage& picture)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].thumbnail = picture;
    // Only the Image cell of that row is announced as changed.
    emit dataChanged(index(row, ItemColumn::Image), index(row, ItemColumn::Image));
}

void ItemListModel::setMessageText(const QString& text)
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        // Only rows flagged as messages get the text, written into their Image cell. Such a row's
        // cell list must already reach that column, because it is indexed without being grown.
        if (!m_rows.at(row).message)
            continue;
        m_rows[row].cells[ItemColumn::Image] = text;
        emit dataChanged(index(int(row), ItemColumn::Image), index(int(row), ItemColumn::Image));
    }
}

} // namespace mainwindow

#include "WrapAnywhereLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace platform {

namespace {
// A label's text with its line ends as the forced breaks a text layout reads, character for
// character, so a position in the layout is the same in the text. The CR of a CR LF is laid out as
// nothing (it ends no line of its own); only the layout holds that stand-in, never what is copied.
QString layoutText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar& c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            c = QChar(0x200B);
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar::LineSeparator;
    }
    return text;
}

bool opensIsolate(QChar c)
{
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; // LRI, RLI, FSI
}

constexpr char16_t kPopIsolate = 0x2069;

// The characters of text from from to to, as the reader sees them selected. An isolate's marks are
// left out where the selection holds one without the other, and where they enclose all of it: a
// name, a path or an address isolated in a sentence (or a box that is one) copies as that very
// text, while a selection holding a sentence around it keeps them, so it reads pasted as it reads
// here. The mouse reaches the positions on either side of an isolate's mark at the same point, so
// where a drag over an address starts and ends decides nothing the reader can see.
QString selectedPart(const QString& text, qsizetype from, qsizetype to)
{
    // The other mark of each isolate, -1 for a mark without one.
    QList<qsizetype> partner(text.size(), -1);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (opensIsolate(text.at(i))) {
            open.append(i);
        } else if (text.at(i) == QChar(kPopIsolate) && !open.isEmpty()) {
            partner[i] = open.last();
            partner[open.takeLast()] = i;
        }
    }
    const auto isMark = [&text](qsizetype i) { return opensIsolate(text.at(i)) || text.at(i) == QChar(kPopIsolate); };
    while (from < to && isMark(from) && partner.at(from) == to - 1) {
        ++from;
        --to;
    }
    QString part;
    part.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        if (!isMark(i) || (partner.at(i) >= from && partner.at(i) < to))
            part += text.at(i);
    return part;
}
} // namespace

WrapAnywhereLabel::WrapAnywhereLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

int WrapAnywhereLabel::layOut(QTextLayout& layout, qreal width) const
{
    layout.setText(layoutText(text()));
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    const qreal leading = fontMetrics().leading();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width > 0 ? width : 1e6); // unwrapped: one line per forced break
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
    }
    layout.endLayout();
    return int(std::ceil(y - (layout.lineCount() > 0 ? leading : 0)));
}

int WrapAnywhereLabel::naturalWidth() const
{
    QTextLayout layout;
    layOut(layout, 0);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = qMax(widest, layout.lineAt(i).naturalTextWidth());
    return int(std::ceil(widest));
}

QSize WrapAnywhereLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = qMin(naturalWidth(), fontMetrics().averageCharWidth() * kWrapChars);
    QTextLayout layout;
    return QSize(width + m.left() + m.right(), layOut(layout, qMax(1, width)) + m.top() + m.bottom());
}

QSize WrapAnywhereLabel::minimumSizeHint() const
{
    return sizeHint();
}

int WrapAnywhereLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    QTextLayout layout;
    return layOut(layout, qMax(1, width - m.left() - m.right())) + m.top() + m.bottom();
}

QPointF WrapAnywhereLabel::textOrigin(int height) const
{
    const QRect area = contentsRect();
    QPointF at = area.topLeft();
    if (alignment() & Qt::AlignVCenter)
        at.ry() += qMax(0, (area.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        at.ry() += qMax(0, area.height() - height);
    return at;
}

void WrapAnywhereLabel::paintEvent(QPaintEvent*)
{
    QTextLayout layout;
    const int height = layOut(layout, qMax(1, contentsRect().width()));
    QList<QTextLayout::FormatRange> selection;
    if (m_anchor != m_cursor) {
        QTextLayout::FormatRange range;
        range.start = qMin(m_anchor, m_cursor);
        range.length = qAbs(m_cursor - m_anchor);
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selection << range;
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, textOrigin(height), selection);
}

int WrapAnywhereLabel::positionAt(const QPoint& point) const
{
    QTextLayout layout;
    const QPointF at = QPointF(point) - textOrigin(layOut(layout, qMax(1, contentsRect().width())));
    if (layout.lineCount() == 0)
        return 0;
    QTextLine line = layout.lineAt(layout.lineCount() - 1);
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (at.y() < layout.lineAt(i).rect().bottom()) {
            line = layout.lineAt(i);
            break;
        }
    }
    if (at.y() < 0)
        return 0;
    return line.xToCursor(at.x());
}

QString WrapAnywhereLabel::selectedText() const
{
    QString part = selectedPart(text(), qMin(m_anchor, m_cursor), qMax(m_anchor, m_cursor));
    part.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return part;
}

void WrapAnywhereLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_anchor = m_cursor = positionAt(event->position().toPoint());
    m_selecting = true;
    update();
}

void WrapAnywhereLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting)
        return QLabel::mouseMoveEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    update();
}

void WrapAnywhereLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selecting)
        return QLabel::mouseReleaseEvent(event);
    m_selecting = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_anchor != m_cursor && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void WrapAnywhereLabel::copy() const
{
    QString all = text();
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QGuiApplication::clipboard()->setText(m_anchor != m_cursor ? selectedText() : all);
}

void WrapAnywhereLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        m_cursor = int(text().size());
        update();
    } else {
        QLabel::keyPressEvent(event);
    }
}

} // namespace platform

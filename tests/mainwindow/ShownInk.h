#pragma once
// What a label or a control shows, as the user sees it: the rows and columns of a picture that
// hold ink, and the tooltip the platform shows when the mouse rests on it.
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

namespace mwtest {

// The rows (or columns) of a picture that hold ink: pixels that differ from the same place in `empty`.
struct Ink {
    int top = -1, bottom = -1;
    bool none() const { return top < 0; }
};
inline Ink inkRows(const QImage& shown, const QImage& empty)
{
    Ink ink;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != empty.pixel(x, y)) {
                if (ink.none())
                    ink.top = y;
                ink.bottom = y;
                break;
            }
    return ink;
}
// As inkRows, columns: top is the first column with ink, bottom the last.
inline Ink inkColumns(const QImage& shown, const QImage& empty)
{
    Ink ink;
    for (int x = 0; x < shown.width(); ++x)
        for (int y = 0; y < shown.height(); ++y)
            if (shown.pixel(x, y) != empty.pixel(x, y)) {
                if (ink.none())
                    ink.top = x;
                ink.bottom = x;
                break;
            }
    return ink;
}

// What a label shows of a text, as the user sees it.
inline QImage shownIn(QLabel* label, const QString& text)
{
    label->setText(text);
    return label->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A text drawn in a font with room all around, its baseline at (20, 150).
inline QImage drawnFree(const QFont& font, const QString& text)
{
    QImage image(2000, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(20, 150), text);
    return image;
}

// The ink of a text drawn in a font with room all around, its rows counted from the baseline.
inline Ink freeInk(const QFont& font, const QString& text)
{
    Ink ink = inkRows(drawnFree(font, text), drawnFree(font, QString()));
    ink.top -= 150;
    ink.bottom -= 150;
    return ink;
}

// How many columns wide the ink of a text drawn in a font is.
inline int freeInkWidth(const QFont& font, const QString& text)
{
    const Ink ink = inkColumns(drawnFree(font, text), drawnFree(font, QString()));
    return ink.none() ? 0 : ink.bottom - ink.top + 1;
}

// What the user reads in the tooltip shown last: Qt lays it out as rich text when it looks like
// markup.
inline QString shownTip()
{
    const QString tip = QToolTip::text();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Rests the mouse on a point of a widget, as the platform does before it asks for a tooltip.
inline void hover(QWidget* widget, const QPoint& at)
{
    // A tooltip shown before goes at once (hideText lets it linger for a moment), so what shows
    // after the hover is this widget's answer.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel"))
            top->hide();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
}

} // namespace mwtest

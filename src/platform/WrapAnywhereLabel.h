#pragma once
// A label of plain text that wraps at word boundaries where it can and inside a word where it must,
// so a long address or path shows whole, within the width it is given, as it stands: no invisible
// mark is put into the text for a line to break at. QLabel wraps only at break opportunities, so a
// run without a blank makes it as wide as the run (or is cut off at its edge).
// The text can be selected with the mouse and copied with the copy key (all of it when nothing is
// selected); what is copied is the text as it reads.
#include <QLabel>

class QTextLayout;

namespace platform {

class WrapAnywhereLabel : public QLabel {
public:
    explicit WrapAnywhereLabel(QWidget* parent = nullptr);

    // At most kWrapChars average characters wide, fewer when the text's longest line is shorter.
    static constexpr int kWrapChars = 70;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QString selectedText() const;
    // The selected text to the clipboard, or all of it when nothing is selected.
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The text laid out in lines of at most width pixels; returns the height the lines take.
    int layOut(QTextLayout& layout, qreal width) const;
    int naturalWidth() const;
    // Where the text starts in the label, laid out in it, and the position under point.
    QPointF textOrigin(int height) const;
    int positionAt(const QPoint& point) const;

    int m_anchor = 0;
    int m_cursor = 0;
    bool m_selecting = false;
};

} // namespace platform

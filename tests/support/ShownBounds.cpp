/*
 * Each check returns an empty string when it holds, or a short description of what is wrong.
 * boxDoesNotFit builds the real widget box, shows it so it lays itself out, then measures it and
 * its parts against kSmallScreen before hiding it. The label and window checks only read size
 * hints. The text and markup checks scan their input once, counting runs of non-space characters.
 * hugeWord and hugeReply build oversized inputs for these checks.
 */
#include "ShownBounds.h"

#include "platform/OutsideText.h"
#include "platform/WrapAnywhereLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <memory>

namespace testsupport {

namespace {
QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// Both bounds are inclusive: 1280 x 900 fits, 1281 x 900 does not.
bool fits(const QSize& size)
{
    return size.width() <= kSmallScreen.width() && size.height() <= kSmallScreen.height();
}
} // namespace

QString hugeWord(qsizetype size, const QString& start)
{
    // Pads with 'x' up to size; with the 17-character default start, hugeWord(20) appends "xxx". A
    // start longer than size is returned whole, so the result can exceed size.
    return start + QString(qMax<qsizetype>(0, size - start.size()), QLatin1Char('x'));
}

QString hugeReply(qsizetype size)
{
    QString text;
    text.reserve(size + 64);
    // Each line carries the length reached so far, so no two lines are equal. The last line may
    // overshoot size by up to one line, which the extra 64 of the reserve covers.
    while (text.size() < size)
        text += QStringLiteral("Denied: record %1 is not yours\n").arg(text.size());
    return text;
}

QString boxDoesNotFit(const platform::MsgRequest& shown)
{
    // No box shows more than this; a longer text would hold the window while it is laid out.
    if (shown.text.size() > 2 * platform::kBoxChars || shown.title.size() > 2 * platform::kTitleChars)
        return QStringLiteral("the box is given %1 characters, titled with %2")
            .arg(shown.text.size())
            .arg(shown.title.size());
    const std::unique_ptr<QMessageBox> box(platform::makeWidgetBox(shown));
    // Showing lays the box out, so size() and the child geometries read below are final.
    box->show();
    const QSize size = box->size();
    const QAbstractButton* ok = box->button(QMessageBox::Ok);
    // The button's rectangle in the box's own coordinates, so it can be compared with QRect(0, 0,
    // size).
    const QRect button(ok->mapTo(box.get(), QPoint(0, 0)), ok->size());
    // The text is laid out whole inside the box, none of it cut off at an edge.
    QString cutOff = QStringLiteral("the box shows its text in no label that wraps inside a word");
    // If no visible wrapping label is found, the initial message stands. With several visible
    // labels, the last one decides.
    for (const auto* label : box->findChildren<platform::WrapAnywhereLabel*>()) {
        if (!label->isVisible())
            continue;
        const QRect at(label->mapTo(box.get(), QPoint(0, 0)), label->size());
        if (label->text() != shown.text)
            cutOff = QStringLiteral("the box's label shows another text");
        else if (label->height() < label->heightForWidth(label->width()) || !QRect(QPoint(0, 0), size).contains(at))
            cutOff = QStringLiteral("the box's text is cut off");
        else
            cutOff.clear();
    }
    box->hide();
    // The order of the checks sets which failure is reported: size first, then the button, then
    // the text.
    if (!fits(size))
        return QStringLiteral("the box is %1").arg(sizeText(size));
    if (!QRect(QPoint(0, 0), size).contains(button))
        return QStringLiteral("the OK button lies outside the box");
    return cutOff;
}

QString labelDoesNotFit(const QLabel* label, int width)
{
    const QString text = label->text();
    if (text.size() > 2 * platform::kBoxChars)
        return QStringLiteral("the label shows %1 characters").arg(text.size());
    if (!fits(label->minimumSizeHint()))
        return QStringLiteral("the label asks for at least %1").arg(sizeText(label->minimumSizeHint()));
    if (label->wordWrap()) {
        const int height = label->heightForWidth(width);
        if (height > kSmallScreen.height())
            return QStringLiteral("the label is %1 high at %2").arg(height).arg(width);
    } else if (!fits(label->sizeHint())) {
        return QStringLiteral("the label asks for %1").arg(sizeText(label->sizeHint()));
    }
    return QString();
}

// With maxChars 1000 and maxRun 100, up to 1000 + 10 + 2 = 1012 characters pass.
QString areaNotBounded(const QString& text, qsizetype maxChars, qsizetype maxRun)
{
    // The breaks the bound puts in and the ellipsis come on top of the characters shown.
    if (text.size() > maxChars + maxChars / maxRun + 2)
        return QStringLiteral("the area holds %1 characters").arg(text.size());
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        // One character beyond maxRun is let through: with maxRun 80, a run of 81 passes and a run
        // of 82 fails.
        if (run > maxRun + 1)
            return QStringLiteral("a line of more than %1 characters without a break").arg(maxRun);
    }
    return QString();
}

QString markupNotBounded(const QString& markup, qsizetype maxChars, int maxDepth, qsizetype maxRun)
{
    if (markup.size() > maxChars)
        return QStringLiteral("the page holds %1 characters").arg(markup.size());
    static const QStringList voids{"br", "hr", "meta", "img", "link", "input", "wbr", "col", "area", "base"};
    static const QStringList inlines{"a",    "b",     "big",  "cite",   "code", "em",  "font", "i", "kbd", "s",
                                     "samp", "small", "span", "strong", "sub",  "sup", "tt",   "u", "var"};
    int depth = 0, tables = 0;
    qsizetype run = 0;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup.at(i);
        if (c != QLatin1Char('<')) {
            // "&amp;" has its ';' four places on, so i jumps there and the reference counts once
            // toward the run. A '&' with no ';' within 12 characters counts as a plain character.
            if (c == QLatin1Char('&')) { // a reference is one character
                const qsizetype end = markup.indexOf(QLatin1Char(';'), i);
                if (end > i && end - i <= 12)
                    i = end;
            }
            run = c.isSpace() ? 0 : run + 1;
            if (run > maxRun + 1)
                return QStringLiteral("a run of more than %1 characters without a break").arg(maxRun);
            continue;
        }
        const qsizetype end = markup.indexOf(QLatin1Char('>'), i);
        if (end < 0)
            return QStringLiteral("a tag that never ends");
        const QString tag = markup.mid(i + 1, end - i - 1).toLower();
        i = end;
        // Comments and declarations such as a doctype are skipped and do not count toward depth.
        if (tag.startsWith(QLatin1Char('!')))
            continue;
        const bool closing = tag.startsWith(QLatin1Char('/'));
        const QString name = tag.mid(closing ? 1 : 0).section(QLatin1Char(' '), 0, 0);
        if (name == QLatin1String("img") || name == QLatin1String("style") || name == QLatin1String("script") ||
            tag.contains(QLatin1String("style=")) || tag.contains(QLatin1String("src=")) ||
            tag.contains(QLatin1String("size=")))
            return QStringLiteral("the page holds <%1>").arg(tag.left(80));
        // A tag that is not inline starts a new line in the layout, so it ends the current run.
        // Inline tags keep the run going.
        if (!inlines.contains(name))
            run = 0;
        // Void elements have no closing tag, so they must not add to the depth.
        if (voids.contains(name))
            continue;
        depth += closing ? -1 : 1;
        if (depth > maxDepth)
            return QStringLiteral("elements nested more than %1 deep").arg(maxDepth);
        // The table count follows nesting apart from depth, so two sibling tables pass while a
        // nested one fails.
        if (name == QLatin1String("table")) {
            tables += closing ? -1 : 1;
            if (tables > 1)
                return QStringLiteral("a table inside a table");
        }
    }
    return QString();
}

QString windowDoesNotFit(const QWidget* window)
{
    // Both the hint and any fixed minimum size are checked, since either can force the window
    // larger.
    if (!fits(window->minimumSizeHint()))
        return QStringLiteral("the window asks for at least %1").arg(sizeText(window->minimumSizeHint()));
    if (!fits(window->minimumSize()))
        return QStringLiteral("the window is at least %1").arg(sizeText(window->minimumSize()));
    return QString();
}

} // namespace testsupport

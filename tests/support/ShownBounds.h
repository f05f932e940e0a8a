#pragma once
// What a test checks of a box, a label or a text area that shows outside text: that what is laid
// out is bounded, so the window answers at once and the box keeps its button on the screen. Each
// check returns an empty text when it holds, else what is wrong (for QVERIFY2).
#include "platform/Dialogs.h"

#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace testsupport {

// The smallest screen the program must fit.
inline constexpr QSize kSmallScreen(1280, 900);

// Outside text of these sizes (a run without a blank, as an address or an encoded picture is; or
// a reply's many lines), to put where a member shows it.
QString hugeWord(qsizetype size, const QString& start = QStringLiteral("http://a.example/"));
QString hugeReply(qsizetype size);

// The real box for what the seam passed on: shown (not modal) at its own size, it fits the small
// screen, its OK button lies inside it, and its text is laid out whole inside it.
QString boxDoesNotFit(const platform::MsgRequest& shown);

// A label of outside text: a bounded text that never asks for more than the small screen, at its
// own width or, when it wraps, at width.
QString labelDoesNotFit(const QLabel* label, int width = 600);

// A text area's text: at most maxChars characters, and no line without a break opportunity longer
// than maxRun, however long what it shows.
QString areaNotBounded(const QString& text, qsizetype maxChars, qsizetype maxRun);

// Markup of outside text for a viewer that lays HTML out (the help page): at most maxChars
// characters, no table inside a table, elements nested at most maxDepth deep, no picture, style,
// script or font size, and no run of text without a break opportunity longer than maxRun. Read in
// one pass, so a page that would hold the viewer for minutes is told at once.
QString markupNotBounded(const QString& markup, qsizetype maxChars, int maxDepth, qsizetype maxRun);

// A window of outside text that asks for no more than the small screen.
QString windowDoesNotFit(const QWidget* window);

} // namespace testsupport

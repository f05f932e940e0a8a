#pragma once
// Text from outside (pages, the service, the catalogue, users) as the program shows it: as text,
// never as markup, and a name never changes the look of what stands around it.
#include <QString>

namespace platform {

// A tooltip that shows text as written. Qt lays a tooltip out as rich text whenever it looks like
// markup (Qt::mightBeRichText), which runs what a page or the catalogue put there: such a text is
// escaped inside a paragraph that keeps its blanks and line breaks. A run of more than
// kToolTipLineChars characters without a blank is broken onto further lines (a tooltip never
// wraps inside a word and would run off the screen). A text longer than kToolTipChars characters
// or, so broken, kToolTipLines lines is cut with an ellipsis, so no tooltip costs more than a
// glance to lay out. A short text Qt shows as plain text comes back as it is.
inline constexpr int kToolTipChars = 1024;
inline constexpr int kToolTipLines = 24;
inline constexpr int kToolTipLineChars = 80;
QString plainToolTip(const QString& text);

// A reply of a service or a page, as a message box shows it: at most kReplyChars characters and
// kReplyLines lines, cut with an ellipsis, so no reply holds the window while it is laid out or
// pushes the box's buttons off the screen. Every box that shows what a server sent takes it from
// here.
inline constexpr int kReplyChars = 200;
inline constexpr int kReplyLines = 8;
QString shownReply(const QString& reply);
// A web page rather than a service's few words: markup at its start, or a document's own tags.
bool looksLikePage(const QString& reply);
// As shownReply, with pageNote (the user's words for "a web page came instead of an answer") in
// place of a reply that looksLikePage: a page's markup tells the user nothing.
QString shownReply(const QString& reply, const QString& pageNote);

// More characters than any list cell, label or title can show: a longer text is cut there before
// it is laid out, so a page pasted into a name costs no more than a screenful.
inline constexpr int kShownChars = 4096;
QString shownPart(const QString& text);

// A name (or another one-line text) from outside, to show in a list cell, a label or a title: on
// one line, each line end or paragraph separator shown as a blank, and, where it holds
// right-to-left text or direction controls, isolated (U+2068 ... U+2069) with its own isolates
// balanced, so an override in it ends with it. Cut as shownPart does; names without any of this
// come back as they are.
QString shownName(const QString& text);

} // namespace platform

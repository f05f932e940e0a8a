#pragma once
// Text from outside (pages, the service, the catalogue, users) as the program shows it: as text,
// never as markup, and a name never changes the look of what stands around it.
#include <QString>
#include <QStringList>

class QUrl;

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

// A file's or folder's path as a message, a status line or a label puts it into the program's own
// words: in the system's separators and isolated as shownName isolates a name, so a folder whose
// name holds right-to-left text or a direction control (a user's own folder may) never turns the
// words around it. A path that holds a control character (a line end, a tab) or a line or paragraph
// separator is shown quoted as a shell quotes it ($'...', escaped), so what is copied names the path.
// Every path put into a sentence passes here.
QString shownPath(const QString& path);

// A web address (or another one) as text the user reads and copies: as the address shows it, letters
// of any script as themselves, but a direction control or another invisible formatting character,
// a line or paragraph separator, a control character or a letter or mark that draws nothing (a
// Hangul filler, a variation selector) is shown percent-encoded, as it is sent, so
// what is copied is that very address and reads as it is copied. A local file's address is its path
// (in the system's separators, quoted as shownPath quotes it where it must be).
QString addressText(const QUrl& url);
// An address as a message, a status line or a label puts it into the program's own words:
// addressText isolated as shownName isolates a name (a local file's: shownPath), so an address whose
// path holds right-to-left text never turns the words around it. Every address put into a sentence
// passes here.
QString shownAddress(const QUrl& url);

// What a message box shows: the seam (MsgSeam.cpp) puts every box's text through this, whatever its
// caller passed, so the recorder of the tests sees it too. At most kBoxChars characters and
// kBoxLines lines, cut with an ellipsis, and nothing put in: an address or a path in it copies as it
// reads. The box's label wraps a run without a blank where it must (WrapAnywhereLabel), so no run
// widens the box. The program's own longest messages (just under 300 characters before file names
// and a cause are put in) stay whole; 1,000 characters on 20 lines leave the box with its button on
// a 1280 x 900 screen.
inline constexpr int kBoxChars = 1000;
inline constexpr int kBoxLines = 20;
QString shownMessage(const QString& text);

// Outside texts (a name, an address, a path, a reply) put into a message of the program's own that
// needs `own` without them: each is cut, with an ellipsis, only as far as the whole must be for the
// box to show all of it (below kBoxChars characters, kBoxLines lines), so the program's words are read
// whatever was put in. The room left is shared so that a short part stays whole and the longer
// ones are cut alike; a name as shownName isolates it stays isolated.
QStringList fittedInBox(const QString& own, const QStringList& parts);
// A sentence of the program's own with %1, %2, ... (at most four) filled by QString::arg with the
// parts as fittedInBox cuts them to the sentence: a message box shows all of its words.
QString boxMessage(const QString& sentence, const QStringList& parts);

// A label that wraps only at blanks (QLabel) asks for the width of its longest word: a run of more
// than kRunChars characters without a blank is shown as its first kRunChars - 1 characters and an
// ellipsis, a visible cut rather than an invisible break.
inline constexpr int kRunChars = 60;
// Outside text (a language file's caption, a reply) in such a label: bounded as shownMessage bounds
// a box's text, its long runs cut.
QString shownInLabel(const QString& text);

// A window's or a box's title from outside, or another outside text a widget shows on one line
// without wrapping (a list's entry, a host in a status line): as shownName, cut at kTitleChars
// characters with an ellipsis, so the line asks for no more than a screen's width (a title bar shows
// fewer). The seam bounds every box's title and button captions with it.
inline constexpr int kTitleChars = 120;
QString shownTitle(const QString& text);

// A name on one line that its label cuts with an ellipsis where the label ends, showing it whole in
// its tooltip (the channel pane's name and episode): as shownName, cut with an ellipsis to at most
// kToolTipChars characters, as much as the tooltip shows.
QString shownCutLine(const QString& text);

// An address, a name or a reply in a label that wraps (the players' waiting lines): as shownName,
// cut at kLineChars characters with an ellipsis (two lines of a wide label), its runs of more than
// kRunChars characters without a blank cut with an ellipsis, so the label never asks for the width
// of a whole address.
inline constexpr int kLineChars = 200;
QString shownLine(const QString& text);

// Outside text in a text area (the connection test's log and page, a channel's description): at
// most kAreaChars characters, cut with an ellipsis; a run of more than kAreaRunChars characters
// without white space is broken with a line end. Qt lays a line without a break opportunity out in
// time that grows with the square of its length (a 256 K character word holds the window for
// seconds) and a text area lays out every line it holds; line ends keep each piece short.
inline constexpr int kAreaChars = 65536;
inline constexpr int kAreaRunChars = 1024;
QString shownInArea(const QString& text);

// The text of a web page as a reader sees it, for a text area: its tags left out (a line end where a
// block starts or a <br> stands), script, style, title and template contents and comments dropped,
// the common character references read, white space folded outside <pre>. Read in one pass, in
// time linear in the page (QTextDocument::setHtml takes minutes over a few hundred kilobytes of
// nested elements), and reading stops once more than kAreaChars characters of text have come; the
// result is bounded as shownInArea bounds it. Loads nothing, follows nothing; safe on any thread.
QString pageText(const QString& markup);

// Outside text whose own format is markup (the help page a language file carries), for a viewer
// that lays HTML out: a fixed set of plain elements (paragraphs, headings, lists, emphasis, line
// breaks, rules, preformatted text, links, one level of tables), nested at most kMarkupDepth deep,
// without attributes but a link's in-page or http(s) target and an anchor's name. Every other tag
// is left out (its text stays; script, style, title and template contents and comments go),
// character references are read and the text is written escaped, and a run of more than
// kAreaRunChars characters without white space is broken with a line break. Reading stops once more than
// kMarkupChars characters are written, with an ellipsis; every element is closed. Qt lays nested
// tables out in time that grows exponentially with their depth (a kilobyte of them holds the
// window for minutes), a long word in time that grows with its square, and a style may ask for
// glyphs of any size: this shape is laid out in time linear in its length. One pass; loads
// nothing; safe on any thread.
inline constexpr int kMarkupChars = 262144;
inline constexpr int kMarkupDepth = 16;
QString shownMarkup(const QString& markup);

} // namespace platform

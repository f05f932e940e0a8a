#pragma once
// HTML tag helpers and URL / text-range helpers used by the scrapers and the player choice.
//
// They take HTML apart by plain substring search, never by parsing it. Every search, cut and
// replacement ignores letter case; a marker written back into a result carries the caller's
// spelling. An empty search text is found nowhere. The full policy is in docs/text-policy.md.
// All of them run in time linear in their input.
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <vector>

namespace modUsefulFunctions {

// --- HTML tag helpers -----------------------------------------------------------------------

// Element blocks of `tag`: with index -1 every block (a nested element of the same name joins the
// block around it; an element never closed gives nothing); with any other index exactly one
// entry, the closed element numbered `index`, or the empty text when there is none.
QStringList extractHTMLTag(const QString& html, const QString& tag, int index, const QString& lineEnd);
// Opening tags of `tag`: "<" + tag through the first ">" after it.
QStringList extractHTMLTagSingle(const QString& html, const QString& tag, const QString& lineEnd);
// Value of the first `attribute`= in the text: quoted, or up to the first blank; trimmed.
QString extractHTMLTagValue(const QString& tagText, const QString& attribute, const QString& lineEnd);
// Every occurrence of the first `attribute`= value, in its quoting, replaced by `newValue`.
QString replaceHTMLTagValue(const QString& tagText, const QString& attribute, const QString& newValue);
// The text that stands between the tags of a block, joined and trimmed.
QString extractHTMLTagText(const QString& block, const QString& lineEnd);
// `html` without the elements of `tag`.
QString removeHTMLTag(const QString& html, const QString& tag);
// Decodes &lt; &gt; &quot; &amp; \" and \/ (in this order), nothing else.
QString fixHTML(const QString& html);

// --- URL and text-range helpers -------------------------------------------------------------

QString makeFullURL(const QString& link, const QString& base);
// Scheme, "://" and host; the host alone when there is no scheme.
QString getBaseURL(const QString& url);
// One directory up, ending with "/"; never climbs above the host.
QString backDir(const QString& url);
// `markers` is start marker "," end marker. Every text between a start marker and the first end
// marker before the next start marker, in page order.
QStringList extractHTMLBetween(const QString& html, const QString& markers, const QString& lineEnd);
// The last of the texts extractHTMLBetween gives; the empty text when there is none.
QString extractHTMLSourceBetween(const QString& html, const QString& markers, const QString& lineEnd);
// The first occurrence of every entry (letter case ignored), in order.
QStringList removeArrayDupes(const QStringList& list);

// --- The text operations behind them, shared with the scrape rules --------------------------

// Finds one needle many times, ignoring letter case (simple case folding), in time linear in
// the text whatever the needle and the text are. An empty needle is found nowhere.
class TextFinder {
public:
    explicit TextFinder(QStringView needle);
    qsizetype find(QStringView text, qsizetype from = 0) const; // -1 when absent
    qsizetype size() const { return qsizetype(m_folded.size()); }

private:
    static constexpr qsizetype ShortNeedle = 16;
    bool restMatches(const char16_t* at) const;
    qsizetype findLong(QStringView text, qsizetype from) const;

    QVarLengthArray<char16_t, 32> m_folded; // markers are short: no allocation per call
    std::vector<qsizetype> m_next;
    bool m_fastFirst = false;
};

// Position of `what` in `text` at or after `from`, letter case ignored; -1 when absent or empty.
qsizetype findText(QStringView text, QStringView what, qsizetype from = 0);
bool containsText(QStringView text, QStringView what);
// Every occurrence replaced, letter case ignored; an empty `from` changes nothing.
QString replaceText(const QString& text, const QString& from, const QString& to);
// Pieces between the occurrences of `separator` (k occurrences give k + 1 pieces, so the empty
// text gives one empty piece); an empty separator gives the whole text as its one piece.
QStringList splitText(const QString& text, const QString& separator);
// Every line end (CR LF, lone CR, lone LF) replaced by `lineEnd`.
QString replaceLineEnds(const QString& text, const QString& lineEnd);

} // namespace modUsefulFunctions

/*
 * Case-insensitive text search, and the HTML, URL and text-range helpers built on it by cutting
 * text at substrings. TextFinder folds its needle once and answers every search. A short needle is
 * checked at each position, found by an exact single-character scan when its first character is
 * caseless ASCII; a longer one uses a Knuth-Morris-Pratt table. The tag and range helpers cut a
 * page into pieces at each occurrence of an opening marker through forEachPieceAfterFirst, then
 * look inside each piece for a closing marker. Every extract helper first rewrites line ends to
 * the caller's lineEnd, so its results carry that lineEnd.
 */
#include "net/modUsefulFunctions_html.h"

#include <QList>
#include <QSet>
#include <utility>
#include <vector>

namespace modUsefulFunctions {

namespace {

// Folds one UTF-16 unit. ASCII A-Z maps straight to a-z, and other units go through Qt's case
// folding. A unit whose folded form lies beyond 16 bits stays as it is, so folding never changes a
// length.
inline char16_t fold(char16_t c)
{
    if (c < 128)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    const char32_t f = QChar::toCaseFolded(char32_t(c));
    return f > 0xffff ? c : char16_t(f);
}

} // namespace

TextFinder::TextFinder(QStringView needle)
{
    // Every compare in find, restMatches and findLong tests this folded needle against a text unit
    // folded on the spot.
    m_folded.resize(needle.size());
    for (qsizetype i = 0; i < needle.size(); ++i)
        m_folded[i] = fold(needle[i].unicode());
    // An empty needle leaves m_fastFirst false and builds no table; find returns -1 on its size
    // check before reading either.
    if (needle.isEmpty())
        return;
    const char16_t c = needle.front().unicode();
    // Markers usually begin with a character without case ("<", "[", "&", "\\"): the first
    // character is then located with the vectorised single-character search and only the rest is
    // compared, which keeps page scans near memchr speed.
    m_fastFirst = c < 128 && !QChar::isLetter(c);
    // A plain scan (and Qt's own search) can take text x needle steps on a hostile page; long
    // needles use Knuth-Morris-Pratt instead.
    if (needle.size() > ShortNeedle) {
        // m_next[i] is the length of the longest proper prefix of the first i folded units that is
        // also their suffix, with -1 at 0 as the stop. For "aab" the loop gives -1, 0, 1, 0.
        m_next.resize(needle.size() + 1);
        m_next[0] = -1;
        qsizetype k = -1;
        for (qsizetype i = 0; i < needle.size(); ++i) {
            // On a mismatch, k falls back through shorter borders until the next unit extends one,
            // or until k is -1 and ++k gives 0.
            while (k >= 0 && m_folded[k] != m_folded[i])
                k = m_next[k];
            m_next[i + 1] = ++k;
        }
    }
}

qsizetype TextFinder::find(QStringView hay, qsizetype from) const
{
    const qsizetype n = qsizetype(m_folded.size());
    // This check also rejects a start that leaves fewer than n units, which covers a needle longer
    // than the text. Past it, every candidate p up to last has n readable units.
    if (n == 0 || from < 0 || from > hay.size() - n)
        return -1;
    if (n > ShortNeedle)
        return findLong(hay, from);
    const char16_t* h = reinterpret_cast<const char16_t*>(hay.utf16());
    const qsizetype last = hay.size() - n;
    // Only the first unit is found by exact search. The remaining units still go through fold in
    // restMatches.
    if (m_fastFirst) {
        const QChar first(m_folded[0]);
        while (from <= last) {
            const qsizetype p = hay.indexOf(first, from, Qt::CaseSensitive);
            if (p < 0 || p > last)
                return -1;
            if (restMatches(h + p))
                return p;
            // Resuming one unit later keeps overlapping candidates. This path only runs for
            // needles of at most 16 units, so each candidate costs at most 15 compares.
            from = p + 1;
        }
        return -1;
    }
    const char16_t f0 = m_folded[0];
    for (qsizetype p = from; p <= last; ++p) {
        if (fold(h[p]) == f0 && restMatches(h + p))
            return p;
    }
    return -1;
}

// Starts at unit 1, because each caller has already matched unit 0 and ensured that at holds n
// units.
bool TextFinder::restMatches(const char16_t* at) const
{
    for (qsizetype i = 1; i < m_folded.size(); ++i) {
        if (fold(at[i]) != m_folded[i])
            return false;
    }
    return true;
}

// Each text unit is folded once, and k, the length of the prefix matched so far, only falls back
// through m_next, so the scan stays linear in the text.
qsizetype TextFinder::findLong(QStringView hay, qsizetype from) const
{
    const char16_t* h = reinterpret_cast<const char16_t*>(hay.utf16());
    const qsizetype n = qsizetype(m_folded.size());
    qsizetype k = 0;
    for (qsizetype i = from; i < hay.size(); ++i) {
        const char16_t c = fold(h[i]);
        while (k >= 0 && m_folded[k] != c)
            k = m_next[k];
        // The first full match is returned. Its start is the index of its last unit minus n plus
        // 1: a 20-unit needle ending at 44 starts at 25.
        if (++k == n)
            return i - n + 1;
    }
    return -1;
}

namespace {

using Finder = TextFinder;

// Calls fn(pieceStart, pieceEnd) for every piece after piece 0 of `text` cut at `marker`.
template <typename Fn> void forEachPieceAfterFirst(QStringView text, const Finder& marker, Fn fn)
{
    // Text before the first occurrence is never passed, and the last piece runs to the text end.
    // Cutting "a<b>x<b>y" at "<b>" calls fn with (4, 5) and (8, 9).
    qsizetype pos = marker.find(text, 0);
    while (pos >= 0) {
        const qsizetype start = pos + marker.size();
        const qsizetype next = marker.find(text, start);
        fn(start, next < 0 ? text.size() : next);
        pos = next;
    }
}

QString concat(QStringView a, QStringView b, QStringView c = {})
{
    QString s;
    s.reserve(a.size() + b.size() + c.size());
    s.append(a);
    s.append(b);
    s.append(c);
    return s;
}

struct Markers {
    QString start;
    QString end;
    bool valid = false;
};

// "<td>,</td>,x" gives "<td>" and "</td>", and anything after a second comma is ignored. With no
// comma, or with an empty half, valid stays false and every caller returns nothing; a marker
// cannot contain a comma.
Markers splitMarkers(const QString& markers)
{
    Markers m;
    const qsizetype comma = markers.indexOf(QLatin1Char(','));
    if (comma < 0)
        return m;
    m.start = markers.left(comma);
    const qsizetype comma2 = markers.indexOf(QLatin1Char(','), comma + 1);
    m.end = comma2 < 0 ? markers.mid(comma + 1) : markers.mid(comma + 1, comma2 - comma - 1);
    m.valid = !m.start.isEmpty() && !m.end.isEmpty();
    return m;
}

// The old value of an attribute as extractHTMLTagValue and replaceHTMLTagValue read it: the
// untrimmed value and the quote around it (none for an unquoted value).
struct AttributeValue {
    bool found = false;
    QStringView value;
    QChar quote;
};

// Only the first "attribute=" in the text counts, matched as a plain substring with case ignored.
// Its piece runs to the next such marker. The value is a view into text, so text must outlive its
// use.
AttributeValue readAttribute(QStringView text, const QString& attribute)
{
    AttributeValue r;
    if (attribute.isEmpty())
        return r;
    const QString marker = attribute + QLatin1Char('=');
    const Finder f(marker);
    const qsizetype at = f.find(text, 0);
    if (at < 0)
        return r;
    const qsizetype start = at + marker.size();
    const qsizetype next = f.find(text, start);
    const QStringView piece = text.sliced(start, (next < 0 ? text.size() : next) - start);
    // A marker at the text end, or one directly followed by another marker, leaves an empty piece
    // and counts as not found.
    if (piece.isEmpty())
        return r;
    r.found = true;
    const QChar c = piece.front();
    // A quoted value runs to the same quote character, or to the piece end when unclosed. An
    // unquoted value stops at the first space only. For src="a.png" alt=x the value is a.png, with
    // quote ".
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        r.quote = c;
        const QStringView rest = piece.sliced(1);
        const qsizetype close = rest.indexOf(c);
        r.value = close < 0 ? rest : rest.first(close);
    } else {
        const qsizetype blank = piece.indexOf(QLatin1Char(' '));
        r.value = blank < 0 ? piece : piece.first(blank);
    }
    return r;
}

} // namespace

// --- text operations ---------------------------------------------------------------------------

qsizetype findText(QStringView text, QStringView what, qsizetype from)
{
    // The finder, and for a needle over 16 units its table, is built anew on each call. The
    // helpers below instead build one finder per marker and reuse it across the whole scan.
    return Finder(what).find(text, from);
}

bool containsText(QStringView text, QStringView what)
{
    return findText(text, what, 0) >= 0;
}

// Matches are replaced left to right without overlap: "x" to "-" in "aXbxc" gives "a-b-c". An
// empty or absent from returns text itself.
QString replaceText(const QString& text, const QString& from, const QString& to)
{
    const Finder f(from);
    qsizetype p = f.find(text, 0);
    if (p < 0)
        return text;
    QString out;
    out.reserve(text.size() + (to.size() > from.size() ? to.size() - from.size() : 0));
    qsizetype last = 0;
    while (p >= 0) {
        out.append(QStringView(text).sliced(last, p - last));
        out.append(to);
        last = p + from.size();
        p = f.find(text, last);
    }
    out.append(QStringView(text).sliced(last));
    return out;
}

// Cuts happen at non-overlapping matches found left to right: "a,,b" split at "," gives "a", "",
// "b".
QStringList splitText(const QString& text, const QString& separator)
{
    const Finder f(separator);
    qsizetype p = f.find(text, 0);
    if (p < 0)
        return {text};
    QStringList out;
    qsizetype last = 0;
    while (p >= 0) {
        out.append(text.mid(last, p - last));
        last = p + separator.size();
        p = f.find(text, last);
    }
    out.append(text.mid(last));
    return out;
}

// The first loop only looks for a line end. A text with none is returned as it is, and no new
// string is built.
QString replaceLineEnds(const QString& text, const QString& lineEnd)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && p[i] != u'\r' && p[i] != u'\n')
        ++i;
    if (i == n)
        return text;
    QString out;
    out.reserve(n);
    qsizetype runStart = 0;
    while (i < n) {
        const char16_t c = p[i];
        if (c == u'\r' || c == u'\n') {
            out.append(QStringView(p + runStart, i - runStart));
            out.append(lineEnd);
            // CR followed by LF is one line end, and i skips the LF: "a\r\nb\rc" with "<br>" gives
            // "a<br>b<br>c". LF followed by CR gives two line ends.
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                ++i;
            runStart = i + 1;
        }
        ++i;
    }
    out.append(QStringView(p + runStart, n - runStart));
    return out;
}

// --- HTML tag helpers --------------------------------------------------------------------------

QStringList extractHTMLTag(const QString& html, const QString& tag, int index, const QString& lineEnd)
{
    // The index mode always answers with exactly one entry, so that lists built item by item
    // stay parallel.
    const QStringList none = index == -1 ? QStringList{} : QStringList{QString()};
    // In index mode, an index below -1 gets the same answer as a miss: one empty entry.
    if (tag.isEmpty() || index < -1)
        return none;
    // Line ends are rewritten before the search, so blocks contain lineEnd. The open marker has no
    // ">", so it also matches any tag name that begins with tag.
    const QString text = replaceLineEnds(html, lineEnd);
    const QString open = QLatin1Char('<') + tag;
    const QString close = QLatin1String("</") + tag + QLatin1Char('>');
    const Finder openF(open);
    const Finder closeF(close);
    const QStringView v(text);

    if (index != -1) {
        int numbered = 0;
        QString found;
        bool done = false;
        // Only pieces holding a close count toward index. The piece of an element that holds a
        // nested element of the same name has no close before the next open, so it is skipped. For
        // "<b>1</b><b>2</b>", index 1 gives "<b>2</b>".
        forEachPieceAfterFirst(v, openF, [&](qsizetype s, qsizetype e) {
            if (done)
                return;
            const QStringView piece = v.sliced(s, e - s);
            const qsizetype c = closeF.find(piece, 0);
            if (c < 0)
                return;
            if (numbered++ == index) {
                found = concat(open, piece.first(c), close);
                done = true;
            }
        });
        return {found};
    }

    QStringList result;
    QList<std::pair<qsizetype, qsizetype>> blockPieces; // pieces taken so far by the open block
    // Pieces with no close are held, then joined to the next piece that has one, each written
    // again behind the open marker.
    forEachPieceAfterFirst(v, openF, [&](qsizetype s, qsizetype e) {
        const QStringView piece = v.sliced(s, e - s);
        qsizetype c = closeF.find(piece, 0);
        if (c < 0) {
            blockPieces.append({s, e}); // a nested element: the block goes on
            return;
        }
        // The block is built only once it is closed, so an element never closed costs no copy.
        QString block;
        qsizetype size = 0;
        for (const auto& [ps, pe] : blockPieces)
            size += open.size() + (pe - ps);
        block.reserve(size + open.size() + piece.size());
        for (const auto& [ps, pe] : blockPieces) {
            block.append(open);
            block.append(v.sliced(ps, pe - ps));
        }
        blockPieces.clear();
        block.append(open);
        qsizetype from = 0;
        // Each close in the closing piece is kept with the text before it, and text after the last
        // close is dropped. "<div>a<div>b</div>c</div>d" gives "<div>a<div>b</div>c</div>".
        while (c >= 0) {
            block.append(piece.sliced(from, c - from));
            block.append(close);
            from = c + close.size();
            c = closeF.find(piece, from);
        }
        result.append(block);
    });
    // Pieces still held here belong to an element never closed, and they give no block.
    return result;
}

QStringList extractHTMLTagSingle(const QString& html, const QString& tag, const QString& lineEnd)
{
    if (tag.isEmpty())
        return {};
    const QString text = replaceLineEnds(html, lineEnd);
    const QString open = QLatin1Char('<') + tag;
    const QStringView v(text);
    QStringList result;
    forEachPieceAfterFirst(v, Finder(open), [&](qsizetype s, qsizetype e) {
        const QStringView piece = v.sliced(s, e - s);
        // The ">" is searched for only inside the piece, so an opening tag whose ">" lies after
        // the next "<tag" gives no entry.
        const qsizetype gt = piece.indexOf(QLatin1Char('>'));
        if (gt >= 0)
            result.append(concat(open, piece.first(gt + 1)));
    });
    return result;
}

QString extractHTMLTagValue(const QString& tagText, const QString& attribute, const QString& lineEnd)
{
    const QString text = replaceLineEnds(tagText, lineEnd);
    const AttributeValue a = readAttribute(text, attribute);
    // A miss gives a null text. Trimming removes whitespace at both ends of the value, after any
    // line ends have been rewritten.
    return a.found ? a.value.trimmed().toString() : QString();
}

QString replaceHTMLTagValue(const QString& tagText, const QString& attribute, const QString& newValue)
{
    const AttributeValue a = readAttribute(tagText, attribute);
    if (!a.found)
        return tagText;
    // The old text is rebuilt as marker, quote, value, quote, and every case-insensitive
    // occurrence of it is replaced, including the same text elsewhere in tagText. An unquoted
    // value gets an unquoted replacement. Line ends are not rewritten here.
    const QString q = a.quote.isNull() ? QString() : QString(a.quote);
    const QString marker = attribute + QLatin1Char('=');
    return replaceText(tagText, concat(marker, q, concat(a.value, q)), marker + q + newValue + q);
}

QString extractHTMLTagText(const QString& block, const QString& lineEnd)
{
    const QString text = replaceLineEnds(block, lineEnd);
    const QStringView v(text);
    // Each piece between one "<" and the next gives the text after its first ">" up to a second
    // ">" or the piece end, or the whole piece when it has no ">". Text before the first "<" is
    // never taken. "<p>Hi <b>there</b></p>" gives "Hi there".
    qsizetype lt = v.indexOf(QLatin1Char('<'));
    if (lt < 0)
        return {};
    QString out;
    while (true) {
        const qsizetype next = v.indexOf(QLatin1Char('<'), lt + 1);
        if (next < 0)
            break; // the text after the last "<" is never taken
        const QStringView piece = v.sliced(lt + 1, next - lt - 1);
        const qsizetype gt = piece.indexOf(QLatin1Char('>'));
        if (gt < 0) {
            out.append(piece);
        } else {
            const qsizetype gt2 = piece.indexOf(QLatin1Char('>'), gt + 1);
            out.append(piece.sliced(gt + 1, (gt2 < 0 ? piece.size() : gt2) - gt - 1));
        }
        lt = next;
    }
    return QStringView(out).trimmed().toString();
}

QString removeHTMLTag(const QString& html, const QString& tag)
{
    // An empty tag, or a text with no open marker, returns html itself. Line ends are kept as they
    // are.
    if (tag.isEmpty())
        return html;
    const QString open = QLatin1Char('<') + tag;
    const QString close = QLatin1String("</") + tag + QLatin1Char('>');
    const Finder openF(open);
    const Finder closeF(close);
    const QStringView v(html);
    const qsizetype first = openF.find(v, 0);
    if (first < 0)
        return html;
    QString out;
    out.reserve(html.size());
    out.append(v.first(first));
    // Text before the first open is kept. Each piece keeps only what follows its first close, up
    // to a second close or the piece end; a piece with no close is dropped whole. "a<b>x</b>y<b>z"
    // without b gives "ay".
    forEachPieceAfterFirst(v, openF, [&](qsizetype s, qsizetype e) {
        const QStringView piece = v.sliced(s, e - s);
        const qsizetype c1 = closeF.find(piece, 0);
        if (c1 < 0)
            return;
        const qsizetype from = c1 + close.size();
        const qsizetype c2 = closeF.find(piece, from);
        out.append(piece.sliced(from, (c2 < 0 ? piece.size() : c2) - from));
    });
    return out;
}

QString fixHTML(const QString& html)
{
    QString s = replaceText(html, QStringLiteral("&lt;"), QStringLiteral("<"));
    s = replaceText(s, QStringLiteral("&gt;"), QStringLiteral(">"));
    s = replaceText(s, QStringLiteral("&quot;"), QStringLiteral("\""));
    // &amp; is decoded after the other entities, so "&amp;lt;" becomes "&lt;" and not "<".
    // Matching ignores case, so "&LT;" is decoded too.
    s = replaceText(s, QStringLiteral("&amp;"), QStringLiteral("&"));
    s = replaceText(s, QStringLiteral("\\\""), QStringLiteral("\""));
    return replaceText(s, QStringLiteral("\\/"), QStringLiteral("/"));
}

// --- URL helpers -------------------------------------------------------------------------------

namespace {

struct UrlParts {
    QString scheme; // empty when the address has no "://"
    QString host;
    QString path; // everything after the host
};

UrlParts splitUrl(const QString& url)
{
    UrlParts p;
    QString rest = url;
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        p.scheme = url.left(sep);
        const qsizetype second = url.indexOf(QLatin1String("://"), sep + 3);
        rest = second < 0 ? url.mid(sep + 3) : url.mid(sep + 3, second - sep - 3);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    p.host = slash < 0 ? rest : rest.left(slash);
    p.path = slash < 0 ? QString() : rest.mid(slash);
    return p;
}

QString joinUrl(const QString& base, const QString& text)
{
    return base.endsWith(QLatin1Char('/')) ? base + text : base + QLatin1Char('/') + text;
}

} // namespace

QString getBaseURL(const QString& url)
{
    const UrlParts p = splitUrl(url);
    return p.scheme.isEmpty() ? p.host : p.scheme + QLatin1String("://") + p.host;
}

QString backDir(const QString& url)
{
    const QString base = getBaseURL(url);
    // Resolve "../" the way the URL standard does: from the directory of the address (a last
    // segment without a trailing "/" names a document), remove one segment, never above the host.
    QString dir = splitUrl(url).path;
    dir.truncate(dir.lastIndexOf(QLatin1Char('/')) + 1);
    if (dir.size() > 1) {
        dir.chop(1);
        dir.truncate(dir.lastIndexOf(QLatin1Char('/')) + 1);
    }
    if (dir.isEmpty())
        dir = QStringLiteral("/");
    return base + dir;
}

QString makeFullURL(const QString& link, const QString& base)
{
    // Any "://" anywhere in the link marks it as absolute, and the link is returned unchanged.
    if (link.contains(QLatin1String("://")))
        return link;
    if (!link.contains(QLatin1Char('/')))
        return joinUrl(base, link);
    if (link.startsWith(QLatin1Char('/'))) {
        // A link of just "/" gives base with one trailing "/". Other rooted links are appended to
        // base as it stands.
        if (link.size() == 1)
            return base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
        return base + link;
    }
    if (link.startsWith(QLatin1Char('.'))) {
        const QLatin1String up("../");
        // Without "../", every "./" anywhere in the link is removed before joining.
        if (!link.contains(up)) {
            QString rest = link;
            rest.remove(QLatin1String("./"));
            return joinUrl(base, rest);
        }
        const QStringList pieces = link.split(up);
        QString stepped = base;
        for (qsizetype k = 1; k < pieces.size(); ++k)
            stepped = backDir(stepped);
        return stepped + pieces.last();
    }
    return joinUrl(base, link);
}

// --- text ranges -------------------------------------------------------------------------------

QStringList extractHTMLBetween(const QString& html, const QString& markers, const QString& lineEnd)
{
    const Markers m = splitMarkers(markers);
    if (!m.valid)
        return {};
    const QString text = replaceLineEnds(html, lineEnd);
    const QStringView v(text);
    const Finder endF(m.end);
    QStringList result;
    // Markers "[,]" on "[a][b]c[" give the pieces "a]", "b]c" and "", which yield "a" and "b". A
    // piece with no end marker gives no entry.
    forEachPieceAfterFirst(v, Finder(m.start), [&](qsizetype s, qsizetype e) {
        const QStringView piece = v.sliced(s, e - s);
        const qsizetype at = endF.find(piece, 0);
        if (at >= 0)
            result.append(piece.first(at).toString());
    });
    return result;
}

QString extractHTMLSourceBetween(const QString& html, const QString& markers, const QString& lineEnd)
{
    const Markers m = splitMarkers(markers);
    if (!m.valid)
        return {};
    const QString text = replaceLineEnds(html, lineEnd);
    const QStringView v(text);
    const Finder endF(m.end);
    QStringView last;
    bool found = false;
    forEachPieceAfterFirst(v, Finder(m.start), [&](qsizetype s, qsizetype e) {
        const QStringView piece = v.sliced(s, e - s);
        const qsizetype at = endF.find(piece, 0);
        if (at >= 0) {
            last = piece.first(at);
            found = true;
        }
    });
    // last is a view into the local text, so it is copied here, before that text is gone.
    return found ? last.toString() : QString();
}

QStringList removeArrayDupes(const QStringList& list)
{
    QStringList result;
    QSet<QString> seen;
    seen.reserve(list.size());
    for (const QString& entry : list) {
        // The first spelling is kept, and later entries equal to it after case folding are
        // dropped: "A" then "a" keeps "A".
        const QString key = entry.toCaseFolded();
        if (!seen.contains(key)) {
            seen.insert(key);
            result.append(entry);
        }
    }
    return result;
}

} // namespace modUsefulFunctions

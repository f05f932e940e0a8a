#include "OutsideText.h"

#include <QDir>
#include <QList>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace platform {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

// Characters that end a line or a paragraph wherever Qt lays text out. CR LF counts as one.
bool isLineEnd(char16_t c)
{
    switch (c) {
    case 0x0a: // line feed
    case 0x0b: // line tabulation
    case 0x0c: // form feed
    case 0x0d: // carriage return
    case 0x1c: // information separators that end a bidi paragraph
    case 0x1d:
    case 0x1e:
    case 0x85:   // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// Below the first right-to-left script only line ends need a second look.
bool mayNeedWork(char16_t c)
{
    return c >= 0x0590 || isLineEnd(c);
}

// A cut that keeps surrogate pairs whole.
qsizetype wholeCharacters(const QString& text, qsizetype end)
{
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

// Where a text is cut after maxLines lines (the line end itself is left out); text.size() when it
// has no more.
qsizetype linesCut(const QString& text, int maxLines)
{
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isLineEnd(c))
            continue;
        if (++lines > maxLines)
            return i;
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i; // CR LF ends one line
    }
    return text.size();
}

// A line end after every `most` characters of a run without white space, never inside a surrogate
// pair: for a text area or a tooltip, where each line is laid out (or shown) on its own.
QString brokenWords(const QString& text, int most)
{
    QString out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool ends = c.isSpace();
        if (ends) {
            run = 0;
        } else if (run >= most && !c.isLowSurrogate()) {
            if (out.isEmpty()) {
                out.reserve(text.size() + text.size() / most + 1);
                out = text.left(i);
            }
            out += QLatin1Char('\n');
            run = 0;
        }
        if (!ends)
            ++run;
        if (!out.isEmpty())
            out += c;
    }
    return out.isEmpty() ? text : out;
}

// Each run of more than `most` characters without white space cut to its first most - 1 characters
// and an ellipsis, for a label that wraps only at blanks: the label stays narrow, and what it shows
// copies as it reads (no invisible break inside a word).
QString cutRuns(const QString& text, int most)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end - i > most) {
            out += QStringView(text).mid(i, wholeCharacters(text, i + most - 1) - i);
            out += QChar(0x2026);
        } else {
            out += QStringView(text).mid(i, end - i);
        }
        i = end;
        while (i < text.size() && text.at(i).isSpace())
            out += text.at(i++);
    }
    return out;
}

// The start of text up to most characters, never half a character; cut tells whether anything was
// left out.
QString leftPart(const QString& text, qsizetype most, bool& cut)
{
    cut = text.size() > most;
    return cut ? text.left(wholeCharacters(text, most)) : text;
}

// Whether the whole text is one isolate (U+2068 ... U+2069) as shownName makes it: the isolate
// opened first closes with the text's last character.
bool isolatedWhole(const QString& text)
{
    if (text.size() < 2 || text.front() != QChar(kFirstStrongIsolate) || text.back() != QChar(kPopDirectionalIsolate))
        return false;
    int open = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (isLineEnd(c))
            return false;
        if (c == 0x2066 || c == 0x2067 || c == kFirstStrongIsolate) {
            ++open;
        } else if (c == kPopDirectionalIsolate) {
            if (--open == 0)
                return i == text.size() - 1;
        }
    }
    return false;
}

} // namespace

QString shownReply(const QString& reply)
{
    QString shown = reply.left(wholeCharacters(reply, kReplyChars));
    const qsizetype lines = linesCut(shown, kReplyLines);
    shown.truncate(lines);
    return shown.size() < reply.size() ? shown + QChar(0x2026) : shown;
}

bool looksLikePage(const QString& reply)
{
    // Only the start is looked at: a page names its document tags early, and a huge reply costs no
    // search through it.
    const QString t = QStringView(reply).left(4096).trimmed().toString();
    if (t.startsWith(QLatin1Char('<')))
        return true;
    for (const char* tag : {"<html", "<body", "<head", "<!doctype"})
        if (t.contains(QLatin1String(tag), Qt::CaseInsensitive))
            return true;
    return false;
}

QString shownReply(const QString& reply, const QString& pageNote)
{
    return looksLikePage(reply) ? pageNote : shownReply(reply);
}

QString shownPart(const QString& text)
{
    return text.size() <= kShownChars ? text : text.left(wholeCharacters(text, kShownChars));
}

QString plainToolTip(const QString& text)
{
    QString shown = text.left(wholeCharacters(text, kToolTipChars));
    bool cut = shown.size() < text.size();
    // A tooltip's layout takes CR and LF each for a line break.
    if (shown.contains(QLatin1Char('\r'))) {
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    shown = brokenWords(shown, kToolTipLineChars);
    const qsizetype lines = linesCut(shown, kToolTipLines);
    if (lines < shown.size()) {
        shown.truncate(lines);
        cut = true;
    }
    if (cut)
        shown += QChar(0x2026);
    if (!Qt::mightBeRichText(shown))
        return shown;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + shown.toHtmlEscaped() + QStringLiteral("</p>");
}

QString shownName(const QString& whole)
{
    const QString text = shownPart(whole);
    // Shown once already (a caller hands a shown name on): isolating it again would change nothing
    // the reader sees.
    if (isolatedWhole(text))
        return text;
    qsizetype first = 0;
    while (first < text.size() && !mayNeedWork(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;

    QString out = text.left(first);
    out.reserve(text.size() + 4);
    bool isolate = false;
    int openIsolates = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isLineEnd(c.unicode())) {
            // CR LF ends one line; item views hand the LF over as a line separator.
            if (c == u'\r' && i + 1 < text.size() && (text.at(i + 1) == u'\n' || text.at(i + 1) == u'\u2028'))
                ++i;
            out += QLatin1Char(' ');
            continue;
        }
        char32_t code = c.unicode();
        qsizetype length = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            length = 2;
        }
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
            isolate = true;
            break;
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            isolate = true;
            ++openIsolates;
            break;
        case QChar::DirPDI:
            isolate = true;
            // One without its own opener would close the isolate put around the name.
            if (openIsolates == 0)
                continue;
            --openIsolates;
            break;
        default:
            break;
        }
        out += QStringView(text).mid(i, length);
        i += length - 1;
    }
    if (!isolate)
        return out;
    // The closing isolate also ends every embedding and override opened inside the name.
    out += QString(openIsolates, QChar(kPopDirectionalIsolate));
    return QChar(kFirstStrongIsolate) + out + QChar(kPopDirectionalIsolate);
}

namespace {

// A character a path can hold that a sentence cannot show as it is: a control (a line end, a tab)
// or a line or paragraph separator.
bool unshowableInPath(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

// The path as a shell quotes it ($'...', its controls, backslashes and quotes escaped): what is
// copied from the message, pasted into a terminal, names that very file.
QString shellQuoted(const QString& path)
{
    QString out = QStringLiteral("$'");
    out.reserve(path.size() + 16);
    for (const QChar ch : path) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\'':
            out += QStringLiteral("\\'");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
            else if (unshowableInPath(c))
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

} // namespace

namespace {

// A path in the system's separators. Shown as it stands, a line end would read (and copy) as a blank
// and a tab as a gap: such a path is quoted, so what is copied is the path.
QString pathText(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (std::any_of(native.cbegin(), native.cend(), [](QChar c) { return unshowableInPath(c.unicode()); }))
        return shellQuoted(native);
    return native;
}

} // namespace

QString shownPath(const QString& path)
{
    return shownName(pathText(path));
}

namespace {

// A character an address can hold that does not show as itself: a control, a line or paragraph
// separator, or a format character (direction marks, embeddings, overrides and isolates, zero-width
// characters), which would reorder or hide what the reader sees of the address; or a letter or mark
// that draws nothing, or a blank (the combining grapheme joiner, the Hangul fillers, variation
// selectors: with the format characters, what Unicode calls default-ignorable).
bool hiddenInAddress(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    constexpr std::pair<char32_t, char32_t> drawNothing[] = {
        {0x034F, 0x034F}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2065, 0x2065},
        {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0xE0000, 0xE0FFF}};
    return std::any_of(std::begin(drawNothing), std::end(drawNothing),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

} // namespace

QString addressText(const QUrl& url)
{
    if (url.isLocalFile())
        return pathText(url.toLocalFile());
    const QString shown = url.toDisplayString();
    QString out;
    out.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        char32_t code = shown.at(i).unicode();
        qsizetype length = 1;
        if (shown.at(i).isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(shown.at(i), shown.at(i + 1));
            length = 2;
        }
        const QStringView character = QStringView(shown).mid(i, length);
        if (hiddenInAddress(code))
            out += QString::fromLatin1(character.toUtf8().toPercentEncoding());
        else
            out += character;
        i += length - 1;
    }
    return out;
}

QString shownAddress(const QUrl& url)
{
    return url.isLocalFile() ? shownPath(url.toLocalFile()) : shownName(addressText(url));
}

QString shownMessage(const QString& text)
{
    bool cut = false;
    QString shown = leftPart(text, kBoxChars, cut);
    const qsizetype lines = linesCut(shown, kBoxLines);
    if (lines < shown.size()) {
        shown.truncate(lines);
        cut = true;
    }
    if (cut)
        shown += QChar(0x2026);
    return shown;
}

namespace {

// The sentence with parts put in for its markers; more than four parts do not occur.
QString filled(const QString& sentence, const QStringList& parts)
{
    switch (parts.size()) {
    case 0:
        return sentence;
    case 1:
        return sentence.arg(parts[0]);
    case 2:
        return sentence.arg(parts[0], parts[1]);
    case 3:
        return sentence.arg(parts[0], parts[1], parts[2]);
    default:
        Q_ASSERT(parts.size() == 4);
        return sentence.arg(parts[0], parts[1], parts[2], parts[3]);
    }
}

// Line ends in text, as a box counts its lines (CR LF once).
qsizetype lineEnds(const QString& text)
{
    qsizetype ends = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isLineEnd(c))
            continue;
        ++ends;
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
    }
    return ends;
}

// Shares room among wants: each gets what it wants when that is no more than an even share of what
// is left, the rest an even share each.
QList<qsizetype> shared(const QList<qsizetype>& wants, qsizetype room)
{
    QList<qsizetype> order(wants.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return wants[a] < wants[b]; });
    QList<qsizetype> given(wants.size());
    room = std::max<qsizetype>(room, 0);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qsizetype share = room / (order.size() - k);
        given[order[k]] = std::min(wants[order[k]], share);
        room -= given[order[k]];
    }
    return given;
}

// A part cut to at most chars characters and lines lines, its ellipsis within them.
QString fittedPart(const QString& part, qsizetype chars, int lines)
{
    const bool isolated = isolatedWhole(part);
    // A name shownName isolated is cut inside its isolate and isolated again, which closes the
    // isolates opened in what is kept (a few characters more: taken from the name).
    const QString inner = isolated ? part.mid(1, part.size() - 2) : part;
    qsizetype keep = std::max<qsizetype>(chars - 1, 0);
    while (true) {
        QString shown = inner.left(wholeCharacters(inner, keep));
        shown.truncate(linesCut(shown, lines));
        shown += QChar(0x2026);
        if (isolated)
            shown = shownName(shown);
        if (shown.size() <= chars || keep == 0)
            return shown;
        keep = std::max<qsizetype>(keep - (shown.size() - chars), 0);
    }
}

} // namespace

QStringList fittedInBox(const QString& own, const QStringList& parts)
{
    QList<qsizetype> chars, lines;
    for (const QString& part : parts) {
        chars << part.size();
        lines << lineEnds(part);
    }
    // The room is the box's less the words, and a character less: a fitted message stays below the
    // box's bound, so it never reads as one the box has cut.
    const QList<qsizetype> charRoom = shared(chars, kBoxChars - 1 - own.size());
    const QList<qsizetype> lineRoom = shared(lines, kBoxLines - 1 - lineEnds(own));
    QStringList fitted;
    for (qsizetype i = 0; i < parts.size(); ++i)
        fitted << (charRoom[i] >= chars[i] && lineRoom[i] >= lines[i]
                       ? parts[i]
                       : fittedPart(parts[i], charRoom[i], int(std::min<qsizetype>(lineRoom[i], kBoxLines)) + 1));
    return fitted;
}

QString boxMessage(const QString& sentence, const QStringList& parts)
{
    return filled(sentence, fittedInBox(filled(sentence, QStringList(parts.size(), QString())), parts));
}

QString shownTitle(const QString& text)
{
    bool cut = false;
    const QString part = leftPart(text, kTitleChars, cut);
    return shownName(cut ? part + QChar(0x2026) : part);
}

QString shownCutLine(const QString& text)
{
    bool cut = false;
    // With the ellipsis and an isolate's two marks it is no longer than the tooltip shows uncut.
    const QString part = leftPart(text, kToolTipChars - 3, cut);
    return shownName(cut ? part + QChar(0x2026) : part);
}

QString shownLine(const QString& text)
{
    bool cut = false;
    const QString part = leftPart(text, kLineChars, cut);
    // Cut before the name is isolated, so the isolate's closing mark stays.
    return shownName(cutRuns(cut ? part + QChar(0x2026) : part, kRunChars));
}

QString shownInLabel(const QString& text)
{
    return cutRuns(shownMessage(text), kRunChars);
}

QString shownInArea(const QString& text)
{
    bool cut = false;
    const QString part = leftPart(text, kAreaChars, cut);
    return brokenWords(cut ? part + QChar(0x2026) : part, kAreaRunChars);
}

namespace {

// A tag's name in lower case, at most 15 letters (longer ones name no element of the lists below).
struct TagName {
    char text[16] = {};
    bool is(const char* name) const { return std::strcmp(text, name) == 0; }
};

// Elements whose content a reader never sees as text.
bool hidesContent(const TagName& name)
{
    return name.is("script") || name.is("style") || name.is("title") || name.is("template");
}

// Elements that start a line of their own.
bool startsBlock(const TagName& name)
{
    static const char* const blocks[] = {
        "address", "article", "aside",  "blockquote", "caption",    "center",  "dd",      "details", "dialog",
        "div",     "dl",      "dt",     "fieldset",   "figcaption", "figure",  "footer",  "form",    "h1",
        "h2",      "h3",      "h4",     "h5",         "h6",         "header",  "hr",      "li",      "main",
        "nav",     "ol",      "option", "p",          "pre",        "section", "summary", "table",   "tbody",
        "td",      "tfoot",   "th",     "thead",      "tr",         "ul"};
    for (const char* block : blocks)
        if (name.text[0] == block[0] && name.is(block))
            return true;
    return false;
}

// The character a reference names, or none: numeric references and the names pages use most.
char32_t namedCharacter(QStringView name)
{
    static const struct {
        const char* name;
        char32_t code;
    } names[] = {{"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
                 {"nbsp", ' '},     {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
                 {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
                 {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"bull", 0x2022},  {"middot", 0xB7},
                 {"euro", 0x20AC},  {"pound", 0xA3},   {"yen", 0xA5},     {"cent", 0xA2},    {"sect", 0xA7},
                 {"deg", 0xB0},     {"plusmn", 0xB1},  {"times", 0xD7},   {"divide", 0xF7},  {"auml", 0xE4},
                 {"ouml", 0xF6},    {"uuml", 0xFC},    {"Auml", 0xC4},    {"Ouml", 0xD6},    {"Uuml", 0xDC},
                 {"szlig", 0xDF},   {"eacute", 0xE9},  {"egrave", 0xE8},  {"aacute", 0xE1},  {"agrave", 0xE0},
                 {"ccedil", 0xE7},  {"ntilde", 0xF1},  {"oacute", 0xF3},  {"iacute", 0xED},  {"uacute", 0xFA},
                 {"ecirc", 0xEA},   {"shy", 0xAD},     {"zwsp", 0x200B}};
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
        const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return 0;
        // What a browser shows for a reference to no character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0xFFFD;
        return code;
    }
    for (const auto& n : names)
        if (name == QLatin1String(n.name))
            return n.code;
    return 0;
}

// At "<" i, the start of a tag as both readers below take it. `end` is past what was read: a
// comment or a declaration whole ("<!...>", "<?...>"), else the tag's name. A "<" that starts
// neither ("<3", "< b") stands as text: `isTag` is false.
struct TagStart {
    TagName name;
    qsizetype end = 0;
    bool closing = false;
    bool isTag = false;
    bool skipped = false; // a comment or a declaration: nothing to show
};

TagStart tagStart(const QString& m, qsizetype i)
{
    TagStart t;
    const QChar second = i + 1 < m.size() ? m.at(i + 1) : QChar();
    if (second == QLatin1Char('!') || second == QLatin1Char('?')) {
        t.skipped = true;
        if (QStringView(m).mid(i).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = m.indexOf(QLatin1String("-->"), i + 4);
            t.end = end < 0 ? m.size() : end + 3;
        } else {
            const qsizetype end = m.indexOf(QLatin1Char('>'), i + 2);
            t.end = end < 0 ? m.size() : end + 1;
        }
        return t;
    }
    qsizetype j = i + 1;
    t.closing = j < m.size() && m.at(j) == QLatin1Char('/');
    if (t.closing)
        ++j;
    const qsizetype nameStart = j;
    while (j < m.size() && m.at(j).unicode() < 0x80 && m.at(j).isLetterOrNumber())
        ++j;
    // A tag's name starts with a letter.
    t.isTag = j > nameStart && m.at(nameStart).isLetter();
    if (t.isTag && j - nameStart < qsizetype(sizeof t.name.text))
        for (qsizetype k = nameStart; k < j; ++k)
            t.name.text[k - nameStart] = char(m.at(k).toLower().unicode());
    t.end = j;
    return t;
}

// From the end of a start tag of an element that hidesContent: past its closing tag, or the end
// of the markup when it has none.
qsizetype hiddenContentEnd(const QString& m, const TagName& name, qsizetype from)
{
    const qsizetype end = m.indexOf(QLatin1String("</") + QLatin1String(name.text), from, Qt::CaseInsensitive);
    if (end < 0)
        return m.size();
    const qsizetype close = m.indexOf(QLatin1Char('>'), end);
    return close < 0 ? m.size() : close + 1;
}

// At "&" i: the character a reference names (0: none, the "&" stands as text) and, when there is
// one, `end` past its ";".
char32_t referenceAt(const QString& m, qsizetype i, qsizetype& end)
{
    end = i + 1;
    while (end < m.size() && end - i <= 12 && m.at(end) != QLatin1Char(';') && m.at(end) != QLatin1Char('&') &&
           m.at(end) != QLatin1Char('<'))
        ++end;
    if (end >= m.size() || m.at(end) != QLatin1Char(';') || end == i + 1)
        return 0;
    const char32_t code = namedCharacter(QStringView(m).mid(i + 1, end - i - 1));
    ++end;
    return code;
}

// One pass over a page's markup, writing what a reader sees of it. Every step moves on through the
// markup, and every search for an end starts where the step began, so the pass is linear.
class PageReader {
public:
    explicit PageReader(const QString& markup) : m(markup)
    {
        m_out.reserve(qMin<qsizetype>(markup.size(), kAreaChars + 1));
    }

    QString read()
    {
        qsizetype i = 0;
        while (i < m.size() && m_out.size() <= kAreaChars) {
            const QChar c = m.at(i);
            if (c == QLatin1Char('<')) {
                i = tag(i);
            } else if (c == QLatin1Char('&')) {
                i = reference(i);
            } else if (c == QLatin1Char('\r') && m_pre > 0) {
                // CR LF is one line end, a lone CR one of its own.
                if (i + 1 >= m.size() || m.at(i + 1) != QLatin1Char('\n'))
                    character(QLatin1Char('\n'));
                ++i;
            } else {
                character(c);
                ++i;
            }
        }
        while (!m_out.isEmpty() && m_out.back().isSpace())
            m_out.chop(1);
        return m_out;
    }

private:
    void character(QChar c)
    {
        if (m_pre == 0 && c.isSpace()) {
            m_space = !m_out.isEmpty();
            return;
        }
        if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n'))) {
            if (m_break)
                m_out += QLatin1Char('\n');
            else if (m_space)
                m_out += QLatin1Char(' ');
        }
        m_break = m_space = false;
        m_out += c;
    }

    // At "<": a tag, a comment, a declaration, or a "<" that stands as text.
    qsizetype tag(qsizetype i)
    {
        const TagStart start = tagStart(m, i);
        if (start.skipped)
            return start.end;
        if (!start.isTag) {
            character(QLatin1Char('<'));
            return i + 1;
        }
        const TagName& name = start.name;
        const bool closing = start.closing;
        qsizetype j = start.end;
        // The rest of the tag: attributes, whose quoted values may hold a ">".
        QChar quote;
        for (; j < m.size(); ++j) {
            const QChar c = m.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
        }
        qsizetype after = j < m.size() ? j + 1 : m.size();
        if (!closing && hidesContent(name))
            return hiddenContentEnd(m, name, after);
        if (name.is("br")) {
            if (!m_out.isEmpty())
                m_out += QLatin1Char('\n');
            m_break = m_space = false;
        } else if (startsBlock(name)) {
            m_break = true;
            if (name.is("pre")) {
                m_pre = closing ? qMax(0, m_pre - 1) : m_pre + 1;
                // A line end right after <pre> is not shown.
                if (!closing && QStringView(m).mid(after).startsWith(QLatin1String("\r\n")))
                    after += 2;
                else if (!closing && after < m.size() &&
                         (m.at(after) == QLatin1Char('\n') || m.at(after) == QLatin1Char('\r')))
                    after += 1;
            }
        }
        return after;
    }

    // At "&": the character a reference names, or the "&" itself.
    qsizetype reference(qsizetype i)
    {
        qsizetype end = 0;
        const char32_t code = referenceAt(m, i, end);
        if (code == 0) {
            character(QLatin1Char('&'));
            return i + 1;
        }
        if (QChar::requiresSurrogates(code)) {
            character(QChar(QChar::highSurrogate(code)));
            m_out += QChar(QChar::lowSurrogate(code));
        } else {
            character(QChar(char16_t(code)));
        }
        return end;
    }

    const QString& m;
    QString m_out;
    int m_pre = 0;        // inside how many <pre> elements
    bool m_space = false; // white space came since the last character written
    bool m_break = false; // a block started since the last character written
};

} // namespace

QString pageText(const QString& markup)
{
    return shownInArea(PageReader(markup).read());
}

namespace {

// What the help's markup may hold, and how each element nests.
enum class Kind { Inline, Link, Block, Item, Term, Void, Table, Row, Cell };

struct Element {
    const char* name;
    Kind kind;
};

const Element* findElement(const TagName& name)
{
    static const Element elements[] = {
        {"a", Kind::Link},       {"b", Kind::Inline},     {"big", Kind::Inline},    {"blockquote", Kind::Block},
        {"br", Kind::Void},      {"center", Kind::Block}, {"cite", Kind::Inline},   {"code", Kind::Inline},
        {"dd", Kind::Term},      {"div", Kind::Block},    {"dl", Kind::Block},      {"dt", Kind::Term},
        {"em", Kind::Inline},    {"h1", Kind::Block},     {"h2", Kind::Block},      {"h3", Kind::Block},
        {"h4", Kind::Block},     {"h5", Kind::Block},     {"h6", Kind::Block},      {"hr", Kind::Void},
        {"i", Kind::Inline},     {"kbd", Kind::Inline},   {"li", Kind::Item},       {"ol", Kind::Block},
        {"p", Kind::Block},      {"pre", Kind::Block},    {"s", Kind::Inline},      {"samp", Kind::Inline},
        {"small", Kind::Inline}, {"span", Kind::Inline},  {"strong", Kind::Inline}, {"sub", Kind::Inline},
        {"sup", Kind::Inline},   {"table", Kind::Table},  {"td", Kind::Cell},       {"th", Kind::Cell},
        {"tr", Kind::Row},       {"tt", Kind::Inline},    {"u", Kind::Inline},      {"var", Kind::Inline},
        {"ul", Kind::Block}};
    for (const Element& e : elements)
        if (name.text[0] == e.name[0] && name.is(e.name))
            return &e;
    return nullptr;
}

bool isInline(const Element* e)
{
    return e->kind == Kind::Inline || e->kind == Kind::Link;
}

bool isTablePart(const Element* e)
{
    return e->kind == Kind::Table || e->kind == Kind::Row || e->kind == Kind::Cell;
}

// The longest link target or anchor name kept: a longer one is no address of a help page.
constexpr qsizetype kMarkupValueChars = 2048;

// One pass over outside markup, writing the shape shownMarkup promises. Every step moves on through
// the markup and every search for an end starts where the step began, so the pass is linear; the
// open elements are at most kMarkupDepth, so each tag costs at most that many steps.
class MarkupReader {
public:
    explicit MarkupReader(const QString& markup) : m(markup)
    {
        m_out.reserve(qMin<qsizetype>(markup.size() + 16, kMarkupChars + 64));
    }

    QString read()
    {
        qsizetype i = 0;
        while (i < m.size() && m_out.size() <= kMarkupChars) {
            const QChar c = m.at(i);
            if (c == QLatin1Char('<')) {
                i = tag(i);
            } else if (c == QLatin1Char('&')) {
                i = reference(i);
            } else {
                character(c);
                ++i;
            }
        }
        const bool cut = i < m.size();
        while (!m_open.isEmpty())
            closeTop();
        if (cut)
            m_out += QChar(0x2026);
        return m_out;
    }

private:
    void character(QChar c)
    {
        if (c.isSpace()) {
            m_run = 0;
        } else {
            if (m_run >= kAreaRunChars && !c.isLowSurrogate()) {
                m_out += QLatin1String("<br>");
                m_run = 0;
            }
            ++m_run;
        }
        if (c == QLatin1Char('<'))
            m_out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            m_out += QLatin1String("&gt;");
        else if (c == QLatin1Char('&'))
            m_out += QLatin1String("&amp;");
        else
            m_out += c;
    }

    // At "&": the character a reference names, or the "&" itself.
    qsizetype reference(qsizetype i)
    {
        qsizetype end = 0;
        const char32_t code = referenceAt(m, i, end);
        if (code == 0) {
            character(QLatin1Char('&'));
            return i + 1;
        }
        if (QChar::requiresSurrogates(code)) {
            character(QChar(QChar::highSurrogate(code)));
            character(QChar(QChar::lowSurrogate(code)));
        } else {
            character(QChar(char16_t(code)));
        }
        return end;
    }

    // An attribute's value with its references read.
    static QString decoded(QStringView value)
    {
        QString out;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const qsizetype end = value.at(i) == QLatin1Char('&') ? value.indexOf(QLatin1Char(';'), i) : -1;
            const char32_t code = end > i + 1 && end - i <= 12 ? namedCharacter(value.mid(i + 1, end - i - 1)) : 0;
            if (code != 0) {
                out += QString::fromUcs4(&code, 1);
                i = end;
            } else {
                out += value.at(i);
            }
        }
        return out;
    }

    static QString attributeValue(const QString& value)
    {
        QString out = value.toHtmlEscaped();
        out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
        return out;
    }

    // A link's target: a place on the page or a web address; nothing that opens a file or runs.
    static bool isLinkTarget(const QString& target)
    {
        return target.startsWith(QLatin1Char('#')) ||
               target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
               target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    }

    // At "<": a tag, a comment, a declaration, or a "<" that stands as text.
    qsizetype tag(qsizetype i)
    {
        const TagStart start = tagStart(m, i);
        if (start.skipped)
            return start.end;
        if (!start.isTag) {
            character(QLatin1Char('<'));
            return i + 1;
        }
        const TagName& name = start.name;
        const bool closing = start.closing;
        qsizetype j = start.end;

        // The attributes; a quote opens a value only where a value starts.
        QString href, anchor;
        while (j < m.size()) {
            const QChar c = m.at(j);
            if (c == QLatin1Char('>')) {
                ++j;
                break;
            }
            if (c.isSpace() || c == QLatin1Char('/')) {
                ++j;
                continue;
            }
            const qsizetype attrStart = j;
            while (j < m.size() && !m.at(j).isSpace() && m.at(j) != QLatin1Char('=') && m.at(j) != QLatin1Char('>') &&
                   m.at(j) != QLatin1Char('/'))
                ++j;
            const QStringView attr = QStringView(m).mid(attrStart, j - attrStart);
            while (j < m.size() && m.at(j).isSpace())
                ++j;
            if (j >= m.size() || m.at(j) != QLatin1Char('='))
                continue;
            ++j;
            while (j < m.size() && m.at(j).isSpace())
                ++j;
            qsizetype valueStart = j, valueEnd = j;
            if (j < m.size() && (m.at(j) == QLatin1Char('"') || m.at(j) == QLatin1Char('\''))) {
                valueStart = j + 1;
                valueEnd = m.indexOf(m.at(j), valueStart);
                if (valueEnd < 0)
                    valueEnd = m.size();
                j = qMin(valueEnd + 1, m.size());
            } else {
                while (j < m.size() && !m.at(j).isSpace() && m.at(j) != QLatin1Char('>'))
                    ++j;
                valueEnd = j;
            }
            if (!closing && name.is("a") && valueEnd - valueStart <= kMarkupValueChars) {
                if (attr.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
                    href = decoded(QStringView(m).mid(valueStart, valueEnd - valueStart)).trimmed();
                else if (attr.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
                    anchor = decoded(QStringView(m).mid(valueStart, valueEnd - valueStart));
            }
        }

        if (!closing && hidesContent(name))
            return hiddenContentEnd(m, name, j);
        const Element* element = findElement(name);
        if (!element)
            return j;
        if (!isInline(element))
            m_run = 0;
        if (closing) {
            close(element);
            return j;
        }
        open(element, href, anchor);
        return j;
    }

    void open(const Element* element, const QString& href, const QString& anchor)
    {
        if (isTablePart(element) && m_droppedTables > 0) {
            // A part of a table inside a table: left out, its text stays in the outer cell.
            if (element->kind == Kind::Table)
                ++m_droppedTables;
            return;
        }
        switch (element->kind) {
        case Kind::Inline:
            break;
        case Kind::Link:
            closeWithin(element, [](const Element* e) { return !isInline(e); }); // links do not nest
            break;
        case Kind::Block:
        case Kind::Table:
            closeParagraph();
            break;
        case Kind::Void:
            if (std::strcmp(element->name, "hr") == 0)
                closeParagraph();
            break;
        case Kind::Item:
            closeParagraph();
            closeWithin(element, [](const Element* e) {
                return e->kind == Kind::Block && (std::strcmp(e->name, "ul") == 0 || std::strcmp(e->name, "ol") == 0);
            });
            break;
        case Kind::Term:
            closeParagraph();
            closeWithin(
                element, [](const Element* e) { return std::strcmp(e->name, "dl") == 0; }, Kind::Term);
            break;
        case Kind::Row:
            closeWithin(element, [](const Element* e) { return e->kind == Kind::Table; });
            break;
        case Kind::Cell:
            closeWithin(
                element, [](const Element* e) { return e->kind == Kind::Table || e->kind == Kind::Row; }, Kind::Cell);
            break;
        }
        if (element->kind == Kind::Table && tableOpen()) {
            ++m_droppedTables;
            return;
        }
        // Rows only in a table, cells only in a row.
        const Element* top = m_open.isEmpty() ? nullptr : m_open.back();
        if ((element->kind == Kind::Row && (!top || top->kind != Kind::Table)) ||
            (element->kind == Kind::Cell && (!top || top->kind != Kind::Row)))
            return;
        if (element->kind == Kind::Void) {
            m_out += QLatin1Char('<') + QLatin1String(element->name) + QLatin1Char('>');
            return;
        }
        if (m_open.size() >= kMarkupDepth)
            return;
        m_out += QLatin1Char('<') + QLatin1String(element->name);
        if (element->kind == Kind::Link) {
            if (isLinkTarget(href))
                m_out += QLatin1String(" href='") + attributeValue(href) + QLatin1Char('\'');
            if (!anchor.isEmpty())
                m_out += QLatin1String(" name='") + attributeValue(anchor) + QLatin1Char('\'');
        }
        m_out += QLatin1Char('>');
        m_open.append(element);
    }

    void close(const Element* element)
    {
        if (element->kind == Kind::Void)
            return;
        if (isTablePart(element) && m_droppedTables > 0) {
            if (element->kind == Kind::Table)
                --m_droppedTables;
            return;
        }
        // A closing tag ends its element and what stands open inside it, but never reaches out of
        // a table cell it does not belong to.
        for (qsizetype k = m_open.size() - 1; k >= 0; --k) {
            const Element* e = m_open.at(k);
            if (e == element) {
                while (m_open.size() > k)
                    closeTop();
                return;
            }
            if (!isTablePart(element) && e->kind == Kind::Cell)
                return;
        }
    }

    // Ends an open element of the same kind as element (of kind `same` when given) that stands
    // inside the nearest element stop() is true for, with what is open inside it.
    template <class Stop> void closeWithin(const Element* element, Stop stop, std::optional<Kind> same = std::nullopt)
    {
        for (qsizetype k = m_open.size() - 1; k >= 0; --k) {
            const Element* e = m_open.at(k);
            if (same ? e->kind == *same : e == element) {
                while (m_open.size() > k)
                    closeTop();
                return;
            }
            if (stop(e) || (!isTablePart(element) && isTablePart(e)))
                return;
        }
    }

    // A block ends the paragraph it starts in (and the emphasis open inside that paragraph).
    void closeParagraph()
    {
        for (qsizetype k = m_open.size() - 1; k >= 0; --k) {
            const Element* e = m_open.at(k);
            if (std::strcmp(e->name, "p") == 0) {
                while (m_open.size() > k)
                    closeTop();
                return;
            }
            if (!isInline(e))
                return;
        }
    }

    bool tableOpen() const
    {
        for (const Element* e : m_open)
            if (e->kind == Kind::Table)
                return true;
        return false;
    }

    void closeTop()
    {
        m_out += QLatin1String("</") + QLatin1String(m_open.back()->name) + QLatin1Char('>');
        m_open.removeLast();
    }

    const QString& m;
    QString m_out;
    QList<const Element*> m_open; // the elements written and not yet closed, innermost last
    int m_droppedTables = 0;      // tables open inside the kept one, left out
    qsizetype m_run = 0;          // characters since the last white space or block
};

} // namespace

QString shownMarkup(const QString& markup)
{
    return MarkupReader(markup).read();
}

} // namespace platform

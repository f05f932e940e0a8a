#include "OutsideText.h"

#include <QTextDocument>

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
// pair.
QString brokenWords(const QString& text, int most)
{
    QString out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            run = 0;
        } else if (run >= most && !c.isLowSurrogate()) {
            if (out.isEmpty())
                out = text.left(i);
            out += QLatin1Char('\n');
            run = 0;
        }
        if (!c.isSpace())
            ++run;
        if (!out.isEmpty())
            out += c;
    }
    return out.isEmpty() ? text : out;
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

} // namespace platform

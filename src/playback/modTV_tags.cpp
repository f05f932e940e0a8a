// Screening and repair of the media tags cut out of a page.
#include "PlaybackHost.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"

#include <QRegularExpression>
#include <QUrl>

namespace modTV {
namespace muf = modUsefulFunctions;

namespace {

// Entries as stored: blanks around an entry belong to it; blank entries are skipped.
QStringList usableEntries(const QString& badList)
{
    // Each blank-free entry is kept exactly as stored, so "a, b" yields "a" and " b", and the
    // second entry matches only where a blank comes before "b"; a list such as "," yields no
    // entries at all.
    QStringList entries;
    for (const QString& entry : badList.split(QLatin1Char(',')))
        if (!entry.trimmed().isEmpty())
            entries << entry;
    return entries;
}

// An empty entry list matches nothing, so every tag then passes.
bool holdsAny(const QString& tag, const QStringList& entries)
{
    for (const QString& entry : entries)
        if (muf::containsText(tag, entry))
            return true;
    return false;
}

// Read anew on every call, with an empty default when the database holds no value.
QString badFlashList()
{
    return playback::host().getTVDBData(QStringLiteral("BADFLASH"), QString());
}

// A relative value of attribute (double-quoted in the text) made absolute against base,
// every occurrence.
QString absolutize(const QString& text, const QString& attribute, const QString& value, const QString& base)
{
    if (value.size() <= 7 || value.left(7).compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0)
        return text;
    const QString full = muf::makeFullURL(value, base);
    const QString prefix = attribute + QLatin1String("=\"");
    // Only the double-quoted form attribute="value" is rewritten, at every place it occurs in the
    // text; a single-quoted or unquoted copy keeps its relative value.
    return muf::replaceText(text, prefix + value + QLatin1Char('"'), prefix + full + QLatin1Char('"'));
}

// The web address a relative value names on the page; the value itself when it is absolute
// already or names no web address there.
QString resolveAgainst(const QUrl& page, const QString& value)
{
    // The trimmed text is parsed, but on every early return the value goes back untrimmed.
    const QString text = value.trimmed();
    const QUrl relative(text, QUrl::TolerantMode);
    // A scheme of its own (http, data, javascript and so on) counts as absolute already.
    if (text.isEmpty() || !relative.isValid() || !relative.scheme().isEmpty())
        return value;
    const QUrl full = page.resolved(relative);
    const QString scheme = full.scheme().toLower();
    // A result without a host, or with a scheme other than http or https, such as file, leaves the
    // value as it was.
    if (full.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return value;
    // Quotes stay encoded, so the address cannot end its attribute.
    return full.toString(QUrl::FullyEncoded)
        .replace(QLatin1Char('\''), QLatin1String("%27"))
        .replace(QLatin1Char('"'), QLatin1String("%22"));
}

} // namespace

void guessFlashVideo(QStringList& tags, const QString& badList)
{
    // With no list, or with fewer than two tags, there is nothing to choose between.
    if (badList.isEmpty() || tags.size() < 2)
        return;
    const QStringList entries = usableEntries(badList);
    // The first non-blank tag that holds no bad entry is copied over tags[0]; the other tags stay
    // where they are. For example, ["<bad>", "", "<good>"] becomes ["<good>", "", "<good>"]. When
    // every tag is bad, the list is left unchanged.
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (tags.at(i).trimmed().isEmpty())
            continue;
        if (!holdsAny(tags.at(i), entries)) {
            if (i > 0)
                tags[0] = tags.at(i);
            return;
        }
    }
}

void guessFlashVideo(QStringList& tags)
{
    guessFlashVideo(tags, badFlashList());
}

bool valFlashVideo(const QString& tag, const QString& badList)
{
    // An empty list or a blank tag counts as acceptable.
    if (badList.isEmpty() || tag.trimmed().isEmpty())
        return true;
    return !holdsAny(tag, usableEntries(badList));
}

bool valFlashVideo(const QString& tag)
{
    return valFlashVideo(tag, badFlashList());
}

QString correctFlashVideo(const QString& tag, const QString& base)
{
    QString work = tag;
    const QString none;
    // The movie parameters are read from the original tag, while each rewrite is applied to work,
    // so the results of both passes add up.
    for (const QString& param : muf::extractHTMLTagSingle(tag, QStringLiteral("param"), none)) {
        if (!muf::containsText(param, u"name=\"movie\""))
            continue;
        const QString value = muf::extractHTMLTagValue(param, QStringLiteral("value"), none);
        work = absolutize(work, QStringLiteral("value"), value, base);
    }
    // Every piece after a "<" that mentions object and has a double-quoted data attribute has that
    // value made absolute.
    const QStringList pieces = work.split(QLatin1Char('<'));
    for (const QString& piece : pieces) {
        if (!muf::containsText(piece, u"object") || !muf::containsText(piece, u"data=\""))
            continue;
        const QString value = muf::extractHTMLTagValue(piece, QStringLiteral("data"), none);
        work = absolutize(work, QStringLiteral("data"), value, base);
    }
    return work;
}

namespace {

// An opening tag: its name (1) and its attributes (2), quoted values with ">" in them included.
const QRegularExpression& openingTagPattern()
{
    // The name must start with a letter, so closing tags and comments never match; a "/" before
    // ">" ends up in the attributes.
    static const QRegularExpression pattern(
        QStringLiteral("<([A-Za-z][A-Za-z0-9]*)((?:\"[^\"]*\"|'[^']*'|[^'\">])*)>"));
    return pattern;
}

// An attribute with a value: its name (2) and its value (3, 4 or 5, by its quoting).
const QRegularExpression& attributePattern()
{
    // A bare attribute with no "=" is not matched; exactly one of groups 3 to 5 takes part in each
    // match.
    static const QRegularExpression pattern(
        QStringLiteral("(^|\\s)([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    return pattern;
}

} // namespace

QString absoluteMediaAddresses(const QString& tag, const QString& pageUrl)
{
    const QRegularExpression& openingTag = openingTagPattern();
    const QRegularExpression& attribute = attributePattern();
    static const QStringList addressParams{QStringLiteral("movie"), QStringLiteral("src"), QStringLiteral("url"),
                                           QStringLiteral("filename"), QStringLiteral("file")};
    const QUrl page(pageUrl, QUrl::TolerantMode);
    // An unparseable page address leaves the tag untouched.
    if (!page.isValid())
        return tag;

    QString out;
    out.reserve(tag.size() + 64);
    // done is the position in tag up to which text has been copied to out; only the replaced
    // values differ from the input.
    qsizetype done = 0;
    for (auto tags = openingTag.globalMatch(tag); tags.hasNext();) {
        const QRegularExpressionMatch t = tags.next();
        const bool param = t.captured(1).compare(QLatin1String("param"), Qt::CaseInsensitive) == 0;
        const QString attributes = t.captured(2);
        // A parameter's value is an address only under the names players read addresses from.
        bool addressValue = false;
        // When a parameter has several name attributes, the last one decides.
        if (param)
            for (auto a = attribute.globalMatch(attributes); a.hasNext();) {
                const QRegularExpressionMatch m = a.next();
                if (m.captured(2).compare(QLatin1String("name"), Qt::CaseInsensitive) == 0) {
                    const QString name = m.captured(3) + m.captured(4) + m.captured(5);
                    addressValue = addressParams.contains(name.trimmed(), Qt::CaseInsensitive);
                }
            }
        // Text up to the start of the attributes is copied, including the tag name.
        qsizetype at = t.capturedStart(2);
        out += QStringView(tag).mid(done, at - done);
        done = at;
        for (auto a = attribute.globalMatch(attributes); a.hasNext();) {
            const QRegularExpressionMatch m = a.next();
            const QString name = m.captured(2).toLower();
            const bool isAddress = name == QLatin1String("src") || name == QLatin1String("data") ||
                                   name == QLatin1String("poster") || (addressValue && name == QLatin1String("value"));
            if (!isAddress)
                continue;
            // A group that took no part has capturedStart -1, while an empty quoted value still
            // starts at 0 or later, so "" is resolved as an empty value and returned unchanged.
            const int group = m.capturedStart(3) >= 0 ? 3 : m.capturedStart(4) >= 0 ? 4 : 5;
            // The match offset counts within the attributes, so the start of group 2 is added to
            // place it in tag.
            const qsizetype valueStart = t.capturedStart(2) + m.capturedStart(group);
            out += QStringView(tag).mid(done, valueStart - done);
            out += resolveAgainst(page, m.captured(group));
            // Skipping past the original value keeps it from being copied a second time.
            done = valueStart + m.capturedLength(group);
        }
    }
    out += QStringView(tag).mid(done);
    return out;
}

QString playByItself(const QString& tag)
{
    // Quoted values become "" so that a word inside a value is not taken for an attribute name.
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    // The word must stand alone: a blank or the start before it, and a blank, "=", "/" or the end
    // after it, so "autoplayer" does not count.
    static const QRegularExpression autoplay(QStringLiteral("(^|\\s)autoplay(?=[\\s=/]|$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression controls(QStringLiteral("(^|\\s)controls(?=[\\s=/]|$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype done = 0;
    for (auto tags = openingTagPattern().globalMatch(tag); tags.hasNext();) {
        const QRegularExpressionMatch t = tags.next();
        const QString name = t.captured(1);
        if (name.compare(QLatin1String("video"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("audio"), Qt::CaseInsensitive) != 0)
            continue;
        // Attribute names only: a value that merely holds the word does not count.
        const QString names = QString(t.captured(2)).replace(quoted, QStringLiteral("\"\""));
        QString added;
        if (!autoplay.match(names).hasMatch())
            added += QStringLiteral(" autoplay");
        if (!controls.match(names).hasMatch())
            added += QStringLiteral(" controls");
        // The additions go right after the name, so "<video src=x>" becomes "<video autoplay
        // controls src=x>".
        out += QStringView(tag).mid(done, t.capturedEnd(1) - done);
        out += added;
        done = t.capturedEnd(1);
    }
    // done stays 0 only when no video or audio tag was found, and then the original is returned.
    if (done == 0)
        return tag;
    out += QStringView(tag).mid(done);
    return out;
}

bool hasNoSource(const QString& tag)
{
    const QRegularExpressionMatch first = openingTagPattern().match(tag);
    const auto isMedia = [](const QString& name) {
        return name.compare(QLatin1String("video"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("audio"), Qt::CaseInsensitive) == 0;
    };
    // Only a tag that opens with a video or audio element, after optional blanks, can qualify; any
    // other text is false.
    if (!first.hasMatch() || !tag.left(first.capturedStart()).trimmed().isEmpty() || !isMedia(first.captured(1)))
        return false;
    // A non-blank src on the media element or on any source tag counts as a source, while src=""
    // does not.
    for (auto tags = openingTagPattern().globalMatch(tag); tags.hasNext();) {
        const QRegularExpressionMatch t = tags.next();
        if (!isMedia(t.captured(1)) && t.captured(1).compare(QLatin1String("source"), Qt::CaseInsensitive) != 0)
            continue;
        for (auto a = attributePattern().globalMatch(t.captured(2)); a.hasNext();) {
            const QRegularExpressionMatch m = a.next();
            if (m.captured(2).compare(QLatin1String("src"), Qt::CaseInsensitive) == 0 &&
                !(m.captured(3) + m.captured(4) + m.captured(5)).trimmed().isEmpty())
                return false;
        }
    }
    return true;
}

bool needsPlugin(const QString& tag)
{
    const QString head = tag.trimmed();
    // Only a tag that opens with an object or embed element can need a plug-in.
    if (!head.startsWith(QLatin1String("<object"), Qt::CaseInsensitive) &&
        !head.startsWith(QLatin1String("<embed"), Qt::CaseInsensitive))
        return false;
    // An object that carries a video or a frame as its fallback shows that instead.
    if (muf::containsText(head, u"<video") || muf::containsText(head, u"<iframe"))
        return false;
    // Any one of these markers of a plug-in type, class id or file kind is enough.
    for (const char16_t* marker : {u"shockwave", u".swf", u"x-mplayer2", u"x-oleobject", u"clsid:", u"x-ms-wm",
                                   u"x-ms-asf", u"x-silverlight", u"x-vlc-plugin", u"quicktime"})
        if (muf::containsText(head, QStringView(marker)))
            return true;
    return false;
}

} // namespace modTV

/*
 * Reads and checks the program's language files. Case-blind tag searches drive a walk over the
 * <LANGUAGE_GROUP> blocks, and findGroup, itemsPart and elementValue pull names, items and
 * one-line values out of them. Version parsing and the completeness check decide, in
 * keepsOverBundle, whether a file on disk is kept over the bundled copy; seedFromBundle writes the
 * bundle text only when it is not. bundleText and setBundleTextOverride share a mutex-guarded
 * override table, so tests can swap bundle texts at run time.
 */
#include "LangText.h"

#include "app/Resources.h"
#include "app/modTessaly.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace modLanguages::detail {

namespace {
const QString kGroupOpen = QStringLiteral("<LANGUAGE_GROUP");
const QString kGroupClose = QStringLiteral("</LANGUAGE_GROUP>");
const QString kNameOpen = QStringLiteral("<LANGUAGE_NAME>");
const QString kNameClose = QStringLiteral("</LANGUAGE_NAME>");
const QString kItemsOpen = QStringLiteral("<TRANSLATION_ITEMS>");
const QString kItemsClose = QStringLiteral("</TRANSLATION_ITEMS>");

// The mutex and the table are function-local statics, built on their first call, so they exist
// before any caller can use them.
QMutex& bundleMutex()
{
    static QMutex m;
    return m;
}
QHash<QString, QByteArray>& bundleOverrides()
{
    static QHash<QString, QByteArray> h;
    return h;
}
} // namespace

int findCI(const QString& text, const QString& what, int from)
{
    // A negative start is clamped to 0. A start past the end gives -1 without searching, but a
    // start equal to the size is still searched.
    if (from < 0)
        from = 0;
    if (from > text.size())
        return -1;
    return int(text.indexOf(what, from, Qt::CaseInsensitive));
}

void walkGroups(const QString& text, const std::function<bool(const LangGroup&)>& visit)
{
    qsizetype p = 0;
    for (;;) {
        const int s = findCI(text, kGroupOpen, int(p));
        if (s < 0)
            return;
        // The closing tag is searched from the walk position, not from the opening tag, so a
        // stray closing tag yields an empty group first; the walk still moves on every pass.
        const int e = findCI(text, kGroupClose, int(p));
        LangGroup g;
        if (e < 0)
            g.text = text.mid(s); // unclosed: the rest of the file is the last group
        else if (e >= s)
            g.text = text.mid(s, e - s);
        // Name tags are looked up only inside this group's text. A closing name tag that comes
        // before the opening one leaves the name empty.
        const int a = findCI(g.text, kNameOpen);
        const int b = findCI(g.text, kNameClose);
        if (a >= 0 && b >= a + kNameOpen.size())
            g.name = g.text.mid(a + kNameOpen.size(), b - a - kNameOpen.size());
        if (visit(g) || e < 0)
            return;
        p = e + kGroupClose.size();
    }
}

std::optional<QString> elementValue(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const int a = findCI(text, open);
    if (a < 0)
        return std::nullopt;
    const int start = a + int(open.size());
    const int close = findCI(text, QStringLiteral("</") + tag + QLatin1Char('>'), start);
    if (close < 0)
        return std::nullopt;
    // The value stops at the first '<' or '>' after the opening tag, not at the matching closing
    // tag, which only has to exist. For "<V>1.00</V>" the start is 3 and the end stops at 7,
    // giving "1.00".
    int end = start;
    while (end < text.size() && text[end] != QLatin1Char('<') && text[end] != QLatin1Char('>'))
        ++end;
    return text.mid(start, end - start);
}

QString itemsPart(const QString& group)
{
    const int a = findCI(group, kItemsOpen);
    const int b = findCI(group, kItemsClose);
    // The test b < a + size also rejects a closing tag that lies before the opening one or
    // overlaps it.
    if (a < 0 || b < a + kItemsOpen.size())
        return QString();
    return group.mid(a + kItemsOpen.size(), b - a - kItemsOpen.size());
}

std::optional<LangGroup> findGroup(const QString& text, const QString& name)
{
    std::optional<LangGroup> found;
    walkGroups(text, [&](const LangGroup& g) {
        // Returning true on the first match stops the walk, so later groups with the same name are
        // never seen.
        if (g.name.compare(name, Qt::CaseInsensitive) != 0)
            return false;
        found = g;
        return true;
    });
    return found;
}

QStringList splitLines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        // Each CR, LF or CR LF ends one line. "a\r\nb\n" gives "a", "b" and a final empty line,
        // and an empty text gives one empty line.
        out.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    out.append(text.mid(start));
    return out;
}

QString languageFilePath(const QString& fileName)
{
    const QString folder = modTessaly::programFolder();
    // Without a program folder the result is an empty path, not a bare file name.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}

QString readUtf8File(const QString& path)
{
    return QString::fromUtf8(platform::readRegularFile(path).bytes);
}

platform::SaveResult writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    return platform::saveFile(path, bytes);
}

QByteArray bundleText(const QString& fileName)
{
    {
        // The lock covers only the lookup, so bundle::text runs without holding the mutex.
        QMutexLocker lock(&bundleMutex());
        auto it = bundleOverrides().constFind(fileName);
        if (it != bundleOverrides().constEnd())
            return it.value();
    }
    return bundle::text(fileName);
}

void setBundleTextOverride(const QString& fileName, std::optional<QByteArray> bytes)
{
    QMutexLocker lock(&bundleMutex());
    if (bytes)
        bundleOverrides().insert(fileName, *bytes);
    else
        bundleOverrides().remove(fileName);
}

std::optional<std::pair<int, int>> parseVersion(const QString& text)
{
    // Only the first two dot-separated parts count: "1.2.3" gives (1, 2), "1.10" gives (1, 10),
    // and an empty text fails at the major part.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    bool okMajor = false;
    const int major = parts.value(0).toInt(&okMajor);
    if (!okMajor)
        return std::nullopt;
    if (parts.size() < 2)
        return std::make_pair(major, 0);
    bool okMinor = false;
    const int minor = parts[1].toInt(&okMinor);
    if (!okMinor)
        return std::nullopt;
    return std::make_pair(major, minor);
}

std::optional<std::pair<int, int>> fileVersion(const QString& fileText)
{
    const auto v = elementValue(fileText, QStringLiteral("LOCALIZATION_FILE_VERSION"));
    return v ? parseVersion(*v) : std::nullopt;
}

bool isCompleteLanguageFile(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QStringLiteral("<?xml"), Qt::CaseInsensitive))
        return false;
    // Every group is closed before the next one opens, and nothing follows the last closing tag:
    // a reply cut anywhere after its first group is refused.
    int open = findCI(t, kGroupOpen);
    if (open < 0)
        return false;
    while (open >= 0) {
        // Each closing tag is searched from its own opening tag. A next opening tag found before
        // that close means the group was cut.
        const int close = findCI(t, kGroupClose, open);
        if (close < 0)
            return false;
        const int next = findCI(t, kGroupOpen, open + 1);
        if (next >= 0 && next < close)
            return false;
        open = next;
    }
    // The suffix test rejects any text after the last closing tag.
    return t.endsWith(kGroupClose, Qt::CaseInsensitive);
}

bool keepsOverBundle(const QString& current, const QByteArray& bundle)
{
    if (!isCompleteLanguageFile(current))
        return false;
    const auto have = fileVersion(current);
    const auto offered = fileVersion(QString::fromUtf8(bundle));
    // std::pair compares the major number first, then the minor. With have (1, 9) and offered (1,
    // 10) the file is not kept, so the bundle copy wins. A current file without a parsable version
    // is never kept.
    return have && (!offered || *offered <= *have);
}

platform::SaveResult seedFromBundle(const QString& path, const QByteArray& bundle)
{
    // A kept file reports success without writing. In every other case the whole file is replaced
    // with the bundle bytes.
    if (QFile::exists(path) && keepsOverBundle(readUtf8File(path), bundle)) {
        platform::SaveResult kept;
        kept.ok = true;
        return kept;
    }
    return writeFileAtomically(path, bundle);
}

bool hasItems(const LangGroup& group)
{
    return !itemsPart(group.text).trimmed().isEmpty();
}

QString replaceFirstCI(const QString& text, const QString& what, const QString& with)
{
    const int at = findCI(text, what);
    if (at < 0)
        return text;
    QString out = text;
    // The replaced span is what.size() long, taken from the pattern and not from the matched text.
    out.replace(at, what.size(), with);
    return out;
}

} // namespace modLanguages::detail

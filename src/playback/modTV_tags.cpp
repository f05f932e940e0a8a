// Screening and repair of the media tags cut out of a page.
#include "PlaybackHost.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"

namespace modTV {
namespace muf = modUsefulFunctions;

namespace {

// Entries as stored: blanks around an entry belong to it; blank entries are skipped.
QStringList usableEntries(const QString& badList)
{
    QStringList entries;
    for (const QString& entry : badList.split(QLatin1Char(',')))
        if (!entry.trimmed().isEmpty())
            entries << entry;
    return entries;
}

bool holdsAny(const QString& tag, const QStringList& entries)
{
    for (const QString& entry : entries)
        if (muf::containsText(tag, entry))
            return true;
    return false;
}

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
    return muf::replaceText(text, prefix + value + QLatin1Char('"'), prefix + full + QLatin1Char('"'));
}

} // namespace

void guessFlashVideo(QStringList& tags, const QString& badList)
{
    if (badList.isEmpty() || tags.size() < 2)
        return;
    const QStringList entries = usableEntries(badList);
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
    for (const QString& param : muf::extractHTMLTagSingle(tag, QStringLiteral("param"), none)) {
        if (!muf::containsText(param, u"name=\"movie\""))
            continue;
        const QString value = muf::extractHTMLTagValue(param, QStringLiteral("value"), none);
        work = absolutize(work, QStringLiteral("value"), value, base);
    }
    const QStringList pieces = work.split(QLatin1Char('<'));
    for (const QString& piece : pieces) {
        if (!muf::containsText(piece, u"object") || !muf::containsText(piece, u"data=\""))
            continue;
        const QString value = muf::extractHTMLTagValue(piece, QStringLiteral("data"), none);
        work = absolutize(work, QStringLiteral("data"), value, base);
    }
    return work;
}

} // namespace modTV

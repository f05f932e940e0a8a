#include "browse/ChannelQueries.h"

#include "app/modTessaly.h"

#include <QStringList>

namespace browse {

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kSelect = QStringLiteral("select * from tblChannels");
const QString kOrder = QStringLiteral(" order by channel_name ASC");
const QString kDigits = QStringLiteral(
    "channel_name like '0%' or channel_name like '1%' or channel_name like '2%' or channel_name like '3%' or "
    "channel_name like '4%' or channel_name like '5%' or channel_name like '6%' or channel_name like '7%' or "
    "channel_name like '8%' or channel_name like '9%'");
const QString kLike = QStringLiteral(" like ? escape '\\'");

QString likeAny(const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << c + kLike;
    return parts.join(QStringLiteral(" or "));
}

} // namespace

QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

ChannelQuery channelListQuery(const QString& search, const QString& category, const QString& letter)
{
    const QString s = search.trimmed();
    const QString c = category.trimmed();
    const QString l = letter.trimmed();
    const QString pattern = QLatin1Char('%') + escapeLike(s) + QLatin1Char('%');
    const QString letterPattern = escapeLike(l) + QLatin1Char('%');
    const QStringList allFields{QStringLiteral("channel_name"), QStringLiteral("channel_category"),
                                QStringLiteral("channel_language"), QStringLiteral("channel_notes")};
    const QStringList typeFields{QStringLiteral("channel_name"), QStringLiteral("channel_language"),
                                 QStringLiteral("channel_notes")};
    const QVariantList four{pattern, pattern, pattern, pattern};

    ChannelQuery q;
    if (!s.isEmpty() && !c.isEmpty()) {
        if (same(c, QStringLiteral("Favorites")) || same(c, QStringLiteral("Featured"))) {
            const bool fav = same(c, QStringLiteral("Favorites"));
            q.form = fav ? 1 : 2;
            q.sql = kSelect + QStringLiteral(" where (") + likeAny(allFields) + QStringLiteral(") and ((") +
                    (fav ? QStringLiteral("channel_favorite") : QStringLiteral("channel_featured")) +
                    QStringLiteral(") and (not channel_offline))") + kOrder;
            q.values = four;
        } else {
            q.form = 3;
            q.sql = kSelect + QStringLiteral(" where (") + likeAny(typeFields) +
                    QStringLiteral(") and channel_type=?") + kOrder;
            q.values = {pattern, pattern, pattern, c};
        }
    } else if (s.isEmpty() && c.isEmpty()) {
        if (same(l, QStringLiteral("All"))) {
            q.form = 4;
            q.sql = kSelect + kOrder;
        } else if (l == QLatin1String("#")) {
            q.form = 5;
            q.sql = kSelect + QStringLiteral(" where ") + kDigits + kOrder;
        } else {
            q.form = 6;
            q.sql = kSelect + QStringLiteral(" where channel_name") + kLike + kOrder;
            q.values = {letterPattern};
        }
    } else if (c.isEmpty()) {
        q.form = 7;
        q.sql = kSelect + QStringLiteral(" where ") + likeAny(allFields) + kOrder;
        q.values = four;
    } else if (same(c, QStringLiteral("Favorites"))) {
        q.form = 8;
        q.sql = kSelect + QStringLiteral(" where ((channel_favorite) and (not channel_offline))");
    } else if (same(c, QStringLiteral("Featured"))) {
        q.form = 9;
        q.sql = kSelect + QStringLiteral(" where ((channel_featured) and (not channel_offline))");
    } else if (same(c, QStringLiteral("TV"))) {
        if (same(l, QStringLiteral("All"))) {
            q.form = 10;
            q.sql = kSelect + QStringLiteral(" where channel_type=?") + kOrder;
            q.values = {c};
        } else if (l == QLatin1String("#")) {
            q.form = 11;
            q.sql = kSelect + QStringLiteral(" where (") + kDigits + QStringLiteral(") and channel_type=?") + kOrder;
            q.values = {c};
        } else {
            q.form = 12;
            q.sql = kSelect + QStringLiteral(" where channel_name") + kLike + QStringLiteral(" and channel_type=?") +
                    kOrder;
            q.values = {letterPattern, c};
        }
    } else {
        q.form = 13;
        q.sql = kSelect + QStringLiteral(" where channel_type=?") + kOrder;
        q.values = {c};
    }
    return q;
}

QString localeFromCountry(const QString& countryValue)
{
    const qsizetype dash = countryValue.indexOf(QLatin1Char('-'));
    return dash < 0 ? countryValue : countryValue.left(dash);
}

bool isContentRegional()
{
    return modTessaly::getPrefsData(QStringLiteral("chkHideContent"), QStringLiteral("False")) == QLatin1String("True");
}

QString getLocale()
{
    return localeFromCountry(
        modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("All-Show all content")));
}

bool isFeedInRegion(const QString& feedRegions, bool filterOn, const QString& regionCode)
{
    if (same(feedRegions, QStringLiteral("All")) || !filterOn)
        return true;
    if (!feedRegions.contains(QLatin1Char(',')))
        return same(feedRegions, regionCode);
    for (const QString& piece : feedRegions.split(QLatin1Char(',')))
        if (same(piece, regionCode))
            return true;
    return false;
}

} // namespace browse

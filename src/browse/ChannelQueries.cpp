/*
 * Builds the SQL text and bound values of the channel list from a search text, a category and a
 * letter, and holds the per-feed region test. channelListQuery picks one of thirteen forms from
 * which inputs are empty and what the category names. It writes a where clause whose "?"
 * placeholders line up with values, then asks select for the full statement. Callers can reuse
 * where and order with other columns through select. User text passes through escapeLike, and
 * favourites travel as one JSON array string read by json_each.
 */
#include "browse/ChannelQueries.h"

#include "app/modTessaly.h"

#include <QStringList>
#include <algorithm>

namespace browse {

namespace {

// Case-insensitive, so "favorites" or "ALL" choose the same views as their capitalised forms.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kOrder = QStringLiteral(" order by channel_name ASC");
// Ten LIKE tests, one per leading digit, for the "#" letter; no placeholders, so forms 5 and 11
// bind only their other values.
const QString kDigits = QStringLiteral(
    "channel_name like '0%' or channel_name like '1%' or channel_name like '2%' or channel_name like '3%' or "
    "channel_name like '4%' or channel_name like '5%' or channel_name like '6%' or channel_name like '7%' or "
    "channel_name like '8%' or channel_name like '9%'");
// Backslash is the escape character here, matching what escapeLike puts before wildcards.
const QString kLike = QStringLiteral(" like ? escape '\\'");

// Adds one placeholder per column, so callers bind the pattern that many times: four for
// allFields, three for typeFields. The result has no parentheses, so callers wrap it before
// joining with "and".
QString likeAny(const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << c + kLike;
    return parts.join(QStringLiteral(" or "));
}

} // namespace

// Escapes the backslash itself too, so a literal backslash cannot escape the next character;
// "50%_x" becomes "50\%\_x".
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

// Sorting makes the same set give the same string whatever the QSet order: {7,3,12} gives
// "[3,7,12]". An empty set gives "[]", which json_each reads as no rows, so the Favorites views
// then list nothing.
QString favoriteIdsValue(const QSet<int>& favorites)
{
    QList<int> ids(favorites.cbegin(), favorites.cend());
    std::sort(ids.begin(), ids.end());
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QString::number(ids.at(i));
    }
    return out + QLatin1Char(']');
}

ChannelQuery channelListQuery(const QString& search, const QString& category, const QString& letter,
                              const QSet<int>& favorites)
{
    const QString favorite = QLatin1String(kFavoriteCondition);
    const QString s = search.trimmed();
    const QString c = category.trimmed();
    const QString l = letter.trimmed();
    // "a_b" gives "%a\_b%", a literal substring match.
    const QString pattern = QLatin1Char('%') + escapeLike(s) + QLatin1Char('%');
    // Prefix match: "B" gives "B%". An empty letter with no search and no category reaches form 6
    // with "%", which matches every non-null name.
    const QString letterPattern = escapeLike(l) + QLatin1Char('%');
    const QStringList allFields{QStringLiteral("channel_name"), QStringLiteral("channel_category"),
                                QStringLiteral("channel_language"), QStringLiteral("channel_notes")};
    const QStringList typeFields{QStringLiteral("channel_name"), QStringLiteral("channel_language"),
                                 QStringLiteral("channel_notes")};
    const QVariantList four{pattern, pattern, pattern, pattern};

    ChannelQuery q;
    q.order = kOrder;
    // With both search and category set, the letter is ignored. Only Favorites and Featured search
    // all four columns; any other category is bound to channel_type and searched on three columns.
    if (!s.isEmpty() && !c.isEmpty()) {
        if (same(c, QStringLiteral("Favorites")) || same(c, QStringLiteral("Featured"))) {
            const bool fav = same(c, QStringLiteral("Favorites"));
            q.form = fav ? 1 : 2;
            // The or-group is parenthesised so "and" applies to all of it. Values follow the
            // text's placeholder order: four patterns, then, for Favorites, the id array.
            q.where = QStringLiteral("(") + likeAny(allFields) + QStringLiteral(") and ((") +
                      (fav ? favorite : QStringLiteral("channel_featured")) +
                      QStringLiteral(") and (not channel_offline))");
            q.values = four;
            if (fav)
                q.values << favoriteIdsValue(favorites);
        } else {
            q.form = 3;
            q.where = QStringLiteral("(") + likeAny(typeFields) + QStringLiteral(") and channel_type=?");
            q.values = {pattern, pattern, pattern, c};
        }
    } else if (s.isEmpty() && c.isEmpty()) {
        // "All" is compared ignoring case, but "#" must match exactly.
        if (same(l, QStringLiteral("All"))) {
            q.form = 4;
        } else if (l == QLatin1String("#")) {
            q.form = 5;
            q.where = kDigits;
        } else {
            q.form = 6;
            q.where = QStringLiteral("channel_name") + kLike;
            q.values = {letterPattern};
        }
    } else if (c.isEmpty()) {
        q.form = 7;
        q.where = likeAny(allFields);
        q.values = four;
    } else if (same(c, QStringLiteral("Favorites"))) {
        q.form = 8;
        q.where = QStringLiteral("((") + favorite + QStringLiteral(") and (not channel_offline))");
        q.values = {favoriteIdsValue(favorites)};
        // Favorites and Featured without search drop the name order, so rows come as the engine
        // returns them.
        q.order.clear();
    } else if (same(c, QStringLiteral("Featured"))) {
        q.form = 9;
        q.where = QStringLiteral("((channel_featured) and (not channel_offline))");
        q.order.clear();
    } else if (same(c, QStringLiteral("TV"))) {
        if (same(l, QStringLiteral("All"))) {
            q.form = 10;
            q.where = QStringLiteral("channel_type=?");
            q.values = {c};
        } else if (l == QLatin1String("#")) {
            q.form = 11;
            q.where = QStringLiteral("(") + kDigits + QStringLiteral(") and channel_type=?");
            q.values = {c};
        } else {
            q.form = 12;
            q.where = QStringLiteral("channel_name") + kLike + QStringLiteral(" and channel_type=?");
            q.values = {letterPattern, c};
        }
    } else {
        q.form = 13;
        q.where = QStringLiteral("channel_type=?");
        q.values = {c};
    }
    // Built last, so sql reflects the final where and order.
    q.sql = q.select(QStringLiteral("*"));
    return q;
}

QString ChannelQuery::select(const QString& columns) const
{
    // An empty where adds no " where "; form 4 gives "select * from tblChannels order by
    // channel_name ASC".
    return QStringLiteral("select ") + columns + QStringLiteral(" from tblChannels") +
           (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) + order;
}

QString localeFromCountry(const QString& countryValue)
{
    const qsizetype dash = countryValue.indexOf(QLatin1Char('-'));
    // A value starting with "-" gives "", which isFeedInRegion treats as no region chosen.
    return dash < 0 ? countryValue : countryValue.left(dash);
}

bool isContentRegional()
{
    return modTessaly::getPrefsBool(QStringLiteral("chkHideContent"), false);
}

QString getLocale()
{
    // The default value gives "All", so an unset preference hides nothing.
    return localeFromCountry(
        modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("All-Show all content")));
}

// Pieces are compared whole: with code "us", "UK, US" passes but "USA" does not. An empty region
// list with a real code fails.
bool isFeedInRegion(QStringView feedRegions, bool filterOn, QStringView regionCode)
{
    if (!filterOn || feedRegions.trimmed().compare(QLatin1String("All"), Qt::CaseInsensitive) == 0)
        return true;
    // "All" (no region ever chosen) and "None" (the country list's "Show All" row) choose no
    // region: hiding every regional feed for them would leave the list half empty for no reason.
    const QStringView code = regionCode.trimmed();
    if (code.isEmpty() || code.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0 ||
        code.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
        return true;
    // Lists are typed by hand on the service side: "UK, US" holds US.
    for (const QStringView piece : feedRegions.tokenize(QLatin1Char(',')))
        if (piece.trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace browse

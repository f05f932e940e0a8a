#pragma once
// The statements of the channel list and the per-feed region test. GUI-free; every value that
// comes from the user (search text, category, letter) is a bound parameter, never SQL text.
#include <QSet>
#include <QString>
#include <QVariantList>

namespace browse {

struct ChannelQuery {
    QString sql;         // placeholders "?" in the order of values
    QVariantList values; // bound in order
    int form = 0;        // which of the list views was chosen (1-13); tests and logs read it
    QString where;       // the condition alone (empty: every row), with the same placeholders
    QString order;       // " order by ..." or empty

    // The same rows in the same order with other columns ("*" gives sql).
    QString select(const QString& columns) const;
};

// The statement of the channel list for a search text, a category ("", a channel type,
// "Favorites", "Featured") and a letter ("A".."Z", "#", "All"). The search text is looked for
// literally: "%" and "_" in it match only themselves. The Favorites views list the channels of
// `favorites`, the ids the user's own store marks, whatever the channel database's copy of the
// marks says.
ChannelQuery channelListQuery(const QString& search, const QString& category, const QString& letter,
                              const QSet<int>& favorites = {});

// The condition that a channel is one of the user's favourites, with one placeholder for
// favoriteIdsValue. The channel list's copy of the marks is not asked: it may lag behind the
// user's store or have been refused (a read-only file), and the lists show what the user's store
// holds. The unary "+" keeps the engine off the id index, so rows come in the order they would
// without the condition.
inline constexpr char kFavoriteCondition[] = "(+channel_id in (select value from json_each(?)))";
// The ids as the value bound to kFavoriteCondition.
QString favoriteIdsValue(const QSet<int>& favorites);

// The feeds of one channel (bind the channel id); rows in the order the database returns them.
inline constexpr char kFeedQuery[] = "select * from tblFeeds where channel_id=?";

// A LIKE pattern that matches text literally, for use with ESCAPE '\'.
QString escapeLike(const QString& text);

// ---- region filter ----

// The region code of a country-list value ("US-United States" gives "US"; no "-": the whole value).
QString localeFromCountry(const QString& countryValue);
// Preferences chkHideContent / cmbCountry, read once per load by the loaders.
bool isContentRegional();
QString getLocale();
// Whether a feed with these regions ("All", a code, or codes joined by ",") is shown for the
// region code. Blanks around a piece and letter case are ignored; the codes "All" and "None"
// and an empty code choose no region, so nothing is hidden for them.
bool isFeedInRegion(QStringView feedRegions, bool filterOn, QStringView regionCode);

// The region setting as one load or selection takes it: the filter switch and the region code.
struct RegionFilter {
    bool on = false;
    QString code;
    bool passes(QStringView feedRegions) const { return isFeedInRegion(feedRegions, on, code); }
};

} // namespace browse

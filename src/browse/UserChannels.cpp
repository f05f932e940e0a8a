/*
 * Hands out ids for channels the user adds and finds a user video already stored under a feed URL,
 * each on its own connection. nextUserChannelId counts down from just below the last id given,
 * skipping any id used by a channel or a feed. Both return an id with empty text on success and 0
 * with the error text on failure. A missing file is not an error.
 */
#include "browse/UserChannels.h"

#include "app/StoreCheck.h"
#include "platform/SqlConnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>

namespace browse {

UserChannelId nextUserChannelId(const QString& dbTV, qint64 lastGiven)
{
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    const auto failed = [](const QString& why) {
        return UserChannelId{0, why.isEmpty() ? QStringLiteral("unknown error") : why};
    };
    // The clamp stops at the lowest int: lastGiven 0 gives -1, and lastGiven at the lowest int
    // stays there.
    qint64 id = std::max(lastGiven - 1, lowest);
    if (dbTV.isEmpty() || !QFileInfo::exists(dbTV))
        return {int(id), QString()};
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return failed(storeCheck::errorText(conn));
    QSqlQuery taken(conn.database());
    taken.setForwardOnly(true);
    // One statement tests both tables, so a candidate must be free as a channel id and as a feed
    // id.
    if (!taken.prepare(QStringLiteral("select exists(select 1 from tblChannels where channel_id=?) or "
                                      "exists(select 1 from tblFeeds where feed_id=?)")))
        return failed(storeCheck::errorText(taken.lastError(), taken.driver()));
    // The ids given out sit together below the top, so this walks past them and stops at the
    // first free one; each step is one indexed look-up.
    for (;;) {
        taken.bindValue(0, int(id));
        taken.bindValue(1, int(id));
        if (!taken.exec() || !taken.next())
            return failed(storeCheck::errorText(taken.lastError(), taken.driver()));
        if (taken.value(0).toInt() == 0)
            return {int(id), QString()};
        // Releases the result before the next binding and run.
        taken.finish();
        // Fails at the lowest int instead of wrapping to positive ids.
        if (id == lowest)
            return failed(QStringLiteral("no free id"));
        --id;
    }
}

UserVideo findUserVideo(const QString& dbTV, const QString& feedUrl)
{
    if (dbTV.isEmpty() || !QFileInfo::exists(dbTV))
        return {};
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return {0, storeCheck::errorText(conn)};
    QSqlQuery stored(conn.database());
    stored.setForwardOnly(true);
    // Only a feed whose id equals its channel's, with source 'User' and a channel of type Video,
    // matches; among duplicates the earliest rowid wins.
    if (!stored.prepare(QStringLiteral("select c.channel_id from tblFeeds f join tblChannels c on "
                                       "c.channel_id = f.channel_id where f.feed_url = ? and f.feed_id = f.channel_id "
                                       "and f.feed_source = 'User' and c.channel_type = 'Video' "
                                       "order by f.rowid limit 1")))
        return {0, storeCheck::errorText(stored.lastError(), stored.driver())};
    stored.addBindValue(feedUrl);
    if (!stored.exec())
        return {0, storeCheck::errorText(stored.lastError(), stored.driver())};
    if (stored.next())
        return {stored.value(0).toInt(), QString()};
    // No row can mean no match or a failed step; lastError tells them apart.
    if (stored.lastError().isValid())
        return {0, storeCheck::errorText(stored.lastError(), stored.driver())};
    return {};
}

} // namespace browse

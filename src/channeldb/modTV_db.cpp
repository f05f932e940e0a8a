/*
 * Writes channel and source rows into the channel database, and sets or reads the favourite flag
 * in the user database; each call opens its own connection. Every upsert goes through writeOne,
 * which checks the file, opens it and runs the given RowWriter calls inside
 * channeldb::inTransaction, so a failed write comes back as error text. The long overloads only
 * pack their arguments into a ChannelRow or FeedRow. The favourite functions parse the id text
 * first and read at most one row per channel id.
 */
#include "modTV_db.h"

#include "app/StoreCheck.h"
#include "platform/Dialogs.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace modTV {

namespace {

// One upsert in a transaction of its own; on an error nothing is committed and the error returned.
QString writeOne(const QString& dbTV, const std::function<bool(channeldb::RowWriter&, QString*)>& write)
{
    // An empty or missing path returns an empty string, which callers take as success: nothing is
    // written and no error is reported.
    if (dbTV.isEmpty() || !QFile::exists(dbTV))
        return QString();
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    // A file that exists but will not open is also silent here, unlike addFavorite, which reports
    // it.
    if (!conn.isOpen())
        return QString();
    // The writer is built inside the transaction callback, so its statements run on this
    // connection within the transaction; write's result and error text pass straight through.
    return channeldb::inTransaction(conn.database(), [&](QString* error) {
        channeldb::RowWriter writer(conn.database());
        return write(writer, error);
    });
}

bool parseId(const QString& id, int* value)
{
    // Surrounding spaces are ignored (" 42 " gives 42), while "4a" or "" leaves ok false; value is
    // written either way.
    bool ok = false;
    *value = id.trimmed().toInt(&ok);
    return ok;
}

} // namespace

QString dbAddUpdateChannel(const QString& dbTV, const channeldb::ChannelRow& row)
{
    return writeOne(dbTV, [&](channeldb::RowWriter& w, QString* error) { return w.writeChannel(row, error); });
}

QString dbAddUpdateChannel(const QString& dbTV, int channel_id, const QString& channel_name,
                           const QString& channel_type, const QString& channel_language, int channel_favorites,
                           int channel_rating, const QDateTime& channel_adddate, bool channel_featured,
                           const QString& channel_category, const QString& channel_notes, int channel_votes,
                           const QString& channel_image, bool channel_offline, bool channel_favorite)
{
    // Aggregate initialisation is positional: the parameters must stay in the order of
    // ChannelRow's fields, or values land in the wrong columns.
    return dbAddUpdateChannel(
        dbTV, channeldb::ChannelRow{channel_id, channel_name, channel_type, channel_language, channel_favorites,
                                    channel_rating, channel_adddate, channel_featured, channel_category, channel_notes,
                                    channel_votes, channel_image, channel_offline, channel_favorite});
}

QString dbAddUpdateFeed(const QString& dbTV, const channeldb::FeedRow& row)
{
    return writeOne(dbTV, [&](channeldb::RowWriter& w, QString* error) { return w.writeFeed(row, error); });
}

QString dbAddUpdateFeed(const QString& dbTV, int feed_id, int channel_id, const QString& feed_url,
                        const QString& feed_source, bool feed_offline, bool feed_video, bool feed_web, bool feed_embed,
                        bool feed_list, const QString& feed_list_ident, const QString& feed_catURL,
                        const QString& feed_VideoURL, const QString& feed_searchURL, const QString& feed_QuerySearch,
                        bool feed_InputCat, bool feed_InputSearch, const QString& feed_fileIdent,
                        const QString& feed_nameIdent, const QString& feed_catList, const QString& feed_pagetype,
                        const QString& feed_descrIdent, const QString& feed_imageIdent, const QString& feed_locale,
                        bool feed_noembed)
{
    // The same positional packing into FeedRow's 24 fields.
    return dbAddUpdateFeed(dbTV, channeldb::FeedRow{feed_id,         channel_id,       feed_url,      feed_source,
                                                    feed_offline,    feed_video,       feed_web,      feed_embed,
                                                    feed_list,       feed_list_ident,  feed_catURL,   feed_VideoURL,
                                                    feed_searchURL,  feed_QuerySearch, feed_InputCat, feed_InputSearch,
                                                    feed_fileIdent,  feed_nameIdent,   feed_catList,  feed_pagetype,
                                                    feed_descrIdent, feed_imageIdent,  feed_locale,   feed_noembed});
}

QString dbAddUpdateChannelWithFeed(const QString& dbTV, const channeldb::ChannelRow& channel,
                                   const channeldb::FeedRow& feed)
{
    return writeOne(dbTV, [&](channeldb::RowWriter& w, QString* error) {
        // && stops at the first failure, so no feed is written after a failed channel, and the
        // shared transaction keeps neither row.
        return w.writeChannel(channel, error) && w.writeFeed(feed, error);
    });
}

QString addFavorite(const QString& dbTVUSER, const QString& id)
{
    int channelId = 0;
    // An id that does not parse returns empty, the same as a stored mark, without opening the
    // database.
    if (!parseId(id, &channelId))
        return QString();
    // A user database that cannot be reached has not taken the mark: that is an error, not a success.
    platform::SqlConnection conn(dbTVUSER, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return storeCheck::errorText(conn);
    return channeldb::inTransaction(
        conn.database(), [&](QString* error) { return channeldb::writeFavorite(conn.database(), channelId, error); });
}

bool isChannelFavorite(const QString& dbTVUSER, const QString& id)
{
    int channelId = 0;
    // There is no existence check here; an absent file relies on OpenExisting failing to open.
    if (!parseId(id, &channelId) || dbTVUSER.isEmpty())
        return false;
    platform::SqlConnection conn(dbTVUSER, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return false;
    QSqlQuery q(conn.database());
    // limit 1 takes the first row stored for the id; favoriteChannelIds skips later rows of an id
    // to agree with it.
    q.prepare(QStringLiteral("select channel_favorite from tblChannels where channel_id=? limit 1"));
    q.addBindValue(channelId);
    // With no row, next() is false and so is the result.
    return q.exec() && q.next() && channeldb::sqlBool(q.value(0));
}

QSet<int> favoriteChannelIds(const QString& dbTVUSER, storeCheck::StoreError* error)
{
    QSet<int> ids;
    // A missing file gives an empty set with error untouched, which looks the same as a database
    // with no favourites.
    if (dbTVUSER.isEmpty() || !QFile::exists(dbTVUSER))
        return ids;
    platform::SqlConnection conn(dbTVUSER, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen()) {
        if (error)
            *error = storeCheck::errorOf(conn);
        return ids;
    }
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select channel_id, channel_favorite from tblChannels"))) {
        if (error)
            *error = storeCheck::errorOf(q.lastError(), q.driver());
        return ids;
    }
    // The first row of an id decides, as in the single lookup.
    QSet<int> seen;
    while (q.next()) {
        // Example: rows (5,1), (5,0), (7,0) give {5}; the second row of 5 is skipped through seen,
        // and 7 is not marked.
        const int id = q.value(0).toInt();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (channeldb::sqlBool(q.value(1)))
            ids.insert(id);
    }
    // A read that broke off part way is no list of the favourites.
    if (q.lastError().isValid() && error)
        *error = storeCheck::errorOf(q.lastError(), q.driver());
    return ids;
}

} // namespace modTV

#pragma once
// The channel module's database writers: channel and source upserts on the channel database and
// the user's favourite flag in the user database. A database error comes back as "Error <code>:
// <message>" (empty when the row was written) and nothing of that row is committed; the caller tells
// the user. A missing or unopenable file changes nothing and returns no error.
#include "app/StoreCheck.h"
#include "channeldb/ChannelRows.h"

#include <QDateTime>
#include <QSet>
#include <QString>

namespace modTV {

// Upserts the tblChannels row of channel_id (columns 1-14; channel_myrating is never written).
QString dbAddUpdateChannel(const QString& dbTV, const channeldb::ChannelRow& row);
QString dbAddUpdateChannel(const QString& dbTV, int channel_id, const QString& channel_name,
                           const QString& channel_type, const QString& channel_language, int channel_favorites,
                           int channel_rating, const QDateTime& channel_adddate, bool channel_featured,
                           const QString& channel_category, const QString& channel_notes, int channel_votes,
                           const QString& channel_image, bool channel_offline, bool channel_favorite);

// Upserts the tblFeeds row of feed_id (all 24 columns).
QString dbAddUpdateFeed(const QString& dbTV, const channeldb::FeedRow& row);
QString dbAddUpdateFeed(const QString& dbTV, int feed_id, int channel_id, const QString& feed_url,
                        const QString& feed_source, bool feed_offline, bool feed_video, bool feed_web, bool feed_embed,
                        bool feed_list, const QString& feed_list_ident, const QString& feed_catURL,
                        const QString& feed_VideoURL, const QString& feed_searchURL, const QString& feed_QuerySearch,
                        bool feed_InputCat, bool feed_InputSearch, const QString& feed_fileIdent,
                        const QString& feed_nameIdent, const QString& feed_catList, const QString& feed_pagetype,
                        const QString& feed_descrIdent, const QString& feed_imageIdent, const QString& feed_locale,
                        bool feed_noembed);

// A channel and its source row together, in one transaction: both are kept, or neither.
QString dbAddUpdateChannelWithFeed(const QString& dbTV, const channeldb::ChannelRow& channel,
                                   const channeldb::FeedRow& feed);

// Marks the channel (id as decimal text) as a favourite in the user database; keeps its rating.
// An id text that is not a whole number changes nothing. Returns the error when the mark was not
// stored (the user database missing or refusing it), else empty.
QString addFavorite(const QString& dbTVUSER, const QString& id);
// The user's favourite flag of the channel; false without a row, a file or a valid id.
bool isChannelFavorite(const QString& dbTVUSER, const QString& id);
// Every channel id the user database marks as a favourite, read in one pass (for loaders that
// would otherwise ask once per row). A user database that is there but cannot be read sets error
// (when given); a missing one marks nothing.
QSet<int> favoriteChannelIds(const QString& dbTVUSER, storeCheck::StoreError* error = nullptr);

} // namespace modTV

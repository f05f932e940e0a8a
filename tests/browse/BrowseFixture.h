/*
 * Builds rows of a small channel database through ChannelDbBuilder for the browse tests. Chan and
 * Feed hold one row's values, with defaults for the columns most tests leave alone. addChan,
 * addFeed and setData insert those values with bound parameters into tblChannels, tblFeeds and
 * tblData.
 */
#pragma once
// A small channel database for the browse tests: channels with every column the list reads.
#include "ChannelDbBuilder.h"

#include <QVariantList>

namespace browsetest {

// The constructor takes the usual fields in order. Rating, votes, favorites and myRating start at
// zero and are set by assigning them afterwards.
struct Chan {
    Chan(int id_, QString name_, QString type_ = QStringLiteral("TV"), QString category_ = {}, QString language_ = {},
         QString notes_ = {}, bool favorite_ = false, bool featured_ = false, bool offline_ = false)
        : id(id_), name(name_), type(type_), category(category_), language(language_), notes(notes_),
          favorite(favorite_), featured(featured_), offline(offline_)
    {
    }
    int id;
    QString name;
    QString type;
    QString category;
    QString language;
    QString notes;
    bool favorite;
    bool featured;
    bool offline;
    int rating = 0;
    int votes = 0;
    int favorites = 0;
    int myRating = 0;
};

inline void addChan(const testsupport::ChannelDbBuilder& db, const Chan& c)
{
    // Booleans are stored as 1 or 0, and channel_image is always an empty string.
    db.exec(db.dbTV(),
            QStringLiteral("insert into tblChannels (channel_id, channel_name, channel_type, channel_category, "
                           "channel_language, channel_notes, channel_favorite, channel_featured, channel_offline, "
                           "channel_rating, channel_votes, channel_favorites, channel_myrating, channel_image) "
                           "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {c.id, c.name, c.type, c.category, c.language, c.notes, c.favorite ? 1 : 0, c.featured ? 1 : 0,
             c.offline ? 1 : 0, c.rating, c.votes, c.favorites, c.myRating, QString()});
}

// Locale defaults to "All", and the url to a fixed placeholder.
struct Feed {
    Feed(int id_, int channel_, QString locale_ = QStringLiteral("All"), bool offline_ = false)
        : id(id_), channel(channel_), locale(locale_), offline(offline_)
    {
    }
    int id;
    int channel;
    QString locale;
    bool offline;
    QString url = QStringLiteral("http://x/");
    bool list = false;
    QString listIdent;
    QString videoURL;
};

inline void addFeed(const testsupport::ChannelDbBuilder& db, const Feed& f)
{
    // feed_source comes from the id, so feed 11 gets "src11"; feed_inputSearch is always 1 and
    // feed_pagetype "own".
    db.exec(db.dbTV(),
            QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_locale, feed_offline, "
                           "feed_list, feed_list_ident, feed_VideoURL, feed_source, feed_inputSearch, feed_pagetype) "
                           "values (?,?,?,?,?,?,?,?,?,?,?)"),
            {f.id, f.channel, f.url, f.locale, f.offline ? 1 : 0, f.list ? 1 : 0, f.listIdent, f.videoURL,
             QStringLiteral("src%1").arg(f.id), 1, QStringLiteral("own")});
}

inline void setData(const testsupport::ChannelDbBuilder& db, const QString& path, const QString& name,
                    const QString& value)
{
    // path chooses the database file, so the same call can write either dbTV or dbTVUSER.
    db.exec(path, QStringLiteral("insert into tblData (name, value) values (?, ?)"), {name, value});
}

} // namespace browsetest

#pragma once
// Ids of the channels the user makes from single items ("Add Video to Favorites"). They count down
// from the top of the 32-bit range; the last one given out is kept in a preference.
#include <QString>
#include <QtGlobal>

namespace browse {

struct UserChannelId {
    int id = 0;
    QString error; // why no free id could be found (the database's words); empty when id is one
};

// The id for the next user channel: one below `lastGiven`, moved further down past every channel
// or source row of the channel database that already holds it, so a lost preference (which
// restarts the count at the top) never overwrites an earlier user channel. Without a channel
// database file nothing can be overwritten, and the id below `lastGiven` is given. When the
// database is there but cannot be asked, no id is given: any might be taken.
UserChannelId nextUserChannelId(const QString& dbTV, qint64 lastGiven);

// True when the channel database holds the user channel `id` with its one source of that address,
// as "Add Video to Favorites" stored it; false when it does not or cannot be read.
bool isUserVideoStored(const QString& dbTV, int id, const QString& feedUrl);

} // namespace browse

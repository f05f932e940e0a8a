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

// The user channel "Add Video to Favorites" stored for an address: a channel of type "Video" whose
// one source (the channel's own id) is a "User" source that plays feedUrl. The address is what
// makes two items the same video (a name may change between two loads of a page); the first one
// stored wins.
struct UserVideo {
    int id = 0;    // 0: none is stored
    QString error; // why the database could not be asked (its words); empty when it was
};
UserVideo findUserVideo(const QString& dbTV, const QString& feedUrl);

} // namespace browse

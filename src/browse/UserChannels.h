#pragma once
// Ids of the channels the user makes from single items ("Add Video to Favorites"). They count down
// from the top of the 32-bit range; the last one given out is kept in a preference.
#include <QString>
#include <QtGlobal>

namespace browse {

// The id for the next user channel: one below `lastGiven`, moved further down past every channel
// or source row of the channel database that already holds it, so a lost preference (which
// restarts the count at the top) never overwrites an earlier user channel.
int nextUserChannelId(const QString& dbTV, qint64 lastGiven);

} // namespace browse

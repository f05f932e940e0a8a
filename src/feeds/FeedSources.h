#pragma once
// The sources of a channel: its rows of tblFeeds as fresh clsFeed records, a list source's six rule
// strings taken from the site definition its row names. GUI-free; frmMain::PopulateFeeds forwards
// here.
#include "app/StoreCheck.h"
#include "browse/ChannelQueries.h"
#include "channeldb/clsFeed.h"
#include "channeldb/clsVideo.h"

#include <QList>
#include <QString>

namespace feeds {

// Reads the channel's source rows from the channel database at dbTV on one connection (each site
// definition read once). On success `out` becomes a new array with one more slot than the rows
// read: the kept sources first, in the database's row order, every other slot empty. Offline rows,
// rows whose feed id is -1 and sources that `region` hides (by the rule of the channel lists) are
// not kept. Returns false, leaving `out` as it was, when the file or the table cannot be read;
// error (when given) then says why (none for a missing file name).
bool readFeeds(const QString& dbTV, int channelId, const QString& channelName, QList<clsFeedPtr>& out,
               const browse::RegionFilter& region = {}, storeCheck::StoreError* error = nullptr);

// The channel's first source. A listed channel's record comes without its sources (they are read
// when it is selected): they are read here first, by `region`, when it has none yet.
clsFeedPtr firstFeed(const QString& dbTV, const clsVideoPtr& channel, const browse::RegionFilter& region = {});

} // namespace feeds

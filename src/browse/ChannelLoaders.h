#pragma once
// The two channel-list loaders as plain functions: they run on a worker with a connection of
// their own and return a result that the window applies in one step on the GUI thread. Values a
// load needs many times (favourites, seen markers, name cleaning, site definitions) are read once.
#include "app/StoreCheck.h"
#include "channeldb/clsVideo.h"
#include "mainwindow/MainControls.h"

#include <QList>
#include <QString>
#include <functional>

namespace browse {

// One channel as the list shows it: the record, its tag (index in the load's array), its bold
// mark (a channel the user has never opened) and its cleaned display name. Cells are made from
// the record when the list shows them.
using ListedCam = mainwindow::ChannelListRow;

// What of a load's reads failed: the channel list (no whole list of the view), or only the user's
// own data, which leaves the channels listed: the favourites and ratings, the seen markers, or both.
enum class Unread { ChannelList, Marks, Seen, MarksAndSeen };

struct LoadResult {
    QList<clsVideoPtr> cams; // the channel array of the view, in list order
    QList<ListedCam> rows;   // one per entry of cams, tagged with its index
    int skipped = 0;         // feeds that failed the region test (browse loader only)
    int dropped = 0;         // channels left without a kept feed
    bool ranQuery = false;   // false when nothing was asked of the database
    storeCheck::StoreError error;        // why the list could not be read (whole); null when it was
    Unread unread = Unread::ChannelList; // with an error: what could not be read
    bool cancelled = false;
};

// The status line of a load whose read failed (error set): what could not be read and why, in the
// language loaded now.
QString loadFailedText(const storeCheck::StoreError& why, Unread unread);

struct BrowseRequest {
    QString dbTV;
    QString dbTVUSER;
    QString search;
    QString category;
    QString letter;
    bool regional = false;
    QString locale;
};

struct HomeRequest {
    QString dbTV;
    QString dbTVUSER;
    bool featured = true;
    bool favorites = true;
    bool regional = false;
    QString locale;
};

using CancelCheck = std::function<bool()>;

// The channels of a browse or search view. A channel is listed when one of its online feeds passes
// the region test (and, in Favorites, the user database names it); its sources are read in full
// when it is selected, so the records carry none (Feeds is left as a new record has it).
LoadResult loadBrowseList(const BrowseRequest& request, const CancelCheck& cancelled = {});
// The home list: featured and/or favourite channels with their full sources.
LoadResult loadHomeList(const HomeRequest& request, const CancelCheck& cancelled = {});

// Display names and bold marks for channels already in an array (one read of each database);
// tags are the array's indexes, empty entries get no row.
QList<ListedCam> describeCams(const QList<clsVideoPtr>& cams, const QString& dbTV, const QString& dbTVUSER);

// The home list's channel statement for the two switches; empty when both are off. With the
// favourites on, bind favoriteIdsValue of the user's favourites to its one placeholder.
QString homeListQuery(bool featured, bool favorites);

} // namespace browse

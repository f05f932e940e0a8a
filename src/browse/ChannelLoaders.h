#pragma once
// The two channel-list loaders as plain functions: they run on a worker with a connection of
// their own and return a result that the window applies in one step on the GUI thread. Values a
// load needs many times (favourites, seen markers, name cleaning, site definitions) are read once.
#include "channeldb/clsVideo.h"

#include <QList>
#include <QString>
#include <functional>

namespace browse {

// One channel as the list shows it: the record, its cleaned display name and its bold mark
// (a channel the user has never opened).
struct ListedCam {
    clsVideoPtr cam;
    QString displayName;
    bool unseen = false;
};

struct LoadResult {
    QList<ListedCam> rows; // in database order
    int skipped = 0;       // feeds that failed the region test (browse loader only)
    int dropped = 0;       // channels left without a kept feed
    bool ranQuery = false; // false when nothing was asked of the database
    QString error;         // home loader: "<code> - <message>" of a failed statement
    bool cancelled = false;
};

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

// The channels of a browse or search view, each with stubs (id and Locale) of its kept feeds.
LoadResult loadBrowseList(const BrowseRequest& request, const CancelCheck& cancelled = {});
// The home list: featured and/or favourite channels with their full sources.
LoadResult loadHomeList(const HomeRequest& request, const CancelCheck& cancelled = {});

// Display names and bold marks for channels already in an array (one read of each database).
QList<ListedCam> describeCams(const QList<clsVideoPtr>& cams, const QString& dbTV, const QString& dbTVUSER);

// The home list's channel statement for the two switches; empty when both are off.
QString homeListQuery(bool featured, bool favorites);

} // namespace browse

#pragma once
// The body of the episode loader: one source turned into the items and rows of the episode list.
// GUI-free and run on a worker (frmMain::ThreadFeed) or, for the synchronous variant, on the
// caller's thread. It works on a copy of the source record and returns a result that the GUI thread
// applies in one step.
#include "channeldb/clsFeed.h"
#include "feeds/PictureCache.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

namespace feeds {

struct EpisodeRequest {
    clsFeed feed;            // a copy of the source to list
    QString channelType;     // the current channel's Type ("App" lists every source as a page)
    bool favourites = false; // list feed's items as they stand: no download, no rule runs
    QString dbTV;            // for the cleaning list BADCHARS, read once per load
    ThumbnailOptions thumbnails;
    int fetchTimeout = 3;    // seconds for the page
    bool linkBaseURL = true; // the link rules get the source URL as base (the threaded loader)
    // Every item's picture is asked, named or not (the synchronous loader); else only those of the
    // items with a row.
    bool everyPicture = false;
};

struct EpisodeRow {
    int item = 0;        // index into the source's item arrays; the row's tag
    QString name;        // cleaned
    QString description; // cleaned
    QString locale;
    QImage thumbnail; // Images[item] as the row was made; the type icon while its picture comes
    // Its own picture is still on its way or being decoded: EpisodeSink::picture brings it.
    bool pictureComing = false;
};

struct EpisodeResult {
    clsFeed feed;           // the source with its new page text, item arrays and thumbnails
    QList<EpisodeRow> rows; // one per item with a name, in item order, as they were told
    int lastIndex = -1;     // last index of the item arrays (the progress bar's maximum)
    bool complete = false;  // false when the load was cancelled
    // False when the page of a list source did not arrive (no reply, time-out, an HTTP error): an
    // empty listing then says nothing about the source.
    bool pageArrived = true;
};

// What a load hands out while it runs, so the list can fill as it goes. Any may be empty.
struct EpisodeSink {
    // The item arrays are built (before any thumbnail of the rows): the source as it will be listed.
    std::function<void(const clsFeed& feed, int lastIndex)> items;
    // One row, as the page is read; rows come in item order. A row never waits for its picture.
    std::function<void(const EpisodeRow& row)> row;
    // Every row is told: the listing's end, with the result so far (complete only once the
    // pictures still coming, which follow, have come).
    std::function<void(const EpisodeResult& soFar)> listed;
    // A picture that came after its row was told (or, for an item without a row, after the rows):
    // the item's Images entry as it now stands.
    std::function<void(int item, const QImage& thumbnail)> picture;
};

// The base URL of the link rules: the source URL without "?vs=Full%20Episodes" and "?vs=Full
// Episodes" (letter case ignored).
QString linkBaseURL(const QString& url);

// Lists one source, then waits for the pictures still coming (each ends within its own time and
// its decode's caps). `cancelled` is polled between steps and items and while pictures come (a
// cancelled load returns an incomplete result at once); `progress` gets each item's index as its
// row is told, with the last index. Either may be empty.
EpisodeResult loadEpisodes(const EpisodeRequest& request, const std::function<bool()>& cancelled = {},
                           const std::function<void(int value, int maximum)>& progress = {},
                           const EpisodeSink& sink = {});

} // namespace feeds

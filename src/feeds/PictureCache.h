#pragma once
// The picture cache (JPEG files in the folder "cache" of the program folder, one per key such as
// "chan42" or "feed7") and the item thumbnails of the episode list. GUI-free and usable from a
// worker: the frmMain methods of the same names forward here.
#include "channeldb/clsFeed.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace feeds {

// The file name of a key: the key without blanks, ".", ":", "/", "\\", "'", '"', ",", "?", ";",
// "`" and "~", then ".tmp". It never names anything outside the cache folder.
QString cacheFileName(const QString& key);
// The cache file of a key (whether it exists or not), creating the program folder and its "cache"
// folder when missing; empty when there is no program folder.
QString getImageCacheFile(const QString& key);
// When the feed has no Image yet: takes it from the feed's cache file (the "feed" + id key when the
// feed carries none), no larger than a thumbnail (a larger one scaled down to fit 120 x 90, keeping
// its shape). A file that is missing or does not decode leaves Image null.
void loadCachedPicture(clsFeed& feed);
// Writes the feed's Image as JPEG into its cache file (whole, through a temporary file); nothing
// without a picture or a file. False when nothing was written: a cache file that cannot be written
// keeps the older one (or none) and costs only a download later, so no one is told.
bool saveImageCacheFile(const clsFeed& feed);

// What the thumbnail steps need besides the feed: read by the caller before a load.
struct ThumbnailOptions {
    bool cacheAll = false; // preference chkCacheAll is "True"
    QImage typeIcon;       // the current channel type's toolbar icon; null for none
    // Seconds each picture download may take.
    int timeout = 3;
    // The most connections a listing's downloads hold at once: a quarter of the 1024 open files a
    // process usually may have, so a long silent listing never starves the program's files and
    // sockets.
    int connections = 256;
};

// The box a thumbnail is fitted into, keeping its proportions: a landscape picture 120 wide, any
// other 90 high. Downloaded pictures come out of their decoder at that size.
inline constexpr QSize kThumbnailSize(120, 90);
// A picture the program holds (the feed's own cached one) scaled as a thumbnail.
QImage thumbnailOf(const QImage& picture);
// Fills Images[i] when it is empty: the feed's own (cached) picture, else the download of
// ImageURLs[i], scaled by thumbnailOf; else the type icon as it is. Images is grown to hold i.
void getFeedImage(clsFeed& feed, int i, const ThumbnailOptions& options);
// getFeedImage for every index of ImageURLs, their downloads side by side (ListingThumbnails);
// stops early when `cancelled` says so.
void getFeedImages(clsFeed& feed, const ThumbnailOptions& options, const std::function<bool()>& cancelled = {});

// The thumbnails of a listing's items. Their downloads run side by side as requests on a pool
// thread that works for the caller's job (a cancel of the job abandons them at once), each with
// its own time (options.timeout). A host has a few asked at a time, and one that has heard nothing
// for a moment lets another start beside it; once a download of a host has used its whole time
// with nothing of that host back meanwhile, the rest of the host's pictures are asked at once, each
// with its own time. The listing's connections are shared between its hosts: while another host
// has pictures to ask, a host holds at most its even part of them. So every picture that its host
// answers within its time is shown, whatever came before it and whatever other hosts hold back, and
// a host that answers nothing costs a listing about two time-outs, not one per item. Made and used
// on one thread; its end stops the pool and waits for it.
class ListingThumbnails {
public:
    // Starts the downloads that the empty Images entries of items need. With cacheAll the feed's own
    // cached picture (loadCachedPicture's), when its file exists, is read first, once, on a thread
    // of its own: the items wait for it as for a download, and download their own pictures only
    // when it is none. feed must outlive this.
    ListingThumbnails(clsFeed& feed, const QList<int>& items, const ThumbnailOptions& options);
    ~ListingThumbnails();
    ListingThumbnails(const ListingThumbnails&) = delete;
    ListingThumbnails& operator=(const ListingThumbnails&) = delete;

    // Fills Images[i] as getFeedImage does, once its download has ended; false, leaving the entry
    // as it was, when `cancelled` said so first (or the job's cancel stopped the pool).
    bool fill(int i, const std::function<bool()>& cancelled = {});
    // Fills Images[i] as fill does when that needs no wait: true unless its picture is still on
    // its way or being decoded (the entry then stays as it was).
    bool take(int i);
    // Waits for pictures still on their way or being decoded, and fills the Images entries of
    // those that came (or ended without a picture) meanwhile; their items, in item order. Empty
    // once none is left to come, or when `cancelled` said so first (or the job's cancel stopped
    // the pool).
    QList<int> takeLate(const std::function<bool()>& cancelled = {});

private:
    struct Downloads;
    struct OwnPicture;
    // The picture of item i, which has ended, into its entry.
    void settle(int i, const QImage& downloaded);
    // Starts the pool for the downloads queued, once.
    void startDownloads();
    // Once the feed's own cached picture has been read (waiting for it when `wait` says so, until
    // `cancelled` or the listing's stop): its items' entries ended, or their downloads queued.
    // False while it is still being read.
    bool ownPictureSettled(bool wait, const std::function<bool()>& cancelled = {});

    clsFeed& m_feed;
    ThumbnailOptions m_options;
    QSet<int> m_coming; // items whose picture the pool downloads and that were not filled yet
    std::shared_ptr<Downloads> m_downloads;
    QThread* m_pool = nullptr;
    // Items waiting for the feed's own cached picture, which m_ownReader reads.
    QList<int> m_waitingForOwn;
    std::shared_ptr<OwnPicture> m_own;
    QThread* m_ownReader = nullptr;
};

} // namespace feeds

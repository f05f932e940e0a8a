#include "feeds/PictureCache.h"

#include "net/PictureHttp.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace feeds {

QString cacheFileName(const QString& key)
{
    QString name = key;
    for (QChar c : QStringLiteral(" .:/\\'\",?;`~"))
        name.remove(c);
    // NUL cannot stand in a file name; the removals above already keep the name inside the folder.
    name.remove(QChar(0));
    return name + QStringLiteral(".tmp");
}

QString getImageCacheFile(const QString& key)
{
    const QString program = modUsefulFunctions::getProgramFolder();
    if (program.isEmpty())
        return QString();
    QDir dir(program);
    if (!dir.exists(QStringLiteral("cache")))
        dir.mkdir(QStringLiteral("cache")); // a failure shows later as a missing file
    return dir.filePath(QStringLiteral("cache/") + cacheFileName(key));
}

namespace {

// The feed's cache file (the "feed" + id key when it carries none, which it then carries) when
// that file exists; else empty.
QString ownCacheFile(clsFeed& feed)
{
    if (feed.imageCacheFile.isEmpty())
        feed.imageCacheFile = getImageCacheFile(QStringLiteral("feed") + QString::number(feed.id));
    if (feed.imageCacheFile.isEmpty() || !QFileInfo::exists(feed.imageCacheFile))
        return QString();
    return feed.imageCacheFile;
}

// A feed's own picture from its cache file. A file kept before pictures were bounded may hold one
// of any size, or of any format. A feed's own picture is only ever shown as a thumbnail: it is read
// no larger than one. Null: none.
QImage ownPictureFrom(const QString& file, const std::function<bool()>& stop = {})
{
    return modUsefulFunctions::decodePictureFile(file, kThumbnailSize, stop, false);
}

} // namespace

void loadCachedPicture(clsFeed& feed)
{
    if (!feed.Image.isNull())
        return;
    const QString file = ownCacheFile(feed);
    if (!file.isEmpty())
        feed.Image = ownPictureFrom(file);
}

bool saveImageCacheFile(const clsFeed& feed)
{
    if (feed.Image.isNull() || feed.imageCacheFile.isEmpty())
        return false;
    return platform::saveFile(feed.imageCacheFile,
                              [&](QIODevice& device) {
                                  QImageWriter writer(&device, "JPEG");
                                  return writer.write(feed.Image);
                              })
        .ok;
}

QImage thumbnailOf(const QImage& picture)
{
    return modUsefulFunctions::resizeImage(picture, kThumbnailSize.width(), kThumbnailSize.height(), true, 0, 0);
}

namespace {

// What item i's thumbnail has to download: its picture address, or nothing when its entry is set
// or the feed's own (cached) picture serves it. Images is grown to hold i.
QString neededDownload(clsFeed& feed, int i, const ThumbnailOptions& options)
{
    if (feed.Images.size() <= i)
        feed.Images.resize(i + 1);
    if (!feed.Images.at(i).isNull())
        return QString();
    if (options.cacheAll)
        loadCachedPicture(feed);
    return feed.Image.isNull() ? feed.imageURLAt(i) : QString();
}

// Images[i], when still empty, from the feed's own picture or the downloaded one's thumbnail, else
// the type icon.
void setThumbnail(clsFeed& feed, int i, const QImage& downloadedThumbnail, const ThumbnailOptions& options)
{
    if (!feed.Images.at(i).isNull())
        return;
    const QImage thumbnail = feed.Image.isNull() ? downloadedThumbnail : thumbnailOf(feed.Image);
    feed.Images[i] = thumbnail.isNull() ? options.typeIcon : thumbnail;
}

// The pace of a listing's downloads. A host has a few asked at a time (one manager's connections
// to it); a download counts while it is new or its host is sending it, and one whose host has sent
// nothing for a moment no longer does, so another is asked beside it, up to kMostUnderWay of the
// host's. Once a download of a host has used its whole time with nothing
// of that host back since it was asked, the host is silent: the rest of its pictures are asked at
// once, each with its own time, so an answering one among them still shows and a silent host costs
// about one more time-out however many pictures it holds. No picture is ever written off. A
// listing holds at most ThumbnailOptions::connections at once, shared between its hosts as the
// bytes of pictures are: while another host has pictures to ask, a host holds at most its even
// part of them (the connections by the hosts with pictures left), so a host that stalls, however
// many pictures it has and however early in the listing, never keeps a free connection from one
// that answers. The part never shrinks (hosts only ever finish), so the hosts below theirs always
// find one free; only the last host with pictures to ask takes what the others leave.
constexpr int kAtATime = 6;
constexpr int kMostUnderWay = 24;
constexpr qint64 kQuietAfterMs = 500;
// How often the pool looks at its clock: downloads grown quiet, a cancel, its owner's stop.
constexpr int kLookEveryMs = 50;

// A listing's pictures are decoded (in the decoding helpers) by two threads of its own, so a long
// decode keeps no picture's socket unread, and one listing's dear pictures never hold another
// listing's, nor the channel's picture: a listing stopped ends its decodes there and then. The
// bodies that wait for a decode are the listing's to bound: while they hold more than this, the
// listing asks for no further picture and its pictures under way read no further (their clocks
// stand, as for the shared bytes), so the bytes that other listings and hosts share are never held
// by bodies waiting here, and the listing holds at most this beside its share of those.
constexpr int kDecodersPerListing = 2;
constexpr qint64 kWaitingForDecodeAtMost = 48LL * 1024 * 1024;

// The host and port of a picture address: the unit whose answers and silence set the pace.
QString hostOf(const QString& address)
{
    const QUrl url(address);
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(secure ? 443 : 80));
}

} // namespace

void getFeedImage(clsFeed& feed, int i, const ThumbnailOptions& options)
{
    if (i < 0)
        return;
    const QString address = neededDownload(feed, i, options);
    setThumbnail(feed, i,
                 address.isEmpty()
                     ? QImage()
                     : modUsefulFunctions::getPictureSource(address, nullptr, 0, options.timeout, kThumbnailSize),
                 options);
}

void getFeedImages(clsFeed& feed, const ThumbnailOptions& options, const std::function<bool()>& cancelled)
{
    QList<int> items;
    for (int i = 0; i < feed.ImageURLs.size(); ++i)
        items << i;
    ListingThumbnails thumbnails(feed, items, options);
    for (int i : std::as_const(items))
        if (!thumbnails.fill(i, cancelled))
            return;
}

// The pool's work: its queue, set before it starts, and what has ended, shared with the owner.
struct ListingThumbnails::Downloads {
    struct Item {
        int item;
        QString address;
        QString host;
    };
    struct UnderWay {
        qint64 asked = 0;    // when it was asked (pool clock, ms)
        quint64 id = 0;      // its fetch
        qint64 heard = 0;    // the bytes it had heard at the last look
        qint64 heardAt = -1; // when that last grew
    };
    struct Host {
        QList<qsizetype> waiting; // its items in queue, in item order
        qsizetype next = 0;       // the next of waiting to ask
        QList<UnderWay> asked;    // its downloads under way
        qint64 lastAnswer = -1;   // when one of its downloads last came back within its time
        bool silent = false;      // one used its whole time with nothing of the host back meanwhile
        bool toAsk() const { return next < waiting.size(); }
        bool done() const { return !toAsk() && asked.isEmpty(); }
    };

    QList<Item> queue; // in item order
    int timeout = 3;
    int connections = 256;
    qint64 quietAfterMs = kQuietAfterMs;
    const platform::JobContext* job = nullptr;

    QMutex mutex;
    QWaitCondition changed;
    // item -> its thumbnail (null: none), until its owner takes it. Only thumbnails wait here: a
    // few kilobytes each, not megabytes.
    QHash<int, QImage> ended;
    bool over = false; // the pool has stopped; what has not ended never will
    std::atomic_bool stop = false;
    // Whole bodies waiting for a decode, by item: the earliest item first, as the rows want them.
    std::map<int, modUsefulFunctions::FetchResult> bodies;
    qint64 waitingBytes = 0;
    const std::shared_ptr<modUsefulFunctions::PictureGate> gate = std::make_shared<modUsefulFunctions::PictureGate>();
    bool fetchesOver = false; // no further body comes

    bool stopped() const { return stop || (job && job->cancelled()); }
    void run();
    void decode();
};

// The feed's own picture, read from its cache file on a thread of its own, once for the listing.
struct ListingThumbnails::OwnPicture {
    const platform::JobContext* job = nullptr;
    std::atomic_bool stop = false;
    QMutex mutex;
    QWaitCondition changed;
    QImage picture;
    bool ended = false;

    bool stopped() const { return stop || (job && job->cancelled()); }
};

// On a decoding thread of the listing: the waiting bodies, earliest item first, until none is
// left and none will come, or the listing stops (a decode under way then ends at once).
void ListingThumbnails::Downloads::decode()
{
    const auto stopNow = [this] { return stopped(); };
    for (;;) {
        int item = -1;
        modUsefulFunctions::FetchResult result;
        {
            QMutexLocker lock(&mutex);
            while (bodies.empty() && !fetchesOver && !stopped())
                changed.wait(&mutex, kLookEveryMs);
            if (stopped() || bodies.empty())
                return;
            auto first = bodies.begin();
            item = first->first;
            result = std::move(first->second);
            bodies.erase(first);
            waitingBytes -= result.body.size();
            gate->setOpen(waitingBytes <= kWaitingForDecodeAtMost);
        }
        QImage thumbnail = modUsefulFunctions::pictureOf(result, kThumbnailSize, stopNow);
        result = {}; // the body goes before the row is told
        QMutexLocker lock(&mutex);
        if (stopped())
            return; // a decode cut by the stop is no answer about the picture
        ended.insert(item, thumbnail);
        changed.wakeAll();
    }
}

// On the pool's thread: the downloads as requests of one group on its event loop, until every one
// has ended, the owner stops it or the job is cancelled (whatever is under way then goes at once).
void ListingThumbnails::Downloads::run()
{
    const platform::JobScope working(job); // a wait for the proxy password heeds the job's cancel
    std::vector<Host> hosts;               // by their first item
    std::vector<size_t> hostOfItem;        // item in queue -> its host
    {
        QHash<QString, size_t> byName;
        for (qsizetype k = 0; k < queue.size(); ++k) {
            const size_t h = byName.value(queue.at(k).host, hosts.size());
            if (h == hosts.size()) {
                byName.insert(queue.at(k).host, h);
                hosts.emplace_back();
            }
            hosts[h].waiting << k;
            hostOfItem.push_back(h);
        }
    }
    std::vector<size_t> toAsk(hosts.size()); // the hosts with pictures to ask, by their first item
    for (size_t h = 0; h < hosts.size(); ++h)
        toAsk[h] = h;
    size_t hostsLeft = hosts.size(); // with pictures to ask or under way
    qsizetype left = queue.size();
    int underWay = 0;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    modUsefulFunctions::FetchGroup group;
    group.setGate(gate);
    std::vector<std::unique_ptr<QThread>> decoders;

    QHash<qsizetype, quint64> ids; // item in queue -> its fetch

    std::function<void()> askWhatMayGo;
    auto onEnd = [&](qsizetype k, qint64 askedAt, const modUsefulFunctions::FetchResult& r) {
        const Item& item = queue.at(k);
        Host& host = hosts[hostOfItem[size_t(k)]];
        const quint64 id = ids.take(k);
        host.asked.removeIf([id](const UnderWay& u) { return u.id == id; });
        --underWay;
        if (host.done())
            --hostsLeft;
        if (!r.timedOut)
            host.lastAnswer = clock.elapsed();
        else if (host.lastAnswer < askedAt)
            host.silent = true;
        {
            QMutexLocker lock(&mutex);
            if (r.kind == modUsefulFunctions::FetchResult::Body) {
                waitingBytes += r.body.size();
                bodies.emplace(item.item, r);
                gate->setOpen(waitingBytes <= kWaitingForDecodeAtMost);
            } else {
                ended.insert(item.item, QImage()); // nothing to decode: no picture
            }
            changed.wakeAll();
        }
        if (r.kind == modUsefulFunctions::FetchResult::Body && decoders.size() < size_t(kDecodersPerListing)) {
            decoders.emplace_back(QThread::create([this] { decode(); }));
            decoders.back()->setObjectName(QStringLiteral("Thumbnail decoder"));
            decoders.back()->start();
        }
        if (--left == 0)
            loop.quit();
        else
            askWhatMayGo();
    };
    // Whether host may ask another picture now: its even part of the connections while another host
    // has pictures to ask, and its pace unless it is silent.
    auto mayAsk = [&](const Host& host, qint64 now) {
        if (!host.toAsk() || underWay >= connections)
            return false;
        const qsizetype even = qMax<qsizetype>(1, connections / qsizetype(qMax<size_t>(1, hostsLeft)));
        if (host.asked.size() >= even && toAsk.size() > 1)
            return false;
        if (host.silent)
            return true;
        // A download counts while it is new or its host is sending it: one whose host has sent
        // nothing for a moment lets another go beside it.
        const auto busy = std::count_if(host.asked.cbegin(), host.asked.cend(), [&](const UnderWay& u) {
            return now - u.asked < quietAfterMs || (u.heardAt >= 0 && now - u.heardAt < quietAfterMs);
        });
        return busy < kAtATime && host.asked.size() < kMostUnderWay;
    };
    askWhatMayGo = [&] {
        {
            QMutexLocker lock(&mutex);
            if (waitingBytes > kWaitingForDecodeAtMost)
                return; // asked again by the clock once the decodes caught up
        }
        const qint64 now = clock.elapsed();
        for (const size_t h : toAsk) {
            for (UnderWay& u : hosts[h].asked) {
                const qint64 heard = group.heard(u.id);
                if (heard != u.heard) {
                    u.heard = heard;
                    u.heardAt = now;
                }
            }
        }
        // The hosts that make progress are served before the silent ones, for when there are more
        // hosts than connections.
        for (const bool silent : {false, true}) {
            for (const size_t h : toAsk) {
                Host& host = hosts[h];
                if (host.silent != silent)
                    continue;
                while (mayAsk(host, now)) {
                    const qsizetype k = host.waiting.at(host.next++);
                    ++underWay;
                    const quint64 id =
                        group.start(queue.at(k).address, timeout,
                                    [&onEnd, k, now](const modUsefulFunctions::FetchResult& r) { onEnd(k, now, r); });
                    ids.insert(k, id);
                    host.asked << UnderWay{now, id, 0, -1};
                }
            }
            // A host with nothing left to ask no longer holds the others to their parts.
            std::erase_if(toAsk, [&](size_t h) { return !hosts[h].toAsk(); });
        }
    };

    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (stopped())
            loop.quit();
        else
            askWhatMayGo();
    });
    look.start(kLookEveryMs);
    askWhatMayGo();
    loop.exec(); // the ends come from the loop, never from within a start
    look.stop();
    group.abortAll();
    {
        QMutexLocker lock(&mutex);
        fetchesOver = true;
        changed.wakeAll();
    }
    for (const auto& decoder : decoders) // they use this object; a stop ends them at once
        decoder->wait();
    QMutexLocker lock(&mutex);
    bodies.clear();
    over = true;
    changed.wakeAll();
}

ListingThumbnails::ListingThumbnails(clsFeed& feed, const QList<int>& items, const ThumbnailOptions& options)
    : m_feed(feed), m_options(options), m_downloads(std::make_shared<Downloads>())
{
    Downloads& d = *m_downloads;
    d.job = platform::currentJob();
    // The feed's own picture kept in the cache serves every item: it is read once for the listing,
    // beside the rows (a dear file costs one decode, and no row waits for it), and its items
    // download their own pictures only once it proved to be none.
    bool ownLookedFor = false;
    QString ownFile;
    for (int i : items) {
        if (i < 0 || m_coming.contains(i))
            continue;
        if (feed.Images.size() <= i)
            feed.Images.resize(i + 1);
        if (!feed.Images.at(i).isNull())
            continue;
        if (options.cacheAll && feed.Image.isNull() && !ownLookedFor) {
            ownLookedFor = true;
            ownFile = ownCacheFile(feed);
        }
        if (!ownFile.isEmpty()) {
            m_waitingForOwn << i;
            m_coming.insert(i);
            continue;
        }
        const QString address = feed.Image.isNull() ? feed.imageURLAt(i) : QString();
        if (!address.isEmpty()) {
            d.queue.append({i, address, hostOf(address)});
            m_coming.insert(i);
        }
    }
    if (m_waitingForOwn.isEmpty()) {
        startDownloads();
        return;
    }
    m_own = std::make_shared<OwnPicture>();
    m_own->job = d.job;
    m_ownReader = QThread::create([own = m_own, ownFile] {
        QImage picture = ownPictureFrom(ownFile, [&own] { return own->stopped(); });
        QMutexLocker lock(&own->mutex);
        own->picture = std::move(picture);
        own->ended = true;
        own->changed.wakeAll();
    });
    m_ownReader->setObjectName(QStringLiteral("Feed picture"));
    m_ownReader->start();
}

ListingThumbnails::~ListingThumbnails()
{
    if (m_ownReader) {
        m_own->stop = true; // its decode ends at once
        m_ownReader->wait();
        delete m_ownReader;
    }
    if (!m_pool)
        return;
    // The pool sees the stop within a look of its clock; what is under way then goes at once.
    m_downloads->stop = true;
    m_pool->wait();
    delete m_pool;
}

void ListingThumbnails::startDownloads()
{
    Downloads& d = *m_downloads;
    if (d.queue.isEmpty() || m_pool)
        return;
    d.timeout = qMax(1, m_options.timeout);
    d.connections = qMax(1, m_options.connections);
    d.quietAfterMs = qMin<qint64>(kQuietAfterMs, qint64(d.timeout) * 1000 / 4);
    m_pool = QThread::create([downloads = m_downloads] { downloads->run(); });
    m_pool->setObjectName(QStringLiteral("Thumbnails"));
    m_pool->start();
}

bool ListingThumbnails::ownPictureSettled(bool wait, const std::function<bool()>& cancelled)
{
    if (!m_ownReader)
        return true;
    QImage picture;
    {
        QMutexLocker lock(&m_own->mutex);
        while (!m_own->ended) {
            if (!wait || (cancelled && cancelled()) || m_own->stopped())
                return false;
            m_own->changed.wait(&m_own->mutex, 50); // the cancel is asked in between
        }
        // A read the stop cut short is no answer about the picture, and a stopped listing asks
        // for nothing more: its items' own pictures are not downloaded in its place.
        if ((cancelled && cancelled()) || m_own->stopped())
            return false;
        picture = m_own->picture;
    }
    m_ownReader->wait();
    delete m_ownReader;
    m_ownReader = nullptr;
    m_own.reset();
    // Its items take its thumbnail; without it, their own pictures (none without an address).
    if (!picture.isNull())
        m_feed.Image = picture;
    Downloads& d = *m_downloads;
    {
        QMutexLocker lock(&d.mutex);
        for (int i : std::as_const(m_waitingForOwn)) {
            const QString address = m_feed.Image.isNull() ? m_feed.imageURLAt(i) : QString();
            if (address.isEmpty())
                d.ended.insert(i, QImage());
            else
                d.queue.append({i, address, hostOf(address)});
        }
    }
    m_waitingForOwn.clear();
    startDownloads();
    return true;
}

void ListingThumbnails::settle(int i, const QImage& downloaded)
{
    m_coming.remove(i);
    setThumbnail(m_feed, i, downloaded, m_options);
}

bool ListingThumbnails::fill(int i, const std::function<bool()>& cancelled)
{
    if (i < 0)
        return true;
    if (m_feed.Images.size() <= i)
        m_feed.Images.resize(i + 1);
    QImage downloaded;
    Downloads& d = *m_downloads;
    if (m_coming.contains(i)) {
        if (!ownPictureSettled(true, cancelled))
            return false;
        QMutexLocker lock(&d.mutex);
        while (!d.ended.contains(i)) {
            if ((cancelled && cancelled()) || d.over)
                return false;
            d.changed.wait(&d.mutex, 50); // the cancel is asked in between
        }
        downloaded = d.ended.take(i);
    }
    // A download cut by the cancel is no answer about the picture.
    if (cancelled && cancelled())
        return false;
    settle(i, downloaded);
    return true;
}

bool ListingThumbnails::take(int i)
{
    if (i < 0)
        return true;
    if (m_feed.Images.size() <= i)
        m_feed.Images.resize(i + 1);
    QImage downloaded;
    if (m_coming.contains(i)) {
        if (!ownPictureSettled(false))
            return false;
        Downloads& d = *m_downloads;
        QMutexLocker lock(&d.mutex);
        if (!d.ended.contains(i))
            return false;
        downloaded = d.ended.take(i);
    }
    settle(i, downloaded);
    return true;
}

QList<int> ListingThumbnails::takeLate(const std::function<bool()>& cancelled)
{
    if (m_coming.isEmpty() || !ownPictureSettled(true, cancelled))
        return {};
    QHash<int, QImage> came;
    {
        Downloads& d = *m_downloads;
        QMutexLocker lock(&d.mutex);
        while (d.ended.isEmpty()) {
            if ((cancelled && cancelled()) || d.over)
                return {};
            d.changed.wait(&d.mutex, 50); // the cancel is asked in between
        }
        came.swap(d.ended);
    }
    if (cancelled && cancelled())
        return {};
    QList<int> items = came.keys();
    std::sort(items.begin(), items.end());
    for (int i : std::as_const(items))
        settle(i, came.value(i));
    return items;
}

} // namespace feeds

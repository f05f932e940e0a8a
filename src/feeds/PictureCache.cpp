#include "feeds/PictureCache.h"

#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QWaitCondition>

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

void loadCachedPicture(clsFeed& feed)
{
    if (!feed.Image.isNull())
        return;
    if (feed.imageCacheFile.isEmpty())
        feed.imageCacheFile = getImageCacheFile(QStringLiteral("feed") + QString::number(feed.id));
    if (feed.imageCacheFile.isEmpty() || !QFileInfo::exists(feed.imageCacheFile))
        return;
    QImageReader reader(feed.imageCacheFile);
    reader.setDecideFormatFromContent(true);
    feed.Image = reader.read(); // null when the file does not hold a picture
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
    return modUsefulFunctions::resizeImage(picture, 120, 90, true, 0, 0);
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

// Images[i], when still empty, from the downloaded picture or the feed's own, else the type icon.
void setThumbnail(clsFeed& feed, int i, const QImage& downloaded, const ThumbnailOptions& options)
{
    if (!feed.Images.at(i).isNull())
        return;
    const QImage picture = feed.Image.isNull() ? downloaded : feed.Image;
    feed.Images[i] = picture.isNull() ? options.typeIcon : thumbnailOf(picture);
}

// Downloads that may be waiting for an answer side by side. A download that has heard nothing for
// a while no longer counts: another helper starts beside it (up to kMostHelpers threads in all),
// so pictures that hang never hold back those behind them.
constexpr int kParallelDownloads = 8;
constexpr int kMostHelpers = 24;
constexpr qint64 kQuietAfterMs = 500;

// The host (and port) of a picture address: the unit that is given up when it stays silent.
QString hostOf(const QString& address)
{
    const QUrl url(address);
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(-1));
}

} // namespace

void getFeedImage(clsFeed& feed, int i, const ThumbnailOptions& options)
{
    if (i < 0)
        return;
    const QString address = neededDownload(feed, i, options);
    setThumbnail(feed, i,
                 address.isEmpty() ? QImage()
                                   : modUsefulFunctions::getPictureSource(address, nullptr, 0, options.timeout),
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

// Shared with the helpers, which may still be finishing a download when the owner asks to stop.
struct ListingThumbnails::Downloads {
    struct Item {
        int item;
        QString address;
        QString host;
    };
    struct Host {
        bool answered = false; // some download of it came back before its time was up
        bool givenUp = false;  // a download used its whole time and none had answered
    };

    QMutex mutex;
    QWaitCondition changed;
    QList<Item> queue;        // in item order; set before the helpers start
    QSet<int> queued;         // the items of queue
    qsizetype next = 0;       // the next in queue to start
    QHash<int, QImage> ended; // item -> picture (null: none)
    QHash<QString, Host> hosts;
    QHash<quint64, QDeadlineTimer> underWay; // download -> when it has been quiet long enough
    quint64 serial = 0;
    int alive = 0; // helpers started and not yet ended
    int timeout = 3;
    qint64 quietAfterMs = kQuietAfterMs;
    bool stop = false;
    const platform::JobContext* job = nullptr;

    // How many helpers to add now (mutex held): while items wait that no idle helper will take,
    // one more for every download under way that is still young enough to count, up to the pool.
    int wanted() const
    {
        const qsizetype waiting = queue.size() - next;
        const int idle = alive - int(underWay.size());
        int counting = idle;
        for (const QDeadlineTimer& quiet : underWay)
            if (!quiet.hasExpired())
                ++counting;
        const qsizetype add =
            qMin<qsizetype>(qMin<qsizetype>(waiting - idle, kParallelDownloads - counting), kMostHelpers - alive);
        return int(qMax<qsizetype>(0, add));
    }

    void run()
    {
        const platform::JobScope working(job);
        for (;;) {
            Item item;
            quint64 id = 0;
            {
                QMutexLocker lock(&mutex);
                // Items of a host that stayed silent go without a picture of their own.
                while (!stop && next < queue.size() && hosts.value(queue.at(next).host).givenUp) {
                    ended.insert(queue.at(next++).item, QImage());
                    changed.wakeAll();
                }
                if (stop || next >= queue.size()) {
                    --alive;
                    return;
                }
                item = queue.at(next++);
                id = ++serial;
                underWay.insert(id, QDeadlineTimer(quietAfterMs));
            }
            // Each download has its own time, however long the others wait.
            QElapsedTimer clock;
            clock.start();
            const QImage picture = modUsefulFunctions::getPictureSource(item.address, nullptr, 0, timeout);
            const bool usedItsTime = clock.elapsed() >= qint64(timeout) * 900; // timers may fire a little early
            QMutexLocker lock(&mutex);
            underWay.remove(id);
            Host& host = hosts[item.host];
            if (!picture.isNull() || !usedItsTime)
                host.answered = true;
            else if (!host.answered && !(job && job->cancelled()))
                host.givenUp = true; // silent hosts cost the time once, not once per picture
            ended.insert(item.item, picture);
            changed.wakeAll();
        }
    }
};

ListingThumbnails::ListingThumbnails(clsFeed& feed, const QList<int>& items, const ThumbnailOptions& options)
    : m_feed(feed), m_options(options), m_downloads(std::make_shared<Downloads>())
{
    Downloads& d = *m_downloads;
    for (int i : items) {
        if (i < 0)
            continue;
        const QString address = neededDownload(feed, i, options);
        if (!address.isEmpty() && !d.queued.contains(i)) {
            d.queue.append({i, address, hostOf(address)});
            d.queued.insert(i);
        }
    }
    if (d.queue.isEmpty())
        return;
    d.timeout = qMax(1, options.timeout);
    d.quietAfterMs = qMin<qint64>(kQuietAfterMs, qint64(d.timeout) * 1000 / 4);
    d.job = platform::currentJob();
    QMutexLocker lock(&d.mutex);
    addHelpers();
}

void ListingThumbnails::addHelpers()
{
    for (int n = m_downloads->wanted(); n > 0; --n) {
        ++m_downloads->alive;
        QThread* helper = QThread::create([downloads = m_downloads] { downloads->run(); });
        helper->setObjectName(QStringLiteral("Thumbnails"));
        helper->start();
        m_helpers << helper;
    }
}

ListingThumbnails::~ListingThumbnails()
{
    {
        QMutexLocker lock(&m_downloads->mutex);
        m_downloads->stop = true;
    }
    // A helper ends after its download: at once when the job was cancelled, else within its time.
    for (QThread* helper : std::as_const(m_helpers)) {
        helper->wait();
        delete helper;
    }
}

bool ListingThumbnails::fill(int i, const std::function<bool()>& cancelled)
{
    if (i < 0)
        return true;
    if (m_feed.Images.size() <= i)
        m_feed.Images.resize(i + 1);
    QImage downloaded;
    Downloads& d = *m_downloads;
    if (d.queued.contains(i)) {
        QMutexLocker lock(&d.mutex);
        while (!d.ended.contains(i)) {
            if (cancelled && cancelled())
                return false;
            d.changed.wait(&d.mutex, 50); // the cancel is asked in between
            addHelpers();                 // and helpers are added beside the quiet downloads
        }
        downloaded = d.ended.value(i);
    }
    // A download cut by the cancel is no answer about the picture.
    if (cancelled && cancelled())
        return false;
    setThumbnail(m_feed, i, downloaded, m_options);
    return true;
}

} // namespace feeds

#include "feeds/PictureCache.h"

#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QSet>
#include <QThread>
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

// Downloads running side by side; a few are plenty to hide the wait for silent hosts.
constexpr int kParallelDownloads = 8;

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
    QMutex mutex;
    QWaitCondition changed;
    QList<QPair<int, QString>> queue; // item and address, in item order; set before the helpers start
    QSet<int> queued;                 // the items of queue
    qsizetype next = 0;               // the next in queue to start
    QHash<int, QImage> ended;         // item -> picture (null: none)
    QDeadlineTimer startBy;
    int timeout = 3;
    bool stop = false;
    const platform::JobContext* job = nullptr;

    void run()
    {
        const platform::JobScope working(job);
        for (bool first = true;; first = false) {
            QPair<int, QString> item;
            int seconds = 0;
            {
                QMutexLocker lock(&mutex);
                if (stop || next >= queue.size())
                    return;
                // A download is given whole seconds: after its first, a helper starts no other
                // once less than one is left.
                const qint64 left = startBy.remainingTime();
                if (startBy.hasExpired() || (!first && left < 1000)) {
                    // Too late to start: the rest go without a picture of their own.
                    for (; next < queue.size(); ++next)
                        ended.insert(queue.at(next).first, QImage());
                    changed.wakeAll();
                    return;
                }
                item = queue.at(next++);
                seconds = int(qBound<qint64>(1, (left + 500) / 1000, qint64(timeout)));
            }
            const QImage picture = modUsefulFunctions::getPictureSource(item.second, nullptr, 0, seconds);
            QMutexLocker lock(&mutex);
            // A host that answers keeps the downloads going; only silence ends them.
            if (!picture.isNull())
                startBy = QDeadlineTimer(qint64(timeout) * 1000);
            ended.insert(item.first, picture);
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
            d.queue.append({i, address});
            d.queued.insert(i);
        }
    }
    if (d.queue.isEmpty())
        return;
    d.timeout = qMax(1, options.timeout);
    d.startBy = QDeadlineTimer(qint64(d.timeout) * 1000);
    d.job = platform::currentJob();
    const int helpers = int(qMin<qsizetype>(kParallelDownloads, d.queue.size()));
    for (int h = 0; h < helpers; ++h) {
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

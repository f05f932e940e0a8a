#include "feeds/PictureCache.h"

#include "net/modUsefulFunctions.h"
#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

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

void getFeedImage(clsFeed& feed, int i, const ThumbnailOptions& options)
{
    if (i < 0)
        return;
    if (feed.Images.size() <= i)
        feed.Images.resize(i + 1);
    if (!feed.Images.at(i).isNull())
        return;
    if (options.cacheAll)
        loadCachedPicture(feed);
    QImage picture = feed.Image;
    if (picture.isNull()) {
        const QString address = feed.imageURLAt(i);
        if (!address.isEmpty())
            picture = modUsefulFunctions::getPictureSource(address, nullptr, 0, options.timeout);
    }
    if (!picture.isNull())
        picture = thumbnailOf(picture);
    else
        picture = options.typeIcon;
    feed.Images[i] = picture;
}

void getFeedImages(clsFeed& feed, const ThumbnailOptions& options, const std::function<bool()>& cancelled)
{
    for (int i = 0; i < feed.ImageURLs.size(); ++i) {
        if (cancelled && cancelled())
            return;
        getFeedImage(feed, i, options);
    }
}

} // namespace feeds

/*
 * Loads the bundle's pictures and texts on first use and keeps them. Each file is tried first in
 * the folder that resourcesFolder names, worked out again on every call, and then in the
 * compiled-in Qt resources; candidatesOf builds that search list. KeptPicture and KeptText read
 * through it and cache what they get. The macros at the end define one accessor per file: pictures
 * hold a KeptPicture in a function-local static, while texts go through text(), whose map keeps
 * one KeptText per file name.
 */
#include "Resources.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <memory>
#include <unordered_map>

#ifndef CORVANE_DATA_FROM_BIN
// Resolved against the program's own folder; a build may define another relative path.
#define CORVANE_DATA_FROM_BIN "../share/corvane"
#endif

namespace bundle {

namespace {
// Empty means no test folder is set; setResourcesFolder is the only writer.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The Qt resource root. resourcesFolder also returns it when nothing is located, and candidatesOf
// then lists it only once.
const QString kCompiledIn = QStringLiteral(":/");

// Where fileName may be read from, in order: the resource folder, then the compiled-in copy.
QStringList candidatesOf(const QString& fileName)
{
    // Example: folder "/opt/p/share/corvane" and "Music.png" give "/opt/p/share/corvane/Music.png"
    // then ":/Music.png"; folder ":/" gives only ":/Music.png".
    QStringList out;
    QString folder = resourcesFolder();
    if (folder != kCompiledIn) {
        // A folder set as "tests/" or "tests" yields the same paths.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        out << folder + fileName;
    }
    out << kCompiledIn + fileName;
    return out;
}
} // namespace

QString locateResourcesFolder(const QString& programDir)
{
    // An empty QDir would stand for the current directory, so nothing is searched at all.
    if (programDir.isEmpty())
        return QString();
    const QDir dir(programDir);
    // "resources" wins over the installed data folder when both exist beside the program.
    for (const QString& candidate : {QStringLiteral("resources"), QStringLiteral(CORVANE_DATA_FROM_BIN)}) {
        const QFileInfo info(dir.filePath(candidate));
        if (info.isDir())
            return info.absoluteFilePath();
    }
    return QString();
}

QString resourcesFolder()
{
    // A test folder wins even before an application object exists.
    if (!folderOverride().isEmpty())
        return folderOverride();
    // applicationDirPath needs a QCoreApplication; without one only the compiled-in copies are
    // used.
    const QString located =
        QCoreApplication::instance() ? locateResourcesFolder(QCoreApplication::applicationDirPath()) : QString();
    return located.isEmpty() ? kCompiledIn : located;
}

void setResourcesFolder(const QString& folder)
{
    folderOverride() = folder;
}

QPixmap applyMask(const QPixmap& picture, const QPixmap& mask)
{
    if (picture.isNull() || mask.isNull())
        return picture;
    // ARGB32 lets each scanline be read as QRgb values with an alpha channel.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage grey = mask.toImage().convertToFormat(QImage::Format_Grayscale8);
    // Only the overlap is masked, so a mask of the wrong size masks part of the picture.
    const int w = qMin(image.width(), grey.width());
    const int h = qMin(image.height(), grey.height());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* m = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The mask scales the existing alpha, keeping earlier transparency. Example: alpha 255
            // under grey 128 gives 255*127/255 = 127; grey 0 keeps 255, grey 255 gives 0.
            const int alpha = qAlpha(row[x]) * (255 - m[x]) / 255;
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha);
        }
    }
    return QPixmap::fromImage(image);
}

KeptPicture::KeptPicture(QString fileName, MaskAccessor mask) : m_fileName(std::move(fileName)), m_mask(mask) {}

const QPixmap& KeptPicture::get()
{
    // A null picture is not remembered as a failure, so every call reads the files again until one
    // decodes.
    if (m_picture.isNull()) {
        QPixmap loaded;
        for (const QString& path : candidatesOf(m_fileName)) {
            const platform::FileRead file = platform::readRegularFile(path);
            // A file that reads but does not decode falls through to the next candidate.
            if (file && loaded.loadFromData(file.bytes))
                break;
        }
        // If the mask cannot load, applyMask returns the picture unchanged, and that unmasked
        // picture is what is kept.
        if (!loaded.isNull() && m_mask)
            loaded = applyMask(loaded, m_mask());
        m_picture = loaded;
    }
    return m_picture;
}

KeptText::KeptText(QString fileName) : m_fileName(std::move(fileName)) {}

QByteArray KeptText::get()
{
    // Held across the read, so concurrent first callers wait and the file is read once.
    QMutexLocker lock(&m_mutex);
    if (!m_read) {
        // Marked first: a read that fails is not tried again in this run.
        m_read = true;
        for (const QString& path : candidatesOf(m_fileName)) {
            if (platform::FileRead file = platform::readRegularFile(path)) {
                m_text = std::move(file.bytes);
                break;
            }
        }
    }
    return m_text;
}

QByteArray text(const QString& fileName)
{
    // One kept text per file name for the whole run, shared by the accessors and by-name readers.
    static QMutex mutex;
    // unique_ptr keeps each KeptText at a fixed address when the map rehashes, and no entry is
    // ever erased, so entry stays valid after the lock is dropped.
    static std::unordered_map<QString, std::unique_ptr<KeptText>> kept;
    KeptText* entry;
    {
        QMutexLocker lock(&mutex);
        auto& slot = kept[fileName];
        if (!slot)
            slot = std::make_unique<KeptText>(fileName);
        entry = slot.get();
    }
    // Read outside the map's lock: a slow file holds up only callers of the same name, through
    // KeptText's own mutex.
    return entry->get();
}

} // namespace bundle

// Kept pictures are never released: a QPixmap must not outlive the application object, and these
// live until the program ends anyway.
#define CORVANE_PICTURE(accessor, file)                                                                                \
    const QPixmap& accessor()                                                                                          \
    {                                                                                                                  \
        static auto* kept = new bundle::KeptPicture(QStringLiteral(file));                                             \
        return kept->get();                                                                                            \
    }
// The mask is passed as its accessor's address; the mask is itself a kept picture, loaded when the
// masked one first loads.
#define CORVANE_MASKED_PICTURE(accessor, file, mask)                                                                   \
    const QPixmap& accessor()                                                                                          \
    {                                                                                                                  \
        static auto* kept = new bundle::KeptPicture(QStringLiteral(file), &mask);                                      \
        return kept->get();                                                                                            \
    }
// Through text(), so the accessor and a by-name read share one cached entry.
#define CORVANE_TEXT(accessor, file)                                                                                   \
    QByteArray accessor()                                                                                              \
    {                                                                                                                  \
        return bundle::text(QStringLiteral(file));                                                                     \
    }

// The file read is the macro's second argument, not the accessor's name. For example, v_1_03081
// reads "v_1_0308.png" and LocalizationLocal reads "Localization1.txt".
CORVANE_PICTURE(programsplash, "programsplash.jpg")
CORVANE_PICTURE(programbanner, "programbanner.jpg")
CORVANE_PICTURE(v_1_0907, "v_1_0907.png")
CORVANE_PICTURE(v_1_0709, "v_1_0709.png")
CORVANE_PICTURE(v_1_0608, "v_1_0608.png")
CORVANE_PICTURE(v_1_0610, "v_1_0610.png")
CORVANE_PICTURE(v_1_0609, "v_1_0609.png")
CORVANE_PICTURE(v_1_0809, "v_1_0809.png")
CORVANE_PICTURE(v_1_0904, "v_1_0904.png")
CORVANE_PICTURE(SymbolInformation, "Symbol-Information.png")
CORVANE_PICTURE(SymbolHelp, "Symbol-Help.png")
CORVANE_PICTURE(v_1_0413, "v_1_0413.png")
CORVANE_PICTURE(v_1_09074, "v_1_09074.png")
CORVANE_PICTURE(v_1_07071, "v_1_07071.png")

CORVANE_PICTURE(v_1_0308Mask1, "v_1_0308Mask1.png")
CORVANE_PICTURE(v_1_0501Mask1, "v_1_0501Mask1.png")
CORVANE_PICTURE(v_1_0903Mask, "v_1_0903Mask.png")
CORVANE_PICTURE(v_1_0904Mask, "v_1_0904Mask.png")
CORVANE_PICTURE(little_tv_32Mask, "little_tv_32Mask.png")
CORVANE_PICTURE(MusicMask, "MusicMask.png")
CORVANE_PICTURE(VideoMask, "VideoMask.png")
CORVANE_PICTURE(VIDEOCHAT_7Mask, "VIDEO CHAT_7Mask.png")
CORVANE_PICTURE(v_1_0501Mask2, "v_1_0501Mask2.png")
CORVANE_PICTURE(v_1_0805Mask, "v_1_0805Mask.png")
CORVANE_PICTURE(allcontent32Mask, "allcontent32Mask.png")
CORVANE_PICTURE(v_1_0605Mask, "v_1_0605Mask.png")
CORVANE_PICTURE(v_1_0707Mask2, "v_1_0707Mask2.png")
CORVANE_PICTURE(v_1_0610Mask1, "v_1_0610Mask1.png")
CORVANE_PICTURE(v_1_0103Mask, "v_1_0103Mask.png")
CORVANE_PICTURE(v_1_0308Mask2, "v_1_0308Mask2.png")

CORVANE_MASKED_PICTURE(v_1_03081, "v_1_0308.png", v_1_0308Mask1)
CORVANE_MASKED_PICTURE(v_1_05011, "v_1_05011.png", v_1_0501Mask1)
CORVANE_MASKED_PICTURE(v_1_0501BW, "v_1_0501BW.png", v_1_0501Mask1)
CORVANE_MASKED_PICTURE(v_1_0903, "v_1_0903.png", v_1_0903Mask)
CORVANE_MASKED_PICTURE(v_1_09041, "v_1_09041.png", v_1_0904Mask)
CORVANE_MASKED_PICTURE(little_tv_32, "little_tv_32.png", little_tv_32Mask)
CORVANE_MASKED_PICTURE(Music, "Music.png", MusicMask)
CORVANE_MASKED_PICTURE(Video, "Video.png", VideoMask)
CORVANE_MASKED_PICTURE(VIDEOCHAT_7, "VIDEO CHAT_7.png", VIDEOCHAT_7Mask)
CORVANE_MASKED_PICTURE(v_1_05013, "v_1_05013.png", v_1_0501Mask2)
CORVANE_MASKED_PICTURE(v_1_0805, "v_1_0805.png", v_1_0805Mask)
CORVANE_MASKED_PICTURE(allcontent32, "allcontent32.png", allcontent32Mask)
CORVANE_MASKED_PICTURE(v_1_0605, "v_1_0605.png", v_1_0605Mask)
CORVANE_MASKED_PICTURE(v_1_07072, "v_1_07072.png", v_1_0707Mask2)
CORVANE_MASKED_PICTURE(v_1_0707active, "v_1_0707active.png", v_1_0707Mask2)
CORVANE_MASKED_PICTURE(v_1_06102, "v_1_06102.png", v_1_0610Mask1)
CORVANE_MASKED_PICTURE(v_1_0103, "v_1_0103.png", v_1_0103Mask)
CORVANE_MASKED_PICTURE(v_1_03083, "v_1_03083.png", v_1_0308Mask2)

CORVANE_TEXT(HelpEN, "HelpEN.txt")
CORVANE_TEXT(installagreement, "installagreement.txt")
CORVANE_TEXT(LocalizationGlobal, "LocalizationGlobal.txt")
CORVANE_TEXT(TV, "TV.txt")
CORVANE_TEXT(LocalizationLocal, "Localization1.txt")

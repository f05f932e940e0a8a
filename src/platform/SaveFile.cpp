#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex& faultMutex()
{
    static QMutex m;
    return m;
}
SaveFault& fault()
{
    static SaveFault f;
    return f;
}

bool faultFor(const QString& path)
{
    QMutexLocker lock(&faultMutex());
    return fault() && fault()(path);
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// needed: the bytes the save wanted room for; below 0 when the failure had nothing to do with the disk.
SaveResult failed(const QString& path, const QString& error, qint64 needed)
{
    SaveResult r;
    r.error = error.isEmpty() ? QStringLiteral("unknown error") : error;
    r.diskFull = error.contains(systemText(ENOSPC)) || error.contains(systemText(EDQUOT));
    if (!r.diskFull && needed >= 0) {
        // Some failures come back without the system's reason; the free room tells.
        const QStorageInfo storage(QFileInfo(path).absolutePath());
        r.diskFull = storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed + 4096;
    }
    return r;
}

// Writes every byte to file and flushes them out of its buffer; empty when all reached the file, else
// why not.
QString writeAll(QFileDevice& file, const QByteArray& bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return file.errorString();
        done += n;
    }
    // The flush inside QSaveFile::commit() is not checked by commit() itself (see the header).
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return file.errorString();
    return QString();
}

bool isSymbolicLink(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// QSaveFile follows a symbolic link and replaces what it points to (another file; a device node when
// run as root). A save replaces the link itself: the content goes into a new file beside it, which is
// renamed over the link (a rename never follows one). On failure the link stays as it was.
SaveResult replaceLink(const QString& path, const QByteArray& bytes)
{
    QTemporaryFile beside(path + QStringLiteral(".XXXXXX"));
    if (!beside.open())
        return failed(path, beside.errorString(), bytes.size());
    if (faultFor(path))
        return failed(path, systemText(ENOSPC), bytes.size());
    if (const QString error = writeAll(beside, bytes); !error.isEmpty())
        return failed(path, error, bytes.size());
    ::fsync(beside.handle()); // as QSaveFile::commit() does; a file system without it is no failure
    beside.close();
    const QByteArray from = QFile::encodeName(beside.fileName()), to = QFile::encodeName(path);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int code = errno;
        return failed(path, systemText(code), bytes.size());
    }
    beside.setAutoRemove(false); // it is the file at path now
    SaveResult r;
    r.ok = true;
    return r;
}

SaveResult replaceFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file.errorString(), bytes.size());
    if (faultFor(path)) {
        file.cancelWriting();
        return failed(path, systemText(ENOSPC), bytes.size());
    }
    if (const QString error = writeAll(file, bytes); !error.isEmpty()) {
        file.cancelWriting();
        return failed(path, error, bytes.size());
    }
    if (!file.commit())
        return failed(path, file.errorString(), bytes.size());
    SaveResult r;
    r.ok = true;
    return r;
}

} // namespace

SaveResult saveFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return failed(path, QStringLiteral("no file name"), -1);
    if (SaveResult r = isSymbolicLink(path) ? replaceLink(path, bytes) : replaceFile(path, bytes); !r)
        return r;
    const qint64 size = QFileInfo(path).size();
    if (size != bytes.size())
        return failed(path, QStringLiteral("the file holds %1 bytes instead of %2").arg(size).arg(bytes.size()),
                      bytes.size());
    SaveResult r;
    r.ok = true;
    return r;
}

SaveResult saveFile(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // Written to memory first, so the file is measured against what the writer made.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!write || !write(buffer))
        return failed(path, QStringLiteral("the content could not be made"), -1);
    buffer.close();
    return saveFile(path, bytes);
}

bool diskHasRoom(const QString& path, qint64 bytes)
{
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return true;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize) >= bytes;
}

void setSaveFault(SaveFault f)
{
    QMutexLocker lock(&faultMutex());
    fault() = std::move(f);
}

} // namespace platform

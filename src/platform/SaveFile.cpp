#include "platform/SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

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

} // namespace

SaveResult saveFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return failed(path, QStringLiteral("no file name"), -1);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file.errorString(), bytes.size());
    if (faultFor(path)) {
        file.cancelWriting();
        return failed(path, systemText(ENOSPC), bytes.size());
    }
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString error = file.errorString();
            file.cancelWriting();
            return failed(path, error, bytes.size());
        }
        done += n;
    }
    // The flush inside commit() is not checked by commit() itself (see the header).
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString error = file.errorString();
        file.cancelWriting();
        return failed(path, error, bytes.size());
    }
    if (!file.commit())
        return failed(path, file.errorString(), bytes.size());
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

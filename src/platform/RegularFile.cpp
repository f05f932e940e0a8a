/*
 * Reads and opens only regular files, so a FIFO, a device or a folder at a path never blocks or
 * misleads the caller. openRegular looks a path up with O_PATH, checks it with fstat, reopens that
 * same file non-blocking through /proc/self/fd (or by name when there is no /proc), checks it
 * again and only then clears O_NONBLOCK. readRegularFile reads through that descriptor under a
 * byte limit into a FileRead whose status says what happened, and openRegularFile hands the
 * descriptor to a QFile that closes it. Qt resource paths skip the system calls and go through
 * QFile alone.
 */
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A resource lives in the program's own data, not on disk, so stat and open cannot find it.
bool isResourcePath(const QString& path)
{
    return path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive);
}

// A descriptor open for reading on the regular file at path, or -1 with why not in *why.
int openRegular(const QString& path, FileRead::Status* why)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked up without being opened: O_PATH never waits on a FIFO nor wakes a device.
    const int found = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (found < 0) {
        *why = errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
        return -1;
    }
    struct stat st {};
    if (::fstat(found, &st) != 0) {
        *why = FileRead::Failed;
        ::close(found);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = FileRead::NotRegular;
        ::close(found);
        return -1;
    }
    // The very file looked at, opened anew through its descriptor.
    int fd = ::open(qPrintable(QStringLiteral("/proc/self/fd/%1").arg(found)), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) // no /proc: by its name again, still never waiting on it
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ::close(found);
    if (fd < 0) {
        *why = FileRead::Failed;
        return -1;
    }
    // The name may have led elsewhere the second time.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = FileRead::NotRegular;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FileRead readResource(const QString& path, qint64 limit)
{
    FileRead out;
    QFile file(path);
    if (!file.exists()) {
        out.status = FileRead::Missing;
        return out;
    }
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // A resource's size is known before reading, so one over the limit is refused unread; a
    // negative limit means none.
    if (limit >= 0 && file.size() > limit) {
        out.status = FileRead::TooLarge;
        return out;
    }
    out.bytes = file.readAll();
    out.status = FileRead::Read;
    return out;
}

} // namespace

bool isRegularFile(const QString& path)
{
    if (isResourcePath(path))
        return QFileInfo(path).isFile();
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as regular; an empty path
    // never does.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isSpecialFile(const QString& path)
{
    if (path.isEmpty() || isResourcePath(path))
        return false;
    struct stat st {};
    // True only for something that exists and is not regular (a folder, a FIFO, a device); a
    // missing path gives false.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

FileRead readRegularFile(const QString& path, qint64 limit)
{
    if (path.isEmpty()) {
        FileRead none;
        none.status = FileRead::Missing;
        return none;
    }
    if (isResourcePath(path))
        return readResource(path, limit);
    FileRead out;
    const int fd = openRegular(path, &out.status);
    if (fd < 0)
        return out;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return out;
    }
    // Refused before any byte is read when the size already exceeds the limit.
    if (limit >= 0 && st.st_size > limit) {
        out.status = FileRead::TooLarge;
        ::close(fd);
        return out;
    }
    // One byte more than the file holds shows whether it grew since; it is read on up to the limit.
    const qint64 most = limit >= 0 ? limit + 1 : std::numeric_limits<qsizetype>::max();
    QByteArray bytes;
    // For a 10-byte file and limit 100, most is 101 and the buffer starts at 11 bytes; the read
    // gets 10, the next returns 0, and the loop ends with got 10. If the file grew to 200 bytes,
    // the buffer doubles to 22, 44, 88 and then 101, where the loop stops.
    bytes.resize(qsizetype(qMin<qint64>(qint64(st.st_size) + 1, most)));
    qsizetype got = 0;
    bool failed = false;
    for (;;) {
        if (got == bytes.size()) {
            if (got >= most)
                break;
            bytes.resize(qsizetype(qMin<qint64>(qint64(bytes.size()) * 2, most)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        // A read of 0 bytes is the end of the file.
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (failed)
        return out;
    // The file grew past the limit after fstat saw it.
    if (limit >= 0 && got > limit) {
        out.status = FileRead::TooLarge;
        return out;
    }
    bytes.resize(got);
    out.bytes = std::move(bytes);
    out.status = FileRead::Read;
    return out;
}

bool openRegularFile(QFile& file, const QString& path)
{
    // An already open QFile is left as it is, never reopened.
    if (file.isOpen() || path.isEmpty())
        return false;
    if (isResourcePath(path)) {
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly);
    }
    FileRead::Status why = FileRead::Failed;
    const int fd = openRegular(path, &why);
    if (fd < 0)
        return false;
    // Once open, the QFile owns fd and closes it; only on failure is it closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace platform

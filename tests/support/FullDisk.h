#pragma once
// A small file system of its own (tmpfs) mounted on a folder for the life of the object, which a
// test fills to the last byte: every write there then meets a full disk, as on a user's machine.
// Mounting needs root (or the right to mount); where it is refused, active() is false and
// whyInactive() says why (the skip text). Whatever the folder held before stays hidden, and comes
// back when the object goes.
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class FullDisk {
public:
    explicit FullDisk(const QString& folder, qint64 size = 3 * 1024 * 1024) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            m_whyInactive = QStringLiteral("a small file system cannot be mounted here: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_active = true;
    }
    ~FullDisk()
    {
        if (m_active)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool active() const { return m_active; }
    QString whyInactive() const { return m_whyInactive; }
    QString folder() const { return m_folder; }

    // Takes all the room that is left; true when the disk is full afterwards.
    bool fill()
    {
        const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        static const QByteArray chunk(64 * 1024, 'f');
        bool full = false;
        // Big pieces first, then single bytes, so not even a small write fits afterwards.
        for (qsizetype piece : {chunk.size(), qsizetype(4096), qsizetype(1)}) {
            for (;;) {
                const ssize_t n = ::write(fd, chunk.constData(), size_t(piece));
                if (n < 0) {
                    full = errno == ENOSPC;
                    break;
                }
            }
        }
        ::close(fd);
        return full;
    }
    // Gives the room back.
    void empty() { QFile::remove(m_folder + QStringLiteral("/.filler")); }

private:
    QString m_folder;
    bool m_active = false;
    QString m_whyInactive;
};

// The two ways a test makes writes into a folder fail: a real full disk mounted there (where the
// machine allows it), or the save seam, which works everywhere but reaches only the files written
// through platform::saveFile. Arrange the folder's files after construction, then call refuse().
class WriteRefusal {
public:
    enum Way { Seam, FullTmpfs };
    WriteRefusal(Way way, const QString& folder) : m_way(way)
    {
        if (way == FullTmpfs)
            m_disk = std::make_unique<FullDisk>(folder);
        else
            QDir().mkpath(folder);
    }
    ~WriteRefusal()
    {
        if (m_way == Seam)
            platform::setSaveFault({});
    }
    WriteRefusal(const WriteRefusal&) = delete;
    WriteRefusal& operator=(const WriteRefusal&) = delete;

    bool usable() const { return m_way == Seam || m_disk->active(); }
    QString whyNot() const { return m_disk ? m_disk->whyInactive() : QString(); }
    // From now on writes fail; false when the disk could not be filled.
    bool refuse()
    {
        if (m_way == Seam) {
            platform::setSaveFault([](const QString&) { return true; });
            return true;
        }
        return m_disk->fill();
    }
    // Writes work again.
    void allow()
    {
        if (m_way == Seam)
            platform::setSaveFault({});
        else
            m_disk->empty();
    }

private:
    Way m_way;
    std::unique_ptr<FullDisk> m_disk;
};

} // namespace testsupport

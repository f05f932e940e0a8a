#pragma once
// Makes a folder and the files in it read-only for the life of the object, as for a user without
// write rights there. Root ignores permissions, and tests run as root too (CI does): then the
// calling thread gives up its right to override them until the object goes (capabilities are per
// thread), and where that does not work the folder and its files are marked immutable instead,
// which holds even for root. Either way a probe write must fail before the folder counts as
// read-only.
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(folder)
    {
        for (const QString& name : files())
            QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadUser);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
        if (refusesWrites()) {
            m_active = true;
            return;
        }
        const QString dropped = dropOverride(true);
        if (dropped.isEmpty() && refusesWrites()) {
            m_overrideDropped = m_active = true;
            return;
        }
        dropOverride(false);
        const QString immutable = setImmutable(true);
        if (immutable.isEmpty() && refusesWrites()) {
            m_immutable = m_active = true;
            return;
        }
        setImmutable(false);
        m_whyInactive = QStringLiteral("root ignores file permissions here, and neither could this thread give up "
                                       "its right to override them (%1) nor could the folder be made immutable (%2)")
                            .arg(dropped.isEmpty() ? QStringLiteral("writes still succeed") : dropped,
                                 immutable.isEmpty() ? QStringLiteral("writes still succeed") : immutable);
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            setImmutable(false);
        if (m_overrideDropped)
            dropOverride(false);
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                            QFile::WriteUser | QFile::ExeUser);
        for (const QString& name : files())
            QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the folder cannot be made read-only here; whyInactive() says why (the skip text).
    bool active() const { return m_active; }
    QString whyInactive() const { return m_whyInactive; }

private:
    QStringList files() const
    {
        QStringList out;
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            out << m_folder + QLatin1Char('/') + name;
        return out;
    }

    // Neither a new file nor a change to an existing one may be possible.
    bool refusesWrites() const
    {
        QFile probe(m_folder + QStringLiteral("/.write-probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        for (const QString& name : files()) {
            QFile existing(name);
            if (existing.open(QIODevice::ReadWrite)) // opened without truncating
                return false;
        }
        return true;
    }

    // Empty when done, else the reason.
    static QString dropOverride(bool drop)
    {
        if (geteuid() != 0)
            return QStringLiteral("not root");
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return QStringLiteral("capget: ") + QString::fromLocal8Bit(std::strerror(errno));
        const __u32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        if (drop)
            data[0].effective &= ~overrides;
        else
            data[0].effective |= data[0].permitted & overrides;
        if (syscall(SYS_capset, &header, data) != 0)
            return QStringLiteral("capset: ") + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }

    // The files first: the folder's own mark would not stop changes to them. Empty when done.
    QString setImmutable(bool on) const
    {
        QString failure;
        QStringList paths = files();
        paths << m_folder;
        for (const QString& path : paths) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            int flags = 0;
            bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            if (ok) {
                flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
                ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            if (!ok && failure.isEmpty())
                failure = QStringLiteral("immutable flag: ") + QString::fromLocal8Bit(std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
        }
        return failure;
    }

    QString m_folder;
    bool m_active = false;
    bool m_overrideDropped = false;
    bool m_immutable = false;
    QString m_whyInactive;
};

} // namespace testsupport

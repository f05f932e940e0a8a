#pragma once
// Makes a folder and the files in it read-only for the life of the object, as for a user without
// write rights there. Tests run as root too, which ignores permissions: then the calling thread also
// gives up its right to override them until the object goes (capabilities are per thread).
#include <QDir>
#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(folder)
    {
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::setPermissions(folder + QLatin1Char('/') + name, QFile::ReadOwner | QFile::ReadUser);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
        m_active = dropOverride(true);
    }
    ~ReadOnlyFolder()
    {
        dropOverride(false);
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                            QFile::WriteUser | QFile::ExeUser);
        for (const QString& name : QDir(m_folder).entryList(QDir::Files))
            QFile::setPermissions(m_folder + QLatin1Char('/') + name,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the permissions cannot be made to count here (a test should skip then).
    bool active() const { return m_active; }

private:
    static bool dropOverride(bool drop)
    {
        if (geteuid() != 0)
            return true;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        const __u32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        if (drop)
            data[0].effective &= ~overrides;
        else
            data[0].effective |= data[0].permitted & overrides;
        return syscall(SYS_capset, &header, data) == 0;
    }

    QString m_folder;
    bool m_active = false;
};

} // namespace testsupport

#include "TempProgramFolder.h"

#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "platform/Job.h"

#include <QDir>
#include <QStandardPaths>

namespace testsupport {

TempProgramFolder::TempProgramFolder() : TempProgramFolder(QString()) {}

TempProgramFolder::TempProgramFolder(const QString& nameTemplate)
    : m_dir(nameTemplate.isEmpty() ? QTemporaryDir() : QTemporaryDir(QDir::tempPath() + QLatin1Char('/') + nameTemplate))
{
    m_hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_oldXdg = qgetenv("XDG_DATA_HOME");
    m_oldPrefs = modTessaly::DBPrefs;
    qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(false);
    modTessaly::forgetUnsavedValues();
}

TempProgramFolder::~TempProgramFolder()
{
    // Work still running in the folder (a main window's loaders, left open until the test's
    // cleanup) would make its files again once the folder is gone: it is ended first.
    platform::Job::waitForAll();
    if (m_hadXdg)
        qputenv("XDG_DATA_HOME", m_oldXdg);
    else
        qunsetenv("XDG_DATA_HOME");
    modTessaly::DBPrefs = m_oldPrefs;
    modTessaly::forgetUnsavedValues();
}

QString TempProgramFolder::programFolder() const
{
    return m_dir.path() + QLatin1Char('/') + modHalvern::hvProgName;
}

} // namespace testsupport

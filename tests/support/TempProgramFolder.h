#pragma once
// Points XDG_DATA_HOME at a fresh temporary folder for the life of the object, so the program
// folder (and prefs.rsd) of a test start empty. The folder's name may be given (a QTemporaryDir
// template in the temporary folder, ending in XXXXXX), as a user's own folder may be named.
// When it goes, every background job of the program is cancelled and waited for before the folder
// is removed, so nothing is written in it afterwards.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempProgramFolder {
public:
    TempProgramFolder();
    explicit TempProgramFolder(const QString& nameTemplate);
    ~TempProgramFolder();
    QString dataHome() const { return m_dir.path(); }
    QString programFolder() const; // dataHome()/<program name>

private:
    QTemporaryDir m_dir;
    QByteArray m_oldXdg;
    bool m_hadXdg = false;
    QString m_oldPrefs;
};

} // namespace testsupport

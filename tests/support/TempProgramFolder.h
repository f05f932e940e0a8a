#pragma once
// Points XDG_DATA_HOME at a fresh temporary folder for the life of the object, so the program
// folder (and prefs.rsd) of a test start empty.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempProgramFolder {
public:
    TempProgramFolder();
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

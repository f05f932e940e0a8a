#pragma once
// Small language files for the tests, in the format the program reads.
#include "TempProgramFolder.h"
#include "app/modTessaly.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace langtest {

struct Group {
    QString code;
    QString name;
    QStringList items; // item lines, e.g. "<MSG_YES>Ja</MSG_YES>"
    QString source;    // TRANSLATION_SOURCE value; empty: no such line
    Group(QString c, QString n, QStringList i, QString s = QString())
        : code(std::move(c)), name(std::move(n)), items(std::move(i)), source(std::move(s))
    {
    }
};

inline QString langFile(const QString& version, const QList<Group>& groups)
{
    QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n<LOCALIZATION_FILE_INFO>\n"
                               "<LOCALIZATION_FILE_VERSION>%1</LOCALIZATION_FILE_VERSION>\n</LOCALIZATION_FILE_INFO>\n"
                               "<DESCRIPTION>Test file</DESCRIPTION>\n</XML_DIZ_INFO>\n")
                    .arg(version);
    for (const Group& g : groups) {
        t +=
            QStringLiteral("<LANGUAGE_GROUP xml:lang=\"%1\">\n<LANGUAGE_NAME>%2</LANGUAGE_NAME>\n").arg(g.code, g.name);
        if (!g.source.isEmpty())
            t += QStringLiteral("<TRANSLATION_SOURCE>%1</TRANSLATION_SOURCE>\n").arg(g.source);
        t += QStringLiteral("<TRANSLATION_ITEMS>\n");
        for (const QString& item : g.items)
            t += item + QLatin1Char('\n');
        t += QStringLiteral("</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n");
    }
    return t;
}

inline void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

inline QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Puts the module back to its start values (the built-in table is rebuilt, as at start-up).
inline void resetModule()
{
    using namespace modLanguages;
    detail::setLangData({});
    langVersion = QStringLiteral("0");
    langVersionGlobal = QStringLiteral("0");
    helpVersion = QStringLiteral("1");
    langTransSource = QStringLiteral("Human");
    strLangShort = QStringLiteral("en");
    strLang.clear();
    strHelpFile.clear();
    hvCaptionLocal.clear();
    bNoTrans = false;
    setMessages();
}

// A temporary program folder with a preferences store, and the two language files written.
struct LangFolder {
    testsupport::TempProgramFolder folder;
    LangFolder()
    {
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        resetModule();
    }
    QString path(const QString& name) const { return folder.programFolder() + QLatin1Char('/') + name; }
    void local(const QString& text) const { writeFile(path(QStringLiteral("Localization.xml")), text); }
    void global(const QString& text) const { writeFile(path(QStringLiteral("LocalizationGlobal.xml")), text); }
};

// The shipped language files, English loaded as at start-up.
struct ShippedLanguages : LangFolder {
    ShippedLanguages()
    {
        modLanguages::createLanguageFiles();
        modLanguages::aLangList = modLanguages::ListLangs();
        modLanguages::strLang = QStringLiteral("English - English");
        modLanguages::LoadLang(modLanguages::strLang);
    }
};

// Runs a test started from a working folder two levels deep: the exports must land in the
// program folder's "Files", never beside or above the working folder.
struct WorkingFolder {
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    WorkingFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("a/b"));
        QDir::setCurrent(dir.path() + QStringLiteral("/a/b"));
    }
    ~WorkingFolder() { QDir::setCurrent(old); }
    QString files(const QString& name) const { return modTessaly::programFolder() + QStringLiteral("/Files/") + name; }
    // Nothing was written below the temporary folder the program was started in.
    bool untouched() const
    {
        return QDir(dir.path() + QStringLiteral("/a/b")).isEmpty() &&
               !QFile::exists(dir.path() + QStringLiteral("/Files"));
    }
};

} // namespace langtest

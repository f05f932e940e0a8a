// Fresh language files from the translation-file service.
#include "LangText.h"
#include "app/modHalvern.h"
#include "localization/modProgramSpecific_lang.h"
#include "modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QUrl>

namespace modLanguages {

using namespace detail;

namespace {

// Every language of the file in hand is still in the reply, and one that had items still has
// some. A reply cut exactly at the end of a group looks whole, and its higher version would keep
// it at every start: the languages after the cut would be gone for good; so would a language whose
// group came back with its items emptied.
bool keepsEveryLanguage(const QString& current, const QString& reply)
{
    QStringList offered;
    QStringList filled;
    walkGroups(reply, [&](const LangGroup& g) {
        offered.append(g.name.trimmed());
        if (hasItems(g))
            filled.append(g.name.trimmed());
        return false;
    });
    bool all = true;
    walkGroups(current, [&](const LangGroup& g) {
        const QString name = g.name.trimmed();
        if (name.isEmpty())
            return false;
        all = (hasItems(g) ? filled : offered).contains(name, Qt::CaseInsensitive);
        return !all;
    });
    return all;
}

// A file that could not be written keeps its old content; the user is told, as nothing else
// would show that the download was in vain.
bool written(const QString& path, const platform::SaveResult& result)
{
    if (!result)
        tell(fileNotWritten(path, result));
    return result.ok;
}

enum class Got { Replaced, Kept, Cancelled };

// A reply replaces the file only when it is a whole language file that keeps every language of
// the file in hand; an error page, a cut-off reply or a connection error leaves the file as it was.
// The file is replaced in one step.
Got downloadOne(const QString& fileName, int docId, const QString& version, bool zeroIdAllowed)
{
    const QString path = languageFilePath(fileName);
    if (path.isEmpty())
        return Got::Kept;
    if (zeroIdAllowed && docId == 0) // the service holds no such document
        return written(path, writeFileAtomically(path, QByteArray(" "))) ? Got::Replaced : Got::Kept;
    const QString url = modHalvern::hvTranslationURL + QStringLiteral("/view.asp?doc_id=") + QString::number(docId) +
                        QStringLiteral("&version=") + QString::fromLatin1(QUrl::toPercentEncoding(version));
    const modUsefulFunctions::FetchResult reply = modUsefulFunctions::fetch(url, nullptr, 0, 30);
    if (reply.cancelled)
        return Got::Cancelled;
    if (!reply.succeeded() || reply.status != 200 || !isCompleteLanguageFile(reply.text) ||
        !keepsEveryLanguage(readUtf8File(path), reply.text))
        return Got::Kept;
    return written(path, writeFileAtomically(path, reply.text.trimmed().toUtf8())) ? Got::Replaced : Got::Kept;
}

Got downloadLocal()
{
    return downloadOne(QStringLiteral("Localization.xml"), modProgramSpecific::hvLanguageID, langVersion, true);
}

Got downloadShared()
{
    return downloadOne(QStringLiteral("LocalizationGlobal.xml"), 100, langVersionGlobal, false);
}

Got downloadHelp()
{
    return downloadOne(QStringLiteral("Help.xml"), modProgramSpecific::hvLanguageHelpID, helpVersion, true);
}

} // namespace

bool DownloadLanguageLocal()
{
    return downloadLocal() == Got::Replaced;
}

bool downloadLanguageShared()
{
    return downloadShared() == Got::Replaced;
}

bool DownloadLanguageHelp()
{
    return downloadHelp() == Got::Replaced;
}

bool downloadLanguageFiles()
{
    const QString help = languageFilePath(QStringLiteral("Help.xml"));
    const bool helpMissing = !help.isEmpty() && !QFile::exists(help);
    bool ok = true;
    for (Got (*step)() : {helpMissing ? downloadHelp : nullptr, downloadLocal, downloadShared}) {
        if (!step)
            continue;
        const Got got = step();
        // Stopped by the user or the program's end: the rest is not asked for either.
        if (got == Got::Cancelled)
            return false;
        ok = got == Got::Replaced && ok;
    }
    return ok;
}

bool isNewerVersion(const QString& current, const QString& reply)
{
    const qsizetype bar = reply.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    const QString offered = reply.left(bar);
    if (!offered.contains(QLatin1Char('.')) || !current.contains(QLatin1Char('.')))
        return false;
    const auto numbers = [](const QString& v) -> std::optional<std::pair<int, int>> {
        const QStringList p = v.split(QLatin1Char('.'));
        bool ok1 = false, ok2 = false;
        p[0].toInt(&ok1);
        p[1].toInt(&ok2);
        if (!ok1 || !ok2)
            return std::nullopt;
        return std::make_pair(modUsefulFunctions::cInt(p[0]), modUsefulFunctions::cInt(p[1]));
    };
    const auto have = numbers(current);
    const auto newer = numbers(offered);
    // Compared as (major, minor): 2.0 against 1.5 is not an update.
    return have && newer && *have < *newer;
}

} // namespace modLanguages

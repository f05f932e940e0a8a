#include "modHalvern.h"

#include "app/modDoHalvern.h"
#include "app/modProgramSpecific.h"
#include "app/modTessaly.h"
#include "localization/modLanguages.h"

#include <QFile>

// The start-up order lives on the window side: the brand's first steps reach the spell checker
// and the start windows.
namespace modHalvern {

void eventAppOpen()
{
    modDoHalvern::doHalvern();
    modProgramSpecific::doInitProgram();
    modTessaly::setDBPaths();
    // The message table comes before the store, whose failure message is one of its texts.
    modLanguages::setMessages();
    // A damaged store is moved aside first, so a fresh one is made in its place.
    const bool storeTold = modTessaly::checkDatabase();
    const bool storeIsNew = !modTessaly::DBPrefs.isEmpty() && !QFile::exists(modTessaly::DBPrefs);
    if (storeIsNew)
        modTessaly::createDatabase();
    modLanguages::createLanguageFiles();
    modLanguages::aLangList = modLanguages::ListLangs();
    modLanguages::strLang = modTessaly::getPrefsData(QStringLiteral("Language"), modLanguages::constLang());
    if (modLanguages::strLang.isEmpty())
        modLanguages::strLang = QStringLiteral("English - English");
    modLanguages::LoadLang(modLanguages::strLang);
    modLanguages::LoadHelp(modLanguages::strLang);
    // Said in the chosen language, which the store that cannot be written may still hold.
    if (!storeTold && !storeIsNew)
        modTessaly::checkWritable();
}

} // namespace modHalvern

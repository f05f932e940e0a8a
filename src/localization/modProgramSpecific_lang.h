#pragma once
// The localization side of the program-specific module: this program's built-in messages and
// the document ids of its files at the translation-file service.
#include <QString>

namespace modProgramSpecific {

// Document ids of Localization.xml and Help.xml at the translation-file service.
extern int hvLanguageID;
extern int hvLanguageHelpID;

// The program's 77 built-in English message lines "<KEY>text</KEY>", each followed by "\n".
QString setMessagesLocal();

} // namespace modProgramSpecific

#pragma once
// The localization side of the program-specific module: this program's built-in messages and
// the document ids of its files at the translation-file service.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;

namespace modProgramSpecific {

// Document ids of Localization.xml and Help.xml at the translation-file service.
extern int hvLanguageID;
extern int hvLanguageHelpID;

// The program's built-in English message lines "<KEY>text</KEY>", each followed by "\n".
QString setMessagesLocal();

// The English translator file: header, one "en" group with the texts of the given windows
// (window, form key), the built-in messages and every further message key the program looks up,
// in the wording of the shipped English groups.
QString languageFileText(const QList<QPair<QWidget*, QString>>& windows);
// Writes languageFileText of the registered windows to Files/Translation<hvProgNumber>.txt in the
// program folder and opens it.
void makeLanguageFile();
void makeLanguageFile(const QList<QPair<QWidget*, QString>>& windows);
// The registered windows, each created through its instance() when it is not open.
QList<QPair<QWidget*, QString>> translationWindows();
// Registers who supplies the exported windows, in order: the main window "FRMMAIN", "FRMADD",
// "FRMUPDATE", "FRMSETUP", "FRMLOCATION", each through its instance().
void setTranslationWindows(std::function<QList<QPair<QWidget*, QString>>()> provider);

} // namespace modProgramSpecific

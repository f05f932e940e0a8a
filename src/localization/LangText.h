#pragma once
// Shared pieces of the language-file readers: case-blind searching, the group walk, one-line
// element values, file access in the program folder and the bundle's seed texts.
#include "platform/SaveFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QMenuBar;
class QWidget;

namespace modLanguages::detail {

// Index of what in text at or after from, ignoring case; -1 when absent.
int findCI(const QString& text, const QString& what, int from = 0);

struct LangGroup {
    QString text; // from the "<" of <LANGUAGE_GROUP up to its closing tag (excluded)
    QString name; // between the first pair of name tags, untrimmed; empty when a tag is missing
};

// Steps through the groups of a language file in file order. visit returns true to stop.
// A group without its closing tag runs to the end of the text and ends the walk.
void walkGroups(const QString& text, const std::function<bool(const LangGroup&)>& visit);

// Value of a one-line element such as <LOCALIZATION_FILE_VERSION>: the text after the opening
// tag up to the next "<" or ">". nullopt when the opening tag or a closing tag after it is missing.
std::optional<QString> elementValue(const QString& text, const QString& tag);

// The text between a group's <TRANSLATION_ITEMS> and </TRANSLATION_ITEMS>; empty when either
// tag is missing or they stand the wrong way round.
QString itemsPart(const QString& group);

// The first group whose name equals name (case ignored), or nullopt.
std::optional<LangGroup> findGroup(const QString& text, const QString& name);

// Splits at CR LF, LF and CR alike.
QStringList splitLines(const QString& text);

// The file name inside the program folder (created when missing); empty without one.
QString languageFilePath(const QString& fileName);
// Whole file decoded as UTF-8; empty when it cannot be read (a FIFO or another special file in its
// place is not opened).
QString readUtf8File(const QString& path);
// Writes bytes as the whole new content (written aside, then renamed into place); a failure keeps
// the old file.
platform::SaveResult writeFileAtomically(const QString& path, const QByteArray& bytes);

// The bundle's texts by file name ("Localization1.txt", "LocalizationGlobal.txt", "HelpEN.txt"),
// byte for byte; empty when missing.
QByteArray bundleText(const QString& fileName);
// Test seam: replaces a bundle text until reset with nullopt.
void setBundleTextOverride(const QString& fileName, std::optional<QByteArray> bytes);

// Installs a new loaded language (one atomic swap).
void setLangData(const QStringList& lines);

// "major.minor" as two numbers ("1.00" is (1, 0), "2" is (2, 0)); nullopt when not numeric.
std::optional<std::pair<int, int>> parseVersion(const QString& text);
// The version of a language file's <LOCALIZATION_FILE_VERSION> element, parsed.
std::optional<std::pair<int, int>> fileVersion(const QString& fileText);
// A whole language file: starts with "<?xml" after trimming, holds at least one group, closes
// every group before the next opens and ends with the last group's closing tag.
bool isCompleteLanguageFile(const QString& text);
// A language file's text (current) is kept over the bundle copy: it is a complete language file
// whose version is the same as the bundle's or newer.
bool keepsOverBundle(const QString& current, const QByteArray& bundle);
// Seeds a language file from a bundle text: written when the file is missing, is not a complete
// language file, or has a lower file version than the bundle copy. A file downloaded with the
// same or a newer version is kept. Fails when a needed write failed.
platform::SaveResult seedFromBundle(const QString& path, const QByteArray& bundle);
// The items of a group hold something: a group whose items were emptied is no language.
bool hasItems(const LangGroup& group);

// Replaces the first occurrence of what, ignoring case.
QString replaceFirstCI(const QString& text, const QString& what, const QString& with);

// Names shared by window translation and the translator export.
// The key of a control: a member of a control array (dynamic property "index") above 0 carries
// its index after the name.
QString controlKey(const QString& formKey, const QWidget* control);
// A menu is named by its QMenu's objectName (or its action's, for a plain action on the bar).
QString actionName(const QAction* action);
// The window's own menu bar, or null; never creates one.
QMenuBar* menuBarOf(QWidget* window);

} // namespace modLanguages::detail

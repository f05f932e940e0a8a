#pragma once
// Text lookup by key in the chosen language, the built-in English table and window translation.
//
// The loaded language and the built-in table are immutable snapshots swapped in one step, so
// getCaption/getMessage may be called from background jobs while the GUI thread loads a language.
// Every other module value belongs to the GUI thread.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QUrl;
class QWidget;
namespace platform {
struct SaveResult;
}
namespace modUsefulFunctions {
struct FetchResult;
}

namespace modLanguages {

// Module values (start values as the program starts).
extern QStringList aLangList;    // language names offered by the chooser; set once at start-up
extern QString strLang;          // the chosen language's group name
extern QString frmCallingName;   // form key of the window that opened the chooser, or "Startup"
extern QPointer<QWidget> frmCalling;
extern bool bNoTrans;            // windows keep their own, untranslated texts while true
extern bool bChoseLang;          // set when a language is confirmed; nothing reads it
extern QString hvCaptionLocal;   // the HVPROGNAME text found by the last translation
extern QString langVersion;      // file version of Localization.xml ("0" before any load)
extern QString langVersionGlobal;
extern QString helpVersion;      // version of the file the help page was built from ("1")
extern QString langTransSource;  // "Human" or "Computer" as the loaded group says
extern QString strLangShort;     // language code at the first xml:lang= of Localization.xml ("en")
extern QString strHelpFile;     // the help page (HTML)

QString constLang();
void setMessages();
void createLanguageFiles();
QStringList ListLangs();
void LoadLang(const QString& language);
void LoadHelp(const QString& language);

// The 56 names offered when no language file exists.
QStringList builtInLanguageNames();

// The loaded item lines (the current snapshot) and the built-in table as "KEY|text" entries.
QStringList aLangData();
QStringList aMessages();

// The text of key in the chosen language, else the built-in English text, else empty.
QString getCaption(const QString& key);
// getCaption, or english when neither the language nor the built-in table has a text; for texts
// whose English wording lives beside their one user.
QString captionOr(const QString& key, const QString& english);
// The word that follows a count: for 1 the singular under pluralKey + "_ONE" (English built in for
// the status-line counts), else the text of pluralKey. "1 Videos" reads "1 Video".
QString countCaption(qint64 count, const QString& pluralKey);
// Why the file at path was not written, in the chosen language: that the disk is full, or the
// system's reason.
QString fileNotWritten(const QString& path, const platform::SaveResult& result);
// Opens a file the user asked to export with its default program; when none opens it, the user is
// told where it was written. False then.
bool openExport(const QString& path);
// One action, one message: while one lives, what tell() is given (each file an action could not
// write or open) is gathered, and shown in one box when the last one goes, or, where the action
// handed something to the desktop's opener, once every such opener has given its word (its refusal
// goes into the same box).
struct Gathering;
class GatheredMessages {
public:
    GatheredMessages();
    ~GatheredMessages();
    GatheredMessages(const GatheredMessages&) = delete;
    GatheredMessages& operator=(const GatheredMessages&) = delete;

private:
    std::shared_ptr<Gathering> m_gathering;
};
// Shows text in a box, or gathers it for the action's one box.
void tell(const QString& text);
// What the user is told when nothing opened url on the desktop (no web browser for an address, no
// program for a file), in the chosen language, naming the address or the file.
QString notOpenedText(const QUrl& url);
// Lends platform::openUrl its telling of an opening that failed: notOpenedText (or the caller's
// own words) through tell(), so an action that gathers its messages gathers this one too, also
// when the desktop's opener refuses after the action has returned. Called at start-up, before
// anything is opened.
void installOpenFailureTeller();
// What a fetch that brought no reply came to, in the chosen language ("Connection Error" and the
// rest), for a message that tells the user; a reply's own text as it came.
QString fetchErrorText(const modUsefulFunctions::FetchResult& result);
// The brand's web-site caption (the toolbar's web-site button, "[Website]") in the chosen language:
// this brand's caption is translated under MSG_WEBSITE01; another brand's caption stands as given.
QString websiteCaption();
// The built-in English text of key exactly as stored; empty when the table has none.
QString getMessage(const QString& key);
// Shows the text of MSG_<key> in a one-button box ("Message not found" when there is none).
void myMsgBox(const QString& key);
// Translates a window's title and controls under its form key. The window keeps the key, so a
// later change of language translates it again (translateOpenWindows).
void translateForm(QWidget* window, const QString& formKey);
// After a change of language: every window translated before and not among done is translated
// again under its own form key, so no window open at the time stays in the language before.
void translateOpenWindows(const QList<QWidget*>& done);
// Puts the chosen language's category names in place of the English ones.
QString transCat(const QString& text);

// Help page builders; each leaves its page in strHelpFile.
void LoadHelpLocal();
void LoadHelpLocalNew(const QString& language);
// The help page of a language from the source the help window reads: the help item of the
// bundle's localization text, else a downloaded Help.xml, else for English the built-in help.
// None when there is no source (the help must be downloaded first): strHelpFile stays as it is.
// Only the help window's opening seeds Localization.xml from the bundle first (LoadHelpLocalNew);
// otherwise (a language pick) nothing is written, and the page is the one the seeding would give.
enum class HelpSource { None, LanguageFile, BuiltIn };
enum class HelpSeeding { None, SeedLanguageFile };
HelpSource loadHelpPage(const QString& language, HelpSeeding seeding = HelpSeeding::None);

// Language-file download from the translation-file service. Each is true when its file was
// replaced by a complete language file; a broken reply leaves the old file in place.
bool DownloadLanguageLocal();
bool downloadLanguageShared();
bool DownloadLanguageHelp();
bool downloadLanguageFiles();
// The version-check reply "major.minor|..." names a newer version than current.
bool isNewerVersion(const QString& current, const QString& reply);

// Translator exports.
QString getLangXML(QWidget* window, const QString& formKey);
QString getLangShort(const QString& languageName);
QStringList ListLangsShort();
void makeTransTemplate();
void LaunchTransWindows(const QString& text);
QString googleLangString();
// The program folder, where HelpEN.xml and langs.txt are looked for and written (never the folder
// the program happened to be started from), and its "Files" folder for the translator exports.
// Empty without a program folder.
QString defaultFolder();
QString exportsFolder();

} // namespace modLanguages

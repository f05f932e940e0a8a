// Translator exports: window texts as language-file items, the empty template for translators,
// the language-code lookup and the machine-translation helpers.
#include "LangText.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "localization/modProgramSpecific_lang.h"
#include "modLanguages.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>

namespace modLanguages {

using namespace detail;

namespace {

// True for texts that make no translatable caption: empty, "Untitled", "-" or a single blank,
// compared without case, so "UNTITLED" is skipped too.
bool isSkipText(const QString& text)
{
    for (const char* skip : {"", "Untitled", "-", " "})
        if (text.compare(QLatin1String(skip), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One language-file item with its key in upper case: key "Main_cmdOk" and text "OK" give
// "<MAIN_CMDOK>OK</MAIN_CMDOK>" and a line end. The text goes in as it is, with nothing escaped.
QString itemLine(const QString& key, const QString& text)
{
    const QString k = key.toUpper();
    return QLatin1Char('<') + k + QLatin1Char('>') + text + QStringLiteral("</") + k + QStringLiteral(">\n");
}

} // namespace

// Shared with the English export below.
QString exportHeader(const QString& version, const QString& description)
{
    // The head every export starts with: %1 takes the file version and %2 the description, both
    // put in unescaped.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n<LOCALIZATION_FILE_INFO>\n"
                          "<LOCALIZATION_FILE_VERSION>%1</LOCALIZATION_FILE_VERSION>\n</LOCALIZATION_FILE_INFO>\n"
                          "<DESCRIPTION>%2</DESCRIPTION>\n"
                          "<VARIABLES>Items in brackets like [ProgramName] are variable and should not be "
                          "translated</VARIABLES>\n</XML_DIZ_INFO>\n<VERSION_NOTES>1.0 Added English</VERSION_NOTES>\n")
        .arg(version, description);
}

// Writes the export into the exports folder and opens it; a file that cannot be written is told
// and not opened.
void writeExportAndOpen(const QString& fileName, const QString& text)
{
    const QString folder = exportsFolder();
    // Without a program folder there is nowhere to write, so nothing is written and nothing is
    // told.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder); // a folder that cannot be made fails the write below, which is told
    const QString path = folder + QLatin1Char('/') + fileName;
    // Written in one step, so a failed write leaves any earlier export of that name as it was.
    const platform::SaveResult saved = writeFileAtomically(path, text.toUtf8());
    if (!saved) {
        tell(fileNotWritten(path, saved));
        return;
    }
    // The result is not needed here: when no program opens the file, openExport has already told
    // the user where it is.
    openExport(path);
}

// platform::openFile gets the box text ready-made, with %1 filled by the shown path. The English
// wording stands in when MSG_EXPORT03 has no text in either table.
bool openExport(const QString& path)
{
    // Written all the same: when nothing opens it, the user learns where it is.
    return platform::openFile(
        path, platform::boxMessage(captionOr(QStringLiteral("MSG_EXPORT03"),
                                             QStringLiteral("The file %1 was written, but no program could be "
                                                            "found to open it.")),
                                   {platform::shownPath(path)}));
}

QString exportsFolder()
{
    const QString folder = defaultFolder();
    // The exports go to "<program folder>/Files". Without a program folder there is no exports
    // folder.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Files");
}

// Builds the item lines of one window: its title unless it reads "Untitled", then each named child
// control that holds no data, then the menu bar. A null window gives no lines.
QString getLangXML(QWidget* window, const QString& formKey)
{
    if (!window)
        return QString();
    // Keys of tabs, toolbar actions and menu items are the form key, an underscore and their own
    // name. The other controls' keys come from controlKey.
    const QString k = formKey + QLatin1Char('_');
    QString out;
    if (window->windowTitle().compare(QStringLiteral("Untitled"), Qt::CaseInsensitive) != 0)
        out += itemLine(formKey + QStringLiteral("_CAPTION"), window->windowTitle());

    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A control that shows data is never translated: what it shows is no text to translate.
        if (w->objectName().isEmpty() || w->property("holdsData").toBool())
            continue;
        const QString key = controlKey(formKey, w);

        QString caption;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            caption = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A tool button that shows a default action takes its text from that action, so it
            // gives no item of its own.
            auto* tool = qobject_cast<QToolButton*>(w);
            if (!tool || !tool->defaultAction())
                caption = button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            caption = group->title();
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // Each tab is keyed by its index: tab 0 of "tabMain" on form "Main" is
            // "Main_tabMain0". caption stays empty, so the check below writes nothing more for the
            // tab widget itself.
            for (int p = 0; p < tabs->count(); ++p)
                if (!isSkipText(tabs->tabText(p)))
                    out += itemLine(k + tabs->objectName() + QString::number(p), tabs->tabText(p));
        } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
            for (QAction* a : bar->actions()) {
                // Separators, unnamed actions and actions that hold a widget give no item.
                if (a->isSeparator() || a->objectName().isEmpty() || qobject_cast<QWidgetAction*>(a))
                    continue;
                if (!isSkipText(a->text()))
                    out += itemLine(k + a->objectName(), a->text());
            }
        }
        if (!isSkipText(caption))
            out += itemLine(key, caption);
    }

    // Menus are read one level deep: the top-level entries and the entries of their menus, but not
    // the items inside submenus.
    if (QMenuBar* bar = menuBarOf(window)) {
        for (QAction* top : bar->actions()) {
            if (top->isSeparator())
                continue;
            if (!actionName(top).isEmpty() && !isSkipText(top->text()))
                out += itemLine(k + actionName(top), top->text());
            if (!top->menu())
                continue;
            for (QAction* item : top->menu()->actions())
                if (!item->isSeparator() && !actionName(item).isEmpty() && !isSkipText(item->text()))
                    out += itemLine(k + actionName(item), item->text());
        }
    }
    // Mnemonic markers are removed from every line at once, so "&File" is exported as "File".
    out.remove(QLatin1Char('&'));
    return out;
}

// Reads the code from LocalizationGlobal.xml only. The result is empty when that file, the group
// or its xml:lang= is missing.
QString getLangShort(const QString& languageName)
{
    const QString path = languageFilePath(QStringLiteral("LocalizationGlobal.xml"));
    if (path.isEmpty() || !QFile::exists(path))
        return QString();
    const auto group = findGroup(readUtf8File(path), languageName);
    if (!group)
        return QString();
    // The nearest xml:lang= before the name, and the text between the quotes that follow it.
    const int nameAt = findCI(group->text, QStringLiteral("<LANGUAGE_NAME>"));
    // With no <LANGUAGE_NAME> the text searched is empty, so no code is found.
    const QString before = group->text.left(nameAt < 0 ? 0 : nameAt);
    const qsizetype attrAt = before.lastIndexOf(QStringLiteral("xml:lang="), -1, Qt::CaseInsensitive);
    if (attrAt < 0)
        return QString();
    // For `xml:lang="fr">` the split gives "xml:lang=", "fr" and ">", so the code is "fr". With no
    // quote after the attribute the result is empty.
    return before.mid(attrAt).split(QLatin1Char('"')).value(1);
}

QStringList ListLangsShort()
{
    // The twelve languages of the translator template, written in this order.
    return {QStringLiteral("English - English"),      QStringLiteral("Chinese (Simplified) - 中文（简体）"),
            QStringLiteral("Dutch - Nederlands"),     QStringLiteral("French - Français"),
            QStringLiteral("German - Deutsch"),       QStringLiteral("Italian - Italiano"),
            QStringLiteral("Japanese - 日本"),        QStringLiteral("Korean - 한국의"),
            QStringLiteral("Portuguese - Português"), QStringLiteral("Russian - Русский"),
            QStringLiteral("Spanish - Español"),      QStringLiteral("Swedish - Svenska")};
}

void makeTransTemplate()
{
    QString text = exportHeader(QStringLiteral("1.00"), QStringLiteral("This file contains translations for ") +
                                                            modHalvern::hvProgName + QStringLiteral(" software"));
    for (const QString& name : ListLangsShort()) {
        const bool english = name.compare(QStringLiteral("English - English"), Qt::CaseInsensitive) == 0;
        // A language with no code in LocalizationGlobal.xml gets an empty xml:lang.
        text += QStringLiteral("<LANGUAGE_GROUP xml:lang=\"") + getLangShort(name) + QStringLiteral("\">\n");
        text += QStringLiteral("<LANGUAGE_NAME>") + name + QStringLiteral("</LANGUAGE_NAME>\n");
        // Only English is marked as a human translation. The other groups start as machine
        // translations with no items.
        text += english ? QStringLiteral("<TRANSLATION_SOURCE>Human</TRANSLATION_SOURCE>\n")
                        : QStringLiteral("<TRANSLATION_SOURCE>Computer</TRANSLATION_SOURCE>\n");
        text += QStringLiteral("<TRANSLATION_ITEMS>\n\n</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n");
    }
    writeExportAndOpen(QStringLiteral("Localization.txt"), text);
}

void LaunchTransWindows(const QString&)
{
    // The text is not used: only the translation page is opened on the desktop.
    platform::openUrl(QUrl(QStringLiteral("https://translate.google.com/")));
}

QString googleLangString()
{
    // No fragment is given for English, or before any language code is known.
    if (strLangShort.isEmpty() || strLangShort.compare(QStringLiteral("en"), Qt::CaseInsensitive) == 0)
        return QString();
    const QString& site = modHalvern::hvWebsiteURL;
    // Only sites whose address contains one of these two names, case aside, get the
    // page-translation fragment. For code "fr" it is "#googtrans/en/fr".
    if (site.contains(QStringLiteral("tessaly"), Qt::CaseInsensitive) ||
        site.contains(QStringLiteral("vozevaduriruvez"), Qt::CaseInsensitive))
        return QStringLiteral("#googtrans/en/") + strLangShort;
    return QString();
}

} // namespace modLanguages

namespace modProgramSpecific {

namespace {

// The message keys the program looks up beyond its built-in lines (texts whose English stands
// beside their one user, the singulars of counts, region names, the shared windows' messages), as
// the shipped English groups hold them. Keys already in written are left out.
QString otherMessageLines(const QString& written)
{
    using namespace modLanguages::detail;
    // The upper-cased key of a line that starts with "<MSG_", case aside: "<msg_ok>OK</msg_ok>"
    // gives "MSG_OK". Any other line gives an empty key, which is never taken.
    const auto keyOf = [](const QString& line) {
        const qsizetype gt = line.indexOf(QLatin1Char('>'));
        return gt > 1 && line.startsWith(QStringLiteral("<MSG_"), Qt::CaseInsensitive) ? line.mid(1, gt - 1).toUpper()
                                                                                       : QString();
    };
    QSet<QString> seen;
    // Every key already written goes in here, so no message key appears twice in the file.
    for (const QString& line : splitLines(written))
        seen.insert(keyOf(line));
    QString out;
    // Localization1.txt is read first, so where both bundle files hold a key, its English line is
    // the one kept.
    for (const char* file : {"Localization1.txt", "LocalizationGlobal.txt"}) {
        const auto english =
            findGroup(QString::fromUtf8(bundleText(QLatin1String(file))), QStringLiteral("English - English"));
        if (!english)
            continue;
        for (const QString& line : splitLines(itemsPart(english->text))) {
            const QString key = keyOf(line);
            if (key.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

// A function-local static: empty until setTranslationWindows is called, then holding that one
// provider until it is replaced.
std::function<QList<QPair<QWidget*, QString>>()>& windowsProvider()
{
    static std::function<QList<QPair<QWidget*, QString>>()> provider;
    return provider;
}
} // namespace

void setTranslationWindows(std::function<QList<QPair<QWidget*, QString>>()> provider)
{
    windowsProvider() = std::move(provider);
}

// Assembles the English export: the header, one English group holding every window's items, the
// built-in message lines, then the remaining message keys. A null window adds nothing.
QString languageFileText(const QList<QPair<QWidget*, QString>>& windows)
{
    QString text = modLanguages::exportHeader(
        QStringLiteral("1.0"),
        QStringLiteral("This files containts translations for program components that are shared "
                       "by all of our programs."));
    text += QStringLiteral("<LANGUAGE_GROUP xml:lang=\"en\">\n<LANGUAGE_NAME>English</LANGUAGE_NAME>\n"
                           "<TRANSLATION_ITEMS>\n");
    for (const auto& w : windows)
        text += modLanguages::getLangXML(w.first, w.second);
    text += setMessagesLocal();
    // Given the text built so far, so message keys already written by the windows or by
    // setMessagesLocal are not added again.
    text += otherMessageLines(text);
    text += QStringLiteral("</TRANSLATION_ITEMS>\n</LANGUAGE_GROUP>\n");
    return text;
}

QList<QPair<QWidget*, QString>> translationWindows()
{
    // With no provider set there are no windows, and the export then holds only the message lines.
    return windowsProvider() ? windowsProvider()() : QList<QPair<QWidget*, QString>>{};
}

void makeLanguageFile()
{
    makeLanguageFile(translationWindows());
}

void makeLanguageFile(const QList<QPair<QWidget*, QString>>& windows)
{
    // For program number 3 the file is "Translation3.txt" in the exports folder.
    modLanguages::writeExportAndOpen(QStringLiteral("Translation") + QString::number(modHalvern::hvProgNumber) +
                                         QStringLiteral(".txt"),
                                     languageFileText(windows));
}

} // namespace modProgramSpecific

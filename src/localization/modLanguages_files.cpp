// The language files in the program folder: seeding from the bundle, the list of languages and
// loading one language.
#include "LangText.h"
#include "app/modTessaly.h"
#include "modLanguages.h"

#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QFile>
#include <QFileInfo>

namespace modLanguages {

using namespace detail;

namespace {
const QString kLocal = QStringLiteral("Localization.xml");
const QString kGlobal = QStringLiteral("LocalizationGlobal.xml");
const QString kHelp = QStringLiteral("Help.xml");
const QString kBundleLocal = QStringLiteral("Localization1.txt");
const QString kBundleGlobal = QStringLiteral("LocalizationGlobal.txt");

// Major and minor version run together ("10" for 1.0), as the LangVersion preference stores it.
QString programVersionText()
{
    return QString::number(CORVANE_VERSION_MAJOR) + QString::number(CORVANE_VERSION_MINOR);
}
// No character in name ends a line where a list lays it out.
bool onOneLine(const QString& name)
{
    for (const QChar c : name)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0b) || c == QChar(0x0c) ||
            c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029) || (c >= QChar(0x1c) && c <= QChar(0x1e)))
            return false;
    return true;
}
} // namespace

QStringList builtInLanguageNames()
{
    return QStringList{
        QStringLiteral("English - English"),
        QStringLiteral("Afrikaans - Afrikaans"),
        QStringLiteral("Albanian - Shqipe"),
        QStringLiteral("Arabic - العربية"),
        QStringLiteral("Armenian - Հայերեն"),
        QStringLiteral("Azerbaijani - Azərbaycan"),
        QStringLiteral("Basque - Euskal"),
        QStringLiteral("Belarusian - Беларуская"),
        QStringLiteral("Bulgarian - Български"),
        QStringLiteral("Catalan - Català"),
        QStringLiteral("Croatian - Hrvatski"),
        QStringLiteral("Chinese (Traditional) - 中文（繁體）"),
        QStringLiteral("Chinese (Simplified) - 中文（简体）"),
        QStringLiteral("Czech - Čeština"),
        QStringLiteral("Danish - Dansk"),
        QStringLiteral("Dutch - Nederlands"),
        QStringLiteral("Estonian - Estlands"),
        QStringLiteral("Filipino - Filipino"),
        QStringLiteral("Finnish - Suomi"),
        QStringLiteral("French - Français"),
        QStringLiteral("Galician - Galego"),
        QStringLiteral("Georgian - ქართული"),
        QStringLiteral("German - Deutsch"),
        QStringLiteral("Greek - Ελληνικά"),
        QStringLiteral("Hatian Creole - Hatian kreyòl"),
        QStringLiteral("Hebrew - עברית"),
        QStringLiteral("Hindi - हिन्दी"),
        QStringLiteral("Hungarian - Magyar"),
        QStringLiteral("Indonesian - Bahasa Indonesia"),
        QStringLiteral("Italian - Italiano"),
        QStringLiteral("Japanese - 日本語"),
        QStringLiteral("Korean - 한국어"),
        QStringLiteral("Latvian - Latviešu"),
        QStringLiteral("Lithuanian - Lietuvių"),
        QStringLiteral("Macedonian - Македонски"),
        QStringLiteral("Malay - Melayu"),
        QStringLiteral("Maltese - Malti"),
        QStringLiteral("Norwegian - Norsk"),
        QStringLiteral("Persian - فارسی"),
        QStringLiteral("Polish - Polish"),
        QStringLiteral("Portuguese - Português"),
        QStringLiteral("Romanian - Român"),
        QStringLiteral("Russian - Русский"),
        QStringLiteral("Serbian - Српски"),
        QStringLiteral("Slovak - Slovenský"),
        QStringLiteral("Slovenian - Slovenski"),
        QStringLiteral("Spanish - Español"),
        QStringLiteral("Swahili - Swahili"),
        QStringLiteral("Swedish - Svenska"),
        QStringLiteral("Thai - ไทย"),
        QStringLiteral("Turkish - Türkçe"),
        QStringLiteral("Ukrainian - Українська"),
        QStringLiteral("Urdu - اردو"),
        QStringLiteral("Vietnamese - Tiếng Việt"),
        QStringLiteral("Welsh - Cymru"),
        QStringLiteral("Yiddish - ייִדיש"),
    };
}

void createLanguageFiles()
{
    const QString version = programVersionText();
    const QString global = languageFilePath(kGlobal);
    const QString local = languageFilePath(kLocal);
    const QString help = languageFilePath(kHelp);
    if (global.isEmpty())
        return;

    // A new program version drops the downloaded help (it may describe the old program); the two
    // language files are then measured against the bundle copies below. A help file that is not a
    // whole language file (a write that broke off) goes too, so it is downloaded again; the one
    // blank of "no such document" stays.
    // A store that cannot be read says nothing about the version: the downloaded help stays.
    const modTessaly::PrefsValue stored = modTessaly::readPrefsData(QStringLiteral("LangVersion"));
    const bool newVersion =
        stored.status != modTessaly::PrefsValue::Unreadable &&
        (stored.status == modTessaly::PrefsValue::Stored ? stored.value : QStringLiteral("0.0")) != version;
    if (newVersion ||
        (QFile::exists(help) && !isCompleteLanguageFile(readUtf8File(help)) && QFileInfo(help).size() != 1))
        QFile::remove(help);

    const QByteArray bundleLocal = bundleText(kBundleLocal);
    const QByteArray bundleGlobal = bundleText(kBundleGlobal);
    if (bundleLocal.isEmpty() || bundleGlobal.isEmpty())
        return;
    // An empty or damaged language file is made anew from the bundle at every call, whatever the
    // version says; a whole one of the same or a newer version is kept.
    bool seededAll = true;
    for (const auto& [path, bundle] : {std::pair{global, bundleGlobal}, std::pair{local, bundleLocal}}) {
        const platform::SaveResult seeded = seedFromBundle(path, bundle);
        if (seeded)
            continue;
        seededAll = false;
        // An older whole file still serves: its refresh is nothing the user asked for, and is tried
        // again at the next call. Told only where the language cannot be read without the file.
        if (QFile::exists(path) && isCompleteLanguageFile(readUtf8File(path)))
            continue;
        // Without a folder to write in, the preferences store has told the user already.
        if (QFileInfo(QFileInfo(path).absolutePath()).isDir())
            platform::msgBox(fileNotWritten(path, seeded));
        return;
    }
    if (!seededAll)
        return;
    if (newVersion) {
        // Only a note for the next start, which seeds the files again when it is missing: a
        // refusal here is not the user's change, and the store's trouble is told where it is met.
        const modTessaly::QuietRefusal quiet;
        modTessaly::savePrefsData(QStringLiteral("LangVersion"), version);
    }
}

QStringList ListLangs()
{
    const QString local = languageFilePath(kLocal);
    const QByteArray bundleLocal = bundleText(kBundleLocal);
    if (!local.isEmpty() && !bundleLocal.isEmpty())
        seedFromBundle(local, bundleLocal);

    if (local.isEmpty() || !QFile::exists(local))
        return builtInLanguageNames();

    const QString text = readUtf8File(local);
    QString joined;
    walkGroups(text, [&](const LangGroup& g) {
        joined += g.name + QLatin1Char('|');
        return false;
    });
    // No empty or blank name: it would be an empty row in the chooser. Nor a name the chooser cannot
    // show on one line: a name of more than a title's characters or with a line end is no language
    // a user would pick, only what a broken or hostile file put there.
    QStringList names;
    for (const QString& name : joined.split(QLatin1Char('|')))
        if (!name.trimmed().isEmpty() && name.size() <= platform::kTitleChars && onOneLine(name))
            names.append(name);
    return names;
}

void LoadLang(const QString& language)
{
    QString name = language;
    const qsizetype star = name.indexOf(QLatin1Char('*'));
    if (star >= 0)
        name.remove(star, 1);

    const QString localPath = languageFilePath(kLocal);
    if (localPath.isEmpty() || !QFile::exists(localPath))
        return;
    const QString l = readUtf8File(localPath);

    if (auto v = elementValue(l, QStringLiteral("LOCALIZATION_FILE_VERSION")))
        langVersion = *v;

    const int q = findCI(l, QStringLiteral("xml:lang="));
    if (q >= 0) {
        const int gt = int(l.indexOf(QLatin1Char('>'), q));
        QString code = l.mid(q, std::min(gt < 0 ? 99 : gt - q + 1, 99));
        code.remove(QStringLiteral("xml:lang="), Qt::CaseInsensitive);
        code.remove(QLatin1Char('"'));
        code.remove(QLatin1Char('<'));
        code.remove(QLatin1Char('>'));
        strLangShort = code;
    } else {
        strLangShort.clear();
    }

    bool found = false;
    QString localPart;
    if (auto g = findGroup(l, name)) {
        found = true;
        if (auto src = elementValue(g->text, QStringLiteral("TRANSLATION_SOURCE")))
            langTransSource = *src;
        localPart = itemsPart(g->text);
    }

    QString globalPart;
    const QString globalPath = languageFilePath(kGlobal);
    if (!globalPath.isEmpty() && QFile::exists(globalPath)) {
        const QString gtext = readUtf8File(globalPath);
        if (auto v = elementValue(gtext, QStringLiteral("LOCALIZATION_FILE_VERSION")))
            langVersionGlobal = *v;
        if (auto g = findGroup(gtext, name)) {
            found = true;
            globalPart = itemsPart(g->text);
        }
    }

    if (found)
        setLangData(splitLines(localPart + QLatin1Char('\n') + globalPart));
}

QString defaultFolder()
{
    return modTessaly::programFolder();
}

} // namespace modLanguages

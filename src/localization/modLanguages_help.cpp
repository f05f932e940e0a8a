// The help page: built from a help group of a language file into one HTML page with a table of
// contents that links to the <h1> sections.
#include "LangText.h"
#include "app/modHalvern.h"
#include "modLanguages.h"
#include "platform/OutsideText.h"

#include <QDir>
#include <QFile>

namespace modLanguages {

using namespace detail;

namespace {

const QString kHelpOpen = QStringLiteral("<APP_HELP_HTML>");
const QString kHelpClose = QStringLiteral("</APP_HELP_HTML>");

enum class Contents { FontFrame, Plain };

enum class Values { AsText, Escaped };

// The brand's values, and the web site's caption a language file may give. Into the finished page
// they go escaped: they are text, and the caption is the translation service's.
QString fillPlaceholders(QString text, const QString& company, Values values = Values::AsText)
{
    const auto value = [values](const QString& v) { return values == Values::Escaped ? v.toHtmlEscaped() : v; };
    text.replace(QStringLiteral("[ProgramName]"), value(modHalvern::hvProgName), Qt::CaseInsensitive);
    text.replace(QStringLiteral("[CompanyName]"), value(company), Qt::CaseInsensitive);
    text.replace(QStringLiteral("[Website]"), value(modLanguages::websiteCaption()), Qt::CaseInsensitive);
    text.replace(QStringLiteral("[WebsiteURL]"), value(modHalvern::hvWebsiteURL), Qt::CaseInsensitive);
    return text;
}

// A heading as an attribute value: quotes and markup cannot leave the attribute. A link and its
// anchor are cut alike, so a heading of any length still finds its section.
QString attr(const QString& heading)
{
    QString out = heading.left(1024).toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// The help text comes from a language file the translation service sends: its markup is shown in
// the bounded shape shownMarkup gives it (no table in a table, no style, no endless word), each
// section and heading on its own, and sections stop once the page is as long as a bounded one.
QString buildPage(const QString& helpText, Contents style, const QString& company)
{
    const QStringList parts = helpText.split(QStringLiteral("<h1>"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    QString links;
    QString body = platform::shownMarkup(parts.value(0));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (links.size() + body.size() > platform::kMarkupChars) {
            body += QChar(0x2026);
            break;
        }
        const QString& part = parts[i];
        const int end = findCI(part, QStringLiteral("</h1>"));
        const QString heading = end < 0 ? QString() : part.left(end);
        links += QStringLiteral("<a href='#") + attr(heading) + QStringLiteral("'>") + platform::shownMarkup(heading) +
                 QStringLiteral("</a><BR>");
        body += QStringLiteral("<a name='") + attr(heading) + QStringLiteral("'></a>") +
                platform::shownMarkup(QStringLiteral("<h1>") + part);
    }
    QString contents = QStringLiteral("<H1>") + getCaption(QStringLiteral("MSG_TOC")).toHtmlEscaped() +
                       QStringLiteral("</H1>") + links;
    if (style == Contents::FontFrame)
        contents = QStringLiteral("<font face='Helvetica'><h3>") + contents + QStringLiteral("</h3></font>");
    const QString page = QStringLiteral("<HTML><HEAD><meta http-equiv='Content-Type' content='text/html; "
                                        "charset=utf-8'></HEAD><BODY>") +
                         contents + body + QStringLiteral("</BODY></HTML>");
    return fillPlaceholders(page, company, Values::Escaped);
}

QString withoutHelpTags(QString text)
{
    text.remove(kHelpOpen, Qt::CaseInsensitive);
    text.remove(kHelpClose, Qt::CaseInsensitive);
    return text;
}

QString withoutFirstStar(QString name)
{
    const qsizetype star = name.indexOf(QLatin1Char('*'));
    if (star >= 0)
        name.remove(star, 1);
    return name;
}

void takeHelpVersion(const QString& text)
{
    if (auto v = elementValue(text, QStringLiteral("LOCALIZATION_FILE_VERSION")))
        helpVersion = *v;
}

} // namespace

void LoadHelp(const QString& language)
{
    const QString name = withoutFirstStar(language);
    const QString path = languageFilePath(QStringLiteral("Help.xml"));
    if (path.isEmpty() || !QFile::exists(path))
        return;
    const QString text = readUtf8File(path);
    takeHelpVersion(text);
    const auto group = findGroup(text, name);
    if (!group) {
        strHelpFile.clear();
        return;
    }
    // In this page "[CompanyName]" names the program, as the downloaded help files expect.
    const QString& company = modHalvern::hvProgName;
    const QString help = withoutHelpTags(fillPlaceholders(itemsPart(group->text), company));
    strHelpFile = buildPage(help, Contents::FontFrame, company);
}

namespace {
// The page of the help item of a localization file's text.
void helpFromLocalText(const QString& text, const QString& language)
{
    const QString name = withoutFirstStar(language);
    if (text.isEmpty())
        return;
    takeHelpVersion(text);

    // The first group of that name that carries the help item; a group without one is passed.
    std::optional<QString> help;
    walkGroups(text, [&](const LangGroup& g) {
        if (g.name.compare(name, Qt::CaseInsensitive) != 0)
            return false;
        const QString items = itemsPart(g.text);
        const int a = findCI(items, kHelpOpen);
        if (a < 0)
            return false;
        const int start = a + int(kHelpOpen.size());
        const int b = findCI(items, kHelpClose, start);
        help = b < 0 ? items.mid(start) : items.mid(start, b - start);
        return true;
    });
    if (!help) {
        strHelpFile.clear();
        return;
    }
    strHelpFile = buildPage(fillPlaceholders(*help, modHalvern::hvCompany), Contents::Plain, modHalvern::hvCompany);
}
} // namespace

void LoadHelpLocalNew(const QString& language)
{
    const QString path = languageFilePath(QStringLiteral("Localization.xml"));
    if (path.isEmpty())
        return;
    const QByteArray bundle = bundleText(QStringLiteral("Localization1.txt"));
    if (!bundle.isEmpty())
        seedFromBundle(path, bundle);
    helpFromLocalText(readUtf8File(path), language);
}

void LoadHelpLocal()
{
    QString text;
    const QString folder = defaultFolder();
    const QString file = folder.isEmpty() ? QString() : folder + QStringLiteral("/HelpEN.xml");
    if (!file.isEmpty() && QFile::exists(file))
        text = readUtf8File(file);
    else
        text = QString::fromUtf8(bundleText(QStringLiteral("HelpEN.txt")));
    if (text.isEmpty())
        return;
    takeHelpVersion(text);
    const auto group = findGroup(text, QStringLiteral("English - English"));
    if (!group) {
        strHelpFile.clear();
        return;
    }
    const QString help = withoutHelpTags(fillPlaceholders(itemsPart(group->text), modHalvern::hvCompany));
    strHelpFile = buildPage(help, Contents::Plain, modHalvern::hvCompany);
}

HelpSource loadHelpPage(const QString& language, HelpSeeding seeding)
{
    if (const QByteArray bundle = bundleText(QStringLiteral("Localization1.txt")); !bundle.isEmpty()) {
        if (seeding == HelpSeeding::SeedLanguageFile) {
            LoadHelpLocalNew(language);
        } else {
            // The page the seeding would give, the file left as it is: the file where the seeding
            // keeps it, else the bundle's copy that would have replaced it.
            const QString current = readUtf8File(languageFilePath(QStringLiteral("Localization.xml")));
            helpFromLocalText(keepsOverBundle(current, bundle) ? current : QString::fromUtf8(bundle), language);
        }
        return HelpSource::LanguageFile;
    }
    if (QFile::exists(languageFilePath(QStringLiteral("Help.xml")))) {
        LoadHelp(language);
        return HelpSource::LanguageFile;
    }
    if (language.compare(constLang(), Qt::CaseInsensitive) == 0) {
        LoadHelpLocal();
        return HelpSource::BuiltIn;
    }
    return HelpSource::None;
}

} // namespace modLanguages

// Module values, the built-in message table and text lookup.
#include "modLanguages.h"

#include "LangText.h"
#include "app/brandDefaults.h"
#include "app/modHalvern.h"
#include "localization/modProgramSpecific_lang.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"

#include <QHash>
#include <QMutex>
#include <QUrl>
#include <memory>
#include <utility>

namespace modLanguages {

QStringList aLangList;
QString strLang;
QString frmCallingName;
QPointer<QWidget> frmCalling;
bool bNoTrans = false;
bool bChoseLang = false;
QString hvCaptionLocal;
QString langVersion = QStringLiteral("0");
QString langVersionGlobal = QStringLiteral("0");
QString helpVersion = QStringLiteral("1");
QString langTransSource = QStringLiteral("Human");
QString strLangShort = QStringLiteral("en");
QString strHelpFile;

namespace {

// The loaded lines with, per upper-cased tag, the value of the first line carrying it: the
// same answer as scanning the lines from the top, without the scan.
struct LangSnapshot {
    QStringList lines;
    QHash<QString, QString> firstValue;
};

// The built-in table: "KEY|text" entries (empty slots kept) and the first text per key.
struct MsgSnapshot {
    QStringList entries;
    QHash<QString, QString> firstText;
};

// Readers take a reference under a short lock and then work on an object nobody changes.
template <class T>
class Published {
public:
    std::shared_ptr<const T> get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }
    void set(std::shared_ptr<const T> value)
    {
        QMutexLocker lock(&m_mutex);
        m_value.swap(value);
    }

private:
    mutable QMutex m_mutex;
    std::shared_ptr<const T> m_value = std::make_shared<const T>();
};

Published<LangSnapshot>& langData()
{
    static Published<LangSnapshot> p;
    return p;
}
Published<MsgSnapshot>& messageTable()
{
    static Published<MsgSnapshot> p;
    return p;
}

// The value of an item line; empty when the opening or the closing tag is missing or they stand
// the wrong way round (such a line still ends the search for its key).
QString itemValue(const QString& line, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    int start = detail::findCI(line, open);
    if (start < 0)
        return QString();
    start += int(open.size());
    const int end = detail::findCI(line, QStringLiteral("</") + tag + QLatin1Char('>'));
    if (end < start)
        return QString();
    return line.mid(start, end - start);
}

// A language file's text as every lookup gives it: the translation service's text is shown in
// boxes, labels, titles and lists, and the longest message with its names filled in fits in a
// box; a longer text is cut there, so no place that shows it lays out more.
QString boundedText(const QString& text)
{
    if (text.size() <= platform::kBoxChars)
        return text;
    qsizetype end = platform::kBoxChars;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

// The module's own message lines, in their fixed order.
const char* const kOwnMessages[][2] = {
    {"MSG_TESSALY04", "Unable to create a preferences database.  Your preferences will not be saved."},
    {"MSG_NOUPDATES", "No updates available."},
    {"MSG_CONNECTION01", "Connection Error - Too many redirects"},
    {"MSG_CONNECTION02", "Connection Error - Infinite redirects"},
    {"MSG_CONNECTION03", "Your proxy requires authentication.  Please configure your proxy settings and try again."},
    {"MSG_CONNECTION04", "Authentication Required"},
    {"MSG_LANGUAGEUPDATE", "The language file has been updated with version"},
    {"MSG_TOC", "Table of Contents"},
    {"MSG_TRANSSOURCE", "Translation Source"},
    {"MSG_COMPUTER", "Computer"},
    {"MSG_HUMAN", "Human"},
    {"MSG_UNKNOWN", "Unknown"},
    {"MSG_HELPDL", "Please wait while the help file is downloaded.  You will only have to do this once."},
    {"MSG_DEFAULTUSER", "Default"},
    {"MSG_DEFAULTUSER2", "You cannot delete the default user."},
    {"MSG_DEFAULTUSER3", "Are you sure you want to delete"},
    {"MSG_PROXY01", "Proxy Enabled"},
    {"MSG_PROXY02", "Proxy Disabled"},
    {"MSG_PROXY03", "Auto Detect"},
    {"MSG_PROXY04", "Manual"},
};

} // namespace

namespace detail {
void setLangData(const QStringList& lines)
{
    auto snap = std::make_shared<LangSnapshot>();
    snap->lines = lines;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const qsizetype gt = line.indexOf(QLatin1Char('>'));
        const QString head = gt < 0 ? line : line.left(gt);
        if (head.size() <= 2)
            continue;
        const qsizetype lt = head.indexOf(QLatin1Char('<'));
        const QString tag = lt < 0 ? head : head.mid(lt + 1);
        const QString key = tag.toUpper();
        if (!snap->firstValue.contains(key))
            snap->firstValue.insert(key, boundedText(itemValue(line, tag)));
    }
    langData().set(std::move(snap));
}
} // namespace detail

QString constLang()
{
    return QStringLiteral("English - English");
}

QStringList aLangData()
{
    return langData().get()->lines;
}

QStringList aMessages()
{
    return messageTable().get()->entries;
}

void setMessages()
{
    QString source;
    for (const auto& m : kOwnMessages)
        source += QStringLiteral("<%1>%2</%1>\n").arg(QLatin1String(m[0]), QLatin1String(m[1]));
    source += modProgramSpecific::setMessagesLocal();

    auto snap = std::make_shared<MsgSnapshot>();
    const QStringList parts = source.split(QLatin1Char('\n'));
    snap->entries.reserve(parts.size());
    for (const QString& part : parts) {
        if (!part.contains(QLatin1Char('>'))) {
            snap->entries.append(QString());
            continue;
        }
        const qsizetype gt = part.indexOf(QLatin1Char('>'));
        QString key = part.left(gt);
        const qsizetype lt = key.indexOf(QLatin1Char('<'));
        if (lt >= 0)
            key.remove(lt, 1);
        const QString rest = part.mid(gt + 1);
        const qsizetype end = rest.indexOf(QLatin1Char('<'));
        const QString text = end < 0 ? rest : rest.left(end);
        snap->entries.append(key + QLatin1Char('|') + text);
        const QString upper = key.toUpper();
        if (!snap->firstText.contains(upper))
            snap->firstText.insert(upper, text);
    }
    messageTable().set(std::move(snap));
}

QString getMessage(const QString& key)
{
    const auto snap = messageTable().get();
    return snap->firstText.value(key.toUpper());
}

QString getCaption(const QString& key)
{
    QString result;
    {
        const auto snap = langData().get();
        result = snap->firstValue.value(key.toUpper());
    }
    if (result.isEmpty())
        result = getMessage(key);

    result = detail::replaceFirstCI(result, QStringLiteral("[ProgramName]"), modHalvern::hvProgName);
    result = detail::replaceFirstCI(result, QStringLiteral("[CompanyName]"), modHalvern::hvCompany);
    result = detail::replaceFirstCI(result, QStringLiteral("[Website]"), websiteCaption());
    result = detail::replaceFirstCI(result, QStringLiteral("[WebsiteURL]"), modHalvern::hvWebsiteURL);

    if (!result.isEmpty()) {
        result = result.trimmed();
        if (!result.isEmpty())
            result[0] = result[0].toUpper();
    }
    return result;
}

QString captionOr(const QString& key, const QString& english)
{
    const QString text = getCaption(key);
    return text.isEmpty() ? english : text;
}

QString fetchErrorText(const modUsefulFunctions::FetchResult& result)
{
    using modUsefulFunctions::FetchResult;
    switch (result.kind) {
    case FetchResult::Body:
        return result.text;
    case FetchResult::SelfRedirect:
        return captionOr(QStringLiteral("MSG_CONNECTION02"), QStringLiteral("Connection Error - Infinite redirects"));
    case FetchResult::TooDeep:
        return captionOr(QStringLiteral("MSG_CONNECTION01"), QStringLiteral("Connection Error - Too many redirects"));
    case FetchResult::ProxyAuth:
        return captionOr(QStringLiteral("MSG_CONNECTION04"), QStringLiteral("Authentication Required"));
    case FetchResult::Failed:
    case FetchResult::Cut:
        break;
    }
    return captionOr(QStringLiteral("MSG_CONNECTION06"), QStringLiteral("Connection Error"));
}

QString websiteCaption()
{
    const QString brand = modHalvern::hvWebsiteCaption;
    if (brand != brandDefaults::websiteCaption())
        return brand;
    // Read as the file has it: the text may not fill in "[Website]" with itself.
    QString text;
    {
        const auto snap = langData().get();
        text = snap->firstValue.value(QStringLiteral("MSG_WEBSITE01")).trimmed();
    }
    // A language file's caption names a button and stands in sentences: one line, a title's length.
    return text.isEmpty() ? brand : platform::shownTitle(text);
}

QString fileNotWritten(const QString& path, const platform::SaveResult& result)
{
    const QString shown = platform::shownPath(path);
    if (result.diskFull)
        return platform::boxMessage(
            captionOr(QStringLiteral("MSG_DISKFULL"),
                      QStringLiteral("The file %1 could not be written because the disk is full. Please make room "
                                     "on the disk and try again.")),
            {shown});
    return platform::boxMessage(
        captionOr(QStringLiteral("MSG_EXPORT01"), QStringLiteral("The file %1 could not be written: %2")),
        {shown, result.error});
}

// The messages gathered for one box: held by the GatheredMessages of the action (nested ones share
// the outermost's) and by each opening it started whose outcome is still to come; shown when the
// last hold goes (GUI thread only).
struct Gathering {
    QStringList texts;
    int holds = 0;
};

namespace {
std::shared_ptr<Gathering> g_current; // while a GatheredMessages lives
int g_depth = 0;

void release(const std::shared_ptr<Gathering>& gathering)
{
    if (--gathering->holds > 0 || gathering->texts.isEmpty())
        return;
    platform::msgBox(std::exchange(gathering->texts, {}).join(QStringLiteral("\n\n")));
}
} // namespace

GatheredMessages::GatheredMessages()
{
    if (g_depth++ == 0) {
        g_current = std::make_shared<Gathering>();
        g_current->holds = 1;
    }
    m_gathering = g_current;
}

GatheredMessages::~GatheredMessages()
{
    if (--g_depth > 0)
        return;
    g_current.reset();
    release(m_gathering);
}

void tell(const QString& text)
{
    if (g_current)
        g_current->texts.append(text);
    else
        platform::msgBox(text);
}

QString notOpenedText(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return platform::boxMessage(
            captionOr(QStringLiteral("MSG_OPEN01"),
                      QStringLiteral("No web browser could be found to open %1. Please install one, or open the "
                                     "address in your browser yourself.")),
            {platform::shownAddress(url)});
    return platform::boxMessage(
        captionOr(QStringLiteral("MSG_OPEN02"), QStringLiteral("No program could be found to open %1.")),
        {platform::shownAddress(url)});
}

void installOpenFailureTeller()
{
    platform::setOpenTeller([](const QUrl& url, const QString& whenUnopened) -> platform::OpenOutcome {
        // The action asking now holds its message until the opening has given its word.
        std::shared_ptr<Gathering> gathering = g_current;
        if (gathering)
            ++gathering->holds;
        return [gathering, url, whenUnopened](bool opened) {
            const QString text = opened ? QString() : whenUnopened.isEmpty() ? notOpenedText(url) : whenUnopened;
            if (!gathering) {
                if (!opened)
                    platform::msgBox(text);
                return;
            }
            if (!opened)
                gathering->texts.append(text);
            release(gathering);
        };
    });
}

QString countCaption(qint64 count, const QString& pluralKey)
{
    if (count != 1)
        return getCaption(pluralKey);
    // English singulars of the counted words; kept out of the built-in table, whose lines are fixed.
    static const QHash<QString, QString> singulars{
        {QStringLiteral("MSG_LOAD02_ONE"), QStringLiteral("Channel")},
        {QStringLiteral("MSG_LOAD04_ONE"), QStringLiteral("channel with no feeds")},
        {QStringLiteral("MSG_LOAD05_ONE"), QStringLiteral("feed not available in your region")},
        {QStringLiteral("MSG_LOAD06_ONE"), QStringLiteral("video")},
    };
    const QString key = pluralKey.toUpper() + QStringLiteral("_ONE");
    QString singular = captionOr(key, singulars.value(key));
    if (singular.isEmpty())
        return getCaption(pluralKey);
    singular[0] = singular[0].toUpper(); // as every looked-up text
    return singular;
}

void myMsgBox(const QString& key)
{
    const QString fullKey = QStringLiteral("MSG_") + key;
    QString text = getCaption(fullKey);
    if (text.isEmpty())
        text = getMessage(fullKey);
    if (text.isEmpty())
        text = QStringLiteral("Message not found");
    platform::msgBox(text);
}

QString transCat(const QString& text)
{
    if (strLang.compare(QStringLiteral("English - English"), Qt::CaseInsensitive) == 0)
        return text;
    QString out = text;
    for (int i = 1; i <= 32; ++i) {
        const QString key = QStringLiteral("MSG_CAT%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString english = getMessage(key);
        if (!english.isEmpty())
            out.replace(english, getCaption(key), Qt::CaseInsensitive);
    }
    return out;
}

} // namespace modLanguages

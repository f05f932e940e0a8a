/*
 * Builds the two request addresses the add-content window sends to the channel-database service,
 * judges the service's replies, and stores an accepted channel in the local databases. Every value
 * goes through bracketCodes and escapeValue before suggestionAddress or channelAddress joins it
 * in. isAccepted checks a reply, refusalText words a refusal for the user, and replyIds reads the
 * new ids. storeAcceptedChannel writes the channel and feed to dbTV in one transaction, then the
 * favourite to dbTVUSER only after that, and storeFailureText words the first refused step.
 */
#include "modSubmit.h"

#include "app/StoreCheck.h"
#include "channeldb/ChannelRows.h"
#include "localization/modLanguages.h"
#include "platform/OutsideText.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace modSubmit {

namespace {

// Double quotes become apostrophes before apostrophes become "[AP]", so both end up as "[AP]": a"b
// gives a'b, then a[AP]b. The inserted codes hold none of the replaced characters, so no code is
// rewritten by a later step.
QString bracketCodes(QString v)
{
    v.replace(QLatin1Char('"'), QLatin1Char('\''));
    v.replace(QLatin1Char('?'), QLatin1String("[Q]"));
    v.replace(QLatin1Char('&'), QLatin1String("[A]"));
    v.replace(QLatin1Char(':'), QLatin1String("[C]"));
    v.replace(QLatin1Char('/'), QLatin1String("[S]"));
    v.replace(QLatin1Char('='), QLatin1String("[E]"));
    v.replace(QLatin1Char('\''), QLatin1String("[AP]"));
    v.replace(QLatin1Char('#'), QLatin1String("[LB]"));
    return v;
}

QString flag(bool on)
{
    // The service reads -1 as true and 0 as false.
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

QByteArray escapeValue(const QString& value, bool lineEndsToBR)
{
    QString v = bracketCodes(value);
    if (lineEndsToBR) {
        // The "\r\n" alternative comes first, so a Windows line end gives one <BR>, not two:
        // "a\r\nb" becomes "a<BR>b".
        static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
        v.replace(lineEnd, QStringLiteral("<BR>"));
    }
    // Percent-encoding runs last, so the codes themselves are encoded as well: "[Q]" goes out as
    // "%5BQ%5D" and "<BR>" as "%3CBR%3E".
    return QUrl::toPercentEncoding(v);
}

QString suggestionAddress(const QString& base, const QString& pageUrl, const QString& description)
{
    // Both values keep their line ends as <BR>, because a suggestion's description may span lines.
    return base + QLatin1String("/asp/sendSuggestion.asp?url=") + QLatin1String(escapeValue(pageUrl, true)) +
           QLatin1String("&descr=") + QLatin1String(escapeValue(description, true));
}

ChannelKind channelKind(int index)
{
    // The fields are {video, web, embed, type}. Indexes 1, 2 and 4 are all video-only and differ
    // only in type; 3 is the only kind with embed set.
    switch (index) {
    case 0:
        return {false, true, false, QStringLiteral("Video")};
    case 1:
        return {true, false, false, QStringLiteral("Stream")};
    case 2:
        return {true, false, false, QStringLiteral("Radio")};
    case 3:
        return {false, true, true, QStringLiteral("Video")};
    case 4:
        return {true, false, false, QStringLiteral("Video")};
    default:
        return {};
    }
}

QString channelAddress(const QString& base, const ChannelSubmission& c)
{
    // A fixed list keeps the service's key order. "list", "ident" and "source" are constants, not
    // user input.
    const QList<QPair<const char*, QString>> values = {
        {"name", c.name},
        {"type", c.type},
        {"language", c.language},
        {"video", flag(c.video)},
        {"web", flag(c.web)},
        {"embed", flag(c.embed)},
        {"list", QStringLiteral("0")},
        {"ident", QString()},
        {"category", c.category},
        {"description", c.description},
        {"image", c.image},
        {"source", QStringLiteral("User")},
        {"url", c.url},
    };
    QString address = base + QLatin1String("/asp/sendChannelsUser.asp?");
    // The flag puts '&' between pairs only, so the address never has "?&" or a trailing '&'.
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first)
            address += QLatin1Char('&');
        first = false;
        // Line ends are kept as typed here; only the suggestion turns them into <BR>.
        address += QLatin1String(key) + QLatin1Char('=') + QLatin1String(escapeValue(value, false));
    }
    return address;
}

bool isAccepted(const QString& reply)
{
    // Without a '|', "success" alone is refused. "Success|12|34" is accepted, because case is
    // ignored.
    return reply.contains(QLatin1Char('|')) &&
           reply.section(QLatin1Char('|'), 0, 0).compare(QLatin1String("success"), Qt::CaseInsensitive) == 0;
}

bool isAccepted(const modUsefulFunctions::FetchResult& reply)
{
    // A failed fetch is refused before its text is looked at.
    return reply.succeeded() && isAccepted(reply.text);
}

QString refusalText(const modUsefulFunctions::FetchResult& reply)
{
    using modLanguages::captionOr;
    using modLanguages::getCaption;
    const QString head = getCaption(QStringLiteral("MSG_TY02")) + QLatin1String("\n\n");
    const QString returned = getCaption(QStringLiteral("MSG_TY03")) + QLatin1String(": ");
    // Connection and other fetch failures have no body, so the fetch's own error text stands in
    // for the answer.
    if (reply.kind != modUsefulFunctions::FetchResult::Body)
        return head + returned + modLanguages::fetchErrorText(reply); // "Connection Error" and the rest
    const bool page = platform::looksLikePage(reply.text);
    // 413 and 414 are tested before the general range, so these two get the advice to shorten
    // instead of the bare status.
    if (reply.status == 413 || reply.status == 414)
        return head + captionOr(QStringLiteral("MSG_TY10"), QStringLiteral("The entry is too long for the server. "
                                                                           "Please shorten it and try again."));
    if (reply.status < 200 || reply.status > 299) {
        QString text =
            head + captionOr(QStringLiteral("MSG_TY09"), QStringLiteral("The server answered with error %1."))
                       .arg(reply.status);
        // A body is shown only when it is plain, non-blank text; a web page is never pasted into
        // the message.
        if (!page && !reply.text.trimmed().isEmpty())
            text += QLatin1String("\n") + returned + platform::shownReply(reply.text);
        return text;
    }
    // A 2xx reply that is a web page is not the service's answer, so it is named instead of shown.
    if (page)
        return head + captionOr(QStringLiteral("MSG_TY08"),
                                QStringLiteral("The server sent a web page instead of its answer."));
    return head + returned + platform::shownReply(reply.text);
}

bool replyIds(const QString& reply, int* channelId, int* feedId)
{
    const QStringList fields = reply.split(QLatin1Char('|'));
    if (fields.size() < 3)
        return false;
    // At most nine digits keeps toInt inside int range (999999999 at most). Blanks around the
    // digits are allowed: "success| 12 |34" gives 12 and 34.
    static const QRegularExpression number(QStringLiteral("^\\s*[0-9]{1,9}\\s*$"));
    if (!number.match(fields.at(1)).hasMatch() || !number.match(fields.at(2)).hasMatch())
        return false;
    *channelId = fields.at(1).trimmed().toInt();
    *feedId = fields.at(2).trimmed().toInt();
    // A zero id fails. The out-parameters are already written even when this returns false.
    return *channelId > 0 && *feedId > 0;
}

namespace {

QString missingError(const QString& path)
{
    // An empty path is shown as "?" instead of an empty name.
    return QStringLiteral("%1: file not found").arg(path.isEmpty() ? QStringLiteral("?") : platform::shownPath(path));
}

QString openError(const QString& path, const platform::SqlConnection& conn)
{
    return platform::shownPath(path) + QStringLiteral(": ") + storeCheck::errorText(conn);
}

StoreResult storeChannelAndSource(const QString& dbTV, const channeldb::ChannelRow& channel,
                                  const channeldb::FeedRow& feed)
{
    StoreResult r;
    // A missing file is reported without opening it, and counts as the Channel step failing.
    if (dbTV.isEmpty() || !QFile::exists(dbTV))
        return {StoreStep::Channel, missingError(dbTV)};
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return {StoreStep::Channel, openError(dbTV, conn)};
    // inTransaction returns an error text. Only a refused feed sets Source inside the lambda; a
    // refused channel or commit leaves failed at None until the check below.
    r.error = channeldb::inTransaction(conn.database(), [&](QString* error) {
        channeldb::RowWriter writer(conn.database());
        if (!writer.writeChannel(channel, error))
            return false;
        if (!writer.writeFeed(feed, error)) {
            r.failed = StoreStep::Source;
            return false;
        }
        return true;
    });
    if (!r.error.isEmpty() && r.ok())
        r.failed = StoreStep::Channel; // the channel row or the commit was refused
    return r;
}

StoreResult storeFavorite(const QString& dbTVUSER, int channelId)
{
    if (dbTVUSER.isEmpty() || !QFile::exists(dbTVUSER))
        return {StoreStep::Favorite, missingError(dbTVUSER)};
    platform::SqlConnection conn(dbTVUSER, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return {StoreStep::Favorite, openError(dbTVUSER, conn)};
    const QString error = channeldb::inTransaction(
        conn.database(), [&](QString* e) { return channeldb::writeFavorite(conn.database(), channelId, e); });
    if (error.isEmpty())
        return {};
    return {StoreStep::Favorite, error};
}

} // namespace

StoreResult storeAcceptedChannel(const QString& dbTV, const QString& dbTVUSER, const channeldb::ChannelRow& channel,
                                 const channeldb::FeedRow& feed)
{
    // A favourite of a channel that is not in the channel database would point at nothing.
    StoreResult r = storeChannelAndSource(dbTV, channel, feed);
    if (!r.ok())
        return r;
    // Reached only once the channel is stored. The favourite's result replaces r, which was ok, so
    // the outcome names only the favourite step.
    return storeFavorite(dbTVUSER, channel.channel_id);
}

QString storeFailureText(const StoreResult& result)
{
    QString text;
    switch (result.failed) {
    case StoreStep::None:
        return QString();
    case StoreStep::Channel:
        text = modLanguages::captionOr(QStringLiteral("MSG_TY05"),
                                       QStringLiteral("The server accepted the channel, but your channel database "
                                                      "refused it, so it is not in your channel list."));
        break;
    case StoreStep::Source:
        text = modLanguages::captionOr(QStringLiteral("MSG_TY06"),
                                       QStringLiteral("The server accepted the channel, but your channel database "
                                                      "refused its source, so it is not in your channel list."));
        break;
    case StoreStep::Favorite:
        text = modLanguages::captionOr(QStringLiteral("MSG_TY07"),
                                       QStringLiteral("The channel has been added to your channel list, but it "
                                                      "could not be added to your Favorites."));
        break;
    }
    // The database's own words follow the translated message after a blank line, but only when
    // there are any.
    return result.error.isEmpty() ? text : text + QStringLiteral("\n\n") + result.error;
}

} // namespace modSubmit

/*
 * Builds the moderation requests to the channel-database service and judges their replies, reads
 * the moderation password from a marker file, exports tblData as text and resets the channel
 * database. The four address builders share enc() and flag(). moderationRequest() fetches an
 * address and judges the reply with isAcceptedReply(). The reset makes a whole new empty database
 * first with buildChannelDatabase() and only then moves it over the old one with
 * replaceChannelDatabase().
 */
#include "Moderation.h"

#include "app/StoreCheck.h"
#include "app/modTessaly.h"
#include "channeldb/ChannelRows.h"
#include "channeldb/TVDatabases.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/SaveFile.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace channeldb {

namespace {
QString enc(const QString& value)
{
    // toPercentEncoding leaves only unreserved ASCII, so reading its bytes as Latin-1 loses
    // nothing; "a b&c" becomes "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
QString flag(bool value)
{
    // Flags go into the query as words, e.g. "&valid=True", not as 1 or 0.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
} // namespace

QString moderationPassword(QIODevice& marker)
{
    QString text = QString::fromUtf8(marker.read(1024));
    // A UTF-8 byte-order mark decodes to U+FEFF; it is dropped so it does not become part of the
    // password.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // The first CR or LF ends the line, so "pw\r\nrest" gives "pw"; with no line end, all the text
    // read is taken.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return (end < 0 ? text : text.left(end)).trimmed();
}

QString validateChannelUrl(const QString& service, bool valid, int channelId, const QString& pw)
{
    // Ids are numbers and need no encoding; for service "S", valid true, id 12 and pw "a b" the
    // result is "S/asp/validatechannel.asp?channel_id=12&valid=True&pw=a%20b".
    return service + QStringLiteral("/asp/validatechannel.asp?channel_id=") + QString::number(channelId) +
           QStringLiteral("&valid=") + flag(valid) + QStringLiteral("&pw=") + enc(pw);
}

QString validateFeedUrl(const QString& service, bool valid, int feedId, const QString& pw)
{
    return service + QStringLiteral("/asp/validatefeed.asp?feed_id=") + QString::number(feedId) +
           QStringLiteral("&valid=") + flag(valid) + QStringLiteral("&pw=") + enc(pw);
}

QString featureChannelUrl(const QString& service, bool featured, int channelId, const QString& pw)
{
    return service + QStringLiteral("/asp/featurechannel.asp?channel_id=") + QString::number(channelId) +
           QStringLiteral("&feature=") + flag(featured) + QStringLiteral("&pw=") + enc(pw);
}

QString changeRegionUrl(const QString& service, int feedId, const QString& region, const QString& pw)
{
    return service + QStringLiteral("/asp/changeregion.asp?feed_id=") + QString::number(feedId) +
           QStringLiteral("&reg=") + enc(region) + QStringLiteral("&pw=") + enc(pw);
}

bool isAcceptedReply(const QString& reply)
{
    // section() returns the whole text when there is no "|", so a bare "success" is accepted too,
    // as is "Success|12"; "Failure|x" is not.
    return reply.section(QLatin1Char('|'), 0, 0).compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0;
}

ModerationReply moderationRequest(const QString& url)
{
    ModerationReply result;
    const modUsefulFunctions::FetchResult r = modUsefulFunctions::fetch(url, nullptr, 0, 30);
    // A failed request is told in the moderator's language; a reply is the service's own text.
    result.text = modLanguages::fetchErrorText(r);
    result.cancelled = r.cancelled;
    // An error page that happens to start with "Success" is still a failure.
    result.accepted = r.succeeded() && isAcceptedReply(result.text);
    return result;
}

QString regionCode(const QString& comboText)
{
    // "US-United States" gives "US"; a text beginning with "-" gives an empty code.
    return comboText.section(QLatin1Char('-'), 0, 0);
}

bool isAutoVerifiable(const clsVideo& channel)
{
    static const QStringList trusted = {QStringLiteral("DASERSTE"), QStringLiteral("CHANNEL4"),
                                        QStringLiteral("CTV"),      QStringLiteral("Hulu"),
                                        QStringLiteral("WB"),       QStringLiteral("PLUS7")};
    if (channel.feedsUBound() != 1)
        return false;
    // feedAt() may give no feed, so the pointer is checked before Source is read.
    const clsFeedPtr first = channel.feedAt(0);
    return first && trusted.contains(first->Source, Qt::CaseInsensitive);
}

std::optional<QString> adminExportText(const QString& dbTV, QString* why)
{
    // A missing file leaves why untouched, so the caller tells nothing for it.
    if (dbTV.isEmpty() || !QFile::exists(dbTV))
        return std::nullopt;
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen()) {
        if (why)
            *why = storeCheck::errorText(conn);
        return std::nullopt;
    }
    QSqlQuery q(conn.database());
    // The rows are read once in order, so the query need not keep them.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select name, value from tblData"))) {
        if (why)
            *why = sqlErrorText(q);
        return std::nullopt;
    }
    QString text;
    // Values go in as they are, with no escaping of "|" or line breaks.
    while (q.next())
        text += q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('\n');
    // A read that broke off part way is no export of the table.
    if (q.lastError().isValid()) {
        if (why)
            *why = sqlErrorText(q);
        return std::nullopt;
    }
    return text;
}

QString adminExportPath()
{
    return modTessaly::programFolder() + QStringLiteral("/tempdata.txt");
}

platform::SaveResult writeAdminExport(const QString& text, const QString& path, QString* error)
{
    const platform::SaveResult saved = platform::saveFile(path, text.toUtf8());
    // error is written only on failure and is left as it was on success.
    if (!saved && error)
        *error = saved.error;
    return saved;
}

ResetResult resetChannelDatabase(const QString& dbTV)
{
    ResetResult r;
    if (dbTV.isEmpty()) {
        r.status = ResetResult::NotMade;
        return r;
    }
    // The new database is made whole before the old one goes, so a reset that cannot be made
    // (a full disk) changes nothing.
    const MadeDatabase made = buildChannelDatabase(dbTV, true, QByteArray());
    if (!made.made) {
        r.status = ResetResult::NotMade;
        r.diskFull = made.diskFull;
        return r;
    }
    // replaceChannelDatabase() removes the made file when the move fails, so NotReplaced leaves no
    // ".new" file behind.
    if (!replaceChannelDatabase(made, dbTV))
        r.status = ResetResult::NotReplaced;
    return r;
}

} // namespace channeldb

/*
 * Sets up two database files inside a temporary folder the builder owns, fills them and queries
 * them with prepared statements whose values are bound by position. The channel file gets the
 * program's own schema and the user file gets two small tables written here. Each helper opens its
 * own platform::SqlConnection for a single statement, so no connection lives past a call. The
 * static record builders make caret-separated text records, and generatedReply joins them with
 * <BR> into a whole service-style reply for parser tests.
 */
#include "ChannelDbBuilder.h"

#include "channeldb/TVDatabases.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QStringList>

namespace testsupport {

ChannelDbBuilder::ChannelDbBuilder()
{
    // Both paths lie inside m_dir, so QTemporaryDir removes both files when the builder is
    // destroyed.
    m_dbTV = m_dir.path() + QStringLiteral("/TV10.DAT");
    m_dbTVUSER = m_dir.path() + QStringLiteral("/USER.DAT");
    // The channel tables come from the program's own creation code, so the inserts below must use
    // the column names of that schema.
    channeldb::createChannelDatabase(m_dbTV, true, QByteArray());
    // The user file holds only what the tests touch: tblChannels with channel_id, favorite and
    // rating, and a name/value tblData.
    exec(m_dbTVUSER, QStringLiteral("CREATE TABLE tblChannels (channel_id INTEGER, channel_favorite BOOLEAN, "
                                    "channel_myrating INTEGER);"));
    exec(m_dbTVUSER, QStringLiteral("CREATE TABLE tblData (name TEXT, value TEXT);"));
}

// Values are bound in order to the ? markers. A statement that fails to prepare, such as bad SQL
// or a missing table, returns false before anything is bound.
bool ChannelDbBuilder::exec(const QString& path, const QString& sql, const QVariantList& values) const
{
    platform::SqlConnection conn(path);
    QSqlQuery q(conn.database());
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

QVariantList ChannelDbBuilder::column(const QString& path, const QString& sql, const QVariantList& values) const
{
    QVariantList out;
    // Unlike exec, this opens with OpenExisting.
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    QSqlQuery q(conn.database());
    // Every failure returns an empty list, which looks the same as a query that matched no rows.
    if (!q.prepare(sql))
        return out;
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return out;
    // Only column 0 of each row is kept; for example "select channel_id from tblChannels" gives
    // one id per row.
    while (q.next())
        out << q.value(0);
    return out;
}

QVariant ChannelDbBuilder::value(const QString& path, const QString& sql, const QVariantList& values) const
{
    const QVariantList c = column(path, sql, values);
    // Built on column, so an error and an empty result both give an invalid QVariant; a count(*)
    // query gives its single number.
    return c.isEmpty() ? QVariant() : c.first();
}

void ChannelDbBuilder::addChannel(int id, const QString& name, bool favorite, const QVariant& myRating) const
{
    // The type is always 'TV' and offline and featured are always 0. Favorite is stored as 1 or 0,
    // and an invalid myRating binds as NULL.
    exec(m_dbTV,
         QStringLiteral("insert into tblChannels (channel_id, channel_name, channel_type, channel_favorite, "
                        "channel_myrating, channel_offline, channel_featured) values (?, ?, 'TV', ?, ?, 0, 0)"),
         {id, name, favorite ? 1 : 0, myRating});
}

void ChannelDbBuilder::addFeed(int feedId, int channelId, const QString& url) const
{
    exec(m_dbTV, QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url) values (?, ?, ?)"),
         {feedId, channelId, url});
}

void ChannelDbBuilder::addUserRow(int channelId, const QVariant& favorite, const QVariant& myRating) const
{
    // Favorite is a QVariant here rather than a bool, so a test can store NULL or an unusual value
    // in the user table.
    exec(m_dbTVUSER,
         QStringLiteral("insert into tblChannels (channel_id, channel_favorite, channel_myrating) "
                        "values (?, ?, ?)"),
         {channelId, favorite, myRating});
}

QString ChannelDbBuilder::channelRecord(int id, const QString& name)
{
    // Fourteen '^'-separated fields, several derived from id. For example, id 20 gives 20 % 50 =
    // 20, 20 % 17 = 3, "True" because 20 % 10 == 0, and 20 % 7 = 6.
    return QStringList{QStringLiteral("CHANNEL"),
                       QString::number(id),
                       name,
                       QStringLiteral("TV"),
                       QStringLiteral("English"),
                       QString::number(id % 50),
                       QString::number(id % 17),
                       QStringLiteral("2011-05-06 10:20:30"),
                       (id % 10 == 0) ? QStringLiteral("True") : QStringLiteral("False"),
                       QStringLiteral("News"),
                       QStringLiteral("Notes of %1").arg(id),
                       QString::number(id % 7),
                       QStringLiteral("http://img.example/%1.jpg").arg(id),
                       QStringLiteral("False")}
        .join(QLatin1Char('^'));
}

QString ChannelDbBuilder::feedRecord(int feedId, int channelId, const QString& url)
{
    // Builds 25 fields in total: these 5, then 5 flags, 5 empty fields, 2 input flags and 8
    // trailing fields.
    QStringList f{QStringLiteral("FEED"), QString::number(feedId), QString::number(channelId), url,
                  QStringLiteral("Source %1").arg(feedId)};
    f << QStringLiteral("False") << QStringLiteral("True") << QStringLiteral("False") << QStringLiteral("False")
      << QStringLiteral("False");                                       // offline, video, web, embed, list
    f << QString() << QString() << QString() << QString() << QString(); // list ident .. query search
    f << QStringLiteral("False") << QStringLiteral("False");            // input cat, input search
    f << QStringLiteral("tag=a") << QStringLiteral("tag=b") << QString() << QStringLiteral("html")
      << QStringLiteral("tag=c") << QStringLiteral("tag=d") << QStringLiteral("All") << QStringLiteral("False");
    return f.join(QLatin1Char('^'));
}

QString ChannelDbBuilder::generatedReply(int n, int sites, int firstId, const QString& stamp)
{
    QStringList pieces;
    // Reserves three records per channel (one channel, two feeds), one per site, and one for a
    // possible DATE.
    pieces.reserve(n * 3 + sites + 1);
    for (int i = 0; i < n; ++i) {
        const int id = firstId + i;
        pieces << channelRecord(id, QStringLiteral("Channel %1").arg(id));
        // Feed ids are 2*id and 2*id+1, so different channels never share a feed id. For example,
        // firstId 1 and n 2 give channels 1 and 2 with feeds 2, 3, 4 and 5.
        pieces << feedRecord(id * 2, id, QStringLiteral("http://media.example/%1/a").arg(id));
        pieces << feedRecord(id * 2 + 1, id, QStringLiteral("http://media.example/%1/b").arg(id));
    }
    for (int s = 0; s < sites; ++s)
        pieces << QStringLiteral("Site%1^http://v.example/^tag=a^tag=b^html^tag=c^tag=d").arg(s);
    // The DATE record is written only when a stamp is given.
    if (!stamp.isEmpty())
        pieces << QStringLiteral("DATE^") + stamp;
    // The trailing <BR> means every record, the last one included, is followed by the separator.
    return pieces.join(QStringLiteral("<BR>")) + QStringLiteral("<BR>");
}

} // namespace testsupport

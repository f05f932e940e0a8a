/*
 * Writes channel, feed and tblData rows into an open SQLite connection and turns failures into
 * text for the user. The bind helpers push a row's values in the same order as the SET lists and
 * the insert column lists. RowWriter keeps one find/update/insert set per table, prepared on that
 * table's first write. Each write looks up the first rowid carrying the key, then updates that row
 * or inserts a new one. Every write has a StoreError form and a QString form that converts through
 * asText; RowWriter never begins or ends a transaction itself.
 */
#include "ChannelRows.h"

#include "TVDatabases.h"
#include "app/StoreCheck.h"

#include <QSqlError>
#include <QVariant>

namespace channeldb {

namespace {

// "YYYY-MM-DD HH:MM:SS", the form the seed and the service use.
QVariant dateValue(const QDateTime& d)
{
    // An invalid value becomes a null QVariant, so the column is stored as NULL. Every part is
    // zero-padded, so the text is always 19 characters, for example month 3 is written as "03".
    if (!d.isValid())
        return QVariant();
    const QDate day = d.date();
    const QTime time = d.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(), day.day(), time.hour(),
                             time.minute(), time.second());
}

int flag(bool b)
{
    return b ? 1 : 0;
}

// Binds 13 values in exactly the order of kChannelColumns and of the insert list after channel_id.
// Moving a line shifts every later value into the wrong column without any error.
void bindChannelColumns(QSqlQuery& q, const ChannelRow& r)
{
    q.addBindValue(r.channel_name);
    q.addBindValue(r.channel_type);
    q.addBindValue(r.channel_language);
    q.addBindValue(r.channel_favorites);
    q.addBindValue(r.channel_rating);
    q.addBindValue(dateValue(r.channel_adddate));
    q.addBindValue(flag(r.channel_featured));
    q.addBindValue(r.channel_category);
    q.addBindValue(r.channel_notes);
    q.addBindValue(r.channel_votes);
    q.addBindValue(r.channel_image);
    q.addBindValue(flag(r.channel_offline));
    q.addBindValue(flag(r.channel_favorite));
}

// Binds 23 values in the order of kFeedColumns and of the insert list after feed_id. The bools go
// through flag, so they are stored as 1/0.
void bindFeedColumns(QSqlQuery& q, const FeedRow& r)
{
    q.addBindValue(r.channel_id);
    q.addBindValue(r.feed_url);
    q.addBindValue(r.feed_source);
    q.addBindValue(flag(r.feed_offline));
    q.addBindValue(flag(r.feed_video));
    q.addBindValue(flag(r.feed_web));
    q.addBindValue(flag(r.feed_embed));
    q.addBindValue(flag(r.feed_list));
    q.addBindValue(r.feed_list_ident);
    q.addBindValue(r.feed_catURL);
    q.addBindValue(r.feed_VideoURL);
    q.addBindValue(r.feed_searchURL);
    q.addBindValue(r.feed_QuerySearch);
    q.addBindValue(flag(r.feed_InputCat));
    q.addBindValue(flag(r.feed_InputSearch));
    q.addBindValue(r.feed_fileIdent);
    q.addBindValue(r.feed_nameIdent);
    q.addBindValue(r.feed_catList);
    q.addBindValue(r.feed_pagetype);
    q.addBindValue(r.feed_descrIdent);
    q.addBindValue(r.feed_imageIdent);
    q.addBindValue(r.feed_locale);
    q.addBindValue(flag(r.feed_noembed));
}

// Each "?" here is filled by bindChannelColumns. The update then adds "where rowid=?", which makes
// 14 bound values in all.
const char kChannelColumns[] = "channel_name=?, channel_type=?, channel_language=?, channel_favorites=?, "
                               "channel_rating=?, channel_adddate=?, channel_featured=?, channel_category=?, "
                               "channel_notes=?, channel_votes=?, channel_image=?, channel_offline=?, "
                               "channel_favorite=?";
const char kFeedColumns[] = "channel_id=?, feed_url=?, feed_source=?, feed_offline=?, feed_video=?, feed_web=?, "
                            "feed_embed=?, feed_list=?, feed_list_ident=?, feed_catURL=?, feed_VideoURL=?, "
                            "feed_searchURL=?, feed_QuerySearch=?, feed_InputCat=?, feed_InputSearch=?, "
                            "feed_fileIdent=?, feed_nameIdent=?, feed_catList=?, feed_pagetype=?, "
                            "feed_descrIdent=?, feed_imageIdent=?, feed_locale=?, feed_noembed=?";

storeCheck::StoreError errorOf(const QSqlQuery& q)
{
    return storeCheck::errorOf(q.lastError(), q.driver());
}

// Looks up the rowid of the first row the key selects; -1 when none, -2 on an error.
qlonglong findRow(QSqlQuery& find, const QVariant& key, storeCheck::StoreError* error)
{
    // Binding is positional on the prepared find, so this key is its only value.
    find.addBindValue(key);
    if (!find.exec()) {
        if (error)
            *error = errorOf(find);
        return -2;
    }
    // With "limit 1" only the first matching row is seen, so a duplicate key updates just that
    // row. -1 means no row, which the callers turn into an insert.
    const qlonglong rowid = find.next() ? find.value(0).toLongLong() : -1;
    // Ends the read before the update or insert runs on the same table.
    find.finish();
    return rowid;
}

bool run(QSqlQuery& q, storeCheck::StoreError* error)
{
    if (q.exec())
        return true;
    if (error)
        *error = errorOf(q);
    return false;
}

// A write that tells its error as text, in the language loaded now.
template <class Write> bool asText(QString* error, Write write)
{
    storeCheck::StoreError failed;
    // The StoreError is turned into text only when the write fails, so a successful write never
    // builds a message.
    if (write(&failed))
        return true;
    if (error)
        *error = failed.text();
    return false;
}

bool run(QSqlQuery& q, QString* error)
{
    return asText(error, [&q](storeCheck::StoreError* failed) { return run(q, failed); });
}

} // namespace

// For example "1", " 2 " or "TRUE" read as true, while "0", "yes" and an empty text read as false.
// A number that parses decides alone; otherwise only the word "true" counts.
bool sqlBool(const QVariant& v)
{
    if (v.isNull())
        return false;
    const QString t = v.toString().trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? n != 0 : t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString inTransaction(QSqlDatabase db, const std::function<bool(QString* error)>& body)
{
    // Run as statements, so a refused begin or commit reports SQLite's own code. The write lock is
    // taken first: a writer that cannot have it changes nothing.
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return sqlErrorText(control);
    QString error;
    // If body fails, COMMIT is never tried and the code goes straight to the rollback below.
    if (body(&error)) {
        if (control.exec(QStringLiteral("COMMIT")))
            return QString();
        error = sqlErrorText(control);
    }
    // body may return false without setting a text. The connection's last error then stands in, so
    // a failure still returns a non-empty text as long as the driver reports one.
    if (error.isEmpty())
        error = sqlErrorText(db);
    // The rollback's own result is ignored, so the text returned is always the first failure.
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return error;
}

bool writeUserMark(const QSqlDatabase& db, int channelId, const QString& column, const QVariant& value, QString* error)
{
    QSqlQuery find(db);
    // A failed prepare (a damaged file without the table) carries the telling message.
    if (!find.prepare(QStringLiteral("select rowid from tblChannels where channel_id=? limit 1"))) {
        if (error)
            *error = sqlErrorText(find);
        return false;
    }
    find.addBindValue(channelId);
    if (!run(find, error))
        return false;
    // The rowid is read and finish() is called before the write statement runs. A missing row
    // leads to an insert that sets only channel_id and this column; the other columns keep their
    // table defaults.
    const bool found = find.next();
    const qlonglong rowid = found ? find.value(0).toLongLong() : 0;
    find.finish();
    QSqlQuery write(db);
    if (found) {
        // column is put into the SQL text itself, not bound. value and rowid are bound.
        write.prepare(QStringLiteral("update tblChannels set %1=? where rowid=?").arg(column));
        write.addBindValue(value);
        write.addBindValue(rowid);
    } else {
        write.prepare(QStringLiteral("insert into tblChannels (channel_id, %1) values (?, ?)").arg(column));
        write.addBindValue(channelId);
        write.addBindValue(value);
    }
    return run(write, error);
}

bool writeFavorite(const QSqlDatabase& db, int channelId, QString* error)
{
    // Stores 1, the same form that flag() gives channel_favorite in full row writes.
    return writeUserMark(db, channelId, QStringLiteral("channel_favorite"), 1, error);
}

QString sqlErrorText(const QSqlQuery& q)
{
    return storeCheck::errorText(q.lastError(), q.driver());
}

QString sqlErrorText(const QSqlDatabase& db)
{
    return storeCheck::errorText(db.lastError(), db.driver());
}

int sqlErrorCode(const QString& text)
{
    return storeCheck::errorCode(text);
}

// All three statement sets use the one connection passed in, so their writes join whatever
// transaction the caller has open there.
RowWriter::RowWriter(const QSqlDatabase& db) : m_channel(db), m_feed(db), m_data(db) {}

bool RowWriter::ready(Statements& s, const QString& find, const QString& update, const QString& insert,
                      storeCheck::StoreError* error)
{
    // Preparing is tried only once per table. After a failure the state stays Failed with the
    // saved error, so every later write to that table returns it without preparing again. The
    // other tables are not affected.
    if (s.state == Statements::Unprepared) {
        QSqlQuery* failed = nullptr;
        // Preparing stops at the first statement that fails, and that statement's error is the one
        // kept.
        if (!s.find.prepare(find))
            failed = &s.find;
        else if (!s.update.prepare(update))
            failed = &s.update;
        else if (!s.insert.prepare(insert))
            failed = &s.insert;
        s.state = failed ? Statements::Failed : Statements::Ready;
        if (failed)
            s.error = errorOf(*failed);
    }
    if (s.state == Statements::Ready)
        return true;
    if (error)
        *error = s.error;
    return false;
}

bool RowWriter::writeChannel(const ChannelRow& row, QString* error)
{
    return asText(error, [&](storeCheck::StoreError* failed) { return writeChannel(row, failed); });
}

bool RowWriter::writeChannel(const ChannelRow& row, storeCheck::StoreError* error)
{
    if (!ready(m_channel, QStringLiteral("select rowid from tblChannels where channel_id=? limit 1"),
               QStringLiteral("update tblChannels set %1 where rowid=?").arg(QLatin1String(kChannelColumns)),
               QStringLiteral("insert into tblChannels (channel_id, channel_name, channel_type, channel_language, "
                              "channel_favorites, channel_rating, channel_adddate, channel_featured, "
                              "channel_category, channel_notes, channel_votes, channel_image, channel_offline, "
                              "channel_favorite) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               error))
        return false;
    // A result of -2 means the find failed and error is already set; -1 means no row was found.
    const qlonglong rowid = findRow(m_channel.find, row.channel_id, error);
    if (rowid == -2)
        return false;
    // An update binds 13 columns plus the rowid. An insert binds channel_id first and then the 13
    // columns, filling 14 placeholders.
    if (rowid >= 0) {
        bindChannelColumns(m_channel.update, row);
        m_channel.update.addBindValue(rowid);
        return run(m_channel.update, error);
    }
    m_channel.insert.addBindValue(row.channel_id);
    bindChannelColumns(m_channel.insert, row);
    return run(m_channel.insert, error);
}

bool RowWriter::writeFeed(const FeedRow& row, QString* error)
{
    return asText(error, [&](storeCheck::StoreError* failed) { return writeFeed(row, failed); });
}

bool RowWriter::writeFeed(const FeedRow& row, storeCheck::StoreError* error)
{
    if (!ready(m_feed, QStringLiteral("select rowid from tblFeeds where feed_id=? limit 1"),
               QStringLiteral("update tblFeeds set %1 where rowid=?").arg(QLatin1String(kFeedColumns)),
               QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_source, feed_offline, "
                              "feed_video, feed_web, feed_embed, feed_list, feed_list_ident, feed_catURL, "
                              "feed_VideoURL, feed_searchURL, feed_QuerySearch, feed_InputCat, feed_InputSearch, "
                              "feed_fileIdent, feed_nameIdent, feed_catList, feed_pagetype, feed_descrIdent, "
                              "feed_imageIdent, feed_locale, feed_noembed) "
                              "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               error))
        return false;
    // Feeds are matched on feed_id only. channel_id is an ordinary column here, so a feed can move
    // to another channel.
    const qlonglong rowid = findRow(m_feed.find, row.feed_id, error);
    if (rowid == -2)
        return false;
    if (rowid >= 0) {
        bindFeedColumns(m_feed.update, row);
        m_feed.update.addBindValue(rowid);
        return run(m_feed.update, error);
    }
    m_feed.insert.addBindValue(row.feed_id);
    bindFeedColumns(m_feed.insert, row);
    return run(m_feed.insert, error);
}

bool RowWriter::writeData(const QString& key, const QString& value, QString* error)
{
    return asText(error, [&](storeCheck::StoreError* failed) { return writeData(key, value, failed); });
}

bool RowWriter::writeData(const QString& key, const QString& value, storeCheck::StoreError* error)
{
    if (!ready(m_data, QStringLiteral("select rowid from tblData where name=? limit 1"),
               QStringLiteral("update tblData set value=? where rowid=?"),
               QStringLiteral("insert into tblData (name, value) values (?, ?)"), error))
        return false;
    // The cleaned key is used both to look up and to insert, so a raw key and its cleaned form
    // reach the same row. value is stored as given.
    const QString clean = fixTVData(key);
    const qlonglong rowid = findRow(m_data.find, clean, error);
    if (rowid == -2)
        return false;
    if (rowid >= 0) {
        // An update rewrites only value; the row's name is left as it is.
        m_data.update.addBindValue(value);
        m_data.update.addBindValue(rowid);
        return run(m_data.update, error);
    }
    m_data.insert.addBindValue(clean);
    m_data.insert.addBindValue(value);
    return run(m_data.insert, error);
}

} // namespace channeldb

#include "ChannelRows.h"

#include "TVDatabases.h"

#include <QSqlError>
#include <QVariant>

namespace channeldb {

namespace {

// "YYYY-MM-DD HH:MM:SS", the form the seed and the service use.
QVariant dateValue(const QDateTime& d)
{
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

const char kChannelColumns[] = "channel_name=?, channel_type=?, channel_language=?, channel_favorites=?, "
                               "channel_rating=?, channel_adddate=?, channel_featured=?, channel_category=?, "
                               "channel_notes=?, channel_votes=?, channel_image=?, channel_offline=?, "
                               "channel_favorite=?";
const char kFeedColumns[] = "channel_id=?, feed_url=?, feed_source=?, feed_offline=?, feed_video=?, feed_web=?, "
                            "feed_embed=?, feed_list=?, feed_list_ident=?, feed_catURL=?, feed_VideoURL=?, "
                            "feed_searchURL=?, feed_QuerySearch=?, feed_InputCat=?, feed_InputSearch=?, "
                            "feed_fileIdent=?, feed_nameIdent=?, feed_catList=?, feed_pagetype=?, "
                            "feed_descrIdent=?, feed_imageIdent=?, feed_locale=?, feed_noembed=?";

// Looks up the rowid of the first row the key selects; -1 when none, -2 on an error.
qlonglong findRow(QSqlQuery& find, const QVariant& key, QString* error)
{
    find.addBindValue(key);
    if (!find.exec()) {
        if (error)
            *error = sqlErrorText(find);
        return -2;
    }
    const qlonglong rowid = find.next() ? find.value(0).toLongLong() : -1;
    find.finish();
    return rowid;
}

bool run(QSqlQuery& q, QString* error)
{
    if (q.exec())
        return true;
    if (error)
        *error = sqlErrorText(q);
    return false;
}

} // namespace

bool sqlBool(const QVariant& v)
{
    if (v.isNull())
        return false;
    const QString t = v.toString().trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? n != 0 : t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString sqlErrorText(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    QString code = e.nativeErrorCode();
    if (code.isEmpty())
        code = QStringLiteral("%1").arg(int(e.type()));
    const QString message = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return QStringLiteral("Error ") + code + QStringLiteral(": ") + message;
}

RowWriter::RowWriter(const QSqlDatabase& db)
    : m_db(db), m_findChannel(db), m_updateChannel(db), m_insertChannel(db), m_findFeed(db), m_updateFeed(db),
      m_insertFeed(db), m_findData(db), m_updateData(db), m_insertData(db)
{
    m_prepared =
        prepare(m_findChannel, QStringLiteral("select rowid from tblChannels where channel_id=? limit 1")) &&
        prepare(m_updateChannel,
                QStringLiteral("update tblChannels set %1 where rowid=?").arg(QLatin1String(kChannelColumns))) &&
        prepare(m_insertChannel,
                QStringLiteral("insert into tblChannels (channel_id, channel_name, channel_type, channel_language, "
                               "channel_favorites, channel_rating, channel_adddate, channel_featured, "
                               "channel_category, channel_notes, channel_votes, channel_image, channel_offline, "
                               "channel_favorite) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")) &&
        prepare(m_findFeed, QStringLiteral("select rowid from tblFeeds where feed_id=? limit 1")) &&
        prepare(m_updateFeed,
                QStringLiteral("update tblFeeds set %1 where rowid=?").arg(QLatin1String(kFeedColumns))) &&
        prepare(m_insertFeed,
                QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_source, feed_offline, "
                               "feed_video, feed_web, feed_embed, feed_list, feed_list_ident, feed_catURL, "
                               "feed_VideoURL, feed_searchURL, feed_QuerySearch, feed_InputCat, feed_InputSearch, "
                               "feed_fileIdent, feed_nameIdent, feed_catList, feed_pagetype, feed_descrIdent, "
                               "feed_imageIdent, feed_locale, feed_noembed) "
                               "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")) &&
        prepare(m_findData, QStringLiteral("select rowid from tblData where name=? limit 1")) &&
        prepare(m_updateData, QStringLiteral("update tblData set value=? where rowid=?")) &&
        prepare(m_insertData, QStringLiteral("insert into tblData (name, value) values (?, ?)"));
}

bool RowWriter::prepare(QSqlQuery& q, const QString& sql)
{
    if (q.prepare(sql))
        return true;
    m_prepareError = sqlErrorText(q);
    return false;
}

bool RowWriter::writeChannel(const ChannelRow& row, QString* error)
{
    if (!m_prepared) {
        if (error)
            *error = m_prepareError;
        return false;
    }
    const qlonglong rowid = findRow(m_findChannel, row.channel_id, error);
    if (rowid == -2)
        return false;
    if (rowid >= 0) {
        bindChannelColumns(m_updateChannel, row);
        m_updateChannel.addBindValue(rowid);
        return run(m_updateChannel, error);
    }
    m_insertChannel.addBindValue(row.channel_id);
    bindChannelColumns(m_insertChannel, row);
    return run(m_insertChannel, error);
}

bool RowWriter::writeFeed(const FeedRow& row, QString* error)
{
    if (!m_prepared) {
        if (error)
            *error = m_prepareError;
        return false;
    }
    const qlonglong rowid = findRow(m_findFeed, row.feed_id, error);
    if (rowid == -2)
        return false;
    if (rowid >= 0) {
        bindFeedColumns(m_updateFeed, row);
        m_updateFeed.addBindValue(rowid);
        return run(m_updateFeed, error);
    }
    m_insertFeed.addBindValue(row.feed_id);
    bindFeedColumns(m_insertFeed, row);
    return run(m_insertFeed, error);
}

bool RowWriter::writeData(const QString& key, const QString& value, QString* error)
{
    if (!m_prepared) {
        if (error)
            *error = m_prepareError;
        return false;
    }
    const QString clean = fixTVData(key);
    const qlonglong rowid = findRow(m_findData, clean, error);
    if (rowid == -2)
        return false;
    if (rowid >= 0) {
        m_updateData.addBindValue(value);
        m_updateData.addBindValue(rowid);
        return run(m_updateData, error);
    }
    m_insertData.addBindValue(clean);
    m_insertData.addBindValue(value);
    return run(m_insertData, error);
}

} // namespace channeldb

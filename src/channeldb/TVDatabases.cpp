#include "TVDatabases.h"

#include "ChannelDbTexts.h"
#include "ChannelRows.h"
#include "app/Resources.h"
#include "app/modTessaly.h"
#include "platform/Dialogs.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace channeldb {

namespace {

const char* const kChannelSchema[] = {
    "CREATE TABLE tblChannels (channel_id INTEGER, channel_name TEXT, channel_type TEXT, channel_language TEXT, "
    "channel_favorites INTEGER, channel_rating INTEGER, channel_adddate DATE, channel_featured BOOLEAN, "
    "channel_category TEXT, channel_notes TEXT, channel_votes INTEGER, channel_image TEXT, channel_offline BOOLEAN, "
    "channel_favorite BOOLEAN, channel_myrating INTEGER);",
    "CREATE TABLE tblFeeds (feed_id INTEGER, channel_id INTEGER, feed_url TEXT, feed_source TEXT, feed_offline "
    "BOOLEAN, feed_video BOOLEAN, feed_web BOOLEAN, feed_embed BOOLEAN, feed_list BOOLEAN, feed_list_ident TEXT, "
    "feed_catURL TEXT, feed_VideoURL TEXT, feed_searchURL TEXT, feed_QuerySearch TEXT, feed_InputCat BOOLEAN, "
    "feed_inputSearch BOOLEAN, feed_fileIdent TEXT, feed_nameIdent TEXT, feed_catList TEXT, feed_pagetype TEXT, "
    "feed_descrIdent TEXT, feed_imageIdent TEXT, feed_locale TEXT, feed_noembed BOOLEAN);",
    "CREATE TABLE tblData (name TEXT, value TEXT);",
};

const char* const kUserSchema[] = {
    "CREATE TABLE tblChannels (channel_id INTEGER, channel_favorite BOOLEAN, channel_myrating INTEGER);",
    "CREATE TABLE tblData (name TEXT, value TEXT);",
};

template <size_t N> bool createWithSchema(const QString& path, const char* const (&statements)[N])
{
    platform::SqlConnection conn(path);
    if (!conn.isOpen())
        return false;
    QSqlDatabase db = conn.database();
    db.transaction();
    QSqlQuery q(db);
    for (const char* sql : statements)
        q.exec(QString::fromLatin1(sql));
    db.commit();
    return true;
}

// A file counts as a channel database when SQLite can read it and it holds the three tables.
bool isChannelDatabase(const QString& path)
{
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return false;
    QSqlQuery q(conn.database());
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok"))
        return false;
    q.finish();
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type='table' and lower(name) in "
                               "('tblchannels','tblfeeds','tbldata')")) ||
        !q.next())
        return false;
    return q.value(0).toInt() == 3;
}

bool isSafeFileNamePart(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

QString tvDatabaseFileName(int major, int minor)
{
    return QStringLiteral("TV%1%2.DAT").arg(major).arg(minor);
}

QString tvDatabaseFileName()
{
    return tvDatabaseFileName(CORVANE_VERSION_MAJOR, CORVANE_VERSION_MINOR);
}

QString userDatabaseFileName(const QString& user)
{
    const QString name = user.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 ? QString() : user;
    if (!isSafeFileNamePart(name))
        return QString();
    return QStringLiteral("USER") + name + QStringLiteral(".DAT");
}

QByteArray seedCopy(const QByteArray& bundleText)
{
    const QByteArray marker = QByteArray(kSeedMarker).toLower();
    const qsizetype n = marker.size();
    for (qsizetype i = 0; i + n <= bundleText.size(); ++i) {
        if (QByteArray::fromRawData(bundleText.constData() + i, n).toLower() == marker) {
            QByteArray out = bundleText;
            out.replace(i, n, "SQLite");
            return out;
        }
    }
    return bundleText;
}

QByteArray bundledSeed()
{
    return ::TV();
}

bool createChannelDatabase(const QString& path, bool bEmpty, const QByteArray& seed)
{
    if (path.isEmpty() || QFile::exists(path))
        return false;
    bool seeded = false;
    if (!bEmpty) {
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(seedCopy(seed));
            seeded = out.commit();
        }
        // A damaged or empty seed must not leave a file the rest of the program cannot use.
        if (seeded && !isChannelDatabase(path)) {
            QFile::remove(path);
            seeded = false;
        }
    }
    if (!QFile::exists(path))
        createWithSchema(path, kChannelSchema);
    if (QFile::exists(path)) {
        platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
        if (conn.isOpen()) {
            QSqlDatabase db = conn.database();
            ensureChannelIndexes(db);
        }
    }
    return seeded;
}

void dbCreateDBTV(bool bEmpty, QString& dbTV, bool& bCreatedNewDB)
{
    const QString folder = modTessaly::programFolder();
    dbTV = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + tvDatabaseFileName();
    if (dbTV.isEmpty())
        return;
    if (QFile::exists(dbTV)) {
        platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
        if (conn.isOpen()) {
            QSqlDatabase db = conn.database();
            ensureChannelIndexes(db);
        }
        return;
    }
    if (createChannelDatabase(dbTV, bEmpty, bEmpty ? QByteArray() : bundledSeed()))
        bCreatedNewDB = true;
}

void dbCreateDBTVUser(const QString& sUser, QString& dbTVUSER)
{
    const QString fileName = userDatabaseFileName(sUser);
    if (fileName.isEmpty()) {
        dbTVUSER.clear();
        platform::msgBox(
            caption(QStringLiteral("MSG_USERNAME01"),
                    QStringLiteral("The user name \"%1\" cannot be used because it contains a path "
                                   "separator, \"..\" or a control character. Please choose another name."))
                .arg(sUser));
        return;
    }
    const QString folder = modTessaly::programFolder();
    if (folder.isEmpty()) {
        dbTVUSER.clear();
        return;
    }
    dbTVUSER = folder + QLatin1Char('/') + fileName;
    if (!QFile::exists(dbTVUSER))
        createWithSchema(dbTVUSER, kUserSchema);
}

QString fixTVData(const QString& sKey)
{
    QString key = sKey.isNull() ? QStringLiteral("") : sKey; // a null text would bind as NULL and match nothing
    for (const QChar c :
         {QLatin1Char('\''), QLatin1Char(' '), QLatin1Char('"'), QLatin1Char(';'), QLatin1Char('#'), QLatin1Char(':')})
        key.remove(c);
    return key;
}

QString getData(const QString& path, const QString& sKey, const QString& sDefault)
{
    if (path.isEmpty())
        return QString();
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return QString();
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("select name,value from tblData where name=?"));
    q.addBindValue(fixTVData(sKey));
    if (!q.exec())
        return QString();
    return q.next() ? q.value(1).toString() : sDefault;
}

void saveData(const QString& path, const QString& sKey, const QString& sValue)
{
    if (path.isEmpty())
        return;
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return;
    QSqlDatabase db = conn.database();
    QSqlQuery q(db);
    // One writer at a time, so two threads storing the same new key still leave one row.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return;
    const QString key = fixTVData(sKey);
    QSqlQuery find(db);
    find.prepare(QStringLiteral("select rowid from tblData where name=? limit 1"));
    find.addBindValue(key);
    bool ok = find.exec();
    const bool found = ok && find.next();
    const qlonglong rowid = found ? find.value(0).toLongLong() : 0;
    find.finish();
    if (ok) {
        QSqlQuery write(db);
        if (found) {
            write.prepare(QStringLiteral("update tblData set value=? where rowid=?"));
            write.addBindValue(sValue);
            write.addBindValue(rowid);
        } else {
            write.prepare(QStringLiteral("insert into tblData (name, value) values (?, ?)"));
            write.addBindValue(key);
            write.addBindValue(sValue);
        }
        ok = write.exec();
    }
    q.exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

void ensureChannelIndexes(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idxChannelsId ON tblChannels(channel_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idxFeedsId ON tblFeeds(feed_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idxFeedsChannel ON tblFeeds(channel_id)"));
    q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idxDataName ON tblData(name)"));
}

void MarkFavorites(const QString& dbTVUSER, const QString& dbTV)
{
    if (dbTVUSER.isEmpty() || dbTV.isEmpty() || !QFile::exists(dbTVUSER) || !QFile::exists(dbTV))
        return;
    platform::SqlConnection user(dbTVUSER, platform::SqlConnection::OpenExisting);
    if (!user.isOpen())
        return;
    platform::SqlConnection channels(dbTV, platform::SqlConnection::OpenExisting);
    if (!channels.isOpen())
        return;
    struct UserRow {
        int id;
        bool favorite;
        int rating;
    };
    QList<UserRow> rows;
    {
        QSqlQuery q(user.database());
        if (!q.exec(QStringLiteral("select channel_id, channel_favorite, channel_myrating from tblChannels")))
            return;
        while (q.next())
            rows.append({q.value(0).toInt(), sqlBool(q.value(1)), q.value(2).toInt()});
    }
    if (rows.isEmpty())
        return;
    QSqlDatabase db = channels.database();
    db.transaction();
    // The channel lists read both from the channel database. Only the first row with the id
    // changes, as with every other writer of the table.
    QSqlQuery set(db);
    set.prepare(QStringLiteral("update tblChannels set channel_favorite=?, channel_myrating=? where rowid=(select "
                               "rowid from tblChannels where channel_id=? limit 1)"));
    for (const UserRow& row : std::as_const(rows)) {
        set.addBindValue(row.favorite ? 1 : 0);
        set.addBindValue(row.rating);
        set.addBindValue(row.id);
        set.exec(); // a row that fails keeps its old copy; the others go on
    }
    db.commit();
}

} // namespace channeldb

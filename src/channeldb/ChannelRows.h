#pragma once
// The values of one tblChannels / tblFeeds row and a writer that upserts them on one open
// connection with prepared statements (the single-row writers and the update share it).
#include "app/StoreCheck.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>

namespace channeldb {

struct ChannelRow {
    int channel_id = 0;
    QString channel_name;
    QString channel_type;
    QString channel_language;
    int channel_favorites = 0;
    int channel_rating = 0;
    QDateTime channel_adddate; // invalid: stored as NULL
    bool channel_featured = false;
    QString channel_category;
    QString channel_notes;
    int channel_votes = 0;
    QString channel_image;
    bool channel_offline = false;
    bool channel_favorite = false;
};

struct FeedRow {
    int feed_id = 0;
    int channel_id = 0;
    QString feed_url;
    QString feed_source;
    bool feed_offline = false;
    bool feed_video = false;
    bool feed_web = false;
    bool feed_embed = false;
    bool feed_list = false;
    QString feed_list_ident;
    QString feed_catURL;
    QString feed_VideoURL;
    QString feed_searchURL;
    QString feed_QuerySearch;
    bool feed_InputCat = false;
    bool feed_InputSearch = false;
    QString feed_fileIdent;
    QString feed_nameIdent;
    QString feed_catList;
    QString feed_pagetype;
    QString feed_descrIdent;
    QString feed_imageIdent;
    QString feed_locale;
    bool feed_noembed = false;
};

// A BOOLEAN column: 1/0 (any non-zero number is true, "True" too); NULL reads as false.
bool sqlBool(const QVariant& value);

// The last error of a query or connection as the user is told it: the cause in the user's
// language and SQLite's code, "<cause> (Error <code>)." (storeCheck::errorText).
QString sqlErrorText(const QSqlQuery& q);
QString sqlErrorText(const QSqlDatabase& db);
// The code in such a text; -1 when it holds none.
int sqlErrorCode(const QString& text);

// Runs body in one transaction on db: committed when body returns true, rolled back otherwise.
// Returns the error: empty when committed, else the text body set or, when it set none, the
// database's (sqlErrorText). Callers return it; the window tells the user.
QString inTransaction(QSqlDatabase db, const std::function<bool(QString* error)>& body);

// Marks channelId as a favourite in the user database (its row inserted when missing, its rating
// kept). The caller owns the transaction; false with the error text set.
bool writeFavorite(const QSqlDatabase& db, int channelId, QString* error);
// Sets one of a user's own columns (channel_favorite, channel_myrating; never outside text) on
// channelId's row, inserting the row when missing. The caller owns the transaction.
bool writeUserMark(const QSqlDatabase& db, int channelId, const QString& column, const QVariant& value, QString* error);

// Upserts rows on an open connection: the first row carrying the id is overwritten, else a row is
// inserted. The caller owns the transaction. Each write returns false with the error set: as text,
// or as what happened (for a text made later, in the language loaded then).
class RowWriter {
public:
    explicit RowWriter(const QSqlDatabase& db);
    bool writeChannel(const ChannelRow& row, QString* error);
    bool writeFeed(const FeedRow& row, QString* error);
    // tblData: the key is cleaned like every other key of the table.
    bool writeData(const QString& key, const QString& value, QString* error);
    bool writeChannel(const ChannelRow& row, storeCheck::StoreError* error);
    bool writeFeed(const FeedRow& row, storeCheck::StoreError* error);
    bool writeData(const QString& key, const QString& value, storeCheck::StoreError* error);

private:
    // The statements of one table, prepared on its first write: a write needs only its own table.
    struct Statements {
        explicit Statements(const QSqlDatabase& db) : find(db), update(db), insert(db) {}
        QSqlQuery find, update, insert;
        enum { Unprepared, Ready, Failed } state = Unprepared;
        storeCheck::StoreError error;
    };
    bool ready(Statements& s, const QString& find, const QString& update, const QString& insert,
               storeCheck::StoreError* error);
    Statements m_channel, m_feed, m_data;
};

} // namespace channeldb

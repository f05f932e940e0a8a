/*
 * Reads and writes the user's favourite flag and star rating per channel in the user database,
 * each call opening its own connection to an existing file; saves go through one transaction via
 * writeUserMark, reads take the first row of a channel id. Also maps a rating to star pictures and
 * reads a rating preference.
 */
#include "UserRatings.h"

#include "app/StoreCheck.h"
#include "app/modTessaly.h"
#include "channeldb/ChannelRows.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace channeldb {

std::optional<std::array<bool, 5>> starsForRating(int rating)
{
    // Example: rating 3 gives {true, true, true, false, false}; 0 gives all false; 6 or -1 gives
    // nothing.
    if (rating < 0 || rating > 5)
        return std::nullopt;
    std::array<bool, 5> filled{};
    for (int i = 0; i < 5; ++i)
        filled[size_t(i)] = i < rating;
    return filled;
}

namespace {

// column is one of our own two names, never outside text.
UserRowResult saveUserColumn(const QString& dbTVUSER, int channelId, const QString& column, const QVariant& value)
{
    UserRowResult result;
    // No user database yet: stored stays false and error stays empty, so the caller shows nothing.
    if (dbTVUSER.isEmpty() || !QFile::exists(dbTVUSER))
        return result;
    platform::SqlConnection conn(dbTVUSER, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen()) {
        result.error = storeCheck::errorText(conn);
        return result;
    }
    QSqlDatabase db = conn.database();
    // A refusal comes back in the store's own words, as every store error does.
    result.error =
        inTransaction(db, [&](QString* error) { return writeUserMark(db, channelId, column, value, error); });
    // Stored exactly when inTransaction gives back no error text.
    result.stored = result.error.isEmpty();
    return result;
}

} // namespace

UserRowResult saveRating(const QString& dbTVUSER, int channelId, int myRating)
{
    return saveUserColumn(dbTVUSER, channelId, QStringLiteral("channel_myrating"), myRating);
}

UserRowResult saveFavorite(const QString& dbTVUSER, int channelId, bool favorite)
{
    return saveUserColumn(dbTVUSER, channelId, QStringLiteral("channel_favorite"), favorite ? 1 : 0);
}

UserMarks readUserMarks(const QString& dbTVUSER, int channelId)
{
    UserMarks marks;
    if (dbTVUSER.isEmpty() || !QFile::exists(dbTVUSER))
        return marks;
    platform::SqlConnection conn(dbTVUSER, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return marks;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("select channel_favorite, channel_myrating from tblChannels where channel_id=? limit 1"));
    q.addBindValue(channelId);
    // No matching row leaves the defaults false and 0; a failed query is treated the same.
    if (q.exec() && q.next()) {
        marks.favorite = sqlBool(q.value(0));
        marks.rating = q.value(1).toInt();
    }
    return marks;
}

std::optional<QHash<int, UserMarks>> readAllUserMarks(const QString& dbTVUSER, storeCheck::StoreError* error)
{
    QHash<int, UserMarks> marks;
    if (dbTVUSER.isEmpty() || !QFile::exists(dbTVUSER))
        return marks;
    platform::SqlConnection conn(dbTVUSER, platform::SqlConnection::OpenExisting);
    // A busy connection counts as unreadable, so the caller keeps its marks instead of showing
    // none.
    if (!conn.isOpen() || conn.busy()) {
        if (error)
            *error = storeCheck::errorOf(conn);
        return std::nullopt;
    }
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select channel_id, channel_favorite, channel_myrating from tblChannels"))) {
        if (error)
            *error = storeCheck::errorOf(q.lastError(), q.driver());
        return std::nullopt;
    }
    while (q.next()) {
        const int id = q.value(0).toInt();
        // Duplicate rows of one id: only the first one the query returns is kept.
        if (!marks.contains(id))
            marks.insert(id, {sqlBool(q.value(1)), q.value(2).toInt()});
    }
    // An error while stepping through rows ends the loop early; it fails the whole read rather
    // than return partial marks.
    if (q.lastError().isValid()) {
        if (error)
            *error = storeCheck::errorOf(q.lastError(), q.driver());
        return std::nullopt;
    }
    return marks;
}

int GetRating(const QString& name)
{
    bool ok = false;
    const double value =
        modTessaly::getPrefsData(QStringLiteral("CamRating") + name, QStringLiteral("0")).trimmed().toDouble(&ok);
    // The range check keeps qRound within int; for example "4.6" gives 5, while "1e12" or "abc"
    // gives 0.
    return ok && value > -2147483648.0 && value < 2147483648.0 ? qRound(value) : 0;
}

} // namespace channeldb

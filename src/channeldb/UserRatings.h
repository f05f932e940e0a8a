#pragma once
// The viewer's own rating and favourite flag of a channel, kept in the user database's tblChannels.
// GUI-free: the writers return what happened and the main window tells the user, so they may run
// on any thread.
#include "app/StoreCheck.h"

#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace channeldb {

// Which of the five stars (index 0 = star 1) show the filled picture for a rating; nothing for a
// value outside 0 to 5, which leaves the stars as they are.
std::optional<std::array<bool, 5>> starsForRating(int rating);

struct UserRowResult {
    bool stored = false; // the change was committed
    QString error;       // "Error <code>: <message>" after a database error, else empty
};

// Sets channel_myrating (channel_favorite) of the first user row of the channel, inserting a row
// with the id and that one column when there is none. A missing file or a connection that does not
// open stores nothing and reports no error; a database error commits nothing and is returned.
UserRowResult saveRating(const QString& dbTVUSER, int channelId, int myRating);
UserRowResult saveFavorite(const QString& dbTVUSER, int channelId, bool favorite);

// The user's two marks of a channel, from its first user row; none (false, 0) without a row or a
// readable user database.
struct UserMarks {
    bool favorite = false;
    int rating = 0;
};
UserMarks readUserMarks(const QString& dbTVUSER, int channelId);
// Every channel's marks of the user (first row of an id), read in one go: empty without a user
// database file, nothing when the file cannot be read (locked, damaged), so a reader can keep
// what it had rather than show no marks; error (when given) then says why.
std::optional<QHash<int, UserMarks>> readAllUserMarks(const QString& dbTVUSER, storeCheck::StoreError* error = nullptr);

// The preference "CamRating" + name as a number (0 when missing or not numeric). Nothing writes
// such a preference; it is kept for brands that set one by hand.
int GetRating(const QString& name);

} // namespace channeldb

#pragma once
// The channel database (TV<major><minor>.DAT, made from the bundled seed) and the per-user
// database (USER<name>.DAT): file names, creation, the key/value accessors and the favourites copy.
// Every function takes the file location and opens a connection of its own, so it may run on any
// thread; the main window keeps the two locations in a TVDatabases.
#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/SaveFile.h"

class QSqlDatabase;

namespace channeldb {

// "TV" + major + minor + ".DAT"; the running program's own version when no numbers are given.
QString tvDatabaseFileName(int major, int minor);
QString tvDatabaseFileName();
// Where a user name comes from: typed as a new name, or already stored (the user list, the current
// user) by this or an earlier version.
enum class UserNameSource { New, Stored };

// "USER" + name + ".DAT" ("Default" in any case and the empty name give USER.DAT); empty when
// userNameRefusal refuses the name as a stored one.
QString userDatabaseFileName(const QString& user);
// The one check of a user name, for every place a name comes from (typed, chosen, stored): why it
// cannot be a user, in the user's language, or empty when it can. Refused whatever the source:
// blank names, "." and "..", path separators, "|" (it separates the stored user list), control
// characters and text-direction marks, a surrogate without its partner (or anything else the file
// name would not give back), and names whose database file (with its "-journal") would pass 255
// bytes: the one rule of the file names made from a user name, which the name a deleted user's
// file is set aside under keeps too. A new name is refused too when it begins or ends with a blank or holds an
// invisible format character (Unicode category Cf), as it would look like another user's name in
// every list; a stored name of that form stays usable. "Default" in any case stands for the
// default user and passes.
QString userNameRefusal(const QString& user, UserNameSource source = UserNameSource::New);

// The 10-character word that stands in the bundled seed where the SQLite header's "SQLite" belongs.
inline constexpr char kSeedMarker[] = "CorvaneDB!";
// The seed copy: the first occurrence of the marker (letter case ignored) replaced by "SQLite".
QByteArray seedCopy(const QByteArray& bundleText);
// The bundled seed text (TV.txt of the bundle), empty when missing.
QByteArray bundledSeed();

// Creates the channel database at path when it is missing: from seed (unless bEmpty), else (or when
// the seed does not give a valid channel database) with the empty schema. Returns true when the
// seed copy was written; seedWrite, when given, receives how writing the seed went. An existing
// file is left as it is. The file is made beside the name and takes it only when whole, so a full
// disk leaves no half-made file behind.
bool createChannelDatabase(const QString& path, bool bEmpty, const QByteArray& seed,
                           platform::SaveResult* seedWrite = nullptr);

// A channel database made beside the one at a path, to take its place once whole.
struct MadeDatabase {
    bool made = false;              // a whole channel database (three tables) lies at `path`
    bool seeded = false;            // it is the seed copy, not the empty schema
    bool diskFull = false;          // not made: the disk had no room for it
    platform::SaveResult seedWrite; // how writing the seed went (when it was tried)
    QString path;                   // where it lies
};
// Makes a channel database beside path (from seed unless bEmpty, else the empty schema); nothing
// at path changes.
MadeDatabase buildChannelDatabase(const QString& path, bool bEmpty, const QByteArray& seed);
// Puts a made database in the place of the file at path (replacing it in one step). False, with
// the made file removed and the old one untouched, when that cannot be done.
bool replaceChannelDatabase(const MadeDatabase& made, const QString& path);
// Sets dbTV to the channel database of this version in the program folder, creating it when
// missing; bCreatedNewDB becomes true when the seed copy was written. An existing file is checked
// first: a damaged or empty one is moved aside (kept) and made anew, missing tables are added.
// The user is told (GUI thread only) when the file was damaged or cannot be created or written.
void dbCreateDBTV(bool bEmpty, QString& dbTV, bool& bCreatedNewDB);
// What opening a user's database for use found; nothing is told.
struct UserStore {
    enum State {
        Ready,       // there (made now when it was missing), readable, takes writes
        Refused,     // the name cannot be a user (refusal says why)
        NoFolder,    // there is no program folder
        NotMade,     // missing (or an empty file) and could not be made: nothing of the attempt is left
        Damaged,     // there but no database that can be read: left exactly as it is
        NotWritable, // there and readable, but it takes no write
        DiskFull,    // there and readable, but the disk has no room for a write (told by the full-disk notice)
    };
    State state = Ready;
    QString path;    // its location; empty for Refused and NoFolder
    QString refusal; // Refused: why, in the user's language
};
// Locates the user's database and creates it when missing (or adds its missing tables). A file
// that could not be made whole is removed again, so no empty file passes for the user's data.
UserStore openUserDatabase(const QString& sUser);
// Sets dbTVUSER to the user's database, creating it when missing (or adding its missing tables).
// A refused name leaves dbTVUSER empty. A damaged user database is never replaced: it stays as it
// is. The user is told (GUI thread only) of a refused name, a damaged file or one that cannot be
// written.
void dbCreateDBTVUser(const QString& sUser, QString& dbTVUSER);

// What became of a user's database when it was set aside.
struct RetiredUser {
    bool ok = true; // no file is left under the user's name
    QString keptAs; // where the old file went (empty when there was none)
    QString error;  // why it could not be moved, when !ok
};
// Sets the database of a deleted user aside, so a user added later under the same name starts
// without marks while nothing of the old one is lost: "USER<name>.DAT" and its journals become
// "USER<name>.DAT.deleted-<date>-<time>" (numbered when taken; a name too long for that is cut,
// with an ellipsis, so that every file name keeps within 255 bytes). The default user's file (also
// for an extra user named "Default") and refused names are never touched.
RetiredUser retireUserDatabase(const QString& user);
// Puts a database that retireUserDatabase set aside back under the user's name, when the change
// that needed it out of the way could not be kept. False when it could not be moved back (it then
// stays where it was set aside).
bool restoreUserDatabase(const QString& user, const RetiredUser& retired);

// Key cleaning of tblData: apostrophes, blanks, double quotes, semicolons, "#" and colons go.
QString fixTVData(const QString& sKey);
// tblData of the database at path: the value of the key, sDefault without a row, empty when the
// file is missing or unreadable.
QString getData(const QString& path, const QString& sKey, const QString& sDefault);
// Stores the value under the key (one row per key); nothing when the file is missing.
void saveData(const QString& path, const QString& sKey, const QString& sValue);

// Indexes that keep the lookups by id and key fast; results and row order stay the same.
void ensureChannelIndexes(QSqlDatabase& db);

// Makes the channel database's copy of the two marks (channel_favorite, channel_myrating) that of
// the current user, in one transaction: the channel rows of the user's rows take their values, every
// other channel row is cleared, so no earlier user's marks stay behind. Without a readable user
// database every channel is cleared. Nothing changes when the channel database cannot be written.
// A copy that a lock keeps off (another writer, a store held by another program) changes nothing
// and is made later on the GUI thread, retried until it goes through; a later whole copy for the
// same channel database takes the place of the copies still waiting.
void MarkFavorites(const QString& dbTVUSER, const QString& dbTV);
// The same for one channel, after the current user changed its marks: the channel database already
// holds this user's marks for the others, so the whole table need not be walked.
void copyChannelMarks(const QString& dbTVUSER, const QString& dbTV, int channelId);
// Called on the GUI thread when a copy of every channel that a lock had kept off has been made at
// last, so lists loaded from the old copy can be loaded again. Empty: nobody is told.
void setMarksCopiedHandler(std::function<void(const QString& dbTVUSER, const QString& dbTV)> handler);

// The two database locations the main window holds, with the operations named after them.
struct TVDatabases {
    QString dbTV;
    QString dbTVUSER;
    bool bCreatedNewDB = false;

    void dbCreateDBTV(bool bEmpty) { channeldb::dbCreateDBTV(bEmpty, dbTV, bCreatedNewDB); }
    void dbCreateDBTVUser(const QString& sUser) { channeldb::dbCreateDBTVUser(sUser, dbTVUSER); }
    QString getTVDBData(const QString& sKey, const QString& sDefault) const { return getData(dbTV, sKey, sDefault); }
    void saveTVDBData(const QString& sKey, const QString& sValue) const { saveData(dbTV, sKey, sValue); }
    QString getTVUserData(const QString& sKey, const QString& sDefault) const
    {
        return getData(dbTVUSER, sKey, sDefault);
    }
    void saveTVUserData(const QString& sKey, const QString& sValue) const { saveData(dbTVUSER, sKey, sValue); }
    static QString fixTVData(const QString& sKey) { return channeldb::fixTVData(sKey); }
    void MarkFavorites() const { channeldb::MarkFavorites(dbTVUSER, dbTV); }
    void copyChannelMarks(int channelId) const { channeldb::copyChannelMarks(dbTVUSER, dbTV, channelId); }
};

} // namespace channeldb

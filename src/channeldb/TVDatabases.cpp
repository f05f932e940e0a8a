#include "TVDatabases.h"

#include "ChannelRows.h"
#include "app/Resources.h"
#include "app/StoreCheck.h"
#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"
#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace channeldb {

using modLanguages::captionOr;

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

// A journal or log left behind by a file that is gone would be played into the new one.
void dropStaleCompanions(const QString& path)
{
    if (!QFileInfo::exists(path))
        platform::removeSqliteCompanions(path);
}

template <size_t N> bool createWithSchema(const QString& path, const char* const (&statements)[N])
{
    dropStaleCompanions(path);
    platform::SqlConnection conn(path);
    if (!conn.isOpen())
        return false;
    // Set before the first table, so the file is made in write-ahead-log mode.
    conn.useWal();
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

const QStringList& channelTables()
{
    static const QStringList tables{QStringLiteral("tblChannels"), QStringLiteral("tblFeeds"),
                                    QStringLiteral("tblData")};
    return tables;
}

const QStringList& userTables()
{
    static const QStringList tables{QStringLiteral("tblChannels"), QStringLiteral("tblData")};
    return tables;
}

bool isDefaultUser(const QString& user)
{
    return user.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

// The empty name (a store that could not be read) stands for the default user.
QString userOrDefault(const QString& user)
{
    return user.isEmpty() ? QStringLiteral("Default") : user;
}

// Characters that make a name unsafe as a file name or a list entry, or that would make it look
// like another name: separators, controls, line breaks and text-direction marks.
bool isRefusedChar(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U'|':
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right mark
    case 0x200F: // right-to-left mark
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        break;
    }
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) // embeddings, overrides, isolates
        return true;
    return QChar::category(c) == QChar::Other_Control;
}

// Zero-width joiners, soft hyphens, variation selectors, fillers and the like: a name holding one
// looks like the name without it. Format characters (category Cf), Unicode's
// Default_Ignorable_Code_Point set, which Qt has no property for (DerivedCoreProperties.txt), and
// the noncharacters.
bool isInvisibleFormat(char32_t c)
{
    static constexpr char32_t kIgnorable[][2] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto& range : kIgnorable)
        if (c >= range[0] && c <= range[1])
            return true;
    // Noncharacters (U+FFFE, U+FDD0 ...) are no text at all: drawn as nothing or as a box.
    return QChar::category(c) == QChar::Other_Format || QChar::isNonCharacter(c);
}

// Blanks, and symbols that draw nothing without being ignorable (the Hangul fillers are, see
// above): at either end of a name they make it look like the name without them.
bool isBlankLooking(char32_t c)
{
    switch (c) {
    case 0x2800:  // braille pattern blank
    case 0x16FE4: // Khitan small script filler
    case 0x1D159: // musical symbol null notehead
        return true;
    default:
        return QChar::isSpace(c);
    }
}

enum class NameProblem { None, Blank, Dots, Characters, Unencodable, TooLong, EdgeBlanks, Invisible };

// The one rule of the file names made from a user name: the database "USER<name>.DAT", the name it
// is set aside under when the user goes, and the companions SQLite puts beside either ("-journal",
// "-wal", "-shm") each take at most 255 bytes as the file system encodes them.
constexpr qsizetype kFileNameBytes = 255;

qsizetype encodedBytes(const QString& name)
{
    return QFile::encodeName(name).size();
}

bool fitsAsStoreName(const QString& fileName)
{
    qsizetype companion = 0;
    for (const QString& suffix : platform::sqliteCompanionSuffixes())
        companion = std::max(companion, encodedBytes(suffix));
    return encodedBytes(fileName) + companion <= kFileNameBytes;
}

QString databaseName(const QString& user)
{
    return QStringLiteral("USER") + user + QStringLiteral(".DAT");
}

// What a user's database is set aside under: its name and the tag (".deleted-<date>-<time>"). A
// user name too long to take the tag as well is cut at a whole character, with an ellipsis where
// it was cut, so every user that can be made can be set aside. The file keeps the user's marks;
// its name only tells whose they were.
QString setAsideName(const QString& user, const QString& tag)
{
    if (fitsAsStoreName(databaseName(user) + tag))
        return databaseName(user) + tag;
    QString kept = user;
    const QString cut(QChar(0x2026));
    while (!kept.isEmpty() && !fitsAsStoreName(databaseName(kept + cut) + tag))
        kept.chop(kept.size() >= 2 && kept.back().isLowSurrogate() && kept.at(kept.size() - 2).isHighSurrogate() ? 2
                                                                                                                 : 1);
    return databaseName(kept + cut) + tag;
}

// A surrogate without its partner (pasted, or cut from a longer text) is no character: the file
// system's encoding turns it into another one, so the file would belong to some other name.
// Checked on the UTF-16 units, as the conversion to code points hides it behind U+FFFD.
bool holdsLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

NameProblem nameProblem(const QString& user, UserNameSource source)
{
    if (isDefaultUser(user))
        return NameProblem::None;
    if (user.trimmed().isEmpty())
        return NameProblem::Blank;
    if (user == QLatin1String(".") || user == QLatin1String(".."))
        return NameProblem::Dots;
    // The file name must give the name back: anything else would open another user's file.
    if (holdsLoneSurrogate(user) || QFile::decodeName(QFile::encodeName(user)) != user)
        return NameProblem::Unencodable;
    const auto codes = user.toUcs4();
    for (const char32_t c : codes)
        if (isRefusedChar(c))
            return NameProblem::Characters;
    // The set-aside name fits whatever the name (it is cut where it must be): the database's decides.
    if (!fitsAsStoreName(databaseName(user)))
        return NameProblem::TooLong;
    // A look-alike is no danger to the files: a name stored before keeps its favourites and ratings.
    if (source == UserNameSource::Stored)
        return NameProblem::None;
    for (const char32_t c : codes)
        if (isInvisibleFormat(c))
            return NameProblem::Invisible;
    if (isBlankLooking(codes.first()) || isBlankLooking(codes.last()))
        return NameProblem::EdgeBlanks;
    return NameProblem::None;
}

// The name as a message may show it: refused and invisible characters become a replacement mark,
// and a very long name is cut, so the message itself stays readable.
QString shownUserName(const QString& user)
{
    QString shown;
    for (const char32_t c : user.toUcs4())
        shown += (isRefusedChar(c) && c != U'/' && c != U'\\' && c != U'|') || isInvisibleFormat(c)
                     ? QString(QChar(0xFFFD))
                     : QString::fromUcs4(&c, 1);
    if (shown.size() > 60)
        shown = shown.left(60) + QChar(0x2026);
    return shown;
}

void tellStore(const char* key, const QString& english, const QString& file)
{
    platform::msgBox(platform::boxMessage(captionOr(QLatin1String(key), english), {platform::shownPath(file)}));
}

void tellUserStore(const char* key, const QString& english, const QString& user, const QString& file)
{
    platform::msgBox(platform::boxMessage(captionOr(QLatin1String(key), english),
                                          {shownUserName(user), platform::shownPath(file)}));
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
    const QString name = userOrDefault(user);
    if (nameProblem(name, UserNameSource::Stored) != NameProblem::None)
        return QString();
    return databaseName(isDefaultUser(name) ? QString() : name);
}

QString userNameRefusal(const QString& user, UserNameSource source)
{
    switch (nameProblem(user, source)) {
    case NameProblem::None:
        return QString();
    case NameProblem::Blank:
        return captionOr(QStringLiteral("MSG_USERNAME04"), QStringLiteral("Please type a name for the user."));
    case NameProblem::Dots:
        return platform::boxMessage(
            captionOr(QStringLiteral("MSG_USERNAME02"),
                      QStringLiteral("\"%1\" cannot be used as a user name. Please choose another name.")),
            {user});
    case NameProblem::Characters:
        return captionOr(QStringLiteral("MSG_USERNAME01"),
                         QStringLiteral("The user name \"%1\" cannot be used because it contains \"/\", \"\\\", "
                                        "\"|\", a control character or a text-direction mark. Please choose another "
                                        "name."))
            .arg(shownUserName(user));
    case NameProblem::Unencodable:
        return captionOr(QStringLiteral("MSG_USERNAME08"),
                         QStringLiteral("The user name \"%1\" holds a broken character (shown as \"\uFFFD\"), which "
                                        "cannot be part of a file name. Please type the name again."))
            .arg(shownUserName(user));
    case NameProblem::TooLong:
        return captionOr(QStringLiteral("MSG_USERNAME03"),
                         QStringLiteral("The user name \"%1\" is too long. Please choose a shorter name."))
            .arg(shownUserName(user));
    case NameProblem::EdgeBlanks:
        return captionOr(QStringLiteral("MSG_USERNAME05"),
                         QStringLiteral("The user name \"%1\" begins or ends with a blank, so it would look like "
                                        "another user's name. Please type it without those blanks."))
            .arg(shownUserName(user));
    case NameProblem::Invisible:
        return captionOr(QStringLiteral("MSG_USERNAME06"),
                         QStringLiteral("The user name \"%1\" holds an invisible character, so it would look like "
                                        "another user's name. Please type it again without that character."))
            .arg(shownUserName(user));
    }
    return QString();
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

namespace {

// Where a new channel database is made before it takes the place of the old one (or of none), so
// the name never holds a file that is only partly made.
QString pendingPath(const QString& path)
{
    return path + QStringLiteral(".new");
}

void removeStore(const QString& path)
{
    QFile::remove(path);
    platform::removeSqliteCompanions(path);
}

// Gives the store at `from` (with its companions) the name `to`, replacing a file there in one
// step. The name's own companions go first: SQLite would play an old log into the new file.
bool moveStore(const QString& from, const QString& to)
{
    platform::removeSqliteCompanions(to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    for (const QString& suffix : platform::sqliteCompanionSuffixes()) {
        const QString companion = from + suffix;
        if (QFileInfo::exists(companion) && !QFile::rename(companion, to + suffix))
            QFile::remove(companion);
    }
    return true;
}

} // namespace

MadeDatabase buildChannelDatabase(const QString& path, bool bEmpty, const QByteArray& seed)
{
    MadeDatabase out;
    out.path = pendingPath(path);
    removeStore(out.path);
    if (!bEmpty) {
        out.seedWrite = platform::saveFile(out.path, seedCopy(seed));
        // A damaged or empty seed must not stand for a channel database.
        out.seeded = out.seedWrite.ok && isChannelDatabase(out.path);
        if (!out.seeded)
            removeStore(out.path);
    }
    if (!out.seeded) {
        createWithSchema(out.path, kChannelSchema);
        if (!isChannelDatabase(out.path)) {
            out.diskFull = out.seedWrite.diskFull || !platform::diskHasRoom(out.path);
            removeStore(out.path);
            out.path.clear();
            return out;
        }
    }
    {
        platform::SqlConnection conn(out.path, platform::SqlConnection::OpenExisting);
        if (conn.isOpen()) {
            conn.useWal(); // the seed itself keeps the rollback journal, as any SQLite file can read it
            QSqlDatabase db = conn.database();
            ensureChannelIndexes(db);
        }
    }
    out.made = true;
    return out;
}

bool createChannelDatabase(const QString& path, bool bEmpty, const QByteArray& seed, platform::SaveResult* seedWrite)
{
    if (path.isEmpty() || QFile::exists(path))
        return false;
    dropStaleCompanions(path);
    const MadeDatabase made = buildChannelDatabase(path, bEmpty, seed);
    if (seedWrite && !bEmpty)
        *seedWrite = made.seedWrite;
    if (!made.made)
        return false;
    if (!moveStore(made.path, path)) {
        removeStore(made.path);
        return false;
    }
    return made.seeded;
}

bool replaceChannelDatabase(const MadeDatabase& made, const QString& path)
{
    if (!made.made)
        return false;
    if (moveStore(made.path, path))
        return true;
    removeStore(made.path);
    return false;
}

void dbCreateDBTV(bool bEmpty, QString& dbTV, bool& bCreatedNewDB)
{
    const QString folder = modTessaly::programFolder();
    dbTV = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + tvDatabaseFileName();
    if (dbTV.isEmpty())
        return;
    QString keptAs;
    switch (storeCheck::check(dbTV, channelTables())) {
    case storeCheck::Health::Missing:
        break;
    case storeCheck::Health::Damaged: {
        // The new list is made first: the damaged file goes only when a whole one can take its place.
        const MadeDatabase made = buildChannelDatabase(dbTV, bEmpty, bEmpty ? QByteArray() : bundledSeed());
        if (made.made)
            keptAs = storeCheck::moveAside(dbTV);
        if (keptAs.isEmpty() || !replaceChannelDatabase(made, dbTV)) {
            if (made.made && QFileInfo::exists(made.path))
                QFile::remove(made.path);
            if (!keptAs.isEmpty() && !QFileInfo::exists(dbTV))
                QFile::rename(keptAs, dbTV); // as it was: nothing is lost
            tellStore("MSG_TVDB04",
                      QStringLiteral("The channel list \"%1\" is damaged and could not be replaced. Channels may be "
                                     "missing, and updates will not be kept."),
                      dbTV);
            return;
        }
        if (made.seeded)
            bCreatedNewDB = true;
        if (!bEmpty && !made.seedWrite)
            platform::msgBox(modLanguages::fileNotWritten(dbTV, made.seedWrite));
        tellStore("MSG_TVDB01",
                  QStringLiteral("The channel list was damaged and could not be read. The damaged file has been kept "
                                 "as \"%1\" and the channel list that came with the program was set up again. Please "
                                 "run an update to bring it up to date."),
                  keptAs);
        return;
    }
    case storeCheck::Health::Incomplete:
        createWithSchema(dbTV, kChannelSchema); // adds the missing tables; the others refuse
        [[fallthrough]];
    case storeCheck::Health::Sound:
    case storeCheck::Health::Unreadable: {
        const storeCheck::WriteCheck writable = storeCheck::checkWrite(dbTV);
        if (writable != storeCheck::WriteCheck::Writable) {
            // A full disk is named once for every store by the full-disk notice.
            if (writable == storeCheck::WriteCheck::Refused)
                tellStore("MSG_TVDB03",
                          QStringLiteral("The channel list \"%1\" cannot be written. Updates and channels you add will "
                                         "not be kept."),
                          dbTV);
            return;
        }
        platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
        if (conn.isOpen()) {
            // A file of an earlier run may still use the rollback journal, where a list being read
            // holds up every write of the window.
            conn.useWal();
            QSqlDatabase db = conn.database();
            ensureChannelIndexes(db);
        }
        return;
    }
    }
    platform::SaveResult seedWrite;
    seedWrite.ok = true;
    if (createChannelDatabase(dbTV, bEmpty, bEmpty ? QByteArray() : bundledSeed(), &seedWrite))
        bCreatedNewDB = true;
    // The empty list made instead of the seed is told; no file at all is told below.
    if (!seedWrite && QFile::exists(dbTV))
        platform::msgBox(modLanguages::fileNotWritten(dbTV, seedWrite));
    if (!QFile::exists(dbTV))
        tellStore("MSG_TVDB02",
                  QStringLiteral("The channel list \"%1\" cannot be created. The channel list stays empty, and "
                                 "updates and channels you add will not be kept."),
                  dbTV);
}

UserStore openUserDatabase(const QString& sUser)
{
    UserStore store;
    // New names were checked where they were typed; here the name is a stored or chosen user.
    store.refusal = userNameRefusal(userOrDefault(sUser), UserNameSource::Stored);
    if (!store.refusal.isEmpty()) {
        store.state = UserStore::Refused;
        return store;
    }
    const QString folder = modTessaly::programFolder();
    if (folder.isEmpty()) {
        store.state = UserStore::NoFolder;
        return store;
    }
    const QString path = folder + QLatin1Char('/') + userDatabaseFileName(sUser);
    store.path = path;
    const auto made = [&path] { return storeCheck::check(path, userTables()) == storeCheck::Health::Sound; };
    switch (storeCheck::check(path, userTables())) {
    case storeCheck::Health::Missing:
        if (!createWithSchema(path, kUserSchema) || !made()) {
            // What a full disk let be made of it (an empty file) is ours and holds nothing: it
            // goes, so the next try starts afresh instead of meeting a "damaged" file.
            QFile::remove(path);
            dropStaleCompanions(path);
            store.state = UserStore::NotMade;
        }
        return store;
    case storeCheck::Health::Damaged:
        // An empty file holds nothing to keep: it just gets its tables. Anything else may hold the
        // user's favourites and ratings, so it stays exactly as it is.
        if (QFileInfo(path).size() == 0) {
            if (!createWithSchema(path, kUserSchema) || !made()) {
                if (QFileInfo(path).size() == 0)
                    QFile::remove(path);
                dropStaleCompanions(path);
                store.state = UserStore::NotMade;
            }
            return store;
        }
        store.state = UserStore::Damaged;
        return store;
    case storeCheck::Health::Incomplete:
        createWithSchema(path, kUserSchema); // adds the missing tables; the others refuse
        [[fallthrough]];
    case storeCheck::Health::Sound:
    case storeCheck::Health::Unreadable:
        switch (storeCheck::checkWrite(path)) {
        case storeCheck::WriteCheck::Writable:
            storeCheck::useWal(path);
            break;
        case storeCheck::WriteCheck::DiskFull:
            store.state = UserStore::DiskFull;
            break;
        case storeCheck::WriteCheck::Refused:
            store.state = UserStore::NotWritable;
            break;
        }
        return store;
    }
    return store;
}

void dbCreateDBTVUser(const QString& sUser, QString& dbTVUSER)
{
    const UserStore store = openUserDatabase(sUser);
    dbTVUSER = store.path;
    switch (store.state) {
    case UserStore::Ready:
    case UserStore::NoFolder:
    case UserStore::DiskFull: // the full-disk notice tells it for every store
        return;
    case UserStore::Refused:
        platform::msgBox(store.refusal);
        return;
    case UserStore::NotMade:
    case UserStore::NotWritable:
        tellUserStore("MSG_USERDB02",
                      QStringLiteral("The data of user \"%1\" in \"%2\" cannot be written. This user's favorites, "
                                     "ratings and seen channels will not be saved."),
                      sUser, store.path);
        return;
    case UserStore::Damaged:
        tellUserStore("MSG_USERDB01",
                      QStringLiteral("The data of user \"%1\" in \"%2\" is damaged and cannot be read. The file is "
                                     "left as it is, so nothing in it is thrown away, but this user's favorites, "
                                     "ratings and seen channels cannot be shown or saved until it is repaired."),
                      sUser, store.path);
        return;
    }
}

RetiredUser retireUserDatabase(const QString& user)
{
    RetiredUser out;
    const QString name = userDatabaseFileName(user);
    const QString folder = modTessaly::programFolder();
    if (name.isEmpty() || isDefaultUser(userOrDefault(user)) || folder.isEmpty())
        return out;
    const QString path = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path))
        return out;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const auto aside = [&](const QString& tag) { return folder + QLatin1Char('/') + setAsideName(user, tag); };
    QString target = aside(QStringLiteral(".deleted-") + stamp);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = aside(QStringLiteral(".deleted-%1-%2").arg(stamp).arg(n));
    QFile file(path);
    if (!file.rename(target)) {
        out.ok = false;
        out.error = file.errorString();
        return out;
    }
    out.keptAs = target;
    // A journal left under the old name would be played into the next user's new database.
    for (const QString& suffix : platform::sqliteCompanionSuffixes()) {
        const QString companion = path + suffix;
        if (QFileInfo::exists(companion) && !QFile::rename(companion, target + suffix))
            QFile::remove(companion);
    }
    return out;
}

bool restoreUserDatabase(const QString& user, const RetiredUser& retired)
{
    const QString folder = modTessaly::programFolder();
    const QString name = userDatabaseFileName(user);
    if (retired.keptAs.isEmpty() || name.isEmpty() || folder.isEmpty())
        return retired.keptAs.isEmpty();
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path) || !QFile::rename(retired.keptAs, path))
        return false;
    for (const QString& suffix : platform::sqliteCompanionSuffixes())
        if (QFileInfo::exists(retired.keptAs + suffix))
            QFile::rename(retired.keptAs + suffix, path + suffix);
    return true;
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

namespace {

enum class CopyOutcome { Done, Busy, Failed };

bool isBusy(const QSqlError& error)
{
    const int code = platform::sqlitePrimaryCode(error);
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

// The copy of the user's marks into the channel database, for every channel or for one (`only`).
// Busy: a lock held elsewhere kept it from happening, and nothing was changed. tryOnly: the
// channel database's write lock is only tried, not waited for (opening still waits the usual
// moment, so a store that another connection is just opening or closing is not taken as held).
CopyOutcome copyMarks(const QString& dbTVUSER, const QString& dbTV, std::optional<int> only, bool tryOnly)
{
    if (dbTV.isEmpty() || !QFile::exists(dbTV))
        return CopyOutcome::Failed;
    struct UserRow {
        int id;
        bool favorite;
        int rating;
    };
    // The user's marks, first row of an id only (the one the writers change). A user database that
    // is missing or cannot be read holds no marks of this user; one that is only locked for the
    // moment does, so nothing is cleared then.
    QList<UserRow> rows;
    if (!dbTVUSER.isEmpty() && QFile::exists(dbTVUSER)) {
        platform::SqlConnection user(dbTVUSER, platform::SqlConnection::OpenExisting);
        if (user.busy())
            return CopyOutcome::Busy;
        if (user.isOpen()) {
            QSqlQuery q(user.database());
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("select channel_id, channel_favorite, channel_myrating from tblChannels") +
                      (only ? QStringLiteral(" where channel_id=?") : QString()));
            if (only)
                q.addBindValue(*only);
            QSet<int> seen;
            if (q.exec()) {
                while (q.next()) {
                    const int id = q.value(0).toInt();
                    if (!seen.contains(id)) {
                        seen.insert(id);
                        rows.append({id, sqlBool(q.value(1)), q.value(2).toInt()});
                    }
                }
            }
            if (isBusy(q.lastError()))
                return CopyOutcome::Busy;
        }
    }
    platform::SqlConnection channels(dbTV, platform::SqlConnection::OpenExisting);
    if (channels.busy())
        return CopyOutcome::Busy;
    if (!channels.isOpen())
        return CopyOutcome::Failed;
    QSqlDatabase db = channels.database();
    if (tryOnly)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout=0"));
    // The write lock first: with it held, nothing below waits or is refused for a lock.
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return isBusy(begin.lastError()) ? CopyOutcome::Busy : CopyOutcome::Failed;
    // Whole or not at all: the lists never show one user's marks mixed with another's.
    QSqlQuery clear(db);
    if (only) {
        clear.prepare(QStringLiteral("update tblChannels set channel_favorite=0, channel_myrating=0 where "
                                     "channel_id=?"));
        clear.addBindValue(*only);
    } else {
        clear.prepare(QStringLiteral("update tblChannels set channel_favorite=0, channel_myrating=0 where "
                                     "coalesce(channel_favorite,0)<>0 or coalesce(channel_myrating,0)<>0"));
    }
    bool ok = clear.exec();
    bool busy = !ok && isBusy(clear.lastError());
    // Only the first channel row with the id changes, as with every other writer of the table.
    QSqlQuery set(db);
    ok = ok && set.prepare(QStringLiteral("update tblChannels set channel_favorite=?, channel_myrating=? where "
                                          "rowid=(select rowid from tblChannels where channel_id=? limit 1)"));
    for (qsizetype i = 0; ok && i < rows.size(); ++i) {
        const UserRow& row = rows.at(i);
        if (!row.favorite && row.rating == 0)
            continue; // already cleared
        set.addBindValue(row.favorite ? 1 : 0);
        set.addBindValue(row.rating);
        set.addBindValue(row.id);
        ok = set.exec();
        busy = !ok && isBusy(set.lastError());
    }
    QSqlQuery end(db);
    if (ok && end.exec(QStringLiteral("COMMIT")))
        return CopyOutcome::Done;
    busy = busy || isBusy(end.lastError());
    end.exec(QStringLiteral("ROLLBACK"));
    return busy ? CopyOutcome::Busy : CopyOutcome::Failed;
}

// Copies that a lock kept from happening, tried again on the GUI thread until they go through, so
// the lists never keep marks the user changed. A copy of every channel stands for the single ones
// of the same channel database.
struct PendingCopy {
    QString dbTVUSER;
    QString dbTV;
    std::optional<int> only;
};

constexpr int kRetryEveryMs = 500;

QList<PendingCopy>& pendingCopies()
{
    static QList<PendingCopy> pending;
    return pending;
}

void retryPending();

void armRetry()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kRetryEveryMs);
        QObject::connect(timer, &QTimer::timeout, retryPending);
    }
    if (!pendingCopies().isEmpty() && !timer->isActive())
        timer->start();
}

// Notes the outcome of a copy (GUI thread).
void settle(const PendingCopy& copy, CopyOutcome outcome)
{
    QList<PendingCopy>& pending = pendingCopies();
    if (!copy.only) {
        // A whole copy, made or not, supersedes everything waiting for this channel database.
        pending.removeIf([&](const PendingCopy& p) { return p.dbTV == copy.dbTV; });
        if (outcome == CopyOutcome::Busy)
            pending.append(copy);
    } else {
        const auto whole = std::find_if(pending.begin(), pending.end(),
                                        [&](const PendingCopy& p) { return p.dbTV == copy.dbTV && !p.only; });
        if (whole != pending.end()) {
            // The waiting whole copy covers this channel; it is made for the user of now.
            whole->dbTVUSER = copy.dbTVUSER;
        } else {
            pending.removeIf([&](const PendingCopy& p) { return p.dbTV == copy.dbTV && p.only == copy.only; });
            if (outcome == CopyOutcome::Busy)
                pending.append(copy);
        }
    }
    armRetry();
}

std::function<void(const QString&, const QString&)>& marksCopiedHandler()
{
    static std::function<void(const QString&, const QString&)> handler;
    return handler;
}

void retryPending()
{
    if (QCoreApplication::closingDown())
        return;
    const QList<PendingCopy> now = std::exchange(pendingCopies(), {});
    QList<PendingCopy> landed;
    for (const PendingCopy& copy : now) {
        // Only tried: the window does not wait for a lock that is still held.
        const CopyOutcome outcome = copyMarks(copy.dbTVUSER, copy.dbTV, copy.only, true);
        if (outcome == CopyOutcome::Busy)
            pendingCopies().append(copy);
        else if (outcome == CopyOutcome::Done && !copy.only)
            landed.append(copy);
    }
    armRetry();
    // Told last: what the handler starts may copy again.
    const auto handler = marksCopiedHandler();
    for (const PendingCopy& copy : std::as_const(landed))
        if (handler)
            handler(copy.dbTVUSER, copy.dbTV);
}

void copyAndSettle(const PendingCopy& copy)
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool onGui = app && QThread::currentThread() == app->thread();
    // A click's copy is only tried: the lists show the marks from the user's store, which took the
    // click already, and a held channel list (an update between batches) gets the copy later.
    const CopyOutcome outcome = copyMarks(copy.dbTVUSER, copy.dbTV, copy.only, onGui && copy.only);
    if (!app)
        return;
    if (onGui)
        settle(copy, outcome);
    else
        QMetaObject::invokeMethod(
            app, [copy, outcome] { settle(copy, outcome); }, Qt::QueuedConnection);
}

} // namespace

void MarkFavorites(const QString& dbTVUSER, const QString& dbTV)
{
    copyAndSettle({dbTVUSER, dbTV, std::nullopt});
}

void copyChannelMarks(const QString& dbTVUSER, const QString& dbTV, int channelId)
{
    copyAndSettle({dbTVUSER, dbTV, channelId});
}

void setMarksCopiedHandler(std::function<void(const QString& dbTVUSER, const QString& dbTV)> handler)
{
    marksCopiedHandler() = std::move(handler);
}

} // namespace channeldb

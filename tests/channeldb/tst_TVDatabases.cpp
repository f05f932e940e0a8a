/*
 * Tests how the two SQLite stores are named, created, repaired, retired and kept in step: the
 * channel list, copied from a bundled seed, and one database per user that holds favourites and
 * ratings. dbCreateDBTV and dbCreateDBTVUser run at each start; they make missing stores, replace
 * a damaged channel list while keeping the old file aside, leave a damaged user file where it is,
 * and tell the user through dialogs that DialogRecorder collects. getData and saveData are
 * key-value access to tblData, and MarkFavorites and copyChannelMarks copy the current user's
 * marks into the channel list. Locks, read-only folders and stale log files are set up to show
 * that no store is lost or overwritten when it cannot be used.
 */
#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "ReadOnlyFolder.h"
#include "StoreLock.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/StoreCheck.h"
#include "channeldb/TVDatabases.h"
#include "feeds/modScrape.h"
#include "platform/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace channeldb;
using testsupport::ChannelDbBuilder;

namespace {
// A file that cannot be opened reads as empty bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a void helper returns only from the helper, so a failed open leaves the calling test
// running.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opens an existing file only. A failed query gives an empty string, so comparisons with wal fail
// as well.
QString journalMode(const QString& path)
{
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    QSqlQuery q(conn.database());
    return q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() ? q.value(0).toString() : QString();
}

// Files in the program folder whose name starts with prefix and that hold a damaged store kept aside.
QStringList keptAside(const QString& folder, const QString& fileName)
{
    // Copies kept aside are named after the store, followed by .damaged- and a suffix, so the
    // wildcard counts every copy of one store.
    return QDir(folder).entryList({fileName + QStringLiteral(".damaged-*")}, QDir::Files);
}
} // namespace

class tst_TVDatabases : public QObject {
    Q_OBJECT
private slots:
    // The major and minor numbers are written together after TV, so 3.10 and 31.0 both give
    // TV310.DAT.
    void channelFileNames_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("name");
        QTest::newRow("3.10") << 3 << 10 << "TV310.DAT";
        QTest::newRow("31.0 shares the name") << 31 << 0 << "TV310.DAT";
        QTest::newRow("1.0") << 1 << 0 << "TV10.DAT";
    }
    void channelFileNames()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, name);
        QCOMPARE(tvDatabaseFileName(major, minor), name);
    }

    // Default in any case, and the empty name, map to USER.DAT; other names become USER + name +
    // .DAT unchanged. An empty result means the name is refused.
    void userFileNames_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("Default") << "Default"
                                 << "USER.DAT";
        QTest::newRow("default any case") << "dEFAULT"
                                          << "USER.DAT";
        QTest::newRow("empty") << ""
                               << "USER.DAT";
        QTest::newRow("plain") << "Anna Maria"
                               << "USERAnna Maria.DAT";
        QTest::newRow("slash") << "../x"
                               << "";
        QTest::newRow("separator") << "a/b"
                                   << "";
        QTest::newRow("backslash") << "a\\b"
                                   << "";
        QTest::newRow("dots inside are safe") << "x..y"
                                              << "USERx..y.DAT";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("list separator") << "a|b"
                                        << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("control") << QStringLiteral("a\nb") << "";
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "";
        QTest::newRow("right-to-left override") << QStringLiteral("abc\u202Etxt.exe") << "";
        QTest::newRow("isolate") << QStringLiteral("a\u2067b") << "";
        QTest::newRow("right-to-left mark") << QStringLiteral("a\u200Fb") << "";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "";
        // A surrogate without its partner would come out of the file name as another character.
        QTest::newRow("lone high surrogate") << QString(QStringLiteral("Anna") + QChar(0xD83D)) << "";
        QTest::newRow("lone low surrogate") << QString(QChar(0xDE00) + QStringLiteral("Anna")) << "";
        QTest::newRow("pair in the wrong order")
            << QString(QStringLiteral("An") + QChar(0xDE00) + QChar(0xD83D) + QStringLiteral("na")) << "";
        QTest::newRow("emoji, a whole pair")
            << QString::fromUcs4(U"Anna \U0001F600") << QString::fromUcs4(U"USERAnna \U0001F600.DAT");
        QTest::newRow("letters of any script")
            << QStringLiteral("Zoë 日本 עברית") << QStringLiteral("USERZoë 日本 עברית.DAT");
        // "USER" + name + ".DAT-journal" may take 255 bytes, no more.
        QTest::newRow("longest name") << QString(239, QLatin1Char('a'))
                                      << QStringLiteral("USER%1.DAT").arg(QString(239, 'a'));
        QTest::newRow("one byte too long") << QString(240, QLatin1Char('a')) << "";
        QTest::newRow("too long in bytes") << QString(120, QChar(0x00EB)) << ""; // 240 bytes in UTF-8
        // Look-alikes a new name may not be; stored before, they keep their files.
        QTest::newRow("stored with a leading blank") << " Bob"
                                                     << "USER Bob.DAT";
        QTest::newRow("stored with a joiner") << QStringLiteral("Bo\u200Db") << QStringLiteral("USERBo\u200Db.DAT");
    }
    void userFileNames()
    {
        QFETCH(QString, user);
        QFETCH(QString, name);
        QCOMPARE(userDatabaseFileName(user), name);
    }

    // A new name may not look like another user's; one already stored stays usable. Names unsafe as
    // files or list entries are refused whatever their source.
    void lookAlikeNamesAreRefusedOnlyWhenNew_data()
    {
        // The says column is a word the refusal must contain. An empty says matches any text,
        // including the empty text of an accepted name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("newRefused");
        QTest::addColumn<bool>("storedRefused");
        QTest::addColumn<QString>("says");
        QTest::newRow("plain") << "Bob" << false << false << "";
        QTest::newRow("leading blank") << " Bob" << true << false << "begins or ends with a blank";
        QTest::newRow("trailing blank") << "Bob " << true << false << "begins or ends with a blank";
        QTest::newRow("trailing no-break space") << QStringLiteral("Bob\u00A0") << true << false << "blank";
        QTest::newRow("zero-width joiner") << QStringLiteral("Bo\u200Db") << true << false << "invisible";
        QTest::newRow("zero-width space") << QStringLiteral("\u200BBob") << true << false << "invisible";
        QTest::newRow("soft hyphen") << QStringLiteral("Bo\u00ADb") << true << false << "invisible";
        QTest::newRow("byte order mark") << QStringLiteral("Bob\uFEFF") << true << false << "invisible";
        // This is the one look-alike refused as a stored name too.
        QTest::newRow("text-direction mark") << QStringLiteral("a\u200Fb") << true << true << "text-direction";
        QTest::newRow("blank default user") << " Default" << true << false << "blank";
        // Default-ignorable code points outside Cf, and symbols that draw nothing at either end.
        QTest::newRow("variation selector") << QStringLiteral("Anna\uFE0F") << true << false << "invisible";
        QTest::newRow("grapheme joiner") << QStringLiteral("An\u034Fna") << true << false << "invisible";
        QTest::newRow("Hangul filler") << QStringLiteral("Anna\u3164") << true << false << "invisible";
        QTest::newRow("halfwidth Hangul filler") << QStringLiteral("\uFFA0Anna") << true << false << "invisible";
        QTest::newRow("choseong filler") << QStringLiteral("Anna\u115F") << true << false << "invisible";
        QTest::newRow("Mongolian vowel separator") << QStringLiteral("An\u180Ena") << true << false << "invisible";
        QTest::newRow("tag character") << QString(QStringLiteral("Anna") + QString::fromUcs4(U"\U000E0041")) << true
                                       << false << "invisible";
        QTest::newRow("variation selector supplement")
            << QString(QStringLiteral("Anna") + QString::fromUcs4(U"\U000E0100")) << true << false << "invisible";
        // Braille blank and ideographic space count as blanks only at either end of the name.
        QTest::newRow("braille blank at the end") << QStringLiteral("Anna\u2800") << true << false << "blank";
        QTest::newRow("braille blank at the start") << QStringLiteral("\u2800Anna") << true << false << "blank";
        QTest::newRow("ideographic space at the end") << QStringLiteral("Anna\u3000") << true << false << "blank";
        // Inside a name a braille pattern is a visible part of it; so are letters of any script.
        QTest::newRow("braille blank inside") << QStringLiteral("An\u2800na") << false << false << "";
        QTest::newRow("Korean") << QStringLiteral("\uD55C\uAE00") << false << false << "";
        QTest::newRow("emoji") << QString(QStringLiteral("Anna ") + QString::fromUcs4(U"\U0001F600")) << false << false
                               << "";
    }
    void lookAlikeNamesAreRefusedOnlyWhenNew()
    {
        QFETCH(QString, name);
        QFETCH(bool, newRefused);
        QFETCH(bool, storedRefused);
        QFETCH(QString, says);
        const QString asNew = userNameRefusal(name, UserNameSource::New);
        QCOMPARE(!asNew.isEmpty(), newRefused);
        QVERIFY2(asNew.contains(says), qPrintable(asNew));
        QVERIFY(!asNew.contains(QChar(0x200D)) && !asNew.contains(QChar(0x200B))); // shown as a visible mark
        // The stored check runs on its own; most look-alikes pass it, so earlier users keep their
        // files.
        QCOMPARE(!userNameRefusal(name, UserNameSource::Stored).isEmpty(), storedRefused);
    }

    // A stored name (the current user of an earlier version) that cannot be a file is told when it
    // is opened, and nothing is made anywhere.
    void refusedUserNameIsToldAndCreatesNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("says");
        // Each expected text quotes the name as the user will read it, with a broken surrogate
        // shown as U+FFFD.
        QTest::newRow("path") << "../../evil"
                              << "\"../../evil\" cannot be used because it contains \"/\"";
        QTest::newRow("lone high surrogate") << QString(QStringLiteral("evil") + QChar(0xD800))
                                             << QStringLiteral("\"evil\uFFFD\" holds a broken character");
        QTest::newRow("lone low surrogate") << QString(QChar(0xDFFF) + QStringLiteral("evil"))
                                            << QStringLiteral("\"\uFFFDevil\" holds a broken character");
    }
    void refusedUserNameIsToldAndCreatesNothing()
    {
        QFETCH(QString, user);
        QFETCH(QString, says);
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        // The out value starts non-empty, so the check below proves that a refused name clears it.
        QString dbTVUSER = QStringLiteral("old");
        dbCreateDBTVUser(user, dbTVUSER);
        QVERIFY(dbTVUSER.isEmpty());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.texts().first().contains(says), qPrintable(dialogs.texts().first()));
        // Nothing is made where the path in the name points, nor anywhere in the program folder.
        QVERIFY(!QFile::exists(folder.dataHome() + QStringLiteral("/evil.DAT")));
        QCOMPARE(QDir(folder.programFolder()).entryList(QDir::Files), QStringList());
    }

    void longNameIsRefusedBeforeAnyFileIsMade()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        // 240 characters pass every other check, but with USER, .DAT and -journal added they
        // exceed the 255 bytes worked out in userFileNames.
        const QString name(240, QLatin1Char('n'));
        QString dbTVUSER = QStringLiteral("old");
        dbCreateDBTVUser(name, dbTVUSER);
        QVERIFY(dbTVUSER.isEmpty());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.texts().first().contains(QStringLiteral("too long")));
        QCOMPARE(QDir(folder.programFolder()).entryList(QDir::Files), QStringList());
    }

    // A deleted user's file is kept under a name of its own; a user added later under the old name
    // starts with a new, empty database.
    void retiredUserDatabaseIsKeptAsideNotReused()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        const QString dir = folder.programFolder();
        // Both rounds use one name. Each finds a fresh database, because Seen reads as the default
        // 0 and not as the earlier round's value; it then stores the round number, adds a stale
        // journal and retires the file.
        for (int round = 0; round < 2; ++round) {
            QString dbTVUSER;
            dbCreateDBTVUser(QStringLiteral("Anna"), dbTVUSER);
            QCOMPARE(getData(dbTVUSER, QStringLiteral("Seen"), QStringLiteral("0")), QStringLiteral("0"));
            saveData(dbTVUSER, QStringLiteral("Seen"), QString::number(round + 1));
            // The journal must move with the file, to keptAs plus -journal; left behind, it would
            // sit beside the next database of that name.
            writeFile(dbTVUSER + QStringLiteral("-journal"), "stale");
            const RetiredUser retired = retireUserDatabase(QStringLiteral("Anna"));
            QVERIFY(retired.ok);
            QVERIFY(!QFile::exists(dbTVUSER) && !QFile::exists(dbTVUSER + QStringLiteral("-journal")));
            QVERIFY(retired.keptAs.startsWith(dbTVUSER + QStringLiteral(".deleted-")));
            QCOMPARE(readAll(retired.keptAs + QStringLiteral("-journal")), QByteArray("stale"));
            // The journal is removed before the kept copy is opened, so the read sees only what
            // the file itself holds.
            QFile::remove(retired.keptAs + QStringLiteral("-journal"));
            QCOMPARE(getData(retired.keptAs, QStringLiteral("Seen"), QString()), QString::number(round + 1));
        }
        // Both earlier databases are kept, each under its own name (also within the same second).
        QCOMPARE(QDir(dir).entryList({QStringLiteral("USERAnna.DAT.deleted-*")}, QDir::Files).size(), 2);
        // Nothing to move is no failure; the default user's file is never moved, whatever the name.
        QVERIFY(retireUserDatabase(QStringLiteral("Nobody")).ok);
        QString defaults;
        dbCreateDBTVUser(QStringLiteral("Default"), defaults);
        // Default in any case and the empty name all mean USER.DAT. Retiring them reports success
        // with an empty keptAs and leaves the file where it is.
        for (const char* name : {"Default", "DEFAULT", ""}) {
            const RetiredUser kept = retireUserDatabase(QLatin1String(name));
            QVERIFY(kept.ok && kept.keptAs.isEmpty());
        }
        QVERIFY(QFile::exists(defaults));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void userDatabaseIsCreatedWithItsTables()
    {
        testsupport::TempProgramFolder folder;
        QString dbTVUSER;
        dbCreateDBTVUser(QStringLiteral("DEFAULT"), dbTVUSER);
        // DEFAULT in capitals still maps to USER.DAT in the program folder.
        QCOMPARE(dbTVUSER, folder.programFolder() + QStringLiteral("/USER.DAT"));
        QVERIFY(QFile::exists(dbTVUSER));
        saveData(dbTVUSER, QStringLiteral("Some Channel"), QStringLiteral("1"));
        QCOMPARE(getData(dbTVUSER, QStringLiteral("Some Channel"), QStringLiteral("0")), QStringLiteral("1"));
    }

    void seedCopySwapsOnlyTheFirstMarker()
    {
        // The bundle starts with a 10-byte marker where an SQLite file has its 6-byte header word.
        // Only that leading marker is swapped back, so the copy is 4 bytes shorter, and the same
        // word later in the data is left alone.
        const QByteArray bundle = QByteArray("cOrVaNeDb! format 3") + '\0' + QByteArray("..CorvaneDB!..");
        const QByteArray copy = seedCopy(bundle);
        QCOMPARE(copy.size(), bundle.size() - 4);
        QCOMPARE(copy, QByteArray("SQLite format 3") + '\0' + QByteArray("..CorvaneDB!.."));
    }

    void newDatabaseComesFromTheBundledSeed()
    {
        testsupport::TempProgramFolder folder;
        QString dbTV;
        bool created = false;
        // With false and no file present, the seed is copied in and created is set.
        dbCreateDBTV(false, dbTV, created);
        QCOMPARE(dbTV, folder.programFolder() + QLatin1Char('/') + tvDatabaseFileName());
        QVERIFY(created);
        ChannelDbBuilder sql;
        // The seed's catalogue: every channel type, sources, and a list source with its site definition.
        const QVariantList types =
            sql.column(dbTV, QStringLiteral("select distinct channel_type from tblChannels order by 1"));
        QCOMPARE(types, (QVariantList{"App", "Radio", "Stream", "TV", "Video"}));
        const QString ident = sql.value(dbTV, QStringLiteral("select feed_list_ident from tblFeeds where feed_list "
                                                             "limit 1"))
                                  .toString();
        QVERIFY(!ident.isEmpty());
        // Its rules read the kind of list page the source points at.
        const QString rss = QStringLiteral(
            "<rss><channel><title>Collection</title><link>https://example.org/</link>\n"
            "<item><title>First film</title><link>https://example.org/details/a</link>\n"
            "<description>One</description><media:thumbnail url=\"https://example.org/a.jpg\"/></item>\n"
            "<item><title> Second film </title><link>https://example.org/details/b</link>\n"
            "<description>Two</description><media:thumbnail url=\"https://example.org/b.jpg\"/></item>\n"
            "</channel></rss>");
        // Each rule is read from tblData under the lowercased list ident plus a suffix and run
        // over the sample RSS; the second title's surrounding blanks are gone in the result.
        const auto run = [&](const char* rule) {
            return modScrape::returnHTMLRSSData(rss, getData(dbTV, ident.toLower() + QLatin1String(rule), QString()), 0,
                                                QString());
        };
        QCOMPARE(run("_nameIdent"), (QStringList{"First film", "Second film"}));
        QCOMPARE(run("_fileIdent"),
                 (QStringList{"https://example.org/details/a", "https://example.org/details/b"}));
        QCOMPARE(run("_descrIdent"), (QStringList{"One", "Two"}));
        QCOMPARE(run("_imageIdent"), (QStringList{"https://example.org/a.jpg", "https://example.org/b.jpg"}));
        // Every seeded feed belongs to a seeded channel.
        QVERIFY(sql.value(dbTV, QStringLiteral("select count(*) from tblFeeds f where not exists (select 1 from "
                                               "tblChannels c where c.channel_id=f.channel_id)"))
                    .toInt() == 0);

        // A second start leaves the file alone.
        sql.exec(dbTV, QStringLiteral("delete from tblChannels"));
        // An existing file leaves created false even when all its channels were deleted, so a
        // sound but empty file is not seeded again.
        bool again = false;
        dbCreateDBTV(false, dbTV, again);
        QVERIFY(!again);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
    }

    void emptyDatabaseHasTheSchemaAndNoRows()
    {
        testsupport::TempProgramFolder folder;
        QString dbTV;
        bool created = false;
        // With true, only the empty schema is made; created stays false because no seed was
        // copied.
        dbCreateDBTV(true, dbTV, created);
        QVERIFY(!created);
        ChannelDbBuilder sql;
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblFeeds")).toInt(), 0);
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblData")).toInt(), 0);
    }

    void unusableSeedGivesTheEmptySchema_data()
    {
        QTest::addColumn<QByteArray>("seed");
        // Three seeds that cannot be opened: no bytes at all, text that merely starts with the
        // marker, and the real seed cut to 600 bytes.
        QTest::newRow("empty bundle") << QByteArray();
        QTest::newRow("not a database") << QByteArray("CorvaneDB! this is no database at all");
        QByteArray cut = bundledSeed();
        cut.truncate(600);
        QTest::newRow("truncated seed") << cut;
    }
    void unusableSeedGivesTheEmptySchema()
    {
        QFETCH(QByteArray, seed);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/TV10.DAT");
        // The call returns false for an unusable seed, yet it still leaves a file with the empty
        // schema on which tblData reads and writes work.
        QVERIFY(!createChannelDatabase(path, false, seed));
        ChannelDbBuilder sql;
        QCOMPARE(sql.value(path, QStringLiteral("select count(*) from tblChannels")), QVariant(0));
        saveData(path, QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(getData(path, QStringLiteral("k"), QString()), QStringLiteral("v"));
    }

    // A damaged or empty channel database is kept under another name and the seed takes its place.
    void damagedChannelDatabaseIsKeptAndSeededAnew_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not a database") << QByteArray(8192, 'x');
        QByteArray cut = seedCopy(bundledSeed());
        // A third of the swapped seed starts out as SQLite but cannot be read in full.
        cut.truncate(cut.size() / 3);
        QTest::newRow("cut to a third") << cut;
    }
    void damagedChannelDatabaseIsKeptAndSeededAnew()
    {
        QFETCH(QByteArray, content);
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        const QString path = folder.programFolder() + QLatin1Char('/') + tvDatabaseFileName();
        writeFile(path, content);

        QString dbTV;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        QVERIFY(created); // the favourites copy runs, as for a new database
        // The old bytes are kept unchanged in exactly one .damaged- file, and the single message
        // names that file.
        const QStringList kept = keptAside(folder.programFolder(), tvDatabaseFileName());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(folder.programFolder() + QLatin1Char('/') + kept.first()), content);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.texts().first().contains(kept.first()));
        ChannelDbBuilder sql;
        QVERIFY(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt() > 0);
        saveData(dbTV, QStringLiteral("UpdateDate"), QStringLiteral("2020-01-01"));
        QCOMPARE(getData(dbTV, QStringLiteral("UpdateDate"), QString()), QStringLiteral("2020-01-01"));

        // The next start finds a sound file and says nothing.
        dialogs.messages.clear();
        created = false;
        dbCreateDBTV(false, dbTV, created);
        QVERIFY(!created);
        QVERIFY(dialogs.messages.isEmpty());
        // A later start does not make a second kept copy.
        QCOMPARE(keptAside(folder.programFolder(), tvDatabaseFileName()).size(), 1);
    }

    void channelDatabaseMissingATableGetsItBack()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        const QString path = folder.programFolder() + QLatin1Char('/') + tvDatabaseFileName();
        QDir().mkpath(folder.programFolder());
        ChannelDbBuilder sql;
        {
            platform::SqlConnection conn(path);
            QSqlQuery(conn.database())
                .exec(QStringLiteral("CREATE TABLE tblChannels (channel_id INTEGER, channel_name TEXT)"));
            QSqlQuery(conn.database()).exec(QStringLiteral("INSERT INTO tblChannels VALUES (7, 'kept')"));
        }
        QString dbTV;
        bool created = false;
        // The missing tables are added without reseeding and without a message, so the existing
        // row stays and the new tables take writes.
        dbCreateDBTV(false, dbTV, created);
        QVERIFY(!created);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(sql.value(dbTV, QStringLiteral("select channel_name from tblChannels")), QVariant("kept"));
        saveData(dbTV, QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(getData(dbTV, QStringLiteral("k"), QString()), QStringLiteral("v"));
        QVERIFY(sql.exec(dbTV, QStringLiteral("insert into tblFeeds (feed_id, channel_id) values (1, 7)")));
    }

    // A user database holds what only the user made: a damaged one is never replaced or moved.
    void damagedUserDatabaseIsKeptAsItIs()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        const QString path = folder.programFolder() + QStringLiteral("/USERAnna.DAT");
        const QByteArray content(4096, 'u');
        writeFile(path, content);
        QString dbTVUSER;
        dbCreateDBTVUser(QStringLiteral("Anna"), dbTVUSER);
        QCOMPARE(dbTVUSER, path);
        QCOMPARE(readAll(path), content);
        // No kept copy or new file appears; the one message names both the user and the file.
        QCOMPARE(QDir(folder.programFolder()).entryList(QDir::Files), QStringList{QStringLiteral("USERAnna.DAT")});
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.texts().first().contains(QStringLiteral("Anna")));
        QVERIFY(dialogs.texts().first().contains(QStringLiteral("USERAnna.DAT")));
    }

    void emptyUserDatabaseGetsItsTables()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        const QString path = folder.programFolder() + QStringLiteral("/USER.DAT");
        // An empty file is not counted as damaged: it silently gets the user tables.
        writeFile(path, QByteArray());
        QString dbTVUSER;
        dbCreateDBTVUser(QStringLiteral("Default"), dbTVUSER);
        QVERIFY(dialogs.messages.isEmpty());
        saveData(dbTVUSER, QStringLiteral("Some Channel"), QStringLiteral("1"));
        QCOMPARE(getData(dbTVUSER, QStringLiteral("Some Channel"), QStringLiteral("0")), QStringLiteral("1"));
    }

    // One message for each store that cannot be written, whether the folder cannot be made or
    // refuses changes to the files in it.
    void storesThatCannotBeWrittenAreToldOnceEach_data()
    {
        QTest::addColumn<bool>("filesExist");
        QTest::newRow("program folder cannot be made") << false;
        QTest::newRow("read-only program folder") << true;
    }
    void storesThatCannotBeWrittenAreToldOnceEach()
    {
        QFETCH(bool, filesExist);
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        QString dbTV;
        QString dbTVUSER;
        bool created = false;
        std::unique_ptr<testsupport::ReadOnlyFolder> readOnly;
        // In the read-only case both stores are made first and the folder is locked afterwards;
        // the test is skipped where a folder cannot be made read-only.
        if (filesExist) {
            dbCreateDBTV(false, dbTV, created);
            dbCreateDBTVUser(QStringLiteral("Default"), dbTVUSER);
            readOnly = std::make_unique<testsupport::ReadOnlyFolder>(folder.programFolder());
            if (!readOnly->active())
                QSKIP(qPrintable(readOnly->whyInactive()));
        } else {
            writeFile(folder.programFolder(), QByteArray()); // a file where the program folder belongs
        }
        // The channel list's bytes are kept from before the second start, to show they are left
        // untouched.
        const QByteArray before = filesExist ? readAll(dbTV) : QByteArray();
        created = false;
        dbCreateDBTV(false, dbTV, created);
        // There is one message per store: the channel list's first, then the user database's, each
        // naming its file.
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.texts().first().contains(tvDatabaseFileName()));
        dbCreateDBTVUser(QStringLiteral("Default"), dbTVUSER);
        QCOMPARE(dialogs.messages.size(), 2);
        QVERIFY(dialogs.texts().last().contains(QStringLiteral("USER.DAT")));
        // Where the folder could not be made, no channel list exists afterwards either.
        QCOMPARE(QFile::exists(dbTV), filesExist);
        if (filesExist)
            QCOMPARE(readAll(dbTV), before);
    }

    void keysAreCleanedAndCaseCounts()
    {
        ChannelDbBuilder b;
        // Quotes, blanks, semicolons, '#' and ':' are removed from keys; every other character
        // stays.
        QCOMPARE(fixTVData(QStringLiteral("a'b c\"d;e#f:g")), QStringLiteral("abcdefg"));
        saveData(b.dbTV(), QStringLiteral("My Site:'#"), QStringLiteral("it's; \"quoted\""));
        // Reads clean the key the same way, so "My Site:'#" is found as MySite. Case is kept, so
        // mysite finds nothing and the default comes back.
        QCOMPARE(getData(b.dbTV(), QStringLiteral("MySite"), QString()), QStringLiteral("it's; \"quoted\""));
        QCOMPARE(getData(b.dbTV(), QStringLiteral("mysite"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        // Replacing keeps one row.
        saveData(b.dbTV(), QStringLiteral("MySite"), QString());
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblData")).toInt(), 1);
        // An empty value is stored and read back as empty; the default is not used for it.
        QCOMPARE(getData(b.dbTV(), QStringLiteral("MySite"), QStringLiteral("dflt")), QString());
        // A key made only of removed characters is the empty key.
        saveData(b.dbTV(), QStringLiteral("' :"), QStringLiteral("x"));
        QCOMPARE(getData(b.dbTV(), QString(), QString()), QStringLiteral("x"));
    }

    void missingFileReadsEmptyAndWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/none.DAT");
        // A missing file returns an empty string rather than the default, and saveData does not
        // create it; an empty path behaves the same.
        QCOMPARE(getData(path, QStringLiteral("UpdateDate"), QStringLiteral("2010-01-01")), QString());
        saveData(path, QStringLiteral("UpdateDate"), QStringLiteral("x"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(getData(QString(), QStringLiteral("k"), QStringLiteral("d")), QString());
    }

    // The copy overwrites each channel's marks from the user database. A channel without a user
    // row gets 0/0, and null becomes 0; for example, channel 4, marked 1 and rated 2 in the
    // catalogue but absent from the user rows, ends as 0/0.
    void markFavoritesMakesTheCopyTheUsers()
    {
        ChannelDbBuilder b;
        b.addChannel(1, QStringLiteral("one"), false);
        b.addChannel(2, QStringLiteral("two"), true, 3);
        b.addChannel(3, QStringLiteral("three"), true);
        b.addChannel(4, QStringLiteral("four"), true, 2); // an earlier user's marks
        b.addChannel(5, QStringLiteral("five"));
        b.addUserRow(1, 1);             // favourite, not rated
        b.addUserRow(2, 0, 0);          // dropped favourite and rating
        b.addUserRow(3, QVariant(), 4); // only rated
        b.addUserRow(5, 1, 5);
        b.addUserRow(5, 0, 1);          // a later row of the same channel is not the one the writers change
        b.addUserRow(99, 1, 5);         // channel not in the catalogue
        MarkFavorites(b.dbTVUSER(), b.dbTV());
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_favorite from tblChannels order by channel_id")),
                 (QVariantList{1, 0, 0, 0, 1}));
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_myrating from tblChannels order by channel_id")),
                 (QVariantList{0, 0, 4, 0, 5}));
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 5);
    }

    // Two users with their own marks, switched both ways: each sees only their own, however often
    // the copy runs.
    void markFavoritesFollowsTheUserBothWays()
    {
        // The second user's database starts as a copy of the empty default one. marks() reads
        // favourite/rating for each channel, with null read as 0.
        ChannelDbBuilder b;
        b.addChannel(10, QStringLiteral("ten"));
        b.addChannel(20, QStringLiteral("twenty"));
        const QString bob = b.folder() + QStringLiteral("/USERBob.DAT");
        QVERIFY(QFile::copy(b.dbTVUSER(), bob)); // an empty user database of his own
        b.addUserRow(10, 1, 4);                  // Default: a favourite rated 4
        QVERIFY(b.exec(bob, QStringLiteral("insert into tblChannels (channel_id, channel_myrating) values (20, 2)")));
        const auto marks = [&] {
            return b.column(b.dbTV(), QStringLiteral("select coalesce(channel_favorite, 0) || '/' || "
                                                     "coalesce(channel_myrating, 0) from tblChannels order by "
                                                     "channel_id"));
        };
        const QVariantList defaults{"1/4", "0/0"}, bobs{"0/0", "0/2"};
        MarkFavorites(b.dbTVUSER(), b.dbTV());
        QCOMPARE(marks(), defaults);
        // Running the copy twice gives the same result, so each run clears the earlier marks
        // rather than merging them.
        for (int run = 0; run < 2; ++run) {
            MarkFavorites(bob, b.dbTV());
            QCOMPARE(marks(), bobs);
        }
        // A star click of Bob's copies that one channel.
        QVERIFY(b.exec(bob, QStringLiteral("insert into tblChannels (channel_id, channel_myrating) values (10, 3)")));
        // Only channel 10 is copied; channel 20 keeps the 0/2 from the full copy.
        copyChannelMarks(bob, b.dbTV(), 10);
        QCOMPARE(marks(), (QVariantList{"0/3", "0/2"}));
        MarkFavorites(b.dbTVUSER(), b.dbTV());
        QCOMPARE(marks(), defaults);
        // A user without a database of their own has no marks either.
        MarkFavorites(b.folder() + QStringLiteral("/USERNone.DAT"), b.dbTV());
        // A user database path that does not exist clears every mark rather than leaving the last
        // user's.
        QCOMPARE(marks(), (QVariantList{"0/0", "0/0"}));
    }

    // The stores use the write-ahead log from their first start on, whether made now or by an
    // earlier version, so the window's writes never wait on a list being read.
    void storesUseTheWriteAheadLog()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        QString dbTV, dbTVUSER, empty;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        dbCreateDBTVUser(QStringLiteral("Default"), dbTVUSER);
        QVERIFY(created);
        QCOMPARE(journalMode(dbTV), QStringLiteral("wal"));
        QCOMPARE(journalMode(dbTVUSER), QStringLiteral("wal"));
        ChannelDbBuilder sql;
        // Both stores are switched back to the rollback journal, so the next start must turn WAL
        // on again and not only at creation.
        for (const QString& path : {dbTV, dbTVUSER})
            QVERIFY(sql.exec(path, QStringLiteral("PRAGMA journal_mode=DELETE")));
        dbCreateDBTV(false, dbTV, created);
        dbCreateDBTVUser(QStringLiteral("Default"), dbTVUSER);
        QCOMPARE(journalMode(dbTV), QStringLiteral("wal"));
        QCOMPARE(journalMode(dbTVUSER), QStringLiteral("wal"));
        // Even the empty schema, made when the seed is unusable and the call returns false, is in
        // WAL mode.
        QVERIFY(createChannelDatabase(folder.programFolder() + QStringLiteral("/empty.DAT"), true, QByteArray()) ==
                false);
        QCOMPARE(journalMode(folder.programFolder() + QStringLiteral("/empty.DAT")), QStringLiteral("wal"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The log of a file that is gone (deleted by hand, or a crash) is never played into the seed
    // copy made in its place.
    void logOfAGoneFileIsNotPlayedIntoTheSeed()
    {
        testsupport::TempProgramFolder folder;
        QString dbTV;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        ChannelDbBuilder sql;
        const int seeded = sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt();
        QVERIFY(seeded > 0);
        QByteArray wal, shm;
        {
            platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
            QSqlQuery q(conn.database());
            // With checkpoints off, the deletion stays in the -wal file; its bytes and the -shm
            // are copied while the connection is still open.
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            QVERIFY(q.exec(QStringLiteral("delete from tblChannels")));
            wal = readAll(dbTV + QStringLiteral("-wal"));
            shm = readAll(dbTV + QStringLiteral("-shm"));
        }
        QVERIFY(!wal.isEmpty());
        // Only the log and shared-memory files are put back beside the path, with no database file
        // under it.
        QVERIFY(QFile::remove(dbTV));
        writeFile(dbTV + QStringLiteral("-wal"), wal);
        writeFile(dbTV + QStringLiteral("-shm"), shm);

        dbCreateDBTV(false, dbTV, created);
        // The new seed copy still has all its channels, so the stale deletion was not applied, and
        // the store checks sound.
        QCOMPARE(sql.value(dbTV, QStringLiteral("select count(*) from tblChannels")).toInt(), seeded);
        QCOMPARE(storeCheck::check(dbTV, {"tblChannels", "tblFeeds", "tblData"}), storeCheck::Health::Sound);
    }

    // Another program holds a store locked at start: a short wait, then one message naming the
    // file, and nothing is taken for damaged or read-only.
    void lockedStoreAtStartIsNamedOnce_data()
    {
        QTest::addColumn<bool>("user");
        QTest::newRow("channel list") << false;
        QTest::newRow("user data") << true;
    }
    void lockedStoreAtStartIsNamedOnce()
    {
        QFETCH(bool, user);
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        // This hooks the busy handler that shows the locked message; setStoreBusyHandler({})
        // removes it at the end so later tests run without it.
        storeCheck::installBusyNotice();
        QString dbTV, dbTVUSER;
        bool created = false;
        dbCreateDBTV(false, dbTV, created);
        dbCreateDBTVUser(QStringLiteral("Default"), dbTVUSER);
        const QString locked = user ? dbTVUSER : dbTV;
        const QByteArray before = readAll(locked);
        {
            testsupport::StoreLock lock(locked, testsupport::StoreLock::Exclusive);
            QVERIFY(lock.held());
            // Three starts while the lock holds still produce only one message in total.
            for (int start = 0; start < 3; ++start) {
                dbCreateDBTV(false, dbTV, created);
                dbCreateDBTVUser(QStringLiteral("Default"), dbTVUSER);
                QCoreApplication::processEvents();
            }
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY(dialogs.texts().first().contains(QFileInfo(locked).fileName()));
            QVERIFY(dialogs.texts().first().contains(QStringLiteral("locked by another program")));
        }
        // Once the lock is gone, the file is unchanged and nothing was kept aside as damaged.
        QCOMPARE(readAll(locked), before);
        QVERIFY(keptAside(folder.programFolder(), QFileInfo(locked).fileName()).isEmpty());
        platform::setStoreBusyHandler({});
    }

    // A copy of the marks kept from its store by a lock is not dropped, nor does a user database
    // that is only locked count as one without marks: the copy is made once the lock is gone.
    void markCopyWaitsOutALock_data()
    {
        QTest::addColumn<bool>("userLocked");
        QTest::newRow("user data held by another program") << true;
        QTest::newRow("channel list held by a writer") << false;
    }
    void markCopyWaitsOutALock()
    {
        QFETCH(bool, userLocked);
        ChannelDbBuilder b;
        b.addChannel(1, QStringLiteral("one"));
        b.addChannel(2, QStringLiteral("two"), true, 5);
        b.addUserRow(1, 1, 4);
        b.addUserRow(2, 1, 5);
        QVERIFY(storeCheck::useWal(b.dbTV()) && storeCheck::useWal(b.dbTVUSER()));
        const auto marks = [&] {
            return b.column(b.dbTV(), QStringLiteral("select coalesce(channel_favorite, 0) || '/' || "
                                                     "coalesce(channel_myrating, 0) from tblChannels order by "
                                                     "channel_id"));
        };
        // The user database is held exclusively, or the channel list by a writer; both stores are
        // in WAL mode.
        testsupport::StoreLock lock(userLocked ? b.dbTVUSER() : b.dbTV(),
                                    userLocked ? testsupport::StoreLock::Exclusive : testsupport::StoreLock::Writer);
        QVERIFY(lock.held());
        MarkFavorites(b.dbTVUSER(), b.dbTV());
        copyChannelMarks(b.dbTVUSER(), b.dbTV(), 1);
        // While the lock holds, neither copy changes anything: channel 1 still reads 0/0 from its
        // catalogue row.
        QCOMPARE(marks(), (QVariantList{"0/0", "1/5"}));
        QTest::qWait(700); // a retry while the lock still holds changes nothing either
        QCOMPARE(marks(), (QVariantList{"0/0", "1/5"}));
        lock.release();
        // QTRY_COMPARE polls up to its default timeout, waiting for the copy retried after the
        // release; channel 1 then shows the user's 1/4.
        QTRY_COMPARE(marks(), (QVariantList{"1/4", "1/5"}));
    }
};

CORVANE_TEST(tst_TVDatabases)
#include "tst_TVDatabases.moc"

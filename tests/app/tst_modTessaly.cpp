/*
 * Tests the preferences store in modTessaly against a prefs.rsd made in a temporary program
 * folder. Each test sets the paths and creates the store, either directly or through FreshStore,
 * and drives the reads, saves and checks. It then looks at the file through a separate connection,
 * using storedRows and journalMode. DialogRecorder catches the messages the store shows, which
 * come through the event loop, so tests call processEvents before counting them.
 * forgetUnsavedValues drops values held in memory, so a later read must come from the file.
 */
#include "DialogRecorder.h"
#include "FullDisk.h"
#include "StoreLock.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "platform/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {
// Rows of prefs, read directly: [(Name, Value)].
QList<QPair<QString, QString>> storedRows(const QString& path)
{
    // Opens the store with a connection of its own rather than through modTessaly, so the rows are
    // what the file holds; rows come in rowid order, not key order.
    QList<QPair<QString, QString>> rows;
    platform::SqlConnection db(path, platform::SqlConnection::OpenExisting);
    QSqlQuery q(db.database());
    q.exec(QStringLiteral("select Name, Value from prefs order by rowid"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    return rows;
}

QString journalMode(const QString& path)
{
    platform::SqlConnection db(path, platform::SqlConnection::OpenExisting);
    QSqlQuery q(db.database());
    return q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() ? q.value(0).toString() : QString();
}

// Members are built before the constructor body runs, so the temporary folder exists before
// setDBPaths derives DBPrefs from it and createDatabase makes the file there.
struct FreshStore {
    testsupport::TempProgramFolder folder;
    FreshStore()
    {
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
    }
};
} // namespace

class tst_modTessaly : public QObject {
    Q_OBJECT
private slots:
    // A fresh store lies at programFolder/prefs.rsd and holds no rows. Neither group nor others
    // may read it, and making it shows no message.
    void createdStoreIsEmptyAndPrivate()
    {
        testsupport::DialogRecorder rec;
        FreshStore store;
        QCOMPARE(modTessaly::DBPrefs, store.folder.programFolder() + QStringLiteral("/prefs.rsd"));
        QVERIFY(QFile::exists(modTessaly::DBPrefs));
        QVERIFY(storedRows(modTessaly::DBPrefs).isEmpty());
        // Masking with the two read bits must leave nothing set.
        QCOMPARE(QFile::permissions(modTessaly::DBPrefs) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(rec.messages.isEmpty());
    }

    // A missing key gives whatever default the caller passes, but a stored empty string is a real
    // row and wins: "Users" saved as "" reads "" rather than "dflt".
    void missingRowsReadAsTheCallersDefault()
    {
        FreshStore store;
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("ChooseLocation2"), QStringLiteral("False")),
                 QStringLiteral("False"));
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("ChooseLocation2"), QStringLiteral("x")), QStringLiteral("x"));
        modTessaly::savePrefsData(QStringLiteral("Users"), QString());
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("Users"), QStringLiteral("dflt")), QString());
    }

    void booleanPreferences_data()
    {
        // The default is used only when there is no row. With "true" stored and default false, the
        // exact check gives false and the case-insensitive one true. With "1" or "" stored, both
        // give false even when the default is true.
        QTest::addColumn<QString>("stored"); // "-": no row
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("anyCase");
        QTest::newRow("missing, default on") << "-" << true << true << true;
        QTest::newRow("missing, default off") << "-" << false << false << false;
        QTest::newRow("True") << "True" << false << true << true;
        QTest::newRow("False beats default") << "False" << true << false << false;
        QTest::newRow("lower case") << "true" << false << false << true;
        QTest::newRow("empty beats default") << "" << true << false << false;
        QTest::newRow("other text") << "1" << true << false << false;
    }
    void booleanPreferences()
    {
        QFETCH(QString, stored);
        QFETCH(bool, defaultValue);
        QFETCH(bool, exact);
        QFETCH(bool, anyCase);
        FreshStore store;
        // "-" stands for no row, so nothing is saved and the default decides.
        if (stored != QLatin1String("-"))
            modTessaly::savePrefsData(QStringLiteral("chkFeatured"), stored);
        QCOMPARE(modTessaly::getPrefsBool(QStringLiteral("chkFeatured"), defaultValue), exact);
        QCOMPARE(modTessaly::getPrefsBool(QStringLiteral("chkFeatured"), defaultValue, Qt::CaseInsensitive), anyCase);
    }

    // Saving "Language" twice updates one row, while "language" makes a second row. A read of
    // "LANGUAGE" matches neither, so it gives "d", and the file holds exactly two rows.
    void oneRowPerKeyAndKeysKeepTheirCase()
    {
        FreshStore store;
        modTessaly::savePrefsData(QStringLiteral("Language"), QStringLiteral("German - Deutsch"));
        modTessaly::savePrefsData(QStringLiteral("Language"), QStringLiteral("French - Français"));
        modTessaly::savePrefsData(QStringLiteral("language"), QStringLiteral("lower"));
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("Language"), QString()), QStringLiteral("French - Français"));
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("LANGUAGE"), QStringLiteral("d")), QStringLiteral("d"));
        const auto rows = storedRows(modTessaly::DBPrefs);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], qMakePair(QStringLiteral("Language"), QStringLiteral("French - Français")));
        QCOMPARE(rows[1], qMakePair(QStringLiteral("language"), QStringLiteral("lower")));
    }

    void valuesRoundTrip_data()
    {
        // Quotes, SQL-like text, line ends, bars, non-Latin text and a quoted key must come back
        // unchanged from the file.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("quote") << "sProxyUser"
                               << "o'brien";
        QTest::newRow("injection-like") << "sProxyPass"
                                        << "x'); drop table prefs; --";
        QTest::newRow("line ends") << "Users"
                                   << "a\nb\r\nc|";
        QTest::newRow("bars and unicode") << "Users"
                                          << "Zoë|Åsa|日本|";
        QTest::newRow("key with quote") << "it's"
                                        << "v";
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        FreshStore store;
        modTessaly::savePrefsData(key, value);
        modTessaly::forgetUnsavedValues(); // the value must come from the file
        QCOMPARE(modTessaly::getPrefsData(key, QString()), value);
        // Exactly one row proves the injection-like value neither added rows nor removed the
        // table.
        QCOMPARE(storedRows(modTessaly::DBPrefs).size(), 1);
    }

    // Eight threads each write the shared keys key0 to key9 with their own marker, plus ten keys
    // of their own, and read as they go. The file must end with 10 shared plus 8 x 10 own rows, 90
    // in all.
    void concurrentSavesKeepOneRowPerKey()
    {
        FreshStore store;
        constexpr int kThreads = 8;
        constexpr int kKeys = 10;
        std::vector<QThread*> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop variable changes before the threads run.
            threads.push_back(QThread::create([t] {
                for (int k = 0; k < kKeys; ++k) {
                    modTessaly::savePrefsData(QStringLiteral("key%1").arg(k), QStringLiteral("t%1").arg(t));
                    modTessaly::savePrefsData(QStringLiteral("own%1_%2").arg(t).arg(k), QStringLiteral("mine"));
                    modTessaly::getPrefsData(QStringLiteral("key%1").arg(k), QString());
                }
            }));
        }
        for (QThread* th : threads)
            th->start();
        for (QThread* th : threads) {
            // Each thread gets up to a minute. The QThread objects from QThread::create have no
            // parent, so they are deleted here.
            QVERIFY(th->wait(60000));
            delete th;
        }
        modTessaly::forgetUnsavedValues(); // every save must have reached the file
        QCOMPARE(storedRows(modTessaly::DBPrefs).size(), kKeys + kThreads * kKeys);
        // Which thread wrote a shared key last is not fixed, so only the "t" prefix of some
        // thread's marker is checked.
        for (int k = 0; k < kKeys; ++k)
            QVERIFY(modTessaly::getPrefsData(QStringLiteral("key%1").arg(k), QString()).startsWith(QLatin1Char('t')));
    }

    // Without a usable store the program still runs on: reads give the caller's default and the
    // first-run answers given during the run are kept in memory until it ends, never written
    // anywhere. A setting the store refused is not: what is read is what the store holds.
    void withoutAStoreValuesLiveForTheRun_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("file missing") << "missing";
        QTest::newRow("no prefs table") << "notable";
        QTest::newRow("not a database") << "garbage";
    }
    void withoutAStoreValuesLiveForTheRun()
    {
        QFETCH(QString, setup);
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        // DBPrefs is set even when no file exists at that path.
        const QString path = modTessaly::DBPrefs;
        QByteArray before;
        // "notable" makes a valid database whose only table is "other"; "garbage" writes 4096 'z'
        // bytes that are not a database.
        if (setup == QLatin1String("notable")) {
            platform::SqlConnection db(path);
            QSqlQuery(db.database()).exec(QStringLiteral("create table other (x TEXT)"));
        } else if (setup == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'z'));
        }
        // The bytes are kept so that the check below can prove the run wrote nothing to the file.
        if (QFile::exists(path)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        }

        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("ChooseLocation2"), QStringLiteral("False")),
                 QStringLiteral("False"));
        // The answer is refused by the store, returning false, yet reads give it back for the rest
        // of the run.
        QVERIFY(!modTessaly::saveFirstRunAnswer(QStringLiteral("UserAgreement2"), QStringLiteral("True")));
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("UserAgreement2"), QString()), QStringLiteral("True"));
        // An ordinary setting that was refused is not kept in memory, so the read falls back to
        // the default "False".
        QVERIFY(!modTessaly::savePrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("True")));
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("False")),
                 QStringLiteral("False"));

        QFile f(path);
        if (setup == QLatin1String("missing")) {
            QVERIFY(!f.exists());
        } else {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        // Both refusals came together: one message.
        QCoreApplication::processEvents();
        // The refused first-run answer and the refused setting share a single message.
        QCOMPARE(rec.messages.size(), 1);
        modTessaly::forgetUnsavedValues();
        // Once values in memory are forgotten, the first-run answer is gone and the empty default
        // comes back.
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("UserAgreement2"), QString()), QString());
    }

    // At start a damaged or empty store is kept under another name and a new one takes its place.
    void damagedStoreIsKeptAsideAndMadeAnew_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("empty file") << "empty";
        QTest::newRow("no prefs table") << "notable";
        QTest::newRow("not a database") << "garbage";
    }
    void damagedStoreIsKeptAsideAndMadeAnew()
    {
        QFETCH(QString, setup);
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        const QString path = modTessaly::DBPrefs;
        if (setup == QLatin1String("notable")) {
            platform::SqlConnection db(path);
            QSqlQuery(db.database()).exec(QStringLiteral("create table other (x TEXT)"));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // "empty" writes zero bytes; "garbage" writes 4096 'z' bytes.
            f.write(setup == QLatin1String("garbage") ? QByteArray(4096, 'z') : QByteArray());
        }
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        // checkDatabase gives true here and moves the file aside. Exactly one prefs.rsd.damaged-*
        // file must appear, byte for byte the original, and the single message must name it.
        QVERIFY(modTessaly::checkDatabase());
        const QStringList kept =
            QDir(folder.programFolder()).entryList({QStringLiteral("prefs.rsd.damaged-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile aside(folder.programFolder() + QLatin1Char('/') + kept.first());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), before);
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.texts().first().contains(kept.first()));

        // prefs.rsd stays absent until createDatabase makes the new one.
        QVERIFY(!QFile::exists(path));
        modTessaly::createDatabase();
        modTessaly::savePrefsData(QStringLiteral("UserAgreement2"), QStringLiteral("True"));
        modTessaly::forgetUnsavedValues(); // the value must come from the new file
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("UserAgreement2"), QString()), QStringLiteral("True"));
        // On the healthy new store both checks give false and add no message, so the count stays
        // at one.
        QVERIFY(!modTessaly::checkDatabase());
        QVERIFY(!modTessaly::checkWritable());
        QCOMPARE(rec.messages.size(), 1);
    }

    // The store uses the write-ahead log: made so, or switched at start when an earlier version made it.
    void storeUsesTheWriteAheadLog()
    {
        testsupport::DialogRecorder rec;
        FreshStore store;
        QCOMPARE(journalMode(modTessaly::DBPrefs), QStringLiteral("wal"));
        {
            platform::SqlConnection db(modTessaly::DBPrefs, platform::SqlConnection::OpenExisting);
            // The switch to DELETE runs in an inner scope, so this connection is closed before the
            // mode is read again and before checkWritable runs.
            QVERIFY(QSqlQuery(db.database()).exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        }
        QCOMPARE(journalMode(modTessaly::DBPrefs), QStringLiteral("delete"));
        // checkWritable puts the store back into wal mode, gives false and shows nothing.
        QVERIFY(!modTessaly::checkWritable());
        QCOMPARE(journalMode(modTessaly::DBPrefs), QStringLiteral("wal"));
        QVERIFY(rec.messages.isEmpty());
    }

    // Another program holds prefs.rsd: the user is told once which file it is, reads give the
    // defaults meanwhile, and what was saved during the lock reaches the file once it is free.
    void lockedStoreIsToldOnceAndCatchesUp()
    {
        testsupport::DialogRecorder rec;
        FreshStore store;
        // Saved before the lock, this row must still be in the file at the end.
        modTessaly::savePrefsData(QStringLiteral("Language"), QStringLiteral("German - Deutsch"));
        {
            testsupport::StoreLock lock(modTessaly::DBPrefs, testsupport::StoreLock::Exclusive);
            QVERIFY(lock.held());
            // A locked file is not treated as damaged, so nothing is moved aside.
            QVERIFY(!modTessaly::checkDatabase());
            // While the lock is held, every read gives the caller's default and not the stored
            // "German - Deutsch".
            for (int read = 0; read < 20; ++read)
                QCOMPARE(modTessaly::getPrefsData(QStringLiteral("Language"), QStringLiteral("dflt")),
                         QStringLiteral("dflt"));
            QCoreApplication::processEvents(); // the road goes on through the event loop
            QVERIFY(!modTessaly::saveFirstRunAnswer(QStringLiteral("UserAgreement2"), QStringLiteral("True")));
            QCOMPARE(modTessaly::getPrefsData(QStringLiteral("UserAgreement2"), QString()), QStringLiteral("True"));
            // readPrefsData tells why the read failed: its status is Unreadable and its locked
            // flag is set.
            QCOMPARE(modTessaly::readPrefsData(QStringLiteral("Language")).status, modTessaly::PrefsValue::Unreadable);
            QVERIFY(modTessaly::readPrefsData(QStringLiteral("Language")).locked);
            QVERIFY(!modTessaly::checkWritable());
            QCoreApplication::processEvents();
            // The lock is named once; the refused answer is told in words of its own.
            QCOMPARE(rec.messages.size(), 2);
            QVERIFY(rec.texts().first().contains(QDir::toNativeSeparators(modTessaly::DBPrefs)));
            QVERIFY2(rec.texts().last().endsWith(QStringLiteral("(Error 5).")), qPrintable(rec.texts().last()));
        }
        // This save runs after the lock is gone, and the first-run answer held in memory reaches
        // the file with it.
        modTessaly::savePrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("True"));
        auto rows = storedRows(modTessaly::DBPrefs);
        // The rows are sorted to drop the dependence on insertion order. Pairs compare by key with
        // upper case first, so the order is "Language", "UserAgreement2", "chkCacheAll".
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<QPair<QString, QString>>{
                           {"Language", "German - Deutsch"}, {"UserAgreement2", "True"}, {"chkCacheAll", "True"}}));
        QCoreApplication::processEvents();
        // Catching up shows no new message.
        QCOMPARE(rec.messages.size(), 2);
    }

    // A first-run answer held in memory while the store was locked gives way to a later choice that
    // the store takes: reads and the file both have the later one.
    void aStoredChoiceReplacesAnAnswerHeldInMemory()
    {
        testsupport::DialogRecorder rec;
        FreshStore store;
        {
            testsupport::StoreLock lock(modTessaly::DBPrefs, testsupport::StoreLock::Exclusive);
            QVERIFY(lock.held());
            QVERIFY(!modTessaly::saveFirstRunAnswer(QStringLiteral("Language"), QStringLiteral("German - Deutsch")));
        }
        // The later save is taken and replaces the answer held in memory, both in reads and in the
        // single file row.
        QVERIFY(modTessaly::savePrefsData(QStringLiteral("Language"), QStringLiteral("French - Fran\u00e7ais")));
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("Language"), QString()),
                 QStringLiteral("French - Fran\u00e7ais"));
        QCOMPARE(storedRows(modTessaly::DBPrefs),
                 (QList<QPair<QString, QString>>{{"Language", QStringLiteral("French - Fran\u00e7ais")}}));
        QCoreApplication::processEvents(); // the lock's notice comes to this test's recorder
    }

    // A setting the full disk refuses: reads still give what is stored, the refusal is told once
    // for a burst (not once per keystroke), again after a save went through, and never in the
    // words of another cause.
    void refusedChangesAreToldOncePerBurst()
    {
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        // FullDisk may be unavailable here; the test is then skipped with its reason.
        testsupport::FullDisk disk(folder.programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        QVERIFY(modTessaly::savePrefsData(QStringLiteral("chkFeatured"), QStringLiteral("True")));
        QVERIFY(disk.fill());

        // The refused "False" and the three keystrokes into sProxyServer form one burst.
        QVERIFY(!modTessaly::savePrefsData(QStringLiteral("chkFeatured"), QStringLiteral("False")));
        for (const QString& typed : {QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("pro")})
            QVERIFY(!modTessaly::savePrefsData(QStringLiteral("sProxyServer"), typed));
        // Reads still give what the file holds: chkFeatured stays "True", and sProxyServer has no
        // row, so it gives "none".
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("chkFeatured"), QStringLiteral("x")), QStringLiteral("True"));
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("sProxyServer"), QStringLiteral("none")),
                 QStringLiteral("none"));
        QCoreApplication::processEvents();
        QCOMPARE(rec.texts(),
                 QStringList{"Your change to the settings could not be saved. The disk is full (Error 13)."});

        {
            // A caller that tells the refusal in its own words hears why, and the store says nothing.
            const modTessaly::QuietRefusal quiet;
            disk.empty();
            QVERIFY(modTessaly::savePrefsData(QStringLiteral("chkFeatured"), QStringLiteral("False")));
            QVERIFY(disk.fill());
            QVERIFY(!modTessaly::savePrefsData(QStringLiteral("chkFeatured"), QStringLiteral("True")));
            QCOMPARE(modTessaly::lastSaveError(), QStringLiteral("The disk is full (Error 13)"));
        }
        QCoreApplication::processEvents();
        // The quiet refusal added nothing.
        QCOMPARE(rec.messages.size(), 1);
        // A save went through (the "False" under quiet), so this refusal starts a new burst and
        // brings a second message.
        QVERIFY(!modTessaly::savePrefsData(QStringLiteral("chkFeatured"), QStringLiteral("True")));
        QCoreApplication::processEvents();
        QCOMPARE(rec.messages.size(), 2);
        // The value read is the "False" taken while quiet was in scope.
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("chkFeatured"), QStringLiteral("x")), QStringLiteral("False"));
    }

    // Each action the store refuses is told: the next setting the user changes after a message came
    // gets its own. Only refusals of one setting in a row (typing into a field) and the refusals of
    // one action (before its message came) share a message.
    void eachRefusedActionIsTold_data()
    {
        QTest::addColumn<QStringList>("steps"); // a key: its change refused; "|": the message comes;
                                                // "saved": a change that the store took
        QTest::addColumn<int>("told");
        // Each key step is a refusal. "typing into one field" repeats one key, so it gives 1
        // message even across messages. "back to the first setting" gives 3: chkFeatured, then
        // chkFavorites after the message, then chkFeatured after the next one.
        QTest::newRow("typing into one field")
            << QStringList{"sProxyServer", "|", "sProxyServer", "|", "sProxyServer"} << 1;
        QTest::newRow("another setting after the message") << QStringList{"chkFeatured", "|", "chkFavorites"} << 2;
        QTest::newRow("back to the first setting")
            << QStringList{"chkFeatured", "|", "chkFavorites", "|", "chkFeatured"} << 3;
        QTest::newRow("two settings of one action") << QStringList{"Language", "ChoseLang", "|"} << 1;
        QTest::newRow("the same setting after a save went through")
            << QStringList{"chkFeatured", "|", "saved", "chkFeatured"} << 2;
    }
    void eachRefusedActionIsTold()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, told);
        testsupport::DialogRecorder rec;
        FreshStore store;
        // A Writer lock makes every save refused. It lives in a unique_ptr so that the "saved"
        // step can release it for one accepted save and then take it again.
        auto held = std::make_unique<testsupport::StoreLock>(modTessaly::DBPrefs, testsupport::StoreLock::Writer);
        QVERIFY(held->held());
        for (const QString& step : std::as_const(steps)) {
            if (step == QLatin1String("|")) {
                QCoreApplication::processEvents();
            } else if (step == QLatin1String("saved")) {
                held.reset();
                QVERIFY(modTessaly::savePrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("True")));
                held = std::make_unique<testsupport::StoreLock>(modTessaly::DBPrefs, testsupport::StoreLock::Writer);
                QVERIFY(held->held());
            } else {
                QVERIFY(!modTessaly::savePrefsData(step, QStringLiteral("x")));
            }
        }
        QCoreApplication::processEvents();
        // QStringList(told, text) holds told copies of the same locked-file message.
        QCOMPARE(rec.texts(), QStringList(told, QStringLiteral("Your change to the settings could not be saved. The "
                                                               "file is locked by another program (Error 5).")));
    }

    void uncreatableStoreIsReported()
    {
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        // The program folder's place is taken by a file, so neither folder nor store can be made.
        QFile blocker(folder.programFolder());
        // A plain file now stands where the program folder belongs.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        QVERIFY(!QFile::exists(modTessaly::DBPrefs));
        QCOMPARE(rec.messages.size(), 1); // two attempts, one message
        // Even with no store at all, reads give the caller's default.
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("cmbCountry"), QStringLiteral("None-Show all")),
                 QStringLiteral("None-Show all"));
    }
};

CORVANE_TEST(tst_modTessaly)
#include "tst_modTessaly.moc"

/*
 * Drives the channel-database update end to end against a local HTTP server and checks what it
 * leaves behind: the UpdateResult, the frmUpdate window's labels and counters, the rows of the TV
 * database and any temporary reply files. Before each test, init creates a fresh program folder,
 * server and seed databases, and points modHalvern::hvChannelDBURL at the server. cleanup undoes
 * every global a test may change: reply limits, language data, the open window and the URL. Each
 * test routes the update path to a chosen reply, starts a run through UpdateNow, UpdateNowER or
 * downloadAndApply, and blocks on the UpdateRunner singleton until the run ends. Only then does it
 * read the database through the one, tablesOf and getTVDBData helpers.
 */
#include "ChannelDbBuilder.h"
#include "Compression.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "FullDisk.h"
#include "ShippedLanguage.h"
#include "StoreLock.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "channeldb/modTV_db.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace channeldb;
using testsupport::ChannelDbBuilder;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;
using testsupport::useShippedLanguage;

// Registering FakeResponse as a metatype is what lets the data-driven tests below use it in
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(testsupport::FakeResponse)

namespace {
// Returns the bytes of a test reply compiled into the Qt resource tree under :/test/data/, so
// tests can route the same canned body and compare against its size.
QByteArray canned(const QString& name)
{
    // The leading colon makes QFile read from the embedded resources rather than the disk.
    QFile f(QStringLiteral(":/test/data/") + name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Every row of the three tables an update writes, as text.
QStringList tablesOf(const QString& dbTV)
{
    // Each row becomes "table|col1|col2|…", so two snapshots compare equal only when all three
    // tables hold the same rows in the same order.
    QStringList rows;
    {
        // The inner block ends the QSqlDatabase handle and every QSqlQuery before removeDatabase
        // runs below; Qt warns that a connection is still in use when a handle outlives the
        // removal.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tablesOf"));
        db.setDatabaseName(dbTV);
        // When the file cannot be opened, the single marker row still gives a before/after
        // comparison something to compare.
        if (!db.open())
            return {QStringLiteral("cannot open")};
        for (const char* table : {"tblChannels", "tblFeeds", "tblData"}) {
            // Ordering by rowid keeps the row order stable between two snapshots of an unchanged
            // table.
            QSqlQuery q(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table)), db);
            while (q.next()) {
                // Prefixing the table name keeps equal rows from different tables distinct.
                QStringList values{QLatin1String(table)};
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
    }
    // Removing the named connection lets the next call add it again under the same name without a
    // duplicate-connection warning.
    QSqlDatabase::removeDatabase(QStringLiteral("tablesOf"));
    return rows;
}
} // namespace

// The update against a local stand-in of the channel-database service, on the seed database.
class tst_UpdateService : public QObject {
    Q_OBJECT

    FakeHttpServer* m_server = nullptr;
    // Owned by the test object: created in init and deleted in cleanup. Together with m_server, it
    // is recreated for every test function.
    testsupport::TempProgramFolder* m_folder = nullptr;
    // Holds the service URL from before init, so cleanup can put it back for whatever runs next.
    QString m_oldUrl;
    // Holds the paths of the TV and user databases that each run writes to and each check reads
    // from.
    TVDatabases m_db;
    ChannelDbBuilder m_sql; // only for its SQL helpers

    // Starts an update through the given entry point and returns what its finished hook reported.
    // The default is UpdateNow; errorStatusIsAFailedDownload passes UpdateNowER.
    UpdateResult run(bool (*start)(const UpdateHooks&) = &UpdateNow)
    {
        UpdateHooks hooks;
        hooks.dbTV = m_db.dbTV;
        hooks.dbTVUSER = m_db.dbTVUSER;
        UpdateResult result;
        // The hook writes into a local by reference. This is sound only because the unbounded wait
        // below returns after the run has ended.
        hooks.finished = [&result](const UpdateResult& r) { result = r; };
        // A run that refuses to start aborts the whole test binary, because every check after it
        // would read an unfilled result.
        if (!start(hooks))
            qFatal("update did not start");
        // The run bounds its own waits for the service; how long it takes to write what came is this
        // machine's (a large reply under the sanitizers on a loaded machine takes tens of seconds).
        if (!UpdateRunner::instance().waitForFinished(-1))
            qFatal("update did not finish");
        return result;
    }
    // Reads the single value of a query against the TV database, for example a count(*).
    QVariant one(const QString& sql) const { return m_sql.value(m_db.dbTV, sql); }
    // Lists the *.tmp files beside the TV database. After a run, any left here are reply files
    // that were not removed.
    QStringList replyFilesLeft() const
    {
        return QDir(QFileInfo(m_db.dbTV).absolutePath()).entryList({QStringLiteral("*.tmp")}, QDir::Files);
    }

private slots:
    // Each test gets a new program folder, server and seed database, so no test sees another's
    // stored UpdateDate or rows.
    void init()
    {
        m_folder = new testsupport::TempProgramFolder;
        m_server = new FakeHttpServer;
        m_oldUrl = modHalvern::hvChannelDBURL;
        // Every run in the test now goes to the local server. Tests that need another address
        // overwrite this again.
        modHalvern::hvChannelDBURL = m_server->baseUrl();
        m_db = TVDatabases();
        m_db.dbCreateDBTV(false);
        m_db.dbCreateDBTVUser(QStringLiteral("Default"));
        // Confirms the seed database was freshly created rather than reused, which the counts
        // compared against the seed depend on.
        QVERIFY(m_db.bCreatedNewDB);
    }
    // Runs after every test, failed or not.
    void cleanup()
    {
        modLanguages::detail::setLangData({});
        // Restores the in-memory reply cap and the update's own bound to fixed values, because
        // largeReplyTakesItsOwnBound lowers both.
        modUsefulFunctions::setReplyLimit(64LL * 1024 * 1024);
        setUpdateReplyLimit(2000LL * 1000 * 1000);
        // frmUpdate is a single shared window. Closing it and waiting until it no longer exists
        // keeps one test's labels from showing through into the next.
        if (frmUpdate::exists())
            frmUpdate::instance()->close();
        // QTRY_VERIFY spins the event loop, because the closed window goes away later rather than
        // at once.
        QTRY_VERIFY(!frmUpdate::exists());
        modHalvern::hvChannelDBURL = m_oldUrl;
        delete m_server;
        delete m_folder;
    }

    // Applies the canned normal reply to the seed and checks every kind of row it touches. A
    // second run with the same reply must then change nothing.
    void normalReplyUpdatesTheSeedAndKeepsFavourites()
    {
        testsupport::DialogRecorder dialogs;
        // Marking channel 2 as a favourite before the update shows that the update, which rewrites
        // channel 2's name, keeps its channel_favorite flag.
        modTV::addFavorite(m_db.dbTVUSER, QStringLiteral("2"));
        m_db.MarkFavorites();
        const int seedChannels = one(QStringLiteral("select count(*) from tblChannels")).toInt();
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), 200, canned(QStringLiteral("channeldb_normal.txt")));

        const UpdateResult r = run();
        QVERIFY(updateSucceeded(r));
        QCOMPARE(m_server->requestCount(), 1);
        // With no stamp stored, the first request asks from 2010-01-01; the saleID parameter
        // carries modHalvern::hvSaleID.
        QCOMPARE(m_server->requests().first().target, QByteArray("/asp/getupdate2.asp?sUpdateDate=2010-01-01&saleID=") +
                                                          QByteArray::number(modHalvern::hvSaleID));
        QCOMPARE(r.counts.channels, 2);
        QCOMPARE(r.counts.feeds, 3);
        QCOMPARE(r.counts.other, 4);
        // isVisibleTo checks against the window itself, so it does not depend on the window being
        // shown on screen.
        QVERIFY(frmUpdate::instance()->lblSuccess->isVisibleTo(frmUpdate::instance()));
        QCOMPARE(frmUpdate::instance()->txtChannels->text(), QStringLiteral("2"));

        // Changed, added and kept rows.
        QCOMPARE(one(QStringLiteral("select channel_name from tblChannels where channel_id=2")),
                 QVariant(QStringLiteral("DW News English")));
        QCOMPARE(one(QStringLiteral("select channel_favorite from tblChannels where channel_id=2")), QVariant(1));
        // The reply changes existing channels and adds exactly one new channel; channel 100's two
        // feeds are the new ones.
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels")).toInt(), seedChannels + 1);
        QCOMPARE(one(QStringLiteral("select channel_name from tblChannels where channel_id=1")),
                 QVariant(QStringLiteral("NASA TV Public")));
        QCOMPARE(one(QStringLiteral("select feed_url from tblFeeds where feed_id=1001")),
                 QVariant(QStringLiteral("https://www.nasa.gov/live/")));
        QCOMPARE(one(QStringLiteral("select count(*) from tblFeeds where channel_id=100")).toInt(), 2);
        QCOMPARE(m_db.getTVDBData(QStringLiteral("newsite_fileIdent"), QString()), QStringLiteral("tag=a|var=href"));
        QCOMPARE(m_db.getTVDBData(QStringLiteral("BADFLASH"), QString()),
                 QStringLiteral("evil.example,doubleclick.net"));
        QCOMPARE(m_db.getTVDBData(QStringLiteral("BADCHARS"), QString()), QStringLiteral("&amp;,&|&#39;,'"));
        // The DATE record of the reply is stored as UpdateDate only because the run succeeded; the
        // failure tests expect it to stay unset.
        QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QString()), QStringLiteral("2026-12-10 08:00:00"));
        QVERIFY(dialogs.messages.isEmpty());

        // The next update asks from the new stamp on; the same records again change nothing.
        run();
        // The stored stamp "2026-12-10 08:00:00" goes out as "2026-12-10-08%3A00%3A00": the space
        // turns into a dash and each colon is percent-encoded.
        QCOMPARE(m_server->requests().last().target,
                 QByteArray("/asp/getupdate2.asp?sUpdateDate=2026-12-10-08%3A00%3A00&saleID=") +
                     QByteArray::number(modHalvern::hvSaleID));
        // Records that are already present are updated in place, so the channel count stays at
        // seed + 1 and feed 5000 is not duplicated.
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels")).toInt(), seedChannels + 1);
        QCOMPARE(one(QStringLiteral("select count(*) from tblFeeds where feed_id=5000")).toInt(), 1);
    }

    // The short reply mixes valid records with four incomplete or malformed ones. Valid records
    // are written, the rest are counted, and the run as a whole is not a success.
    void shortAndMalformedRecords()
    {
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), 200, canned(QStringLiteral("channeldb_short.txt")));
        const UpdateResult r = run();
        QVERIFY(!updateSucceeded(r));
        // Four records were skipped, and that number reappears below in the window's error text.
        QCOMPARE(r.incomplete, 4);
        // What was stored: channel 101 and feed 6000; the stamp's record was not stored.
        QCOMPARE(r.counts.channels, 1);
        QCOMPARE(r.counts.feeds, 1);
        QCOMPARE(r.counts.other, 0);
        // Of channels 101, 102 and 0, only 101 was stored; the next line confirms it is 101. The
        // same check then follows for feeds 6000 and 6001.
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id in (101, 102, 0)")).toInt(), 1);
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id=101")).toInt(), 1);
        QCOMPARE(one(QStringLiteral("select count(*) from tblFeeds where feed_id in (6000, 6001)")).toInt(), 1);
        QCOMPARE(one(QStringLiteral("select count(*) from tblFeeds where feed_id=6000")).toInt(), 1);
        // The "none" default shows that the key was never written, as opposed to written empty.
        QCOMPARE(m_db.getTVDBData(QStringLiteral("shortsite_videoURL"), QStringLiteral("none")),
                 QStringLiteral("none"));
        // Skipped records are no success: the user is told, and the stamp stays for the next try.
        frmUpdate* w = frmUpdate::instance();
        QVERIFY(!w->lblSuccess->isVisibleTo(w));
        QVERIFY(w->lblError->text().contains(QStringLiteral("4 records were skipped")));
        QCOMPARE(w->txtChannels->text(), QStringLiteral("1"));
        // The stamp stays unset, so the next run asks again from the old date and gets the skipped
        // records once more.
        QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QStringLiteral("none")), QStringLiteral("none"));
    }

    // A reply that broke off, packed or not, or no reply at all, applies nothing and keeps the stamp.
    void failedDownloadAppliesNothing_data()
    {
        // A generated reply of 60 channels with 2 feeds each, starting at id 5000 and stamped
        // 2026-12-12. Every failure row below sends some broken form of it.
        const QByteArray whole =
            ChannelDbBuilder::generatedReply(60, 2, 5000, QStringLiteral("2026-12-12 00:00:00")).toUtf8();
        const QByteArray gzip = testsupport::gzipped(whole);
        const QByteArray deflate = testsupport::deflated(whole);
        const testsupport::RawHeaders gzipped{{"Content-Encoding", "gzip"}};
        const testsupport::RawHeaders deflated{{"Content-Encoding", "deflate"}};
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<bool>("serviceDown");
        // Sends the first third of the body while announcing the whole size, then closes the
        // connection. The gzip and deflate rows do the same with packed bodies, either closing or
        // resetting the connection.
        QTest::newRow("cut short") << FakeResponse::cutShort(whole.left(whole.size() / 3), whole.size()) << false;
        QTest::newRow("gzip cut, close") << FakeResponse::cutShort(gzip.left(gzip.size() / 3), gzip.size(), 200,
                                                                   gzipped)
                                         << false;
        QTest::newRow("gzip cut, reset") << FakeResponse::resetMidBody(gzip.left(gzip.size() / 3), gzip.size(), 200,
                                                                       gzipped)
                                         << false;
        QTest::newRow("deflate cut, close")
            << FakeResponse::cutShort(deflate.left(deflate.size() / 3), deflate.size(), 200, deflated) << false;
        QTest::newRow("deflate cut, reset")
            << FakeResponse::resetMidBody(deflate.left(deflate.size() / 3), deflate.size(), 200, deflated) << false;
        // The service-down row needs no response; the test itself points the URL at a port where
        // nothing answers.
        QTest::newRow("service down") << FakeResponse() << true;
        FakeResponse twoLengths;
        // Two Content-Length headers that disagree (half and whole) must fail the download rather
        // than pick one of them.
        twoLengths.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(whole.size() / 2) +
                         "\r\nContent-Length: " + QByteArray::number(whole.size()) + "\r\nConnection: close\r\n\r\n" +
                         whole;
        QTest::newRow("two lengths") << twoLengths << false;
        FakeResponse negative;
        // A Content-Length of -1 is likewise a failed download, not a body of unknown length.
        negative.raw = "HTTP/1.1 200 OK\r\nContent-Length: -1\r\nConnection: close\r\n\r\n" + whole;
        QTest::newRow("negative length") << negative << false;
    }
    // Whatever broke, no row with id 5000 or above appears, none of the generated keys is written,
    // and the stamp stays unset.
    void failedDownloadAppliesNothing()
    {
        QFETCH(FakeResponse, response);
        QFETCH(bool, serviceDown);
        testsupport::DialogRecorder dialogs;
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), response);
        if (serviceDown)
            modHalvern::hvChannelDBURL = QStringLiteral("http://127.0.0.1:1");
        const UpdateResult r = run();
        QCOMPARE(r.status, UpdateResult::DownloadFailed);
        frmUpdate* w = frmUpdate::instance();
        QVERIFY(!w->lblSuccess->isVisibleTo(w));
        QVERIFY(w->lblError->text().contains(QStringLiteral("Connection Error")));
        // What arrived of a reply that broke off is counted; nothing arrives from a service that is down.
        QCOMPARE(w->txtDL->text(), QString::number(r.counts.downloaded));
        if (serviceDown)
            QCOMPARE(r.counts.downloaded, 0);
        QCOMPARE(w->txtChannels->text(), QStringLiteral("0"));
        QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QStringLiteral("none")), QStringLiteral("none"));
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id >= 5000")).toInt(), 0);
        QCOMPARE(m_db.getTVDBData(QStringLiteral("site0_videoURL"), QStringLiteral("none")), QStringLiteral("none"));
    }

    // Only an update is applied, wherever its DATE record stands; a page or a reply without the
    // stamp changes nothing and is told in the user's language. "Downloaded bytes" is what came
    // on the wire in every case: a packed reply's packed bytes.
    void onlyAnUpdateIsAppliedAndEveryReplyIsCounted_data()
    {
        // A reply counts as an update only when it holds a DATE record; this stamp is the one
        // expected as UpdateDate afterwards.
        const QString stamp = QStringLiteral("2026-12-12 00:00:00");
        // The stamp between the records.
        const QByteArray update =
            (ChannelDbBuilder::channelRecord(5000, QStringLiteral("Channel 5000")) + QStringLiteral("<BR>DATE^") +
             stamp + QStringLiteral("<BR>") + ChannelDbBuilder::generatedReply(2, 1, 5001))
                .toUtf8();
        const QByteArray packed = testsupport::gzipped(update);
        // Some servers put a line before their reply.
        const QByteArray afterALine = "\r\n  DATE^" + stamp.toUtf8() + "<BR>" +
                                      ChannelDbBuilder::channelRecord(5000, QStringLiteral("Channel 5000")).toUtf8() +
                                      "<BR>" + ChannelDbBuilder::generatedReply(2, 1, 5001).toUtf8();
        // Holds caret-separated lines and even a DATE line, but inside HTML. It must still be
        // refused as not an update.
        const QByteArray page = "<html><head><title>Notice</title></head><body><p>Maintenance^tonight</p><br>\n"
                                "a^videoURL|A^b^c^d^e^f<br>\nCHANNEL^5009^Junk<br>\nDATE^2026-12-12 00:00:00<br>\n"
                                "</body></html>";
        // 200000 bytes filled as 50000 quint32 words from a fixed seed, so the binary body is the
        // same on every run.
        QByteArray binary(200000, Qt::Uninitialized);
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32*>(binary.data()), binary.size() / 4);
        // A well-formed list of three channels with no DATE record, which must be refused for
        // lacking the stamp.
        const QByteArray noStamp = ChannelDbBuilder::generatedReply(3, 1, 5000).toUtf8();
        const QString english = QStringLiteral("English - English");
        const QString refusedEnglish = QStringLiteral("The update could not be used: the service's reply is not an "
                                                      "update (an error page or other text). Nothing was changed");
        const testsupport::RawHeaders gzip{{"Content-Encoding", "gzip"}};

        QTest::addColumn<FakeResponse>("response");
        // The bytes expected on the wire: for the gzip rows, the packed size rather than the
        // unpacked one.
        QTest::addColumn<int>("onWire");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("told"); // when refused
        QTest::newRow("plain, stamp between the records")
            << FakeResponse(200, update) << int(update.size()) << true << english << "";
        QTest::newRow("gzip") << FakeResponse(200, packed, gzip) << int(packed.size()) << true << english << "";
        // 64 zero bytes after the gzip stream still apply; the wire count is packed.size() + 64.
        QTest::newRow("gzip with trailing zeros") << FakeResponse(200, packed + QByteArray(64, '\0'), gzip)
                                                  << int(packed.size() + 64) << true << english << "";
        QTest::newRow("stamp first, after a line end and blanks")
            << FakeResponse(200, afterALine) << int(afterALine.size()) << true << english << "";
        QTest::newRow("HTML page with stray separators") << FakeResponse(200, page, {{"Content-Type", "text/html"}})
                                                         << int(page.size()) << false << english << refusedEnglish;
        QTest::newRow("HTML page after a line end")
            << FakeResponse(200, "\r\n" + page) << int(page.size() + 2) << false << english << refusedEnglish;
        QTest::newRow("no DATE record") << FakeResponse(200, noStamp, {{"Content-Type", "text/plain"}})
                                        << int(noStamp.size()) << false << english << refusedEnglish;
        // The German row checks only the start of the refusal, given in the language picked before
        // the run.
        QTest::newRow("no DATE record, German")
            << FakeResponse(200, noStamp) << int(noStamp.size()) << false << "German - Deutsch"
            << "Die Aktualisierung konnte nicht verwendet werden: Die Antwort des Dienstes ist keine Aktualisierung";
        QTest::newRow("binary") << FakeResponse(200, binary, {{"Content-Type", "application/octet-stream"}})
                                << int(binary.size()) << false << english << refusedEnglish;
    }
    // Snapshots all three tables before the run. A refused reply must leave them identical, and an
    // applied one must add the expected channels and stamp.
    void onlyAnUpdateIsAppliedAndEveryReplyIsCounted()
    {
        QFETCH(FakeResponse, response);
        QFETCH(int, onWire);
        QFETCH(bool, applied);
        QFETCH(QString, language);
        QFETCH(QString, told);
        testsupport::DialogRecorder dialogs;
        // Picks the UI language before the run, so the refusal text comes out in it.
        useShippedLanguage(language);
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), response);
        const QStringList before = tablesOf(m_db.dbTV);
        const UpdateResult r = run();
        frmUpdate* w = frmUpdate::instance();
        QCOMPARE(r.counts.downloaded, onWire);
        QCOMPARE(w->txtDL->text(), QString::number(onWire));
        QCOMPARE(w->lblSuccess->isVisibleTo(w), applied);
        if (applied) {
            // On failure, updateOutcomeText(r) is printed, so a wrongly refused reply shows why.
            QVERIFY2(updateSucceeded(r), qPrintable(updateOutcomeText(r)));
            QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id >= 5000")).toInt(), 3);
            QCOMPARE(one(QStringLiteral("select count(*) from tblFeeds where channel_id >= 5000")).toInt(), 4);
            QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QString()), QStringLiteral("2026-12-12 00:00:00"));
        } else {
            QCOMPARE(r.status, UpdateResult::DownloadFailed);
            QCOMPARE(r.written, 0);
            // Comparing full snapshots proves a refused reply wrote nothing at all, beyond
            // r.written being 0.
            QCOMPARE(tablesOf(m_db.dbTV), before);
            QVERIFY2(w->lblError->text().startsWith(told), qPrintable(w->lblError->text()));
            QCOMPARE(w->txtChannels->text(), QStringLiteral("0"));
            QCOMPARE(w->txtOther->text(), QStringLiteral("0"));
        }
        // DialogRecorder catches message boxes; every outcome here is told in the window only.
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The update's reply goes to a temporary file with a bound of its own, far beyond the cap of a
    // reply held in memory, and the file is gone afterwards whatever happened.
    void largeReplyTakesItsOwnBound()
    {
        testsupport::DialogRecorder dialogs;
        // 400 channels with 2 feeds each, which the counts below expect as 400 and 800.
        const QByteArray reply =
            ChannelDbBuilder::generatedReply(400, 2, 5000, QStringLiteral("2026-12-12 00:00:00")).toUtf8();
        // The in-memory cap is set to a quarter of the reply. The update succeeding anyway shows
        // that it does not read through that cap.
        modUsefulFunctions::setReplyLimit(reply.size() / 4);
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), 200, reply);
        const UpdateResult r = run();
        QVERIFY(updateSucceeded(r));
        QCOMPARE(r.counts.channels, 400);
        QCOMPARE(r.counts.feeds, 800);
        QCOMPARE(r.counts.downloaded, reply.size());
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id >= 5000")).toInt(), 400);
        QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QString()), QStringLiteral("2026-12-12 00:00:00"));

        // Beyond the update's own bound: nothing applied, the stamp kept.
        m_db.saveTVDBData(QStringLiteral("UpdateDate"), QStringLiteral("old"));
        // The update's own bound is set one byte below the reply size. The streamed reply of
        // exactly reply.size() bytes then exceeds it by one.
        setUpdateReplyLimit(reply.size() - 1);
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), FakeResponse::streamed(reply.size()));
        const UpdateResult refused = run();
        QCOMPARE(refused.status, UpdateResult::DownloadFailed);
        QCOMPARE(refused.reason, UpdateResult::ReplyTooLarge);
        QVERIFY(updateOutcomeText(refused).startsWith(
            QStringLiteral("The update could not be downloaded: the reply is larger than 1 MB")));
        QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QString()), QStringLiteral("old"));

        // Covers both runs: the completed one and the one refused for size each remove their reply
        // file.
        QVERIFY2(replyFilesLeft().isEmpty(), qPrintable(replyFilesLeft().join(' ')));
    }

    // A packed reply that unpacks to megabytes without a record separator (a few kilobytes on the
    // wire) is no catalogue: the run ends with its own failure, keeps the records before it and
    // the old stamp, and leaves no file behind.
    void aReplyThatNeverEndsItsRecordIsAFailure()
    {
        testsupport::DialogRecorder dialogs;
        // Three channels from 5000 with no feeds, followed by 3 × maxRecordLength() bytes of 'x'
        // with no record separator.
        const QByteArray records =
            ChannelDbBuilder::generatedReply(3, 0, 5000, QStringLiteral("2026-12-12 00:00:00")).toUtf8();
        const QByteArray body = records + QByteArray(3 * UpdateReplyReader::maxRecordLength(), 'x');
        const QByteArray packed = testsupport::gzipped(body);
        // Confirms the packed body is under 1% of the unpacked one. The failure must therefore
        // come from the unpacked record length, not from the download size.
        QVERIFY(packed.size() < body.size() / 100);
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), 200, packed, {{"Content-Encoding", "gzip"}});
        // The favourite is set on channel 5001, one of the three records written before the
        // oversized one.
        modTV::addFavorite(m_db.dbTVUSER, QStringLiteral("5001")); // one of the records kept
        const UpdateResult r = run();
        QCOMPARE(r.status, UpdateResult::DownloadFailed);
        QCOMPARE(r.reason, UpdateResult::RecordTooLarge);
        frmUpdate* w = frmUpdate::instance();
        QVERIFY(!w->lblSuccess->isVisibleTo(w));
        QCOMPARE(w->lblError->text(),
                 QStringLiteral("The update was stopped: the reply holds a record larger than 4 MB, which no channel "
                                "list has. The records before it are kept; the next update will try again."));
        // The three records before the oversized one were written, and the window's channel count
        // shows them.
        QCOMPARE(w->txtChannels->text(), QStringLiteral("3"));
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id >= 5000")).toInt(), 3);
        // The kept rows carry the user's favourite, as after a whole update.
        QCOMPARE(one(QStringLiteral("select channel_favorite from tblChannels where channel_id=5001")), QVariant(1));
        // The stamp stays unset, so the next update will ask for these records again.
        QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QStringLiteral("none")), QStringLiteral("none"));
        QVERIFY2(replyFilesLeft().isEmpty(), qPrintable(replyFilesLeft().join(' ')));
    }

    // "Downloaded bytes" counts the bytes of the reply as they arrive, before it is complete.
    void downloadedBytesGrowWhileTheyArrive()
    {
        testsupport::DialogRecorder dialogs;
        // One channel record followed by 700 filler bytes. Its byte size, with ü taking two bytes
        // in UTF-8, is the count the window must show.
        const QByteArray arrived =
            QStringLiteral("CHANNEL^5000^M\u00fcnchen TV^TV<BR>").toUtf8() + QByteArray(700, 'x');
        // A service that sends the head and part of the body, then nothing more for now.
        QTcpServer service;
        QVERIFY(service.listen(QHostAddress::LocalHost));
        // Keeps the accepted sockets; they are parented to the server, so they go when it goes.
        QList<QTcpSocket*> held;
        connect(&service, &QTcpServer::newConnection, &service, [&] {
            QTcpSocket* socket = service.nextPendingConnection();
            held << socket;
            connect(socket, &QTcpSocket::readyRead, socket, [socket, arrived] {
                // Answers only once a readyRead chunk holds the blank line that ends the request
                // head.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + arrived);
            });
        });
        modHalvern::hvChannelDBURL = QStringLiteral("http://127.0.0.1:%1").arg(service.serverPort());
        UpdateHooks hooks;
        hooks.dbTV = m_db.dbTV;
        hooks.dbTVUSER = m_db.dbTVUSER;
        QVERIFY(UpdateNow(hooks));
        // Waits until the counter equals the bytes sent, while the run is still waiting for the
        // rest.
        QTRY_COMPARE(frmUpdate::instance()->txtDL->text(), QString::number(arrived.size()));
        QVERIFY(UpdateRunner::instance().isRunning());
        // Clicking Close during the run cancels it; the run ends as Cancelled rather than failing
        // after a timeout.
        QTest::mouseClick(frmUpdate::instance()->cmdClose, Qt::LeftButton);
        // The closed window goes at its closer's next turn, as in the program; the wait below runs
        // a loop of its own, which leaves the deletion to this level.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(UpdateRunner::instance().waitForFinished(5000));
        QCOMPARE(UpdateRunner::instance().lastResult().status, UpdateResult::Cancelled);
    }

    // A reply file that a crashed run left a day ago goes at the next run; a fresh one (another
    // copy of the program updating now) stays.
    void leftoverReplyFilesAreRemoved()
    {
        const QString folder = QFileInfo(m_db.dbTV).absolutePath();
        // Writes a four-byte file and backdates its modification time. The file is opened again
        // because setFileTime needs an open file.
        const auto leave = [&folder](const QString& name, int daysOld) {
            QFile f(folder + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("left") == 4);
            f.close();
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime));
        };
        // Named like the update's reply files: one is two days old and one is new.
        leave(QStringLiteral("update-aB3xYz.tmp"), 2);
        leave(QStringLiteral("update-fresh1.tmp"), 0);
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), 200,
                        ChannelDbBuilder::generatedReply(3, 0, 5000, QStringLiteral("new")).toUtf8());
        // A completed run removes the two-day-old file and keeps the new one, which could belong
        // to a run in progress.
        QCOMPARE(run().status, UpdateResult::Complete);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/update-aB3xYz.tmp")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/update-fresh1.tmp")));
    }

    // Nowhere to keep the download: told as such, nothing changed.
    void downloadThatCannotBeKeptIsTold()
    {
        // Calls downloadAndApply directly, with a fetcher that keeps the reply under a folder that
        // does not exist.
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), 200,
                        ChannelDbBuilder::generatedReply(3, 0, 5000, QStringLiteral("new")).toUtf8());
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // TMPDIR is pointed at a missing folder as well, so no fallback location can be used
        // either.
        qputenv("TMPDIR", "/nonexistent-folder/tmp");
        // The arguments are the TV database, the normal variant, an empty string, the fetcher, a
        // predicate that always returns false, and a progress callback that does nothing.
        const UpdateResult r = downloadAndApply(
            m_db.dbTV, UpdateVariant::Normal, QString(),
            [](const QString& url) { return fetchUpdateReply(url, QStringLiteral("/nonexistent-folder")); },
            [] { return false; }, [](const UpdateCounts&, bool) {});
        // isNull tells an unset variable apart from one set to empty, so the environment is
        // restored exactly.
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QCOMPARE(r.status, UpdateResult::DownloadFailed);
        QCOMPARE(r.reason, UpdateResult::NotKeptOnDisk);
        QVERIFY(updateOutcomeText(r).contains(QStringLiteral("temporary file")));
        // No request reached the server: failing to create the file stops the run before it
        // downloads anything.
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id >= 5000")).toInt(), 0);
    }

    // A full disk where the download would be kept: told as a full disk, not as an unknown error.
    void downloadOnAFullDiskSaysTheDiskIsFull()
    {
        QTemporaryDir dir;
        testsupport::FullDisk disk(dir.filePath(QStringLiteral("disk")));
        // FullDisk cannot be set up everywhere; the test is skipped rather than failed where it
        // cannot.
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        QVERIFY(disk.fill());
        m_server->route(QStringLiteral("/asp/getupdate2.asp"), 200,
                        ChannelDbBuilder::generatedReply(50, 0, 5000, QStringLiteral("new")).toUtf8());
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // TMPDIR and the fetcher's folder both point at the full disk, so the reply file cannot be
        // written anywhere.
        qputenv("TMPDIR", QFile::encodeName(disk.folder()));
        const UpdateResult r = downloadAndApply(
            m_db.dbTV, UpdateVariant::Normal, QString(),
            [&disk](const QString& url) { return fetchUpdateReply(url, disk.folder()); }, [] { return false; },
            [](const UpdateCounts&, bool) {});
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QCOMPARE(r.status, UpdateResult::DownloadFailed);
        QCOMPARE(r.reason, UpdateResult::NotKeptOnDisk);
        // The reason is reported as a full disk rather than as a generic failure.
        QVERIFY2(updateOutcomeText(r).contains(QStringLiteral("(The disk is full)")), qPrintable(updateOutcomeText(r)));
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id >= 5000")).toInt(), 0);
    }

    void errorStatusIsAFailedDownload()
    {
        testsupport::DialogRecorder dialogs;
        // Only the ER entry point's path is routed, and it answers with status 500 and an HTML
        // body.
        m_server->route(QStringLiteral("/asp/getupdateER.asp"), 500, canned(QStringLiteral("channeldb_error.html")));
        const int before = one(QStringLiteral("select count(*) from tblData")).toInt();
        const UpdateResult r = run(&UpdateNowER);
        QCOMPARE(r.status, UpdateResult::DownloadFailed);
        frmUpdate* w = frmUpdate::instance();
        QVERIFY(!w->lblSuccess->isVisibleTo(w));
        QVERIFY(w->lblError->text().contains(QStringLiteral("HTTP 500")));
        // The error body's bytes are counted as downloaded even though the status fails the run.
        QCOMPARE(w->txtDL->text(), QString::number(canned(QStringLiteral("channeldb_error.html")).size()));
        QCOMPARE(one(QStringLiteral("select count(*) from tblData")).toInt(), before);
        // The ER variant also sends the default date when no stamp is stored.
        QVERIFY(m_server->requests().first().target.startsWith("/asp/getupdateER.asp?sUpdateDate=2010-01-01"));
    }

    // A language picked after a run ended: every line of its window reads as in a window whose run
    // ended in that language, what the run came to (its failure's cause) included.
    void everyLineFollowsALanguagePickedAfterTheRun_data()
    {
        // One row per way a run can end. The test function sets up each condition before running.
        QTest::addColumn<QString>("outcome");
        for (const char* outcome :
             {"complete", "connection error", "error status", "not an update", "channel list held by another program",
              "records refused", "download on a full disk"})
            QTest::newRow(outcome) << QString::fromLatin1(outcome);
    }
    // Runs in English, switches the language to German and retranslates the open window, then
    // reruns in German. The retranslated window must match the German one line for line, and every
    // non-numeric line must differ from English.
    void everyLineFollowsALanguagePickedAfterTheRun()
    {
        QFETCH(QString, outcome);
        testsupport::DialogRecorder dialogs;
        const QString path = QStringLiteral("/asp/getupdate2.asp");
        const QByteArray normal = canned(QStringLiteral("channeldb_normal.txt"));
        // Declared before the guards below so these objects outlive them. diskDir, being declared
        // before disk, is destroyed after it.
        std::unique_ptr<testsupport::StoreLock> held;
        QTemporaryDir diskDir; // removed after the disk mounted in it is gone
        std::unique_ptr<testsupport::FullDisk> disk;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // Restores TMPDIR however the test leaves, including through a failed QVERIFY or QSKIP.
        const auto tmp = qScopeGuard([&oldTmp] {
            if (oldTmp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTmp);
        });
        if (outcome == QLatin1String("complete")) {
            m_server->route(path, 200, normal);
        } else if (outcome == QLatin1String("connection error")) {
            m_server->route(path, FakeResponse::dropped());
        } else if (outcome == QLatin1String("error status")) {
            m_server->route(path, 503, canned(QStringLiteral("channeldb_error.html")));
        } else if (outcome == QLatin1String("not an update")) {
            m_server->route(path, 200, canned(QStringLiteral("channeldb_error.html")));
        } else if (outcome == QLatin1String("channel list held by another program")) {
            m_server->route(path, 200, normal);
            // An exclusive lock on the TV database from outside the runner keeps the run from
            // writing.
            held = std::make_unique<testsupport::StoreLock>(m_db.dbTV, testsupport::StoreLock::Exclusive);
            QVERIFY(held->held());
        } else if (outcome == QLatin1String("records refused")) {
            m_server->route(path, 200, normal);
            // The trigger aborts every insert into tblFeeds, so the run fails while writing
            // records.
            QVERIFY(m_sql.exec(m_db.dbTV, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblFeeds "
                                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        } else {
            disk = std::make_unique<testsupport::FullDisk>(diskDir.filePath(QStringLiteral("disk")));
            if (!disk->active())
                QSKIP(qPrintable(disk->whyInactive()));
            QVERIFY(disk->fill());
            qputenv("TMPDIR", QFile::encodeName(disk->folder()));
            m_server->route(path, 200, normal);
            const QString folder = disk->folder();
            // The runner's fetcher is replaced so the reply goes to the full disk; the guard below
            // resets it to the default.
            UpdateRunner::instance().setFetcher([folder](const QString& url) { return fetchUpdateReply(url, folder); });
        }
        const auto fetcher = qScopeGuard([] { UpdateRunner::instance().setFetcher({}); });
        // Collects the window title, each label visible in the window with its object name, and
        // the Close button's text.
        const auto lines = [] {
            frmUpdate* w = frmUpdate::instance();
            QStringList shown{w->windowTitle()};
            for (QLabel* label : w->findChildren<QLabel*>())
                if (label->isVisibleTo(w))
                    shown << label->objectName() + QStringLiteral(": ") + label->text();
            return shown << w->cmdClose->text();
        };

        useShippedLanguage(QStringLiteral("English - English"));
        run();
        const QStringList english = lines();
        useShippedLanguage(QStringLiteral("German - Deutsch"));
        // Retranslates the windows already open, which is the path a language picked after the run
        // takes.
        modLanguages::translateOpenWindows({});
        const QStringList picked = lines();
        // The same run, the window opened in German.
        frmUpdate::instance()->close();
        QTRY_VERIFY(!frmUpdate::exists());
        run();
        const QStringList german = lines();
        QCOMPARE(picked, german);
        QCOMPARE(picked.size(), english.size());
        for (int i = 0; i < picked.size(); ++i)
            if (!picked.at(i).back().isDigit()) // the counters are numbers in every language
                QVERIFY2(picked.at(i) != english.at(i), qPrintable(english.at(i)));
        // A dialog appearing for any outcome would mean something was told outside the window, so
        // its text is printed.
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.texts().join('|')));
    }

    void slowReplyCanBeCancelled()
    {
        testsupport::DialogRecorder dialogs;
        // The reply comes only after a 20000 ms delay, far longer than the 5000 ms wait for the
        // cancelled run.
        m_server->route(QStringLiteral("/asp/getupdate2.asp"),
                        FakeResponse::delayed(20000, canned(QStringLiteral("channeldb_normal.txt"))));
        UpdateHooks hooks;
        hooks.dbTV = m_db.dbTV;
        hooks.dbTVUSER = m_db.dbTVUSER;
        QVERIFY(UpdateNow(hooks));
        // Waiting for the request ensures the cancel hits a run that is already downloading.
        QVERIFY(m_server->waitForRequests(1));
        QTest::mouseClick(frmUpdate::instance()->cmdClose, Qt::LeftButton);
        // The closed window goes at its closer's next turn, as in the program; the wait below runs
        // a loop of its own, which leaves the deletion to this level.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(UpdateRunner::instance().waitForFinished(5000));
        QCOMPARE(UpdateRunner::instance().lastResult().status, UpdateResult::Cancelled);
        // Cancelling shows exactly one dialog.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(m_db.getTVDBData(QStringLiteral("UpdateDate"), QStringLiteral("none")), QStringLiteral("none"));
        // Channel 100 comes only from the normal reply, so its absence shows that nothing of it
        // was written.
        QCOMPARE(one(QStringLiteral("select count(*) from tblChannels where channel_id=100")).toInt(), 0);
    }
};

CORVANE_TEST(tst_UpdateService)
#include "tst_UpdateService.moc"

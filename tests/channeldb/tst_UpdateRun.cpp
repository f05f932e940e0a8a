/*
 * Tests the update as the user sees it: UpdateNow, UpdateNowBE and UpdateNowER start a run on the
 * shared UpdateRunner, and a fetcher function takes the place of the download. The frmUpdate
 * window shows the counters and the outcome, while the hooks count calls to killCamCache, loadCams
 * and finished. Each test waits for the worker with waitForFinished before it checks the window,
 * the dialogs or the databases. The runner and the window are shared by the whole process, so
 * cleanup clears the language, the fetcher and the window after each test.
 */
#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "HeldReply.h"
#include "ShippedLanguage.h"
#include "ShownBounds.h"
#include "StoreLock.h"
#include "TestRegistry.h"
#include "app/StoreCheck.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/SqlConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace channeldb;
using testsupport::ChannelDbBuilder;
using testsupport::useShippedLanguage;

namespace {
// Reads a canned reply from the test resources and decodes it as UTF-8.
QString cannedReply(const QString& name)
{
    QFile f(QStringLiteral(":/test/data/") + name);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

// The update as the user sees it, with the download replaced by a function.
class tst_UpdateRun : public QObject {
    Q_OBJECT

    struct Calls {
        // Counts how often each hook ran; finished keeps every result handed to it, in order.
        int killCamCache = 0;
        int loadCams = 0;
        QList<UpdateResult> finished;
    };
    // Points the run at the builder's two databases. The hooks capture calls by reference, so the
    // Calls object must outlive the run.
    static UpdateHooks hooks(const ChannelDbBuilder& b, Calls& calls)
    {
        UpdateHooks h;
        h.dbTV = b.dbTV();
        h.dbTVUSER = b.dbTVUSER();
        h.killCamCache = [&calls] { ++calls.killCamCache; };
        h.loadCams = [&calls] { ++calls.loadCams; };
        h.finished = [&calls](const UpdateResult& r) { calls.finished << r; };
        return h;
    }
    // Checks exists() first, so asking for the window never calls instance() when no window is
    // open.
    static frmUpdate* window() { return frmUpdate::exists() ? frmUpdate::instance() : nullptr; }

private slots:
    void cleanup()
    {
        // Each test may install a language, a fetcher and a window, and all three are
        // process-wide, so they are reset here to keep tests apart.
        modLanguages::detail::setLangData({});
        UpdateRunner::instance().setFetcher({});
        if (frmUpdate::exists())
            frmUpdate::instance()->close();
        // Lets queued events run, so the closed window is really gone before the next test.
        QTest::qWait(1);
    }

    void completeRunShowsItsCountsAndKeepsFavourites()
    {
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        b.addChannel(3, QStringLiteral("three"), true);
        // In the user database, channel 3 is a favourite rated 5; this favourite must be copied
        // back after the run rewrites the row.
        b.addUserRow(3, 1, 5);
        // The reply holds 25 channels, two feeds each and three other records, with the given
        // stamp; the counters below expect 25, 50 and 3.
        const QString reply = ChannelDbBuilder::generatedReply(25, 2, 1, QStringLiteral("2011-05-06 10:20:30"));
        QStringList urls;
        UpdateRunner::instance().setFetcher([&](const QString& url) {
            urls << url;
            return FetchReply{true, reply, {}};
        });
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        QVERIFY(window() && window()->isVisible());
        // While the run is going, the button reads Cancel; once it has finished, it reads Close.
        QCOMPARE(window()->cmdClose->text(), QStringLiteral("Cancel"));
        QVERIFY(UpdateRunner::instance().waitForFinished());

        QCOMPARE(urls.size(), 1);
        // A fresh database is asked for updates since 2010-01-01.
        QVERIFY(urls.first().contains(QStringLiteral("/asp/getupdate2.asp?sUpdateDate=2010-01-01&saleID=")));
        QCOMPARE(window()->txtChannels->text(), QStringLiteral("25"));
        QCOMPARE(window()->txtFeeds->text(), QStringLiteral("50"));
        QCOMPARE(window()->txtOther->text(), QStringLiteral("3"));
        // The download counter shows the reply's UTF-8 byte length.
        QCOMPARE(window()->txtDL->text(), QString::number(reply.toUtf8().size()));
        QVERIFY(window()->lblSuccess->isVisibleTo(window()));
        QVERIFY(!window()->lblError->isVisibleTo(window()));
        QCOMPARE(window()->cmdClose->text(), QStringLiteral("Close"));
        // After a successful run, killCamCache and loadCams each ran exactly once.
        QCOMPARE(calls.killCamCache, 1);
        QCOMPARE(calls.loadCams, 1);
        QCOMPARE(calls.finished.size(), 1);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QString()), QStringLiteral("2011-05-06 10:20:30"));
        // The run wrote channel 3 without the flag; the user's favourite is copied back.
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_favorite from tblChannels where channel_id=3")),
                 QVariant(1));
        // The name comes from the reply, so the row was rewritten, while the favourite flag came
        // back from the user database.
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_name from tblChannels where channel_id=3")),
                 QVariant(QStringLiteral("Channel 3")));

        // Close now only closes.
        QTest::mouseClick(window()->cmdClose, Qt::LeftButton);
        QTRY_VERIFY(!frmUpdate::exists());
    }

    // The user changes after the run's worker took its user for the closing copy, and the switch's
    // own copy came first: the end of the run still leaves the new user's marks.
    void switchAfterTheClosingCopyTookItsUserWins()
    {
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        b.addUserRow(3, 1, 5); // Default's favourite, rated 5
        // Bob's user database is a copy with all rows removed except channel 4, rated 2 and not a
        // favourite.
        const QString bob = b.folder() + QStringLiteral("/USERBob.DAT");
        QVERIFY(QFile::copy(b.dbTVUSER(), bob));
        QVERIFY(b.exec(bob, QStringLiteral("delete from tblChannels")));
        QVERIFY(b.exec(bob, QStringLiteral("insert into tblChannels (channel_id, channel_myrating) values (4, 2)")));
        const QString reply = ChannelDbBuilder::generatedReply(5, 0, 1, QStringLiteral("2011-05-06 10:20:30"));
        UpdateRunner::instance().setFetcher([&](const QString&) { return FetchReply{true, reply, {}}; });
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        // No events run here, so the run cannot end: wait until its closing copy (Default's) is in.
        const auto marks = [&] {
            return b.column(b.dbTV(), QStringLiteral("select coalesce(channel_favorite, 0) || '/' || "
                                                     "coalesce(channel_myrating, 0) from tblChannels where "
                                                     "channel_id in (3, 4) order by channel_id"));
        };
        QElapsedTimer t;
        t.start();
        // Polls for up to 10 seconds until Default's marks have been copied in: channel 3 as "1/5"
        // and channel 4 as "0/0".
        while (marks() != QVariantList{"1/5", "0/0"} && t.elapsed() < 10000)
            QThread::msleep(5);
        QCOMPARE(marks(), (QVariantList{"1/5", "0/0"}));
        // Switches the user only after the closing copy has taken its user, so the switch's own
        // copy must win.
        UpdateRunner::instance().setUserDatabase(bob);
        QVERIFY(UpdateRunner::instance().waitForFinished());
        // When the run ends, Bob's marks are in place: channel 3 is cleared and channel 4 is rated
        // 2.
        QCOMPARE(marks(), (QVariantList{"0/0", "0/2"}));
        QCOMPARE(calls.loadCams, 1);
    }

    void failuresAreNeverShownAsSuccess_data()
    {
        QTest::addColumn<bool>("downloadOk");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("shown");
        // Only a reply that arrived counts toward the downloaded bytes; a connection error leaves
        // the counter at 0.
        QTest::addColumn<bool>("arrived"); // a reply came: its bytes are the downloaded bytes
        QTest::addColumn<QString>("language");
        const QString english = QStringLiteral("English - English");
        const QString german = QStringLiteral("German - Deutsch");
        QTest::newRow("connection error") << false << "Connection Error"
                                          << ""
                                          << "Connection Error" << false << english;
        // The canned HTML page starts with markup, so the run refuses it as not an update.
        QTest::newRow("error page") << true << cannedReply(QStringLiteral("channeldb_error.html")) << ""
                                    << "the service's reply is not an update" << true << english;
        QTest::newRow("error page, German") << true << cannedReply(QStringLiteral("channeldb_error.html")) << ""
                                            << "Die Antwort des Dienstes ist keine Aktualisierung" << true << german;
        // "drop" removes the database file after the stamp was saved, so the run finds no channel
        // database.
        QTest::newRow("no database") << true << "DATE^x"
                                     << "drop"
                                     << "the channel database is missing" << true << english;
        QTest::newRow("no database, German") << true << "DATE^x"
                                             << "drop"
                                             << "weil die Senderdatenbank fehlt" << true << german;
        // "refuse" adds a trigger that aborts every channel insert, so all 3 channels of the reply
        // are refused.
        QTest::newRow("refused records") << true << ChannelDbBuilder::generatedReply(3, 0, 1, QStringLiteral("new"))
                                         << "refuse"
                                         << "3 records could not be stored" << true << english;
    }
    void failuresAreNeverShownAsSuccess()
    {
        QFETCH(bool, downloadOk);
        QFETCH(QString, body);
        QFETCH(QString, setup);
        QFETCH(QString, shown);
        QFETCH(bool, arrived);
        QFETCH(QString, language);
        const bool dropDatabase = setup == QLatin1String("drop");
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        useShippedLanguage(language);
        saveData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("old"));
        if (dropDatabase)
            QFile::remove(b.dbTV());
        if (setup == QLatin1String("refuse"))
            b.exec(b.dbTV(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblChannels "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The body is passed both as the reply and as its error text.
        UpdateRunner::instance().setFetcher([&](const QString&) { return FetchReply{downloadOk, body, body}; });
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        QVERIFY(UpdateRunner::instance().waitForFinished());
        QVERIFY(!window()->lblSuccess->isVisibleTo(window()));
        QVERIFY(window()->lblError->isVisibleTo(window()));
        QVERIFY2(window()->lblError->text().contains(shown), qPrintable(window()->lblError->text()));
        // No English reason inside a translated line.
        if (language != QLatin1String("English - English"))
            QVERIFY2(!window()->lblError->text().contains(QStringLiteral("the ")),
                     qPrintable(window()->lblError->text()));
        // The button's caption comes from the MSG_CLOSE text of the chosen language.
        QCOMPARE(window()->cmdClose->text(), modLanguages::captionOr(QStringLiteral("MSG_CLOSE"), QString()));
        QCOMPARE(window()->txtDL->text(), QString::number(arrived ? body.toUtf8().size() : 0));
        QCOMPARE(calls.loadCams, 1);
        QVERIFY(!updateSucceeded(calls.finished.value(0)));
        // With the database file removed, there is no stamp left to read.
        if (!dropDatabase)
            QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QString()), QStringLiteral("old"));
    }

    // What the fetch or the service said stands in the error line as a bounded part, however long:
    // the line and the window that grows for it keep to the screen.
    void failureLineShowsABoundedPart_data()
    {
        QTest::addColumn<QString>("error");
        // Two sizes, 20 KB and 2 MB, each as one unbroken word and as a long reply.
        for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(2 * 1024 * 1024)}) {
            const char* kb = size < 1024 * 1024 ? "20 KB" : "2 MB";
            QTest::addRow("address, %s", kb) << testsupport::hugeWord(size);
            QTest::addRow("reply, %s", kb) << testsupport::hugeReply(size);
        }
    }
    void failureLineShowsABoundedPart()
    {
        QFETCH(QString, error);
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        useShippedLanguage(QStringLiteral("English - English"));
        UpdateRunner::instance().setFetcher([&](const QString&) { return FetchReply{false, QString(), error}; });
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        QVERIFY(UpdateRunner::instance().waitForFinished());
        QLabel* line = window()->lblError;
        QVERIFY(line->isVisibleTo(window()));
        // The line must show at least the first 40 characters of the error.
        QVERIFY2(line->text().contains(error.left(40)), qPrintable(line->text().left(200)));
        // labelDoesNotFit returns an empty reason when the line fits its width; too great a window
        // height for the small screen adds a further reason.
        QString why = testsupport::labelDoesNotFit(line, line->width());
        if (window()->height() > testsupport::kSmallScreen.height())
            why += QStringLiteral("the window is %1 high").arg(window()->height());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Growing for the error line must never push the Close button out of the window.
        QVERIFY(window()->rect().contains(window()->cmdClose->geometry()));
    }

    // The counters show what was stored; what was skipped or refused is told below them, a single
    // record in the singular.
    void windowCountsWhatWasStored_data()
    {
        QTest::addColumn<QString>("extra"); // pieces added to 3 channels, 6 sources, a site and the stamp
        QTest::addColumn<bool>("refuseChannel2");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QString>("told");
        // Three channels, six sources and the site; the stamp is not stored, so not counted.
        const QStringList stored{"3", "6", "1"};
        // A channel record with only two fields, so it is skipped as incomplete; the message uses
        // the singular.
        QTest::newRow("one skipped") << "CHANNEL^90^short" << false << "English - English" << stored
                                     << "The update finished, but 1 record was skipped because it was incomplete or "
                                        "invalid; the next update will fetch it again.";
        // A short channel, a short feed and a short site definition give three skipped records, in
        // the plural.
        QTest::newRow("three skipped") << "CHANNEL^90^short<BR>FEED^91^90<BR>ShortSite^a^b" << false
                                       << "English - English" << stored
                                       << "The update finished, but 3 records were skipped";
        QTest::newRow("one skipped, German") << "CHANNEL^90^short" << false << "German - Deutsch" << stored
                                             << "aber 1 Eintrag wurde übersprungen, weil er unvollständig";
        // The trigger refuses only channel 2, so 2 channels are stored while all 6 feeds still go
        // in.
        QTest::newRow("one refused by the database")
            << "" << true << "English - English" << QStringList{"2", "6", "1"}
            << "The update finished, but 1 record could not be stored; the next update will fetch it again.";
        QTest::newRow("one refused by the database, German")
            << "" << true << "German - Deutsch" << QStringList{"2", "6", "1"}
            << "aber 1 Eintrag konnte nicht gespeichert werden";
    }
    void windowCountsWhatWasStored()
    {
        QFETCH(QString, extra);
        QFETCH(bool, refuseChannel2);
        QFETCH(QString, language);
        QFETCH(QStringList, counts);
        QFETCH(QString, told);
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        useShippedLanguage(language);
        if (refuseChannel2)
            b.exec(b.dbTV(),
                   QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblChannels WHEN NEW.channel_id = 2 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const QString reply = ChannelDbBuilder::generatedReply(3, 1, 1, QStringLiteral("new")) + extra;
        UpdateRunner::instance().setFetcher([&](const QString&) { return FetchReply{true, reply, {}}; });
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        QVERIFY(UpdateRunner::instance().waitForFinished());
        QCOMPARE((QStringList{window()->txtChannels->text(), window()->txtFeeds->text(), window()->txtOther->text()}),
                 counts);
        QVERIFY2(window()->lblError->text().contains(told), qPrintable(window()->lblError->text()));
        // The channel counter matches the rows actually in the table.
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), counts.at(0).toInt());
    }

    void cancelStopsTheRunAndIsReported()
    {
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        saveData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("old"));
        std::atomic_bool inDownload{false};
        // A download that only ends when the run is cancelled, as a slow service would.
        UpdateRunner::instance().setFetcher([&](const QString&) {
            inDownload = true;
            while (!platform::currentJob()->cancelled())
                QThread::msleep(5);
            return FetchReply{false, QString(), QStringLiteral("Connection Error")};
        });
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        // Waits until the fetcher is running, so the cancel lands during the download.
        QTRY_VERIFY(inDownload);
        // A second update cannot start meanwhile.
        QVERIFY(!UpdateNowER(hooks(b, calls)));
        // Clicking Cancel both closes the window and sets the runner's cancel flag.
        QTest::mouseClick(window()->cmdClose, Qt::LeftButton);
        QTRY_VERIFY(!frmUpdate::exists());
        QVERIFY(UpdateRunner::instance().bCancelUpdate());
        QVERIFY(UpdateRunner::instance().waitForFinished(5000));
        QCOMPARE(calls.finished.size(), 1);
        QCOMPARE(calls.finished.first().status, UpdateResult::Cancelled);
        QCOMPARE(calls.loadCams, 1);
        // The window is gone, so the outcome comes as the one dialog, which says the run was
        // cancelled.
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.texts().first().contains(QStringLiteral("cancelled")));
        QTRY_VERIFY(!frmUpdate::exists());
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QString()), QStringLiteral("old"));
    }

    // What a run the user stopped, or one that failed, tells in the user's language: stopped before
    // anything was applied, that nothing was (never that records were kept); stopped after some
    // were, that they are kept; a failure, in the window that stays open.
    void aStoppedOrFailedRunTellsWhatBecameOfIt_data()
    {
        QTest::addColumn<QString>("stop");  // "cancel" (the button), "close" (the close box), "" (none)
        QTest::addColumn<bool>("applying"); // stopped while records are applied, not during the download
        QTest::addColumn<QString>("told");
        // The German message for a stop before anything was applied: nothing was changed.
        const QString nothing = "Die Aktualisierung wurde abgebrochen, bevor etwas übernommen wurde. Es wurde nichts "
                                "geändert; die nächste Aktualisierung holt alles erneut.";
        // The German message for a stop after records were applied: they are kept.
        const QString kept = "Die Aktualisierung wurde abgebrochen. Die bisher übernommenen Einträge bleiben "
                             "erhalten; die nächste Aktualisierung holt den Rest.";
        QTest::newRow("cancelled before anything came") << "cancel" << false << nothing;
        QTest::newRow("closed before anything came") << "close" << false << nothing;
        QTest::newRow("cancelled after some records were applied") << "cancel" << true << kept;
        QTest::newRow("closed after some records were applied") << "close" << true << kept;
        QTest::newRow("failure") << "" << false
                                 << "Die Aktualisierung konnte nicht heruntergeladen werden (Verbindungsfehler). Es "
                                    "wurde nichts geändert; bitte versuchen Sie es später erneut.";
    }
    void aStoppedOrFailedRunTellsWhatBecameOfIt()
    {
        QFETCH(QString, stop);
        QFETCH(bool, applying);
        QFETCH(QString, told);
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        useShippedLanguage(QStringLiteral("German - Deutsch"));
        saveData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("old"));
        // 40 channels; the gate stops the flow of the reply partway through.
        const QByteArray reply = ChannelDbBuilder::generatedReply(40, 0, 1, QStringLiteral("new")).toUtf8();
        // The gate stands after the first ten channels with their sources.
        qsizetype open = 0;
        // Each step moves past one "<BR>", so open ends as the byte offset just after the 30th
        // separator.
        for (int pieces = 0; pieces < 30; ++pieces)
            open = reply.indexOf("<BR>", open) + 4;
        // The reply is handed out in pieces and held at offset open until release() is called;
        // held() tells when it has got there.
        auto gated = std::make_shared<testsupport::HeldReply>(reply, 1 << 20, 0, open);
        std::atomic_bool inDownload{false};
        UpdateRunner::instance().setFetcher([&](const QString&) {
            // In the applying rows, the reply comes as a file, so records are applied while the
            // rest is held back.
            if (applying) {
                FetchReply r;
                r.file = gated;
                return r;
            }
            inDownload = true;
            // With no stop asked for, the fetcher returns at once; otherwise it waits until the
            // run is cancelled.
            while (!stop.isEmpty() && !platform::currentJob()->cancelled())
                QThread::msleep(5);
            modUsefulFunctions::FetchResult refused; // no connection
            FetchReply r{false, QString(), QString()};
            // A default FetchResult becomes the connection failure that the German text names as a
            // Verbindungsfehler.
            r.error = UpdateCause::ofFetch(refused);
            return r;
        });
        // Releases the gate on every way out, so a check that returns early cannot leave the
        // worker blocked.
        const auto released = qScopeGuard([gated] { gated->release(); });
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        if (applying)
            QTRY_VERIFY(gated->held());
        else
            QTRY_VERIFY(inDownload);
        if (stop == QLatin1String("cancel"))
            QTest::mouseClick(window()->cmdClose, Qt::LeftButton);
        else if (stop == QLatin1String("close"))
            window()->close();
        // Closing takes effect at the closer's next turn of the event loop, so the test waits for
        // it.
        if (!stop.isEmpty())
            QTRY_VERIFY(!frmUpdate::exists()); // gone at the closer's next turn, as in the program
        gated->release();
        QVERIFY(UpdateRunner::instance().waitForFinished(10000));

        const int channels = b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt();
        // A failure with no stop keeps the window open and tells the outcome in its error line,
        // with no dialog.
        if (stop.isEmpty()) {
            QVERIFY(dialogs.messages.isEmpty());
            QVERIFY(window()->lblError->isVisibleTo(window()));
            QCOMPARE(window()->lblError->text(), told);
        } else {
            QCOMPARE(dialogs.texts(), QStringList{told});
            // Records were written only in the rows stopped while applying.
            QCOMPARE(calls.finished.value(0).written > 0, applying);
        }
        // A stop while applying keeps some of the channels but never all 40, and the stamp stays
        // "old" either way.
        QCOMPARE(channels > 0, applying);
        QVERIFY(channels < 40);
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QString()), QStringLiteral("old"));
    }

    void closingTheWindowCancelsToo()
    {
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        std::atomic_bool inDownload{false};
        UpdateRunner::instance().setFetcher([&](const QString&) {
            inDownload = true;
            while (!platform::currentJob()->cancelled())
                QThread::msleep(5);
            // The DATE reply that arrives after the cancel must not store the BE stamp.
            return FetchReply{true, QStringLiteral("DATE^new"), {}};
        });
        Calls calls;
        QVERIFY(UpdateNowBE(QStringLiteral("True"), hooks(b, calls)));
        QTRY_VERIFY(inDownload);
        // The close box cancels just as the button does.
        window()->close();
        QVERIFY(UpdateRunner::instance().waitForFinished(5000));
        QCOMPARE(calls.finished.value(0).status, UpdateResult::Cancelled);
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDateBE"), QStringLiteral("none")), QStringLiteral("none"));
        // And a new run may start afterwards.
        UpdateRunner::instance().setFetcher([](const QString&) {
            return FetchReply{true, QStringLiteral("DATE^n"), {}};
        });
        QVERIFY(UpdateNowER(hooks(b, calls)));
        QVERIFY(UpdateRunner::instance().waitForFinished());
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDateER"), QString()), QStringLiteral("n"));
    }

    // Update asked for while a run the user stopped still winds down is not lost: its window opens
    // at once and its run starts when the stopped one has ended; the stop's own outcome is not told
    // over it. Stopped again meanwhile, nothing starts and the first stop is told.
    void updateAskedWhileAStoppedRunWindsDown_data()
    {
        QTest::addColumn<bool>("closedAgain");
        QTest::newRow("asked again") << false;
        QTest::newRow("asked again, then closed") << true;
    }
    void updateAskedWhileAStoppedRunWindsDown()
    {
        QFETCH(bool, closedAgain);
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        // Shared with the worker, which may outlive a failed check.
        auto downloads = std::make_shared<std::atomic_int>(0);
        auto windDown = std::make_shared<std::atomic_bool>(true);
        UpdateRunner::instance().setFetcher([downloads, windDown](const QString&) {
            // Only the first download blocks; every later one returns a successful DATE reply at
            // once.
            if ((*downloads)++ > 0)
                return FetchReply{true, QStringLiteral("DATE^second"), {}};
            while (!platform::currentJob()->cancelled())
                QThread::msleep(5);
            // After the cancel, the first worker keeps going until the test lowers windDown, which
            // keeps the stopped run winding down.
            while (*windDown) // the stopped run takes a moment to end
                QThread::msleep(5);
            return FetchReply{false, QString(), QStringLiteral("Connection Error")};
        });
        Calls calls;
        // Lets the first worker end and waits for it even when a check fails early, because the
        // fetcher lambda still runs on it.
        const auto ended = qScopeGuard([windDown] {
            *windDown = false;
            UpdateRunner::instance().waitForFinished(5000);
        });
        QVERIFY(UpdateNow(hooks(b, calls)));
        QTRY_COMPARE(downloads->load(), 1);
        window()->close();
        QTRY_VERIFY(!frmUpdate::exists());
        // The window is gone, but the stopped run has not ended yet.
        QVERIFY(UpdateRunner::instance().isRunning());

        // Asking again while the stopped run winds down succeeds at once and shows a new window.
        QVERIFY(UpdateNow(hooks(b, calls)));
        QVERIFY(window() && window()->isVisible());
        if (closedAgain)
            window()->close();
        *windDown = false;
        // One result if the second request was closed again; otherwise the stopped run's result
        // and the second run's.
        QTRY_COMPARE(calls.finished.size(), closedAgain ? 1 : 2);
        QVERIFY(UpdateRunner::instance().waitForFinished(5000));
        QCOMPARE(calls.finished.first().status, UpdateResult::Cancelled);
        if (closedAgain) {
            // The second run never started: one download, and the first stop is told in the only
            // dialog.
            QCOMPARE(downloads->load(), 1);
            QCOMPARE(dialogs.texts().size(), 1);
            QVERIFY(dialogs.texts().first().contains(QStringLiteral("cancelled")));
        } else {
            // The second run did start once the first had ended: it stored "second", showed
            // success, and the first stop was never told in a dialog.
            QCOMPARE(downloads->load(), 2);
            QVERIFY(updateSucceeded(calls.finished.last()));
            QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QString()), QStringLiteral("second"));
            QVERIFY(window() && window()->lblSuccess->isVisibleTo(window()));
            QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.texts().join('|')));
        }
    }

    // Another program holds the channel list: the update's window tells that the update was not
    // stored and why, and the stores' general notice of that lock is no second message, whether the
    // window stayed open or was closed (its box then). A lock of the list that comes after the run
    // is named as usual.
    void aHeldChannelListIsToldByTheRunAlone_data()
    {
        QTest::addColumn<bool>("windowClosed");
        QTest::newRow("window open") << false;
        QTest::newRow("window closed") << true;
    }
    void aHeldChannelListIsToldByTheRunAlone()
    {
        QFETCH(bool, windowClosed);
        ChannelDbBuilder b;
        testsupport::DialogRecorder dialogs;
        // Installs the general notice for a locked store; the guard removes both handlers so later
        // tests get no notices.
        storeCheck::installBusyNotice();
        const auto quiet = qScopeGuard([] {
            platform::setStoreBusyHandler({});
            platform::setStoreFullHandler({});
        });
        UpdateRunner::instance().setFetcher([](const QString&) {
            return FetchReply{true, QStringLiteral("DATE^new"), {}};
        });
        // Another connection holds an exclusive lock on the channel database for the whole run.
        auto held = std::make_unique<testsupport::StoreLock>(b.dbTV(), testsupport::StoreLock::Exclusive);
        QVERIFY(held->held());
        Calls calls;
        QVERIFY(UpdateNow(hooks(b, calls)));
        if (windowClosed) {
            // Hides and deletes the window instead of closing it, so the run goes on without a
            // window.
            window()->hide(); // gone from the screen without stopping the run
            delete window();
        }
        QVERIFY(UpdateRunner::instance().waitForFinished(20000));
        // Notices sent through the event loop are handled only now; two rounds let chained notices
        // through.
        QCoreApplication::processEvents(); // notices told from the event loop come now
        QCoreApplication::processEvents();
        QCOMPARE(calls.finished.value(0).status, UpdateResult::DatabaseFailed);
        // With the window gone, the outcome comes as a dialog; otherwise it is in the window's
        // error line.
        const QString told = windowClosed ? dialogs.texts().value(0) : window()->lblError->text();
        QVERIFY2(told.startsWith(QStringLiteral("The update could not be stored in the channel database (The file is "
                                                "locked by another program")),
                 qPrintable(told));
        // The run's own text is the only message, so the general lock notice added none.
        QCOMPARE(dialogs.messages.size(), windowClosed ? 1 : 0);

        // The list found locked again later (its lock never let go) is named, once.
        held.reset();
        QVERIFY(!platform::SqlConnection(b.dbTV(), platform::SqlConnection::OpenExisting).busy());
        held = std::make_unique<testsupport::StoreLock>(b.dbTV(), testsupport::StoreLock::Exclusive);
        QVERIFY(platform::SqlConnection(b.dbTV(), platform::SqlConnection::OpenExisting).busy());
        QCoreApplication::processEvents();
        // A lock found after the run brings exactly one more message, naming the lock.
        QCOMPARE(dialogs.messages.size(), windowClosed ? 2 : 1);
        QVERIFY(dialogs.texts().last().contains(QStringLiteral("is locked by another program")));
    }

    // A translation longer than its one line in the layout wraps: the whole text is on screen and
    // covers nothing below it.
    void textLinesFitTheirTranslation_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::newRow("English") << "English - English"
                                 << "patient";
        QTest::newRow("German") << "German - Deutsch"
                                << "Geduld";
    }
    void textLinesFitTheirTranslation()
    {
        QFETCH(QString, language);
        QFETCH(QString, word);
        useShippedLanguage(language);
        frmUpdate* w = frmUpdate::instance();
        QVERIFY(w->lblDownload->text().contains(word));
        // Each label must be at least as tall as its wrapped text needs at its width.
        for (QLabel* label : {w->lblDownload, w->lblSuccess})
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        // The label after each wrapped text must start below it, so nothing is covered.
        QVERIFY(w->lblDL->y() > w->lblDownload->geometry().bottom());
        QVERIFY(w->cmdClose->y() > w->lblSuccess->geometry().bottom());
        QVERIFY(w->rect().contains(w->cmdClose->geometry()));
    }

    void escapeAndReturnDoNotPressTheButton()
    {
        frmUpdate* w = frmUpdate::instance();
        // Neither Escape nor Return may close the window or press its button.
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY(frmUpdate::exists());
        QCOMPARE(w->windowTitle(), QStringLiteral("Update"));
        // The window keeps its title and its size of 428 by 238 pixels.
        QCOMPARE(w->size(), QSize(428, 238));
    }
};

CORVANE_TEST(tst_UpdateRun)
#include "tst_UpdateRun.moc"

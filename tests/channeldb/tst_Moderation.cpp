/*
 * Tests the moderation helpers each in isolation, mostly through data-driven pairs in which a
 * _data slot fills rows and its namesake fetches each row and compares the result of one call. The
 * request tests send real HTTP to a local FakeHttpServer. The export and reset tests work on
 * SQLite files made by ChannelDbBuilder or TempProgramFolder in temporary folders, so nothing else
 * on disk is touched.
 */
#include "ChannelDbBuilder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "channeldb/Moderation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace channeldb;
using testsupport::ChannelDbBuilder;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;

namespace {
// Returns a marker text instead of empty bytes when the file cannot be opened, so a missing file
// can never pass a comparison with an expected empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
clsVideo channelWithSources(const QStringList& labels)
{
    clsVideo v;
    // A new clsVideo already holds one empty slot, as tst_Records shows; clearing it leaves
    // exactly the given labels plus the single null appended after them.
    v.Feeds.clear();
    for (const QString& label : labels) {
        auto feed = std::make_shared<clsFeed>();
        feed->Source = label;
        v.Feeds.append(feed);
    }
    v.Feeds.append(clsFeedPtr()); // the loaders' spare slot
    return v;
}
} // namespace

class tst_Moderation : public QObject {
    Q_OBJECT
private slots:
    // Only the first line counts, with CR, LF, surrounding blanks and a leading byte order mark
    // dropped. The last row shows that reading stops at 1024 characters when a file of 1 MiB has
    // no line end.
    void passwordIsTheMarkersFirstLineTrimmed_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("password");
        QTest::newRow("as typed") << QByteArray("pw&1") << "pw&1";
        QTest::newRow("line end") << QByteArray("pw&1\n") << "pw&1";
        QTest::newRow("windows line end") << QByteArray("pw&1\r\n") << "pw&1";
        QTest::newRow("blanks and a second line") << QByteArray("  s3cret \nnotes") << "s3cret";
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfpw\n") << "pw";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("huge file, no line end") << QByteArray(1 << 20, 'a') << QString(1024, QLatin1Char('a'));
    }
    void passwordIsTheMarkersFirstLineTrimmed()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, password);
        // moderationPassword reads from an open device, so an in-memory buffer over the row's
        // bytes is enough and no file is needed.
        QBuffer marker(&file);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(moderationPassword(marker), password);
    }

    // Each address is built at data time and must match exactly: booleans are written as True or
    // False, and the password comes last as pw in every row.
    void requestAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        const QString s = QStringLiteral("http://svc");
        QTest::newRow("feature off") << featureChannelUrl(s, false, 12, QStringLiteral("pw1"))
                                     << "http://svc/asp/featurechannel.asp?channel_id=12&feature=False&pw=pw1";
        QTest::newRow("feature on") << featureChannelUrl(s, true, 3, QStringLiteral("pw1"))
                                    << "http://svc/asp/featurechannel.asp?channel_id=3&feature=True&pw=pw1";
        QTest::newRow("region") << changeRegionUrl(s, 44, QStringLiteral("Other"), QStringLiteral("pw1"))
                                << "http://svc/asp/changeregion.asp?feed_id=44&reg=Other&pw=pw1";
        QTest::newRow("verify channel") << validateChannelUrl(s, true, 5, QStringLiteral("pw1"))
                                        << "http://svc/asp/validatechannel.asp?channel_id=5&valid=True&pw=pw1";
        QTest::newRow("decline feed") << validateFeedUrl(s, false, 6, QStringLiteral("pw1"))
                                      << "http://svc/asp/validatefeed.asp?feed_id=6&valid=False&pw=pw1";
        // A password or region holding query syntax cannot add or change keys.
        QTest::newRow("password escaped") << validateFeedUrl(s, true, 6, QStringLiteral("a&valid=False #\n"))
                                          << "http://svc/asp/validatefeed.asp?feed_id=6&valid=True"
                                             "&pw=a%26valid%3DFalse%20%23%0A";
        // The region is escaped like the password: '&' becomes %26 and '=' becomes %3D, so
        // "X&pw=y" stays one reg value and only the real pw key follows it.
        QTest::newRow("region escaped") << changeRegionUrl(s, 1, QStringLiteral("X&pw=y"), QStringLiteral("p"))
                                        << "http://svc/asp/changeregion.asp?feed_id=1&reg=X%26pw%3Dy&pw=p";
    }
    void requestAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(url, expected);
    }

    // The rows show that a reply is accepted only when its first '|'-separated field is the word
    // success, in any case; a longer word, success in a later field, an empty reply and the
    // Connection Error text are refused.
    void replyRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("alone") << "Success" << true;
        QTest::newRow("lower case") << "success" << true;
        QTest::newRow("capitals with fields") << "SUCCESS|12|x" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("refusal") << "Failed|bad password" << false;
        QTest::newRow("success later") << "Error|Success" << false;
        QTest::newRow("longer word") << "Successful" << false;
        QTest::newRow("fetch error") << "Connection Error" << false;
    }
    void replyRule()
    {
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        QCOMPARE(isAcceptedReply(reply), accepted);
    }

    // The third route pairs status 500 with a Success body, so the check below shows that the HTTP
    // status counts as well as the text.
    void requestsAgainstTheService()
    {
        FakeHttpServer server;
        server.route("/asp/featurechannel.asp", 200, "Success|done");
        server.route("/asp/validatefeed.asp", 200, "Denied|wrong password");
        server.route("/asp/changeregion.asp", 500, "Success");

        ModerationReply r = moderationRequest(featureChannelUrl(server.baseUrl(), false, 12, QStringLiteral("s3cret")));
        QVERIFY(r.accepted);
        QCOMPARE(server.requests().last().target,
                 QByteArray("/asp/featurechannel.asp?channel_id=12&feature=False&pw=s3cret"));

        r = moderationRequest(validateFeedUrl(server.baseUrl(), true, 4, QStringLiteral("s3cret")));
        QVERIFY(!r.accepted);
        // A refused reply is returned whole in text, so a caller can show the service's own
        // reason.
        QCOMPARE(r.text, QStringLiteral("Denied|wrong password"));

        // A server error is never taken for an accepted request.
        r = moderationRequest(changeRegionUrl(server.baseUrl(), 4, QStringLiteral("DE"), QStringLiteral("s3cret")));
        QVERIFY(!r.accepted);

        // The inner server is destroyed at the end of its block, which leaves a base URL with
        // nothing listening. The request then fails with the fixed text Connection Error, which
        // replyRule also refuses.
        QString dead;
        {
            FakeHttpServer gone;
            dead = gone.baseUrl();
        }
        r = moderationRequest(validateChannelUrl(dead, true, 1, QStringLiteral("s3cret")));
        QVERIFY(!r.accepted);
        QCOMPARE(r.text, QStringLiteral("Connection Error"));
    }

    // The code is the text before the first dash, so a country name with its own dash keeps only
    // the leading code. A row without any dash, the empty one included, comes back unchanged.
    void regionCodes_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("code");
        QTest::newRow("country") << "DE-Germany"
                                 << "DE";
        QTest::newRow("name with dash") << "GW-Guinea-Bissau"
                                        << "GW";
        QTest::newRow("preset") << "All-All countries"
                                << "All";
        QTest::newRow("last") << "Other-Not listed"
                              << "Other";
        QTest::newRow("typed, no dash") << "FR"
                                        << "FR";
        QTest::newRow("empty") << ""
                               << "";
    }
    void regionCodes()
    {
        QFETCH(QString, row);
        QFETCH(QString, code);
        QCOMPARE(regionCode(row), code);
    }

    // A channel is auto-verified only when it has exactly one source and that label is listed,
    // matched without regard to case. An empty label, a second source or no source refuses it.
    void autoVerification_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("verified");
        QTest::newRow("hulu lower case") << QStringList{"hulu"} << true;
        QTest::newRow("PLUS7") << QStringList{"PLUS7"} << true;
        QTest::newRow("other label") << QStringList{"YouTube"} << false;
        QTest::newRow("empty label (not loaded in full)") << QStringList{""} << false;
        QTest::newRow("two sources") << QStringList{"CTV", "WB"} << false;
        QTest::newRow("listed only second") << QStringList{"YouTube", "WB"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void autoVerification()
    {
        QFETCH(QStringList, labels);
        QFETCH(bool, verified);
        QCOMPARE(isAutoVerifiable(channelWithSources(labels)), verified);
    }

    // Each tblData row becomes key|value plus a newline, in table order, with nothing escaped. The
    // second row therefore exports as a|b|two, a newline, and then lines.
    void exportWritesOneLinePerDataRow()
    {
        testsupport::TempProgramFolder folder;
        ChannelDbBuilder db;
        QVERIFY(db.exec(db.dbTV(), QStringLiteral("insert into tblData values ('UpdateDate', '2026-01-02')")));
        QVERIFY(db.exec(db.dbTV(), QStringLiteral("insert into tblData values ('a|b', ?)"), {"two\nlines"}));
        const QString path = adminExportPath();
        QCOMPARE(QFileInfo(path).dir().path(), folder.programFolder());
        QCOMPARE(adminExportText(db.dbTV()).value_or("<none>"),
                 QStringLiteral("UpdateDate|2026-01-02\na|b|two\nlines\n"));
        QVERIFY(writeAdminExport(*adminExportText(db.dbTV()), path));
        QCOMPARE(readAll(path), QByteArray("UpdateDate|2026-01-02\na|b|two\nlines\n"));

        // A second export replaces the first; an empty table gives an empty file.
        QVERIFY(db.exec(db.dbTV(), QStringLiteral("delete from tblData")));
        // A readable but empty table gives an empty string, not an absent value; that difference
        // is what the unreadable cases below rely on.
        QCOMPARE(adminExportText(db.dbTV()).value_or("<none>"), QString());
        QVERIFY(writeAdminExport(QString(), path));
        QCOMPARE(readAll(path), QByteArray());
    }

    // A database that cannot be read gives no export at all, never an empty one.
    void exportOfAnUnreadableDatabase()
    {
        ChannelDbBuilder db;
        // Three kinds of unreadable store are tried: a path with no file, 4096 bytes that are not
        // a database, and a database without tblData.
        QVERIFY(!adminExportText(db.folder() + QStringLiteral("/missing.DAT")));
        const QString junk = db.folder() + QStringLiteral("/junk.DAT");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!adminExportText(junk));
        QVERIFY(db.exec(db.dbTV(), QStringLiteral("drop table tblData")));
        QVERIFY(!adminExportText(db.dbTV()));
    }

    void exportToAnUnwritablePlaceFails()
    {
        ChannelDbBuilder db;
        QString error;
        // The parent folders do not exist, so the write fails and must fill the error text for the
        // caller.
        QVERIFY(!writeAdminExport(QStringLiteral("a|b\n"), db.folder() + QStringLiteral("/no/such/folder/tempdata.txt"),
                                  &error));
        QVERIFY(!error.isEmpty());
    }

    // The reset empties every table of the channel database it is given; the user database's row
    // is still counted afterwards.
    void resetEmptiesTheChannelDatabase()
    {
        ChannelDbBuilder db;
        db.addChannel(1, QStringLiteral("One"));
        QVERIFY(db.exec(db.dbTV(), QStringLiteral("insert into tblData values ('UpdateDate', 'x')")));
        db.addUserRow(1, 1, 5);

        QVERIFY(resetChannelDatabase(db.dbTV()));
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblData")).toInt(), 0);
        QCOMPARE(db.value(db.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 0);
        QCOMPARE(db.value(db.dbTVUSER(), QStringLiteral("select count(*) from tblChannels")).toInt(), 1);

        // A file that is gone is made anew, empty.
        const QString missing = db.folder() + QStringLiteral("/gone.DAT");
        // A missing file in an existing folder is made anew with empty tables. Only a path whose
        // folder is missing makes the reset return false.
        QVERIFY(resetChannelDatabase(missing));
        QCOMPARE(db.value(missing, QStringLiteral("select count(*) from tblChannels")).toInt(), 0);
        QVERIFY(!resetChannelDatabase(db.folder() + QStringLiteral("/no/such/folder/TV.DAT")));
    }
};

CORVANE_TEST(tst_Moderation)
#include "tst_Moderation.moc"

/*
 * Tests how an update reply from the channel service is read and applied to the channel database.
 * The reply is split on case-insensitive "<BR>" separators into pieces, each classified by its tag
 * and field count. Complete records are written, while short, refused or non-record pieces are
 * counted apart, and the DATE stamp is stored under the variant's own key only when nothing was
 * skipped, refused or cancelled. The file-backed UpdateReplyReader is checked across 1 MiB block
 * boundaries, charsets and a record length bound, which is global and is restored by a scope
 * guard.
 */
#include "ChannelDbBuilder.h"
#include "TestRegistry.h"
#include "channeldb/ChannelUpdate.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UpdateRunner.h"

#include "ReadOnlyFolder.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace channeldb;
using testsupport::ChannelDbBuilder;

namespace {
// Builds a piece from the tag followed by the numbers 1 to values, joined by carets; for example,
// fields("CHANNEL", 2) gives "CHANNEL^1^2", and a count of 0 gives the bare tag.
QString fields(const QString& tag, int values)
{
    QStringList f{tag};
    for (int i = 1; i <= values; ++i)
        f << QString::number(i);
    return f.join(QLatin1Char('^'));
}
// A reply of one character repeated, made up as it is read (so a huge one costs the test no
// memory); counts the bytes the reader takes once it reads the reply again to hand out pieces.
class Repeated : public QIODevice {
public:
    // Unbuffered, so every read the reader makes reaches readData directly and the counts below
    // match what was asked for, with no read-ahead.
    explicit Repeated(qint64 size) : m_size(size) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    // Reports the full size although no bytes exist, so the reader sees a 48 MiB reply without the
    // test allocating one.
    qint64 size() const override { return m_size; }
    qint64 readAgain() const { return m_readAgain; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // A pass begins whenever a read starts at offset 0, so a seek back to the start opens the
        // second pass.
        if (pos() == 0)
            ++m_passes;
        // Never reads past the reported size; at the end n is 0, which tells the reader the device
        // is exhausted.
        const qint64 n = qMin(max, m_size - pos());
        memset(data, 'x', size_t(n));
        // Only bytes read on the second and later passes are added, which measures how far the
        // reader goes back over the reply.
        if (m_passes >= 2)
            m_readAgain += n;
        return n;
    }
    // The device is read-only, so every write is reported as an error.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    // Counts how many times reading began at offset 0.
    int m_passes = 0;
    qint64 m_readAgain = 0;
};
} // namespace

class tst_UpdateReply : public QObject {
    Q_OBJECT
private slots:
    // Tags match in any case. A channel needs 13 values and a feed 24. Any other tag with 6 values
    // is a site definition, as long as the tag is under 40 characters; the empty tag also counts.
    // A piece without a caret, or an empty piece, is no record.
    void piecesAreClassified_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("kind"); // -1: no record
        QTest::addColumn<bool>("complete");
        QTest::newRow("channel 13 values") << fields("CHANNEL", 13) << int(UpdateRecord::Channel) << true;
        QTest::newRow("channel 12 values") << fields("channel", 12) << int(UpdateRecord::Channel) << false;
        QTest::newRow("feed 24 values") << fields("Feed", 24) << int(UpdateRecord::Feed) << true;
        QTest::newRow("feed 23 values") << fields("FEED", 23) << int(UpdateRecord::Feed) << false;
        QTest::newRow("date") << "DATE^2011-05-06 10:20:30" << int(UpdateRecord::Date) << true;
        QTest::newRow("badflash") << "badflash^a,b" << int(UpdateRecord::BadFlash) << true;
        QTest::newRow("badchars") << "BADCHARS^" << int(UpdateRecord::BadChars) << true;
        QTest::newRow("site") << fields("MySite", 6) << int(UpdateRecord::SiteDefinition) << true;
        QTest::newRow("short site") << fields("MySite", 5) << int(UpdateRecord::SiteDefinition) << false;
        // 39 characters is the longest tag still taken as a site definition; the next row, with
        // 40, gives no record at all.
        QTest::newRow("39-char tag") << fields(QString(39, QLatin1Char('s')), 6) << int(UpdateRecord::SiteDefinition)
                                     << true;
        QTest::newRow("40-char tag") << fields(QString(40, QLatin1Char('s')), 6) << -1 << false;
        // The text before the first caret is the tag even when it is empty, so six fields after it
        // still make a complete site definition.
        QTest::newRow("empty tag") << "^a^b^c^d^e^f" << int(UpdateRecord::SiteDefinition) << true;
        QTest::newRow("no caret") << "<html><body>Server error</body></html>" << -1 << false;
        QTest::newRow("empty") << "" << -1 << false;
    }
    void piecesAreClassified()
    {
        QFETCH(QString, piece);
        QFETCH(int, kind);
        QFETCH(bool, complete);
        const std::optional<UpdateRecord> r = parseUpdatePiece(piece);
        // A row with kind -1 must yield no record; completeness is compared only when a record was
        // produced.
        QCOMPARE(r.has_value(), kind >= 0);
        if (r) {
            QCOMPARE(int(r->kind), kind);
            QCOMPARE(r->complete(), complete);
        }
    }

    // Only the first blank of a stamp becomes '-' and the rest is percent-encoded, so "2011-05-06
    // 10:20:30 x" turns into "2011-05-06-10%3A20%3A30%20x". BE always adds justDefs, even when
    // empty, while ER leaves it out. A '&' or '=' in the stamp is encoded, so it cannot add
    // parameters.
    void requestUrls_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("justDefs");
        QTest::addColumn<QString>("url");
        QTest::newRow("first update") << int(UpdateVariant::Normal) << "2010-01-01"
                                      << ""
                                      << "http://s/asp/getupdate2.asp?sUpdateDate=2010-01-01&saleID=7";
        QTest::newRow("only the first blank") << int(UpdateVariant::Normal) << "2011-05-06 10:20:30 x"
                                              << ""
                                              << "http://s/asp/getupdate2.asp?sUpdateDate=2011-05-06-10%3A20%3A30%20x"
                                                 "&saleID=7";
        QTest::newRow("BE update") << int(UpdateVariant::BE) << "2010-01-01"
                                   << ""
                                   << "http://s/asp/getupdateBE.asp?sUpdateDate=2010-01-01&saleID=7&justDefs=";
        QTest::newRow("data update") << int(UpdateVariant::BE) << "2010-01-01"
                                     << "True"
                                     << "http://s/asp/getupdateBE.asp?sUpdateDate=2010-01-01&saleID=7&justDefs=True";
        QTest::newRow("load errors") << int(UpdateVariant::ER) << "x&y=1"
                                     << "True"
                                     << "http://s/asp/getupdateER.asp?sUpdateDate=x%26y%3D1&saleID=7";
    }
    void requestUrls()
    {
        QFETCH(int, variant);
        QFETCH(QString, stamp);
        QFETCH(QString, justDefs);
        QFETCH(QString, url);
        const auto v = UpdateVariant(variant);
        QCOMPARE(updateRequestUrl(QStringLiteral("http://s") + updateSettings(v).path, stamp, 7, v, justDefs), url);
    }

    void replyIsAppliedRecordByRecord()
    {
        ChannelDbBuilder b;
        // Channel 1 starts with a favourite flag and the own rating 4; channel 50 is absent from
        // the reply and must come through unchanged.
        b.addChannel(1, QStringLiteral("old name"), true, 4);
        b.addChannel(50, QStringLiteral("untouched"), true, 2);
        // The pieces are a channel with quotes in its name, a channel with extra trailing fields,
        // short CHANNEL and FEED records, a feed, the BadFlash, badchars and site definition
        // records, a DATE and an HTML line that is no record.
        const QStringList pieces{
            ChannelDbBuilder::channelRecord(1, QStringLiteral("It's \"new\"")),
            ChannelDbBuilder::channelRecord(2, QStringLiteral("two")) + QStringLiteral("^extra^fields"),
            fields(QStringLiteral("CHANNEL"), 12),
            ChannelDbBuilder::feedRecord(10, 1, QStringLiteral("http://a/1")),
            fields(QStringLiteral("FEED"), 23),
            QStringLiteral("BadFlash^evil.example,ads"),
            QStringLiteral("badchars^&amp;,&"),
            QStringLiteral("MySite^v^f^n^p^d^i"),
            QStringLiteral("DATE^2011-05-06 10:20:30"),
            QStringLiteral("<html>not a record</html>"),
        };
        // The separators differ in case and the reply ends with one, so both a mixed-case "<br>"
        // and a trailing empty piece must be handled.
        const QString reply = pieces.join(QStringLiteral("<br>")) + QStringLiteral("<BR>");
        const UpdateResult r = applyUpdateReply(b.dbTV(), reply, UpdateVariant::Normal);

        QCOMPARE(r.status, UpdateResult::Complete);
        // The counters hold what was stored; the two short records are counted apart, and the DATE
        // record is not stored (see below).
        QCOMPARE(r.counts.channels, 2);
        QCOMPARE(r.counts.feeds, 1);
        // The three other records are BADFLASH, BADCHARS and the site definition.
        QCOMPARE(r.counts.other, 3);
        // The downloaded count is the UTF-8 byte length of the reply, not its QString length.
        QCOMPARE(r.counts.downloaded, reply.toUtf8().size()); // bytes, as received
        // The two short records are the 12-value CHANNEL and the 23-value FEED.
        QCOMPARE(r.incomplete, 2);
        // The two short records were skipped: the stamp stays, so the next update asks for them again.
        QVERIFY(!r.stampSaved);
        // The stamp is still read from the DATE record and reported, although it is not stored.
        QCOMPARE(r.stamp, QStringLiteral("2011-05-06 10:20:30"));

        // Channel 2 is stored despite its extra fields, and the HTML line added nothing.
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_name from tblChannels order by channel_id")),
                 (QVariantList{"It's \"new\"", "two", "untouched"}));
        // Written rows lose the copy of the favourite flag (it comes back from the user database
        // afterwards); the own rating stays.
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_favorite from tblChannels order by channel_id")),
                 (QVariantList{0, 0, 1}));
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select channel_myrating from tblChannels where channel_id=1")),
                 QVariant(4));
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 1);
        // The BadFlash and badchars values are stored verbatim, entities included, under
        // upper-case keys whatever the tag's case was.
        QCOMPARE(getData(b.dbTV(), QStringLiteral("BADFLASH"), QString()), QStringLiteral("evil.example,ads"));
        QCOMPARE(getData(b.dbTV(), QStringLiteral("BADCHARS"), QString()), QStringLiteral("&amp;,&"));
        const QStringList siteValues{"v", "f", "n", "p", "d", "i"};
        // Site keys derive from the lower-cased tag, so "MySite" gives "mysite_videoURL" first;
        // the six keys follow the order of the record's six values.
        const QStringList keys = siteDefinitionKeys(QStringLiteral("MySite"));
        QCOMPARE(keys.first(), QStringLiteral("mysite_videoURL"));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(getData(b.dbTV(), keys.at(i), QString()), siteValues.at(i));
        // Nothing was stored under UpdateDate, so getData falls back to the default "none".
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("none")), QStringLiteral("none"));
    }

    // Field 1 of a channel record is its id; in a feed record, field 1 is the feed id and field 2
    // is its channel id. Each row replaces one of them with something that is not a positive whole
    // number that fits.
    void recordsWithoutAProperIdAreRefused_data()
    {
        QTest::addColumn<QString>("record");
        auto channelWithId = [](const QString& id) {
            QStringList f = ChannelDbBuilder::channelRecord(5, QStringLiteral("x")).split(QLatin1Char('^'));
            f[1] = id;
            return f.join(QLatin1Char('^'));
        };
        auto feedWithIds = [](const QString& feedId, const QString& channelId) {
            QStringList f = ChannelDbBuilder::feedRecord(50, 5, QStringLiteral("http://a/")).split(QLatin1Char('^'));
            f[1] = feedId;
            f[2] = channelId;
            return f.join(QLatin1Char('^'));
        };
        QTest::newRow("channel: word") << channelWithId(QStringLiteral("notanumber"));
        QTest::newRow("channel: empty") << channelWithId(QString());
        QTest::newRow("channel: zero") << channelWithId(QStringLiteral("0"));
        QTest::newRow("channel: negative") << channelWithId(QStringLiteral("-5"));
        QTest::newRow("channel: fraction") << channelWithId(QStringLiteral("1.5"));
        QTest::newRow("channel: trailing letters") << channelWithId(QStringLiteral("12abc"));
        // 4294967301 is 2^32 + 5, so cutting it to 32 bits would give 5, the id the record already
        // carries; the reader must refuse it rather than write channel 5.
        QTest::newRow("channel: beyond 32 bits") << channelWithId(QStringLiteral("4294967301"));
        QTest::newRow("feed: word") << feedWithIds(QStringLiteral("x"), QStringLiteral("5"));
        QTest::newRow("feed: channel id a word") << feedWithIds(QStringLiteral("50"), QStringLiteral("x"));
        QTest::newRow("feed: channel id zero") << feedWithIds(QStringLiteral("50"), QStringLiteral("0"));
    }
    void recordsWithoutAProperIdAreRefused()
    {
        QFETCH(QString, record);
        ChannelDbBuilder b;
        saveData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("old"));
        // After the bad record come a valid channel 9 and a DATE, so the refusal has to be counted
        // without stopping the rest of the reply.
        const QString reply = record + QStringLiteral("<BR>") +
                              ChannelDbBuilder::channelRecord(9, QStringLiteral("ok")) + QStringLiteral("<BR>DATE^new");
        const UpdateResult r = applyUpdateReply(b.dbTV(), reply, UpdateVariant::Normal);
        QCOMPARE(r.status, UpdateResult::Complete);
        // Exactly one record is refused and one written; the refusal alone keeps the stamp from
        // being saved, so "old" stays in place.
        QCOMPARE(r.refused, 1);
        QCOMPARE(r.written, 1);
        QCOMPARE(b.column(b.dbTV(), QStringLiteral("select channel_id from tblChannels")), QVariantList{9});
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 0);
        QVERIFY(!r.stampSaved);
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QString()), QStringLiteral("old"));
    }

    void variantsKeepTheirOwnStamps()
    {
        ChannelDbBuilder b;
        // A stored stamp counts as a record stored.
        QCOMPARE(applyUpdateReply(b.dbTV(), QStringLiteral("DATE^er-stamp"), UpdateVariant::ER).counts.other, 1);
        // A DATE-only reply stores its stamp under the variant's own key: UpdateDateER for ER and
        // UpdateDateBE for BE, never the plain UpdateDate.
        applyUpdateReply(b.dbTV(), QStringLiteral("DATE^be-stamp"), UpdateVariant::BE);
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDateER"), QString()), QStringLiteral("er-stamp"));
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDateBE"), QString()), QStringLiteral("be-stamp"));
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("none")), QStringLiteral("none"));
    }

    void cancelKeepsAppliedRecordsAndTheOldStamp()
    {
        ChannelDbBuilder b;
        saveData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("old"));
        // The DATE comes first, so the stamp is known before the cancel but must still not be
        // saved.
        const QString reply = QStringLiteral("DATE^new<BR>") + ChannelDbBuilder::generatedReply(10, 0);
        int seen = 0;
        // Stop after the DATE record and two channel records (with their feeds: 1 + 3 + 3 pieces).
        const UpdateResult r =
            applyUpdateReply(b.dbTV(), reply, UpdateVariant::Normal, [&seen] { return ++seen >= 7; });
        QCOMPARE(r.status, UpdateResult::Cancelled);
        // Pieces applied before the cancel stay stored: 2 channels and their 4 feeds.
        QCOMPARE(r.counts.channels, 2);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 2);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 4);
        QVERIFY(!r.stampSaved);
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QString()), QStringLiteral("old"));
    }

    void refusedRecordsAreSummedUpAndKeepTheStamp()
    {
        ChannelDbBuilder b;
        // A trigger makes SQLite abort every insert of a feed with an even id, so part of the
        // feeds are refused while the other rows go in.
        b.exec(b.dbTV(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblFeeds WHEN NEW.feed_id % 2 = 0 "
                                        "BEGIN SELECT RAISE(ABORT, 'feed refused'); END"));
        const UpdateResult r = applyUpdateReply(
            b.dbTV(), ChannelDbBuilder::generatedReply(30, 1, 1, QStringLiteral("new")), UpdateVariant::Normal);
        QCOMPARE(r.status, UpdateResult::Complete);
        QCOMPARE(r.failed, 30);
        // Every refusal is counted in failed, but at most ten messages are kept; each message
        // carries the database's text, here "feed refused", after "Error ".
        QVERIFY(r.failures.size() <= 10);
        QVERIFY(r.failures.first().text().contains(QStringLiteral("feed refused")));
        QVERIFY(r.failures.first().text().contains(QStringLiteral("Error ")));
        QVERIFY(!r.stampSaved);
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("none")), QStringLiteral("none"));
        // Everything else went in.
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels")).toInt(), 30);
        QCOMPARE(b.value(b.dbTV(), QStringLiteral("select count(*) from tblFeeds")).toInt(), 30);
    }

    // A database the file system will not let us write: the run stops at the first write and
    // says that nothing was stored, rather than finishing with every record refused.
    void readOnlyFolderStoresNothingAndSaysSo()
    {
        ChannelDbBuilder b;
        saveData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("old"));
        // Makes the database's folder unwritable; where the platform cannot do this, the test is
        // skipped with the reason given.
        testsupport::ReadOnlyFolder readOnly(b.folder());
        if (!readOnly.active())
            QSKIP(qPrintable(readOnly.whyInactive()));
        const UpdateResult r = applyUpdateReply(
            b.dbTV(), ChannelDbBuilder::generatedReply(50, 1, 1, QStringLiteral("new")), UpdateVariant::Normal);
        // The run stops at the first write with DatabaseFailed, with nothing written, counted or
        // failed, rather than finishing with every record refused.
        QCOMPARE(r.status, UpdateResult::DatabaseFailed);
        QCOMPARE(r.written, 0);
        QCOMPARE(r.counts.channels + r.counts.feeds + r.counts.other, 0);
        QCOMPARE(r.failed, 0);
        QVERIFY(!r.stampSaved);
        const QString told = updateOutcomeText(r);
        // The outcome text must say that nothing could be stored, and must not call the update
        // finished.
        QVERIFY2(told.contains(QStringLiteral("could not be stored in the channel database")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("finished")), qPrintable(told));
        QVERIFY(!updateSucceeded(r));
    }

    void missingDatabaseIsAFailure()
    {
        QTemporaryDir dir;
        // The path points into a fresh, empty temporary folder, so no database file exists there.
        const UpdateResult r =
            applyUpdateReply(dir.path() + QStringLiteral("/none.DAT"), QStringLiteral("DATE^x"), UpdateVariant::Normal);
        QCOMPARE(r.status, UpdateResult::DatabaseFailed);
        QCOMPARE(r.reason, UpdateResult::NoChannelDatabase);
    }

    // A reply read back from a file gives the same pieces as the text, however the blocks of the
    // file cut through a separator or a character, in whichever encoding the reply came.
    void fileReaderGivesThePiecesOfTheText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("text");
        // Block size of 1 MiB; the data is laid out around multiples of it.
        const qsizetype block = 1024 * 1024;
        // Separators and two-byte characters across the first two block boundaries.
        QString text = QString(block - 2, QLatin1Char('a')) + QStringLiteral("<bR>CHANNEL^1^M\u00fcnchen");
        // The 'b' padding brings the UTF-8 length to exactly 2*block - 1, so the two bytes of the
        // next ü fall on offsets 2*block - 1 and 2*block, across the second boundary.
        text += QString(2 * block - 1 - text.toUtf8().size(), QLatin1Char('b')) + QStringLiteral("\u00fc<BR><br>");
        // The euro sign takes three UTF-8 bytes, and the reply ends without a separator.
        text += QStringLiteral("DATE^x<Br>\u20ac^z");
        QTest::newRow("UTF-8 across the blocks") << text.toUtf8() << QByteArray() << text;
        QTest::newRow("named UTF-8") << text.toUtf8() << QByteArray("utf-8") << text;
        // Not UTF-8 and no charset named: every byte is a Latin-1 character.
        const QString latin = QString(block - 1, QLatin1Char('c')) + QStringLiteral("<BR>na\u00efve^1<BR>");
        QTest::newRow("Latin-1 by fallback") << latin.toLatin1() << QByteArray() << latin;
        QTest::newRow("named Latin-1") << latin.toLatin1() << QByteArray("ISO-8859-1") << latin;
        // A charset named as UTF-8 that the bytes do not fit is overruled, and the bytes are read
        // as Latin-1.
        QTest::newRow("named charset the bytes break") << latin.toLatin1() << QByteArray("utf-8") << latin;
        QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
        // block + 3 spaces and a CRLF come before the first record, so leading blank text spans a
        // whole block.
        const QString blanksFirst = QString(block + 3, QLatin1Char(' ')) + QStringLiteral("\r\nDATE^x<BR>y");
        QTest::newRow("blanks before the first record, across a block")
            << blanksFirst.toUtf8() << QByteArray() << blanksFirst;
        // A lone 0xC3 lead byte at the end makes the bytes invalid UTF-8, so the whole reply is
        // read as Latin-1 and that byte becomes U+00C3.
        QTest::newRow("cut inside a character")
            << QByteArray("DATE^a<BR>x\xc3") << QByteArray() << QStringLiteral("DATE^a<BR>x\u00c3");
    }
    void fileReaderGivesThePiecesOfTheText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, charset);
        QFETCH(QString, text);
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(bytes), bytes.size());
        UpdateReplyReader reader(&file, charset);
        QVERIFY(!reader.failed());
        // The length is counted in QString characters of the decoded text, not in bytes of the
        // file.
        QCOMPARE(reader.length(), text.size());
        QCOMPARE(reader.blank(), text.trimmed().isEmpty());
        QStringList pieces;
        for (QString piece; reader.next(&piece);)
            pieces << piece;
        // The reader's pieces must equal those of splitUpdateReply on the decoded text, whatever
        // the block cuts.
        QCOMPARE(pieces, splitUpdateReply(text));
    }

    // What the first reading of a reply tells before anything is applied: whether it begins as a
    // page does, and whether a DATE record stands anywhere (also where a block of the file cuts it).
    void readerKnowsAPageAndTheStampBeforeApplying_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("markup");
        QTest::addColumn<bool>("date");
        // 1 MiB minus 6 bytes, so "<BR>" fills offsets 1048570 to 1048573 and "DATE" starts two
        // bytes before the 1 MiB boundary.
        const QByteArray block(1024 * 1024 - 6, 'a');
        QTest::newRow("stamp first") << QByteArray("date^s<BR>CHANNEL^1") << false << true;
        QTest::newRow("stamp last") << QByteArray("CHANNEL^1<br>Date^s") << false << true;
        QTest::newRow("stamp across a block") << block + "<BR>DATE^s" << false << true;
        // Four more letters move "<BR>" to offsets 1048574 to 1048577, so the separator itself is
        // cut by the boundary.
        QTest::newRow("separator across a block") << QByteArray(block.size() + 4, 'a') + "<BR>DATE^s" << false << true;
        // DATE counts only as the tag of a piece; as a field after a caret, it is no stamp record.
        QTest::newRow("DATE inside a field") << QByteArray("CHANNEL^DATE^s<BR>x^DATE") << false << false;
        QTest::newRow("no stamp") << QByteArray("CHANNEL^1<BR>FEED^2<BR>") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        // A page is flagged as markup even though DATE records stand inside it, so both flags can
        // be true together.
        QTest::newRow("page") << QByteArray("<html><body>DATE^s<br>DATE^s</body>") << true << true;
        // A byte order mark, blanks and line ends are skipped before the check for markup.
        QTest::newRow("page after blanks and a BOM") << QByteArray("\xef\xbb\xbf \r\n<!DOCTYPE html>") << true << false;
        QTest::newRow("XML") << QByteArray("<?xml version=\"1.0\"?><BR>DATE^s") << true << true;
        // A leading "<br>" is a separator, not markup, and the DATE after the empty pieces is
        // still found.
        QTest::newRow("separator first") << QByteArray("<br><BR>DATE^s") << false << true;
        // A '<' followed by a blank is not taken as the start of markup.
        QTest::newRow("less-than sign first") << QByteArray("< 5^x<BR>DATE^s") << false << true;
        // Some servers put a line before their reply: the first record begins after it.
        QTest::newRow("stamp first after a line end and blanks")
            << QByteArray("\r\n  DATE^s<BR>CHANNEL^1") << false << true;
        QTest::newRow("stamp first after a BOM and line ends")
            << QByteArray("\xef\xbb\xbf\r\n\r\nDATE^s") << false << true;
        QTest::newRow("stamp first after blanks across a block")
            << QByteArray(1024 * 1024 + 3, ' ') + "\nDATE^s" << false << true;
        QTest::newRow("no stamp after a line end") << QByteArray("\r\nCHANNEL^1<BR>FEED^2") << false << false;
    }
    void readerKnowsAPageAndTheStampBeforeApplying()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, markup);
        QFETCH(bool, date);
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(bytes), bytes.size());
        const UpdateReplyReader fromFile(&file, QByteArray());
        const UpdateReplyReader fromText(QString::fromUtf8(bytes));
        // A reader over a file and a reader over text must agree on both flags.
        for (const UpdateReplyReader* reader : {&fromFile, &fromText}) {
            QCOMPARE(reader->startsWithMarkup(), markup);
            QCOMPARE(reader->hasDateRecord(), date);
        }
        // Such a reply is refused before the database is touched.
        ChannelDbBuilder b;
        const UpdateResult r = applyUpdateReply(b.dbTV(), QString::fromUtf8(bytes), UpdateVariant::Normal);
        // The apply step refuses the reply as NotAnUpdate exactly when it starts with markup or
        // has no DATE record.
        QCOMPARE(r.reason == UpdateResult::NotAnUpdate, markup || !date);
        // Otherwise its DATE record is read as one, wherever it stands.
        if (!markup && date)
            QCOMPARE(r.stamp, QStringLiteral("s"));
    }

    // No record is longer than the reader's bound: a longer piece ends the reading, whether its
    // separator comes or not, and the stamp stays.
    void aPieceLongerThanAnyRecordEndsTheReading_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("pieces"); // handed out before the reading ends
        QTest::addColumn<bool>("tooLong");
        // The bound this data assumes; the test function sets the reader to the same 1000.
        const qsizetype bound = 1000;
        const QString record = ChannelDbBuilder::channelRecord(9, QStringLiteral("n"));
        // The channel record is padded with 'x' to exactly the bound, and the extra characters
        // stay inside its last field.
        const QString atBound = record + QString(bound - record.size(), QLatin1Char('x'));
        QTest::newRow("at the bound") << atBound + "<BR>DATE^s" << 2 << false;
        // One character over the bound, so the first piece already ends the reading and nothing is
        // handed out.
        QTest::newRow("past the bound") << atBound + "y<BR>DATE^s" << 0 << true;
        // The overlong piece is last and has no separator after it; what came before it is still
        // applied.
        QTest::newRow("last piece past the bound") << "DATE^s<BR>" + record + "<BR>" + atBound + "y" << 1 << true;
        // After the stamp come 20,000 characters with no separator, so the reader must stop at the
        // bound instead of holding everything.
        QTest::newRow("no separator after the stamp")
            << "DATE^s<BR>" + QString(20 * bound, QLatin1Char('x')) << 0 << true;
    }
    void aPieceLongerThanAnyRecordEndsTheReading()
    {
        QFETCH(QString, reply);
        QFETCH(int, pieces);
        QFETCH(bool, tooLong);
        const qsizetype bound = UpdateReplyReader::maxRecordLength();
        // The bound is process-wide, and a failing QCOMPARE returns from the function early, so
        // the guard puts back the saved bound on every way out.
        const auto restore = qScopeGuard([bound] { UpdateReplyReader::setMaxRecordLength(bound); });
        UpdateReplyReader::setMaxRecordLength(1000);
        ChannelDbBuilder b;
        UpdateReplyReader reader(reply);
        const UpdateResult r = applyUpdateReply(b.dbTV(), reader, UpdateVariant::Normal);
        QCOMPARE(reader.recordTooLong(), tooLong);
        QCOMPARE(r.status, tooLong ? UpdateResult::DownloadFailed : UpdateResult::Complete);
        // A too-long piece ends the run as DownloadFailed with RecordTooLarge; a normal run
        // reports Detail.
        QCOMPARE(r.reason, tooLong ? UpdateResult::RecordTooLarge : UpdateResult::Detail);
        QCOMPARE(r.counts.channels, pieces > 0 ? 1 : 0); // what came before it is kept
        // The stamp is saved only when the reading ran to its end; an overlong piece leaves
        // UpdateDate unset.
        QCOMPARE(getData(b.dbTV(), QStringLiteral("UpdateDate"), QStringLiteral("none")),
                 tooLong ? QStringLiteral("none") : QStringLiteral("s"));
        if (tooLong)
            QVERIFY(updateOutcomeText(r).startsWith(QStringLiteral("The update was stopped: the reply holds a record "
                                                                   "larger than")));
    }

    // A reply that unpacks to many megabytes of one character: the reader holds and reads no more
    // than the bound and a block before it gives up.
    void aReplyWithoutSeparatorsIsReadOnlyToTheBound()
    {
        // 48 MiB of a single character, with no separator anywhere.
        const qint64 size = 48LL * 1024 * 1024;
        Repeated reply(size);
        UpdateReplyReader reader(&reply, QByteArray());
        QVERIFY(!reader.failed());
        QString piece;
        QVERIFY(!reader.next(&piece));
        QVERIFY(reader.recordTooLong());
        const qint64 block = 1024 * 1024;
        // Both the text the reader held and the bytes it read again must stay within the bound
        // plus two 1 MiB blocks.
        QVERIFY2(reader.peakHeld() <= UpdateReplyReader::maxRecordLength() + 2 * block,
                 qPrintable(QString::number(reader.peakHeld())));
        QVERIFY2(reply.readAgain() <= UpdateReplyReader::maxRecordLength() + 2 * block,
                 qPrintable(QString::number(reply.readAgain())));
        // Keeps the limit above well under a quarter of the reply, so a reader that held or
        // re-read everything would fail the checks.
        QVERIFY(UpdateReplyReader::maxRecordLength() + 2 * block < size / 4);
    }

    void unreadableAddDateIsStoredEmpty()
    {
        ChannelDbBuilder b;
        QStringList f = ChannelDbBuilder::channelRecord(3, QStringLiteral("x")).split(QLatin1Char('^'));
        // Field 7 of the channel record feeds channel_adddate; an unreadable date still lets the
        // record be written, with NULL in that column.
        f[7] = QStringLiteral("yesterday");
        applyUpdateReply(b.dbTV(), f.join(QLatin1Char('^')) + QStringLiteral("<BR>DATE^s"), UpdateVariant::Normal);
        QCOMPARE(
            b.value(b.dbTV(), QStringLiteral("select count(*) from tblChannels where channel_adddate is null")).toInt(),
            1);
    }
};

CORVANE_TEST(tst_UpdateReply)
#include "tst_UpdateReply.moc"

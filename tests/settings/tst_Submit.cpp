/*
 * Tests the query building and reply parsing of modSubmit without any window or network. escaping
 * compares escapeValue's bytes with what a server reads after percent-decoding, and requires that
 * the raw bytes hold nothing that could end a query value. The address tests parse the output of
 * suggestionAddress and channelAddress back through QUrlQuery, checking path, key count, key order
 * and values. kinds checks channelKind row by row for each radio index, and replies runs
 * isAccepted and replyIds over a table of reply strings.
 */
#include "TestRegistry.h"

#include "settings/modSubmit.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace modSubmit;

namespace {
// What a server reads out of the query: the value after percent-decoding.
QString decoded(const QByteArray& wire)
{
    // QUrl::fromPercentEncoding decodes %XX sequences only and leaves '+' as it is, so a value is
    // read as written, not as form data where '+' means a blank.
    return QUrl::fromPercentEncoding(wire);
}
} // namespace

class tst_Submit : public QObject {
    Q_OBJECT

private slots:
    void escaping_data()
    {
        // lineEnds picks whether line breaks are turned into <BR> (suggestion descriptions) or
        // left as they are (channel fields).
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("lineEnds");
        QTest::addColumn<QString>("serverReads");
        // The expected values show characters that act in a URL, such as ':', '/', '?', '=', '&',
        // '#' and quotes, each replaced by a bracketed token, while '%', '+', tab and non-ASCII
        // letters come through unchanged after decoding.
        QTest::newRow("quotes") << "say \"hi\" it's" << false << "say [AP]hi[AP] it[AP]s";
        QTest::newRow("address") << "http://a.example/p?k=v&x=1#top" << false
                                 << "http[C][S][S]a.example[S]p[Q]k[E]v[A]x[E]1[LB]top";
        QTest::newRow("percent and plus stay") << "100% a+b %20" << false << "100% a+b %20";
        // Both \n and \r\n yield a single <BR>, so "one\ntwo\r\nthree" reads back as three lines
        // with two <BR>.
        QTest::newRow("line ends, suggestion") << "one\ntwo\r\nthree" << true << "one<BR>two<BR>three";
        QTest::newRow("line ends, channel") << "one\ntwo" << false << "one\ntwo";
        QTest::newRow("tab and non-ASCII") << "a\tü" << true << "a\tü";
        // Brackets are not themselves escaped, so text that already looks like a token reaches the
        // server unchanged.
        QTest::newRow("brackets pass") << "[Q]" << false << "[Q]";
    }

    void escaping()
    {
        QFETCH(QString, value);
        QFETCH(bool, lineEnds);
        QFETCH(QString, serverReads);
        const QByteArray wire = escapeValue(value, lineEnds);
        QCOMPARE(decoded(wire), serverReads);
        // Nothing on the wire can end the value or start another key.
        QVERIFY(!wire.contains('&') && !wire.contains('=') && !wire.contains('#') && !wire.contains(' '));
    }

    void blankGoesOutAsPercent20()
    {
        // A blank must go out as %20 and not '+', because decoded() would leave a '+' as a plus
        // and the server would read a different value.
        QCOMPARE(escapeValue(QStringLiteral("a b"), false), QByteArray("a%20b"));
        QCOMPARE(escapeValue(QStringLiteral("  "), true), QByteArray("%20%20"));
    }

    void suggestionCarriesExactlyTwoKeys()
    {
        // Both the address and the description contain '&' and '=', which would split into extra
        // query items if they were left raw.
        const QUrl url(suggestionAddress(QStringLiteral("http://svc.example"), QStringLiteral("http://x/?a=1&b=2"),
                                         QStringLiteral("nice & good")));
        QCOMPARE(url.path(), QStringLiteral("/asp/sendSuggestion.asp"));
        const QUrlQuery q(url);
        // Exactly url and descr: any raw '&' inside a value would have added a third item.
        QCOMPARE(q.queryItems().size(), 2);
        QCOMPARE(q.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded),
                 QStringLiteral("http[C][S][S]x[S][Q]a[E]1[A]b[E]2"));
        QCOMPARE(q.queryItemValue(QStringLiteral("descr"), QUrl::FullyDecoded), QStringLiteral("nice [A] good"));
    }

    void channelRequestKeysInOrder()
    {
        ChannelSubmission c;
        c.name = QStringLiteral("My \"Show\" & more");
        c.type = QStringLiteral("Radio");
        c.video = true;
        c.url = QStringLiteral("http://r.example/live");
        // Only name, type, video and url are set; the other keys carry what channelAddress sends
        // for fields left at their defaults.
        const QUrl url(channelAddress(QStringLiteral("http://svc.example"), c));
        QCOMPARE(url.path(), QStringLiteral("/asp/sendChannelsUser.asp"));
        QStringList keys, values;
        for (const auto& [k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            keys << k;
            values << v;
        }
        QCOMPARE(keys, (QStringList{"name", "type", "language", "video", "web", "embed", "list", "ident", "category",
                                    "description", "image", "source", "url"}));
        QCOMPARE(values.at(0), QStringLiteral("My [AP]Show[AP] [A] more"));
        // A true flag goes out as -1 and a false one as 0: video -1, web 0, embed 0, list 0, while
        // the unset language and ident go out empty.
        QCOMPARE(values.mid(1, 7), (QStringList{"Radio", "", "-1", "0", "0", "0", ""}));
        // source is User for this request although the submission never sets it.
        QCOMPARE(values.at(11), QStringLiteral("User"));
        QCOMPARE(values.at(12), QStringLiteral("http[C][S][S]r.example[S]live"));
    }

    void kinds()
    {
        // Expected flags and type for radio indexes 0 to 4; index -1, meaning no kind chosen,
        // gives all flags false and an empty type.
        const struct {
            int index;
            bool video, web, embed;
            const char* type;
        } table[] = {{0, false, true, false, "Video"}, {1, true, false, false, "Stream"},
                     {2, true, false, false, "Radio"}, {3, false, true, true, "Video"},
                     {4, true, false, false, "Video"}, {-1, false, false, false, ""}};
        for (const auto& row : table) {
            const ChannelKind k = channelKind(row.index);
            QCOMPARE(k.video, row.video);
            QCOMPARE(k.web, row.web);
            QCOMPARE(k.embed, row.embed);
            QCOMPARE(k.type, QLatin1String(row.type));
        }
    }

    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("hasIds");
        // Acceptance needs "success", in any letter case, at the very start and followed by a bar.
        // The ids need two numeric, non-zero fields after the bar, and are judged separately:
        // "failed|1|2" has ids but is not accepted, "success|" is accepted without ids.
        QTest::newRow("ids") << "success|17|42" << true << true;
        QTest::newRow("capitals") << "SUCCESS|17|42" << true << true;
        QTest::newRow("bar only") << "success|" << true << false;
        QTest::newRow("no bar") << "success" << false << false;
        QTest::newRow("blank before") << " success|1|2" << false << true;
        QTest::newRow("other word") << "failed|1|2" << false << true;
        QTest::newRow("ids not numbers") << "success|abc|2" << true << false;
        QTest::newRow("zero id") << "success|0|2" << true << false;
        QTest::newRow("connection error") << "Connection Error" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        QFETCH(bool, hasIds);
        QCOMPARE(isAccepted(reply), accepted);
        // Both outputs start at 0; their values are checked only for the one full reply, since
        // other rows only state whether ids were found.
        int channel = 0, feed = 0;
        QCOMPARE(replyIds(reply, &channel, &feed), hasIds);
        // Only "success|17|42" has known ids; the capitalised row parses the same but is not
        // compared here.
        if (reply == QLatin1String("success|17|42")) {
            QCOMPARE(channel, 17);
            QCOMPARE(feed, 42);
        }
    }
};

CORVANE_TEST(tst_Submit)
#include "tst_Submit.moc"

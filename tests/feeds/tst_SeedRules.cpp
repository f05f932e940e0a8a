// The bundled seed catalogue's sources and site rules, run over the shapes real feeds come in.
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "channeldb/TVDatabases.h"
#include "feeds/EpisodeLoader.h"
#include "feeds/FeedSources.h"
#include "feeds/modNameCleaning.h"
#include "feeds/modScrape.h"
#include "platform/SqlConnection.h"
#include "playback/modTV_play.h"

#include <QSqlQuery>
#include <QTest>

using testsupport::FakeHttpServer;
using testsupport::TempProgramFolder;

namespace {

// A new channel database made from the seed, in a program folder of its own.
struct SeedDatabase {
    // Declared before dbTV so the temporary program folder exists before the constructor body
    // creates the database inside it.
    TempProgramFolder folder;
    QString dbTV;
    SeedDatabase()
    {
        bool created = false;
        // The created flag is not checked; the call fills dbTV, which then names the database that
        // data(), channels() and the tests read.
        channeldb::dbCreateDBTV(false, dbTV, created);
    }
    // Looks up one named value in the seed database, with an empty string when it is missing; the
    // tests use it to fetch site rules such as "archiverss_nameIdent".
    QString data(const QString& name) const { return channeldb::getData(dbTV, name, QString()); }
    QList<QPair<int, QString>> channels() const
    {
        QList<QPair<int, QString>> out;
        // Opens the database the constructor made; ordering by channel_id keeps the list in the
        // same order on every run.
        platform::SqlConnection c(dbTV, platform::SqlConnection::OpenExisting);
        QSqlQuery q(c.database());
        q.exec(QStringLiteral("select channel_id, channel_type from tblChannels order by channel_id"));
        while (q.next())
            out.append({q.value(0).toInt(), q.value(1).toString()});
        return out;
    }
};

// Wraps item markup in a small RSS 2.0 document that declares the media namespace, so
// media:thumbnail elements in the items are well-formed.
QString rss(const QString& items)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\">"
                          "<channel><title>Collection</title><link>http://archive.example/</link>\n") +
           items + QStringLiteral("\n</channel></rss>");
}

} // namespace

class tst_SeedRules : public QObject {
    Q_OBJECT
private slots:
    // One item of each shape, run through the collection-feed site's four rules and the cleaning list.
    void collectionFeedItems_data()
    {
        // The raw item markup, then what the name, file, description and image rules should give
        // for it; the name and description are compared after cleaning.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("picture");
        // With an enclosure, the file is the movie's address and not the item's page link.
        QTest::newRow("thumbnail and movie")
            << "<item><title>First film</title><link>http://archive.example/details/a</link>\n"
               "<description>One</description>\n"
               "<enclosure url=\"http://archive.example/download/a/a.mp4\" length=\"9\" type=\"video/mp4\"/>\n"
               "<media:thumbnail url=\"http://archive.example/a.jpg\"/></item>"
            << "First film"
            << "http://archive.example/download/a/a.mp4"
            << "One"
            << "http://archive.example/a.jpg";
        // With no description or thumbnail, the expected values are empty strings, but each rule
        // must still give exactly one entry.
        QTest::newRow("movie without thumbnail")
            << "<item><title>Second</title><link>http://archive.example/details/b</link>"
               "<enclosure url=\"http://archive.example/download/b/b.mp4\" type=\"video/mp4\"/></item>"
            << "Second"
            << "http://archive.example/download/b/b.mp4"
            << ""
            << "";
        // With no enclosure, the file falls back to the page link; the whitespace and newlines
        // around it are trimmed and &amp; is decoded in both the link and the thumbnail address.
        QTest::newRow("page without movie")
            << "<item><title>Third</title>\n<link>\n  http://archive.example/details/c?x=1&amp;y=2\n</link>"
               "<media:thumbnail url=\"http://archive.example/c.jpg?s=1&amp;t=2\"/></item>"
            << "Third"
            << "http://archive.example/details/c?x=1&y=2"
            << ""
            << "http://archive.example/c.jpg?s=1&t=2";
        // Inside CDATA, the <i> tags in the title are dropped, the picture comes from the img in
        // the description, and the two paragraphs are joined by one space.
        QTest::newRow("CDATA")
            << "<item><title><![CDATA[Tom & Jerry <i>in</i> colour]]></title>"
               "<link><![CDATA[http://archive.example/details/d]]></link>"
               "<description><![CDATA[<img width=\"160\" src=\"http://archive.example/d.png\"/><p>A cat.</p>"
               "<p>A mouse.</p>]]></description></item>"
            << "Tom & Jerry in colour"
            << "http://archive.example/details/d"
            << "A cat. A mouse."
            << "http://archive.example/d.png";
        // The title's entities are decoded, yet "<1956>" stays as text. In the description, the
        // escaped img gives the picture, "&amp;amp;" ends as "&", and <br/> becomes a space.
        QTest::newRow("escaped description")
            << "<item><title>Rock &amp; Roll &lt;1956&gt;</title><link>http://archive.example/details/e</link>"
               "<description>&lt;img style=&quot;float:left&quot; src=&quot;http://archive.example/e.jpg&quot;/&gt;"
               "Live &amp;amp; loud&lt;br/&gt;1956</description>"
               "<enclosure url=\"http://archive.example/download/e/e.mp4\"/></item>"
            << "Rock & Roll <1956>"
            << "http://archive.example/download/e/e.mp4"
            << "Live & loud 1956"
            << "http://archive.example/e.jpg";
    }

    void collectionFeedItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, name);
        QFETCH(QString, link);
        QFETCH(QString, description);
        QFETCH(QString, picture);
        SeedDatabase seed;
        // The cleaning list is applied only to names and descriptions; links and pictures are
        // compared exactly as the rules return them.
        const modNameCleaning::BadChars badChars = modNameCleaning::loadBadChars(seed.dbTV);
        const QString page = rss(item);
        // Each rule is read from the seed under "archiverss" plus a suffix and run over the whole
        // one-item page.
        const auto run = [&](const char* rule) {
            return modScrape::returnHTMLRSSData(page, seed.data(QStringLiteral("archiverss") + QLatin1String(rule)), 0,
                                                QString());
        };
        const QStringList names = run("_nameIdent");
        const QStringList descriptions = run("_descrIdent");
        QCOMPARE(names.size(), 1);
        QCOMPARE(modNameCleaning::fixNames2(names.first(), badChars), name);
        // Comparing with a one-element list, even when the expected link or picture is empty,
        // shows the rule gives one entry per item whether or not the field is present.
        QCOMPARE(run("_fileIdent"), QStringList{link});
        QCOMPARE(descriptions.size(), 1);
        QCOMPARE(modNameCleaning::fixNames2(descriptions.first(), badChars), description);
        QCOMPARE(run("_imageIdent"), QStringList{picture});
    }

    // The whole road of a listing: items without a thumbnail download no picture (least of all the
    // movie), every named item is a row, and each row's play opens a player.
    void collectionFeedListsAndPlays()
    {
        SeedDatabase seed;
        FakeHttpServer server;
        const QString base = server.baseUrl();
        // Two items: the first has a CDATA title and an enclosure, the second only a page link. %1
        // is the server's base address, so every link points back at the fake server.
        server.route(QStringLiteral("/rss"), 200,
                     rss(QStringLiteral("<item><title><![CDATA[Movie one]]></title><link>%1/details/1</link>"
                                        "<enclosure url=\"%1/movies/1.mp4\" type=\"video/mp4\"/></item>\n"
                                        "<item><title>Page two</title><link>%1/details/2</link></item>")
                             .arg(base))
                         .toUtf8());
        QList<clsFeedPtr> sources;
        // value(0) gives a null pointer when the list is empty, so the next check catches both an
        // empty list and a null first source.
        QVERIFY(feeds::readFeeds(seed.dbTV, 28, QStringLiteral("Prelinger Archives"), sources));
        QVERIFY(sources.value(0));
        feeds::EpisodeRequest request;
        // The seed source is copied with its rules, and only its address is pointed at the fake
        // feed.
        request.feed = *sources.first();
        request.feed.URL = server.url(QStringLiteral("/rss"));
        request.channelType = QStringLiteral("Video");
        request.dbTV = seed.dbTV;
        const feeds::EpisodeResult r = feeds::loadEpisodes(request);
        QVERIFY(r.complete && r.pageArrived);
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows[0].name, QStringLiteral("Movie one"));
        // No request for the movie's path shows that building the listing never fetched the
        // enclosure as a picture.
        QCOMPARE(server.requestCount(QStringLiteral("/movies/1.mp4")), 0);

        // Row 0 has an mp4 enclosure and should open the movie player; row 1 has only a page link
        // and should open a web address.
        const modTV::Player expected[] = {modTV::Player::Movie, modTV::Player::WebAddress};
        for (int i = 0; i < 2; ++i) {
            clsFeed played = r.feed;
            // The play address is the returned feed's VideoURL followed by the row's urlAt(i).
            played.URL = r.feed.VideoURL + r.feed.urlAt(i);
            QCOMPARE(modTV::choosePlayer(played), expected[i]);
        }
    }

    // Every source of the seed opens a player, and every App channel lists its sources by rules.
    void everySeedSourcePlays()
    {
        SeedDatabase seed;
        const auto channels = seed.channels();
        QVERIFY(!channels.isEmpty());
        // Every channel in the seed is checked, each with its type from tblChannels.
        for (const auto& [id, type] : channels) {
            QList<clsFeedPtr> sources;
            QVERIFY(feeds::readFeeds(seed.dbTV, id, QString(), sources));
            // The channel id is the failure message, so a failing run names the channel that has
            // no first source.
            QVERIFY2(sources.value(0), qPrintable(QString::number(id)));
            for (const clsFeedPtr& f : sources) {
                // Null entries are skipped; only the first entry was required to be non-null.
                if (!f)
                    continue;
                QVERIFY2(modTV::choosePlayer(*f) != modTV::Player::None, qPrintable(f->URL));
                // App channels, and any source marked as a list, must have both a name rule and a
                // file rule.
                if (type == QLatin1String("App") || f->List) {
                    QVERIFY2(f->List && !f->NameIdent.isEmpty() && !f->FileIdent.isEmpty(),
                             qPrintable(QString::number(id)));
                }
            }
        }
    }
};

CORVANE_TEST(tst_SeedRules)
#include "tst_SeedRules.moc"

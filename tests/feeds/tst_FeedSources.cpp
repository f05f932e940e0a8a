#include "ChannelDbBuilder.h"
#include "TestRegistry.h"
#include "feeds/FeedSources.h"

#include <QTest>

using testsupport::ChannelDbBuilder;

namespace {

// Inserts a tblFeeds row for channel 7 with the given columns (the rest NULL).
void addRow(const ChannelDbBuilder& db, const QVariantMap& cols)
{
    QStringList names{QStringLiteral("channel_id")};
    QVariantList values{7};
    for (auto it = cols.begin(); it != cols.end(); ++it) {
        names << it.key();
        values << it.value();
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    QVERIFY(db.exec(db.dbTV(),
                    QStringLiteral("insert into tblFeeds (%1) values (%2)").arg(names.join(','), marks.join(',')),
                    values));
}

void addData(const ChannelDbBuilder& db, const QString& name, const QString& value)
{
    QVERIFY(db.exec(db.dbTV(), QStringLiteral("insert into tblData (name, value) values (?, ?)"), {name, value}));
}

} // namespace

class tst_FeedSources : public QObject {
    Q_OBJECT
private slots:
    void keptRowsFirstAndOneSpareSlot()
    {
        ChannelDbBuilder db;
        addRow(db, {{"feed_id", 1},
                    {"feed_url", "http://a/x y"},
                    {"feed_source", "One"},
                    {"feed_VideoURL", "v w"},
                    {"feed_video", 1},
                    {"feed_locale", "US"}});
        addRow(db, {{"feed_id", 2}, {"feed_offline", 1}, {"feed_source", "Off"}});
        addRow(db, {{"feed_id", -1}, {"feed_source", "Hidden"}});
        addRow(db, {{"feed_id", 3}, {"feed_source", "Three"}, {"feed_inputSearch", "True"}});

        // A slot beyond the kept sources must not keep a record of an earlier read.
        QList<clsFeedPtr> feeds(6, std::make_shared<clsFeed>());
        QVERIFY(feeds::readFeeds(db.dbTV(), 7, QStringLiteral("Chan"), feeds));
        QCOMPARE(feeds.size(), 5); // four rows read, one spare slot
        QVERIFY(feeds[0] && feeds[1]);
        QVERIFY(!feeds[2] && !feeds[3] && !feeds[4]);
        QCOMPARE(feeds[0]->Source, QStringLiteral("One"));
        QCOMPARE(feeds[0]->Name, QStringLiteral("Chan"));
        QCOMPARE(feeds[0]->URL, QStringLiteral("http://a/x%20y"));
        QCOMPARE(feeds[0]->VideoURL, QStringLiteral("v w")); // only URL has blanks replaced
        QVERIFY(feeds[0]->Video);
        QCOMPARE(feeds[0]->Locale, QStringLiteral("US"));
        QCOMPARE(feeds[1]->id, 3);
        QVERIFY(feeds[1]->InputSearch);
    }

    // Only embed HTML (a web source to embed, not a video) keeps its blanks.
    void embedHtmlKeepsItsBlanks_data()
    {
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("web");
        QTest::addColumn<int>("embed");
        QTest::addColumn<QString>("url");
        const QString tag = QStringLiteral("<iframe src=\"http://a/x\" width=\"4\"></iframe>");
        QTest::newRow("embed HTML") << 0 << 1 << 1 << tag;
        QTest::newRow("web page") << 0 << 1 << 0
                                  << QStringLiteral("<iframe%20src=\"http://a/x\"%20width=\"4\"></iframe>");
        QTest::newRow("video marked embed")
            << 1 << 1 << 1 << QStringLiteral("<iframe%20src=\"http://a/x\"%20width=\"4\"></iframe>");
    }
    void embedHtmlKeepsItsBlanks()
    {
        QFETCH(int, video);
        QFETCH(int, web);
        QFETCH(int, embed);
        QFETCH(QString, url);
        ChannelDbBuilder db;
        addRow(db, {{"feed_id", 1},
                    {"feed_url", "<iframe src=\"http://a/x\" width=\"4\"></iframe>"},
                    {"feed_video", video},
                    {"feed_web", web},
                    {"feed_embed", embed}});
        QList<clsFeedPtr> feeds;
        QVERIFY(feeds::readFeeds(db.dbTV(), 7, QStringLiteral("Chan"), feeds));
        QVERIFY(!feeds.isEmpty() && feeds[0]);
        QCOMPARE(feeds[0]->URL, url);
    }

    void listSourceTakesSiteDefinition()
    {
        ChannelDbBuilder db;
        addRow(db, {{"feed_id", 1},
                    {"feed_list", 1},
                    {"feed_list_ident", "My Site's"},
                    {"feed_nameIdent", "own"},
                    {"feed_descrIdent", "own"}});
        addRow(db, {{"feed_id", 2}, {"feed_list", 0}, {"feed_list_ident", "mysites"}, {"feed_nameIdent", "own2"}});
        addRow(db, {{"feed_id", 3}, {"feed_list", 1}, {"feed_list_ident", "nosite"}, {"feed_nameIdent", "own3"}});
        const char* suffixes[] = {"_videoURL", "_fileIdent", "_nameIdent", "_pageType", "_descrIdent", "_imageIdent"};
        for (const char* s : suffixes) {
            const QString suffix = QLatin1String(s);
            if (suffix != QLatin1String("_descrIdent")) // a missing key empties its field
                addData(db, QStringLiteral("mysites") + suffix, QStringLiteral("site") + suffix);
        }

        QList<clsFeedPtr> feeds;
        QVERIFY(feeds::readFeeds(db.dbTV(), 7, QString(), feeds));
        QCOMPARE(feeds.size(), 4);
        const clsFeed& a = *feeds[0];
        QCOMPARE(a.VideoURL, QStringLiteral("site_videoURL"));
        QCOMPARE(a.FileIdent, QStringLiteral("site_fileIdent"));
        QCOMPARE(a.NameIdent, QStringLiteral("site_nameIdent"));
        QCOMPARE(a.pageType, QStringLiteral("site_pageType"));
        QCOMPARE(a.DescrIdent, QString());
        QCOMPARE(a.ImageIdent, QStringLiteral("site_imageIdent"));
        QCOMPARE(feeds[1]->NameIdent, QStringLiteral("own2")); // not a list source: its own rules
        QCOMPARE(feeds[2]->NameIdent, QString());              // no site definition: empty rules
    }

    // With the region filter on, a source is kept only where the channel lists would count it as
    // available; hidden rows still count towards the array's size.
    void regionFilterHidesSources_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("off") << false << "DE" << QList<int>{1, 2, 3, 4};
        QTest::newRow("DE") << true << "DE" << QList<int>{3, 4};
        QTest::newRow("US") << true << "US" << QList<int>{2, 4};
        QTest::newRow("no region chosen") << true << "None" << QList<int>{1, 2, 3, 4};
    }
    void regionFilterHidesSources()
    {
        QFETCH(bool, on);
        QFETCH(QString, code);
        QFETCH(QList<int>, kept);
        ChannelDbBuilder db;
        addRow(db, {{"feed_id", 1}, {"feed_locale", "GB"}});
        addRow(db, {{"feed_id", 2}, {"feed_locale", "US"}});
        addRow(db, {{"feed_id", 3}, {"feed_locale", " de , AT"}});
        addRow(db, {{"feed_id", 4}, {"feed_locale", "All"}});
        QList<clsFeedPtr> feeds;
        QVERIFY(feeds::readFeeds(db.dbTV(), 7, QString(), feeds, {on, code}));
        QCOMPARE(feeds.size(), 5);
        QList<int> ids;
        for (const clsFeedPtr& f : feeds)
            if (f)
                ids << f->id;
        QCOMPARE(ids, kept);
    }

    void unreadableDatabaseKeepsFeeds()
    {
        ChannelDbBuilder db;
        const QList<clsFeedPtr> before{std::make_shared<clsFeed>()};
        QList<clsFeedPtr> feeds = before;
        QVERIFY(!feeds::readFeeds(db.folder() + QStringLiteral("/missing.DAT"), 7, QString(), feeds));
        QCOMPARE(feeds, before);

        QList<clsFeedPtr> none;
        QVERIFY(feeds::readFeeds(db.dbTV(), 99, QString(), none));
        QCOMPARE(none.size(), 1);
        QVERIFY(!none[0]);
    }
};

CORVANE_TEST(tst_FeedSources)
#include "tst_FeedSources.moc"

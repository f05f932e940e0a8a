/*
 * Tests browse::channelListQuery, which turns a search, a category, a letter and the user's
 * favorite ids into a ChannelQuery of SQL text, values bound in order and a form number, and two
 * region helpers. run prepares the SQL on the fixture's channel database, binds the values by
 * position and collects channel_id in result order. The ten channels added in initTestCase cover
 * digit names, a quote, a percent sign, offline and featured channels.
 */
#include "BrowseFixture.h"
#include "TestRegistry.h"
#include "browse/ChannelQueries.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QTest>

using namespace browsetest;

class tst_ChannelQueries : public QObject {
    Q_OBJECT
    testsupport::ChannelDbBuilder db;

    // A failed prepare returns {-1} and a failed exec {-2}, so a broken statement cannot pass as
    // an empty result.
    QList<int> run(const browse::ChannelQuery& q)
    {
        QList<int> ids;
        platform::SqlConnection conn(db.dbTV());
        QSqlQuery s(conn.database());
        if (!s.prepare(q.sql))
            return {-1};
        for (const QVariant& v : q.values)
            s.addBindValue(v);
        if (!s.exec())
            return {-2};
        while (s.next())
            ids << s.value(QStringLiteral("channel_id")).toInt();
        return ids;
    }

private slots:
    void initTestCase()
    {
        addChan(db, {1, "Alpha News", "TV", "News", "English", "", true});
        addChan(db, {2, "Beta Radio", "Radio", "Music", "German", "news and talk"});
        addChan(db, {3, "3 Sat", "TV", "Culture", "German"});
        addChan(db, {4, "Apple 100%", "Video", "Fruit", "English", "plain"});
        addChan(db, {5, "Bravo", "TV", "", "", "", true});
        addChan(db, {6, "Charlie", "Radio", "Radio Hits", "", "", false, true});
        addChan(db, {7, "Cosmo", "Radio"});
        addChan(db, {8, "Off Air", "TV", "", "", "", true, true, true});
        addChan(db, {9, "O'Brien", "TV"});
        addChan(db, {10, "9 Live", "Radio"});
    }

    void views_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("form");
        QTest::addColumn<QList<int>>("ids");
        using L = QList<int>;
        // Letter A lists Alpha News and Apple 100%, whatever their type.
        QTest::newRow("one letter") << ""
                                    << ""
                                    << "A" << 6 << L{1, 4};
        // Names sort with digits first and the quote before f, so O'Brien (9) comes ahead of Off
        // Air (8).
        QTest::newRow("all letters, by name") << ""
                                              << ""
                                              << "All" << 4 << L{3, 10, 1, 4, 2, 5, 6, 7, 9, 8};
        // # selects the names that start with a digit: 3 Sat and 9 Live.
        QTest::newRow("digits, every type") << ""
                                            << ""
                                            << "#" << 5 << L{3, 10};
        QTest::newRow("TV digits") << ""
                                   << "TV"
                                   << "#" << 11 << L{3};
        QTest::newRow("TV letter") << ""
                                   << "TV"
                                   << "B" << 12 << L{5};
        QTest::newRow("blank search is no search") << "   "
                                                   << "TV"
                                                   << "B" << 12 << L{5};
        QTest::newRow("TV all") << ""
                                << "TV"
                                << "All" << 10 << L{3, 1, 5, 9, 8};
        // Radio lists every radio channel by name, 9 Live, Beta Radio, Charlie and Cosmo, though
        // only Charlie and Cosmo start with C.
        QTest::newRow("radio ignores the letter") << ""
                                                  << "Radio"
                                                  << "C" << 13 << L{10, 2, 6, 7};
        // The search looks at names and descriptions: Alpha News by name, Beta Radio by its
        // description news and talk; the letter is not applied.
        QTest::newRow("search everywhere") << "news"
                                           << ""
                                           << "A" << 7 << L{1, 2};
        // Blanks around the search are trimmed.
        QTest::newRow("search in a type") << " news "
                                          << "Radio"
                                          << "A" << 3 << L{2};
        // Radio Hits is Charlie's category, which a search within a type does not read.
        QTest::newRow("type search skips category") << "Radio Hits"
                                                    << "Radio"
                                                    << "" << 3 << L{};
        // The quote reaches the database as a bound value, so O'Brien matches as plain text.
        QTest::newRow("quote is plain text") << "O'Brien"
                                             << ""
                                             << "A" << 7 << L{9};
        // % is not a wildcard: only Apple 100% holds the character.
        QTest::newRow("percent is literal") << "%"
                                            << ""
                                            << "" << 7 << L{4};
        // _ is not a wildcard either, and no name contains one.
        QTest::newRow("underscore is literal") << "_"
                                               << ""
                                               << "" << 7 << L{};
        // The user's store marks 1, 7 and 8 (userFavorites); the channel list's copy 1, 5 and 8.
        // The store decides: Cosmo is listed, Bravo is not.
        QTest::newRow("favorites, online only") << ""
                                                << "Favorites"
                                                << "A" << 8 << L{1, 7};
        // A favorites search ignores the letter, and cos finds Cosmo through the store.
        QTest::newRow("search in favorites, mark the copy lacks") << "cos"
                                                                  << "Favorites"
                                                                  << "" << 1 << L{7};
        QTest::newRow("search in favorites, mark only the copy holds") << "bravo"
                                                                       << "Favorites"
                                                                       << "" << 1 << L{};
        // news finds Alpha News only; Beta Radio matches the search but is not a favorite.
        QTest::newRow("search in favorites") << "news"
                                             << "Favorites"
                                             << "" << 1 << L{1};
        // Off Air is featured too but offline, which leaves Charlie.
        QTest::newRow("featured") << ""
                                  << "Featured"
                                  << "" << 9 << L{6};
        // Within Featured the search does read the category: hits finds Radio Hits.
        QTest::newRow("search in featured, category too") << "hits"
                                                          << "Featured"
                                                          << "" << 2 << L{6};
    }
    void views()
    {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(QString, letter);
        QFETCH(int, form);
        QFETCH(QList<int>, ids);
        const QSet<int> userFavorites{1, 7, 8};
        const browse::ChannelQuery q = browse::channelListQuery(search, category, letter, userFavorites);
        QCOMPARE(q.form, form);
        QCOMPARE(run(q), ids);
    }

    // A feed's regions pass when filtering is off, when they include All or the code in a comma
    // list compared without case or surrounding blanks, or when the code is All, None or empty;
    // otherwise an empty regions text fails.
    void regionTest_data()
    {
        QTest::addColumn<QString>("regions");
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("passes");
        QTest::newRow("filter off") << "UK" << false << "US" << true;
        QTest::newRow("All") << "All" << true << "US" << true;
        QTest::newRow("same code") << "US" << true << "US" << true;
        QTest::newRow("other code") << "UK" << true << "US" << false;
        QTest::newRow("list") << "UK,US" << true << "US" << true;
        QTest::newRow("blanks around pieces") << "UK, US" << true << "US" << true;
        QTest::newRow("letter case") << "uk,us" << true << "US" << true;
        QTest::newRow("not in list") << "UK, DE" << true << "US" << false;
        QTest::newRow("empty regions") << "" << true << "US" << false;
        QTest::newRow("no region chosen") << "US" << true << "All" << true;
        QTest::newRow("show all") << "UK,DE" << true << "None" << true;
        QTest::newRow("empty code") << "UK" << true << "" << true;
    }
    void regionTest()
    {
        QFETCH(QString, regions);
        QFETCH(bool, filterOn);
        QFETCH(QString, code);
        QFETCH(bool, passes);
        QCOMPARE(browse::isFeedInRegion(regions, filterOn, code), passes);
    }

    // The code is the text before the dash, or the whole text when there is none.
    void regionCode()
    {
        QCOMPARE(browse::localeFromCountry("US-United States"), QString("US"));
        QCOMPARE(browse::localeFromCountry("None-Show All"), QString("None"));
        QCOMPARE(browse::localeFromCountry("DE"), QString("DE"));
    }
};

CORVANE_TEST(tst_ChannelQueries)
#include "tst_ChannelQueries.moc"

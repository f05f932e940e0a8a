/*
 * Tests the helpers behind the channel list's rows and its in-memory filter: browse::ratingText,
 * browse::listCells, browse::filterCamCache and browse::passesCacheFilter. Each data slot fills a
 * table whose rows the matching slot fetches and checks one at a time, and the records built by
 * cam need no database.
 */
#include "TestRegistry.h"
#include "browse/CamCache.h"
#include "browse/ChannelListRows.h"

#include <QTest>

namespace {

clsVideoPtr cam(const QString& name, const QString& type = "TV")
{
    auto c = std::make_shared<clsVideo>();
    c->Name = name;
    c->Type = type;
    return c;
}

} // namespace

class tst_ChannelListRows : public QObject {
    Q_OBJECT
private slots:
    // ratingText keeps one decimal by cutting, not rounding: 3.75 gives 3.7 and 10/3 gives 3.3;
    // 0.3, which as a double lies just below 0.3, must still read 0.3.
    void ratingText_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("whole") << 4.0 << "4.0";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("cut, not rounded") << 3.75 << "3.7";
        QTest::newRow("third") << 10.0 / 3 << "3.3";
        QTest::newRow("ten") << 10.0 << "10.0";
        QTest::newRow("tiny average") << 0.00005 << "0.0";
        QTest::newRow("held just below") << 0.3 << "0.3";
    }
    void ratingText()
    {
        QFETCH(double, rating);
        QFETCH(QString, text);
        QCOMPARE(browse::ratingText(rating), text);
    }

    // A row's nine cells are the shown name passed in, Type, Category, Language, Favorites padded
    // with zeros to six digits, rating text, MyRating, Description and the featured text passed
    // in; 12 becomes 000012.
    void cells()
    {
        auto c = cam("Stored", "Radio");
        c->Category = "Music";
        c->Language = "German";
        c->Favorites = 12;
        c->Rating = 3.75;
        c->MyRating = 2;
        c->Description = "About";
        c->Featured = true;
        QCOMPARE(browse::listCells(*c, "Shown", "Ja"),
                 QStringList({"Shown", "Radio", "Music", "German", "000012", "3.7", "2", "About", "Ja"}));
        auto big = cam("Big");
        big->Favorites = 1234567;
        const QStringList cells = browse::listCells(*big, "Big", "Ja");
        // Seven digits exceed the padding width and are kept whole, and a channel that is not
        // Featured gets an empty last cell.
        QCOMPARE(cells.at(4), QString("1234567"));
        QCOMPARE(cells.at(8), QString());
    }

    // Matching ignores case and covers Description and Language as well as the name: sport finds
    // Sport, klingon finds Klingon. A single blank is not trimmed, so it matches the two names
    // with a space in them.
    void cacheFilter_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << ""
                                    << "" << QStringList{"Fav TV", "Feat Radio", "News", "Lang"};
        QTest::newRow("favorites") << "Favorites"
                                   << "" << QStringList{"Fav TV"};
        QTest::newRow("type") << "TV"
                              << "" << QStringList{"Fav TV", "News"};
        QTest::newRow("featured by description") << "Featured"
                                                 << "sport" << QStringList{"Feat Radio"};
        QTest::newRow("language counts") << ""
                                         << "klingon" << QStringList{"Lang"};
        QTest::newRow("blank is searched as is") << ""
                                                 << " " << QStringList{"Fav TV", "Feat Radio"};
        QTest::newRow("favorites and search") << "Favorites"
                                              << "news" << QStringList{};
    }
    void cacheFilter()
    {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        auto fav = cam("Fav TV");
        fav->Favorite = true;
        auto feat = cam("Feat Radio", "Radio");
        feat->Featured = true;
        feat->Description = "Sport";
        auto news = cam("News");
        auto lang = cam("Lang", "Video");
        lang->Language = "Klingon";
        // "sport" in a name outside Featured must not count.
        auto other = cam("Sportx", "Video");
        const QList<clsVideoPtr> snapshot{fav, feat, news, lang};
        QStringList got;
        for (const clsVideoPtr& c : browse::filterCamCache(snapshot, category, search))
            got << c->Name;
        if (category == "Featured")
            QVERIFY(!browse::passesCacheFilter(*other, category, search));
        QCOMPARE(got, expected);
    }
};

CORVANE_TEST(tst_ChannelListRows)
#include "tst_ChannelListRows.moc"

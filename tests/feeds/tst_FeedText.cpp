#include "TestRegistry.h"
#include "feeds/modFeedHelpers.h"
#include "feeds/modNameCleaning.h"
#include "platform/SqlConnection.h"

#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace modNameCleaning;
using namespace modFeedHelpers;

class tst_FeedText : public QObject {
    Q_OBJECT
private slots:
    void fixNames2_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty list") << ""
                                    << "a&amp;b"
                                    << "a&amp;b";
        QTest::newRow("one pair without |") << "&amp;,&"
                                            << "a&amp;b"
                                            << "a&amp;b";
        QTest::newRow("pair with |") << "&amp;,&|"
                                     << "a&amp;b&AMP;"
                                     << "a&b&";
        QTest::newRow("empty to-text removes") << "x,|"
                                               << "axbx"
                                               << "ab";
        QTest::newRow("third part ignored") << "a,b,c|"
                                            << "aa"
                                            << "bb";
        QTest::newRow("pairs act in turn") << "a,b|b,c|"
                                           << "ab"
                                           << "cc";
        QTest::newRow("items without , skipped") << "junk||a,b"
                                                 << "a"
                                                 << "b";
        QTest::newRow("empty from-text changes nothing") << ",x|"
                                                         << "ab"
                                                         << "ab";
        QTest::newRow("empty text") << "a,b|"
                                    << ""
                                    << "";
    }
    void fixNames2()
    {
        QFETCH(QString, list);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const BadChars bad = BadChars::parse(list);
        QCOMPARE(modNameCleaning::fixNames2(text, bad), expected);
        QStringList texts{text, text, "q"};
        modNameCleaning::fixNames(texts, bad);
        QCOMPARE(texts, (QStringList{expected, expected, "q"}));
    }

    void badCharsAreReadFromTheChannelDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("TV10.DAT");
        QCOMPARE(loadBadChars(path).isEmpty(), true); // no file: nothing is created, nothing changes
        QVERIFY(!QFile::exists(path));
        {
            platform::SqlConnection c(path);
            QSqlQuery q(c.database());
            QVERIFY(q.exec("create table tblData (name TEXT, value TEXT)"));
            QVERIFY(q.exec("insert into tblData values ('OTHER', 'x,y|')"));
        }
        QVERIFY(loadBadChars(path).isEmpty());
        {
            platform::SqlConnection c(path);
            QSqlQuery q(c.database());
            QVERIFY(q.exec("insert into tblData values ('BADCHARS', '&#39;,''|&amp;,&|')"));
        }
        QCOMPARE(modNameCleaning::fixNames2("It&#39;s A &amp; B", loadBadChars(path)), QString("It's A & B"));
    }

    void checkMatchesFilters_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QStringList>("keptFirst");
        QTest::addColumn<QStringList>("keptSecond");
        const QStringList names{"news one", "sport", "news two"};
        const QStringList urls{"u1", "u2", "u3"};
        QTest::newRow("one term") << names << urls << "value=news" << QStringList{"news one", "news two"}
                                  << QStringList{"u1", "u3"};
        QTest::newRow("two terms narrow")
            << names << urls << "value=news|value=two" << QStringList{"news two"} << QStringList{"u3"};
        QTest::newRow("empty second text removes") << names << QStringList{"u1", "", "u3"} << "value=s"
                                                   << QStringList{"news one", "news two"} << QStringList{"u1", "u3"};
        QTest::newRow("short second list padded")
            << names << QStringList{"u1"} << "value=s" << QStringList{"news one"} << QStringList{"u1"};
        QTest::newRow("adjacent failures") << QStringList{"a", "b", "c", "a"} << QStringList{"1", "2", "3", "4"}
                                           << "value=a" << QStringList{"a", "a"} << QStringList{"1", "4"};
        QTest::newRow("other keys and no = ignored") << names << urls << "name=x|value" << names << urls;
        QTest::newRow("letter case") << names << urls << "VALUE=NEWS" << QStringList{"news one", "news two"}
                                     << QStringList{"u1", "u3"};
    }
    void checkMatchesFilters()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, terms);
        QFETCH(QStringList, keptFirst);
        QFETCH(QStringList, keptSecond);
        QStringList third;
        for (const QString& s : first)
            third << s + "-d";
        QStringList fourth = third;
        fourth << "extra";
        modFeedHelpers::checkMatches(first, second, third, fourth, terms);
        QCOMPARE(first, keptFirst);
        QCOMPARE(second, keptSecond);
        QStringList expectedThird;
        for (const QString& s : keptFirst)
            expectedThird << s + "-d";
        QCOMPARE(third, expectedThird);
        QCOMPARE(fourth, expectedThird + QStringList{"extra"}); // beyond the first's length: moved up, kept
    }

    void fragments()
    {
        QCOMPARE(getTitle("<a href='x'>Episode 5</a>"), QString("Episode 5"));
        QCOMPARE(getTitle("<a href='x'><img src='y.jpg' title='Episode 5'></a>"), QString("Episode 5"));
        QCOMPARE(getTitle("no tags"), QString());
        QCOMPARE(getImage("<div><img src='a.jpg' alt='x'><img src='b.jpg'></div>"), QString("a.jpg"));
        QCOMPARE(getImage("<div><img src=\"a.jpg\"><img src=\"b.jpg\"></div>"), QString("a.jpg"));
        QCOMPARE(getImage("<img alt=1><img src='b.jpg'>"), QString());
        QCOMPARE(getImage("<p>x</p>"), QString());
    }

    void pictureCompare()
    {
        QImage a(120, 90, QImage::Format_RGB32);
        a.fill(Qt::white);
        QVERIFY(PictureCompare(&a, &a, 10, 0));
        QVERIFY(PictureCompare(nullptr, nullptr, 10, 0));
        QVERIFY(!PictureCompare(&a, nullptr, 10, 100));
        QImage small(120, 89, QImage::Format_RGB32);
        QVERIFY(!PictureCompare(&a, &small, 10, 100));

        // Samples at columns 119, 109, ..., 9 and rows 89, 79, ..., 9: 108 samples.
        auto differing = [&](int n) {
            QImage b = a.copy();
            int done = 0;
            for (int x = 119; x >= 0 && done < n; x -= 10)
                for (int y = 89; y >= 0 && done < n; y -= 10, ++done)
                    b.setPixel(x, y, qRgb(0, 0, 0));
            b.setPixel(0, 0, qRgb(0, 0, 0)); // not on the grid
            return b;
        };
        const QImage five = differing(5);
        const QImage six = differing(6);
        QVERIFY(PictureCompare(&a, &five, 10, 5));
        QVERIFY(!PictureCompare(&a, &six, 10, 5));
        QVERIFY(!PictureCompare(&a, &five, 10, -1));
        QVERIFY(PictureCompare(&a, &six, 10, 100));

        QImage one(3, 1, QImage::Format_RGB32);
        one.fill(Qt::white);
        QImage other = one.copy();
        other.setPixel(1, 0, qRgb(1, 2, 3));
        QVERIFY(!PictureCompare(&one, &other, 1, 33));
        QVERIFY(PictureCompare(&one, &other, 1, 34));
        QVERIFY(!PictureCompare(&one, &other, 0, 33)); // a step below 1 samples every pixel
        QVERIFY(!PictureCompare(&one, &other, -5, 33));
        QVERIFY(PictureCompare(&one, &other, 50, 0)); // one sample, bottom-right, alike
    }
};

CORVANE_TEST(tst_FeedText)
#include "tst_FeedText.moc"

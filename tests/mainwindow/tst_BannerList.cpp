/*
 * Tests how the brand's banner reply is read, installed, placed and rotated. readBannerList turns
 * a reply into a BannerList. Its first "|"-separated record holds the settings and each later
 * record becomes a banner. takeBannerList moves that list into the shared bannerArray and
 * bannerIndex and keeps or clears modHalvern::hvBanner. placeBanner works out the picture and
 * content rectangles, and tickBanner steps the rotation using iTimBanner and bannerRotateSeconds.
 * Those globals outlive each test, so init saves hvBanner and cleanup restores it and empties the
 * rest.
 */
#include "FakeHttpServer.h"
#include "TestRegistry.h"
#include "app/modHalvern.h"
#include "mainwindow/modBanner.h"

#include <QTest>

using namespace modBanner;

// Reading the brand's banner list, placing a banner and rotating through the list.
class tst_BannerList : public QObject {
    Q_OBJECT
    bool m_oldBanner = false;

private slots:
    // The tests set hvBanner, so it is saved here and put back in cleanup.
    void init() { m_oldBanner = modHalvern::hvBanner; }
    void cleanup()
    {
        modHalvern::hvBanner = m_oldBanner;
        // takeBannerList and the rotation test leave these set, and currentLink and tickBanner
        // read them in later tests.
        bannerArray.clear();
        bannerIndex = 0;
        iTimBanner = 0;
    }

    void settings_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<int>("seconds");
        // A reply with no "|" is not a usable list, so its settings are never applied even though
        // they are well formed.
        QTest::newRow("no bar") << "shuffle=true,rotate=true" << false << false << false << 0;
        // Values are compared ignoring case ("TRUE" counts), and the empty record after the
        // trailing "|" adds nothing.
        QTest::newRow("all set") << "shuffle=true,rotate=TRUE,rotateseconds=5|" << true << true << true << 5;
        // A single pair has no "," and the record is skipped whole.
        QTest::newRow("single pair skipped") << "rotate=true|" << true << false << false << 0;
        // Keys are trimmed and matched ignoring case, and a number is read from its leading
        // digits, so "7x" gives 7.
        QTest::newRow("keys trimmed, any case") << " ROTATE =true, RotateSeconds=7x|" << true << false << true << 7;
        // Unlike keys, values keep their spaces, so " true" and "true " both fail to match "true".
        QTest::newRow("value not trimmed") << "rotate= true,shuffle=true |" << true << false << false << 0;
        // CR and LF are removed before the reply is split, so "rot\r\nate" becomes "rotate" and
        // "=\n3" becomes "=3".
        QTest::newRow("line end joins a pair") << "rot\r\nate=true,rotateseconds=\n3|" << true << false << true << 3;
        // Pairs with no "=" or an empty key are ignored, but the "|" still makes the list usable.
        QTest::newRow("pairs without value") << "rotate,shuffle,,=|" << true << false << false << 0;
    }
    void settings()
    {
        QFETCH(QString, reply);
        const BannerList list = readBannerList(reply);
        QTEST(list.usable, "usable");
        QTEST(list.shuffle, "shuffle");
        QTEST(list.rotate, "rotate");
        QTEST(list.rotateSeconds, "seconds");
    }

    void banners()
    {
        // The first record holds the settings. "count=1" does not limit how many banner records
        // are read.
        const BannerList list = readBannerList(QStringLiteral(
            "rotate=true,count=1|"
            "imageurl=http://x/a.png,linkurl=http://x/go?a=b,height=60,width=468,valign=TOP,halign=right|"
            "imageurl=http://x/b.png, width=100,linkurl=http://x/c,d|" // " width" matches nothing; "d" is no key
            "imageurl=http://x/c.png|"                                 // no ",": stores no banner
            "height=,width=abc"));
        QCOMPARE(list.banners.size(), 3); // more than "count" says
        const clsBanner& a = list.banners.at(0);
        QCOMPARE(a.ImageURL, QStringLiteral("http://x/a.png"));
        QCOMPARE(a.LinkURL, QStringLiteral("http://x/go?a")); // cut at the second "="
        QCOMPARE(a.Height, 60);
        QCOMPARE(a.Width, 468);
        // Alignment text is stored as given, with its case unchanged.
        QCOMPARE(a.vAlign, QStringLiteral("TOP"));
        QCOMPARE(a.hAlign, QStringLiteral("right"));
        const clsBanner& b = list.banners.at(1);
        // Banner keys are not trimmed, so " width=100" sets nothing and Width keeps its default of
        // 0.
        QCOMPARE(b.Width, 0);
        // Pairs split at every ",", so ",d" becomes a separate pair that has no "=".
        QCOMPARE(b.LinkURL, QStringLiteral("http://x/c")); // cut at the ","
        // An empty or non-numeric number gives 0, and a record without imageurl leaves ImageURL
        // empty.
        QCOMPARE(list.banners.at(2).Width, 0);
        QCOMPARE(list.banners.at(2).ImageURL, QString());
    }

    void takingAListDecidesWhetherTheBannerRuns()
    {
        modHalvern::hvBanner = true;
        // "Connection Error" has no "|", so the list is unusable. Taking it fails and switches the
        // banner off.
        QVERIFY(!takeBannerList(readBannerList(QStringLiteral("Connection Error"))));
        QVERIFY(!modHalvern::hvBanner);

        modHalvern::hvBanner = true;
        // A settings record with no banner records after it also switches the banner off.
        QVERIFY(!takeBannerList(readBannerList(QStringLiteral("a=1,b=2|"))));
        QVERIFY(!modHalvern::hvBanner);

        modHalvern::hvBanner = true;
        QVERIFY(takeBannerList(readBannerList(QStringLiteral("a=1,b=2|linkurl=L1,width=1|linkurl=L2,width=2"))));
        QVERIFY(modHalvern::hvBanner);
        QCOMPARE(bannerArray.size(), 2);
        QCOMPARE(bannerIndex, 0);
        // On success the index restarts at 0, so currentLink gives the first banner's link.
        QCOMPARE(currentLink(), QStringLiteral("L1"));
    }

    void shuffleKeepsEveryBanner()
    {
        modHalvern::hvBanner = true;
        QString reply = QStringLiteral("shuffle=true,rotate=true");
        for (int i = 0; i < 20; ++i)
            reply += QStringLiteral("|linkurl=L%1,width=1").arg(i);
        QVERIFY(takeBannerList(readBannerList(reply)));
        QStringList links;
        for (const clsBanner& b : bannerArray)
            links << b.LinkURL;
        // Shuffling may reorder the banners, so both lists are sorted. The comparison then checks
        // only that no banner was lost or repeated.
        links.sort();
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected << QStringLiteral("L%1").arg(i);
        expected.sort();
        QCOMPARE(links, expected);
    }

    void fetchAsksOnlyWithAnAddress()
    {
        testsupport::FakeHttpServer server;
        server.route("/banners.txt", 200, "rotate=true,rotateseconds=2|\r\nlinkurl=http://x,width=5,height=9");
        // An empty address gives an unusable list without any request reaching the server.
        QVERIFY(!fetchBannerList(QString()).usable);
        QCOMPARE(server.requests().size(), 0);
        const BannerList list = fetchBannerList(server.url("/banners.txt"));
        QVERIFY(list.usable);
        // The "\r\n" after the "|" is removed before parsing, so the banner record reads cleanly.
        QCOMPARE(list.rotateSeconds, 2);
        QCOMPARE(list.banners.size(), 1);
        QCOMPARE(list.banners.at(0).Height, 9);
    }

    void placement_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("valign");
        QTest::addColumn<QString>("halign");
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<QRect>("content");
        QTest::addColumn<QString>("locks");
        // Window 1000 x 700, status line 20, content area at (5, 30) when the window opened.
        QTest::newRow("tall left") << 100 << 400 << ""
                                   << "left" << QRect(5, 0, 110, 410) << QRect(125, 30, 840, 650) << "L";
        // In the window the header describes, a tall banner's picture is its size plus 10 (100 x
        // 400 to 110 x 410). It takes 120 from the content width (960 to 840). "RIGHT" is matched
        // ignoring case and puts the picture at 5 + 840 + 10 = 855.
        QTest::newRow("tall right") << 100 << 400 << "top"
                                    << "RIGHT" << QRect(855, 30, 110, 410) << QRect(5, 30, 840, 650) << "TR";
        // Alignments that are not left, right, top or bottom leave the content unmoved and set no
        // lock.
        QTest::newRow("tall other") << 100 << 400 << "middle"
                                    << "centre" << QRect(0, 0, 110, 410) << QRect(5, 30, 840, 650) << "";
        // A wide banner takes its picture height plus 10 from the content: "Top" moves content to
        // 30 + 70 + 10 = 110 and the height goes 650 to 570. "bottom" puts the picture at 30 + 570
        // + 10 = 610.
        QTest::newRow("wide top") << 468 << 60 << "Top"
                                  << "left" << QRect(5, 30, 478, 70) << QRect(5, 110, 960, 570) << "LT";
        QTest::newRow("wide bottom") << 468 << 60 << "bottom"
                                     << "" << QRect(0, 610, 478, 70) << QRect(5, 30, 960, 570) << "B";
        // Equal sides count as wide: the height shrinks by 60 + 10 (650 to 580) and the width
        // stays 960.
        QTest::newRow("square takes height") << 50 << 50 << ""
                                             << "left" << QRect(5, 0, 60, 60) << QRect(5, 30, 960, 580) << "L";
        QTest::newRow("no size") << 0 << 0 << ""
                                 << "" << QRect(0, 0, 10, 10) << QRect(5, 30, 960, 630) << "";
    }
    void placement()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, valign);
        QFETCH(QString, halign);
        clsBanner b;
        b.Width = w;
        b.Height = h;
        b.vAlign = valign;
        b.hAlign = halign;
        const BannerPlacement p = placeBanner(b, 5, 30, 1000, 700, 20);
        QTEST(p.picture, "picture");
        QTEST(p.content, "content");
        // The four locks become letters in a fixed L, T, R, B order, so one data column checks
        // them all. The rows show that locks follow the alignment names.
        QString locks;
        if (p.lockLeft)
            locks += 'L';
        if (p.lockTop)
            locks += 'T';
        if (p.lockRight)
            locks += 'R';
        if (p.lockBottom)
            locks += 'B';
        QTEST(locks, "locks");
    }

    void rotation_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown"); // entry after each of 7 ticks
        // With 0 or 1 seconds every tick advances the index, wrapping from the last of the three
        // entries back to 0.
        QTest::newRow("every tick when 0") << 0 << "1201201";
        QTest::newRow("every tick when 1") << 1 << "1201201";
        // With 3 seconds the index moves on the 3rd and 6th ticks: 0,0,1,1,1,2,2.
        QTest::newRow("every third") << 3 << "0011122";
    }
    void rotation()
    {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        bannerArray = QList<clsBanner>(3);
        bannerIndex = 0;
        iTimBanner = 0;
        bannerRotateSeconds = seconds;
        QString got;
        for (int i = 0; i < 7; ++i) {
            const int before = bannerIndex;
            const bool changed = tickBanner();
            // tickBanner's return value must report exactly whether the index moved.
            QCOMPARE(changed, bannerIndex != before);
            got += QString::number(bannerIndex);
        }
        QCOMPARE(got, shown);
    }

    void noLinkWithoutABanner()
    {
        bannerArray.clear();
        bannerIndex = 0;
        // With no banners, currentLink returns an empty string and never indexes the empty array.
        QCOMPARE(currentLink(), QString());
    }
};

CORVANE_TEST(tst_BannerList)
#include "tst_BannerList.moc"

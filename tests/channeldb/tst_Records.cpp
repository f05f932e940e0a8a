/*
 * Tests the channel and feed records. Feed slots are read through accessors that return null
 * outside the list, and feed pointers are shared, so a change made through one handle shows in the
 * channel. A feed's parallel item lists are trimmed to one length.
 */
#include "TestRegistry.h"
#include "channeldb/clsVideo.h"

#include <QTest>

class tst_Records : public QObject {
    Q_OBJECT
private slots:
    void newChannelHasOneEmptySourceSlot()
    {
        auto cam = std::make_shared<clsVideo>();
        // One null slot makes the upper bound 0; deleteAllFeeds removes even that slot, giving -1.
        QCOMPARE(cam->feedsUBound(), 0);
        QVERIFY(!cam->feedAt(0));
        QVERIFY(!cam->currentFeed());
        cam->deleteAllFeeds(cam);
        QCOMPARE(cam->feedsUBound(), -1);
        QVERIFY(!cam->feedAt(0));
        // An index past the end or below zero gives null instead of an out-of-range read.
        cam->CurrentIndex = 5;
        QVERIFY(!cam->currentFeed());
        cam->CurrentIndex = -1;
        QVERIFY(!cam->currentFeed());
    }

    void sharedSourceIsOneRecord()
    {
        auto cam = std::make_shared<clsVideo>();
        auto feed = std::make_shared<clsFeed>();
        cam->Feeds = QList<clsFeedPtr>(4);
        cam->Feeds[1] = feed;
        cam->CurrentIndex = 1;
        clsFeedPtr current = cam->currentFeed();
        current->URL = QStringLiteral("http://x/");
        QCOMPARE(cam->feedAt(1)->URL, QStringLiteral("http://x/"));
        QVERIFY(!cam->feedAt(4));
    }

    void itemsAreReadWithinBoundsAndKeptParallel()
    {
        clsFeed feed;
        for (int i = 0; i < 12; ++i)
            feed.Names << QStringLiteral("n%1").arg(i);
        for (int i = 0; i < 10; ++i)
            feed.URLs << QStringLiteral("u%1").arg(i);
        feed.ImageURLs << QStringLiteral("i0");
        QCOMPARE(feed.nameAt(11), QStringLiteral("n11"));
        QCOMPARE(feed.urlAt(11), QString());
        QCOMPARE(feed.descriptionAt(-1), QString());
        QVERIFY(feed.imageAt(3).isNull());
        // The lists are aligned to the 10 URLs: Names is cut from 12 to 10, and the other lists
        // are filled up to 10 while keeping the image URL already there.
        feed.alignItems();
        QCOMPARE(feed.Names.size(), 10);
        QCOMPARE(feed.Descriptions.size(), 10);
        QCOMPARE(feed.ImageURLs.size(), 10);
        QCOMPARE(feed.Images.size(), 10);
        QCOMPARE(feed.imageURLAt(0), QStringLiteral("i0"));

        feed.HTMLSource = QStringLiteral("<html>");
        feed.CurrentIndex = 3;
        // Only the item lists are emptied; the HTML source and the current index stay.
        feed.resetFeed();
        QVERIFY(feed.Names.isEmpty() && feed.URLs.isEmpty() && feed.Images.isEmpty());
        QCOMPARE(feed.HTMLSource, QStringLiteral("<html>"));
        QCOMPARE(feed.CurrentIndex, 3);
    }

    void ratingIsTheAverageOrZero()
    {
        // 7 over 2 gives 3.5, and a count of 0 gives 0.0 instead of a division by zero.
        QCOMPARE(clsVideo::ratingOf(7, 2), 3.5);
        QCOMPARE(clsVideo::ratingOf(7, 0), 0.0);
    }
};

CORVANE_TEST(tst_Records)
#include "tst_Records.moc"

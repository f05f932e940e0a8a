/*
 * Tests the storage and display of user ratings and favourites. starsForRating turns a rating of 0
 * to 5 into five filled-or-grey flags and gives nothing outside that range. saveRating and
 * saveFavorite write the TVUSER database built by ChannelDbBuilder; they share one row per channel
 * whichever is saved first, and they change only the first of duplicate rows. A missing file or
 * empty path stores nothing and reports no error, while a dropped table yields an error message.
 * GetRating reads the preference "CamRating" plus the channel name and accepts only a number.
 */
#include "ChannelDbBuilder.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "channeldb/UserRatings.h"

#include <QFile>
#include <QTest>

using namespace channeldb;
using testsupport::ChannelDbBuilder;

class tst_UserRatings : public QObject {
    Q_OBJECT

    static QVariantList rows(const ChannelDbBuilder& db, int id)
    {
        // Each row for the channel reads as favourite/rating, with '-' for null, in rowid order so
        // duplicates can be told apart; favourite 1 with rating 4 gives "1/4".
        return db.column(
            db.dbTVUSER(),
            QStringLiteral("select coalesce(channel_favorite,'-') || '/' || coalesce(channel_myrating,'-') "
                           "from tblChannels where channel_id=? order by rowid"),
            {id});
    }

private slots:
    void starsForRating_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<QString>("stars"); // F filled, g grey, empty = unchanged
        QTest::newRow("0") << 0 << "ggggg";
        QTest::newRow("1") << 1 << "Fgggg";
        QTest::newRow("3") << 3 << "FFFgg";
        QTest::newRow("5") << 5 << "FFFFF";
        // Values outside 0..5 give no result rather than being clamped to the nearest end.
        QTest::newRow("6") << 6 << "";
        QTest::newRow("-1") << -1 << "";
    }
    void starsForRating()
    {
        QFETCH(int, rating);
        QFETCH(QString, stars);
        const auto filled = channeldb::starsForRating(rating);
        if (stars.isEmpty()) {
            QVERIFY(!filled);
            return;
        }
        QVERIFY(filled);
        QString got;
        for (bool f : *filled)
            got += f ? QLatin1Char('F') : QLatin1Char('g');
        QCOMPARE(got, stars);
    }

    void ratingInsertsOnceThenUpdates()
    {
        ChannelDbBuilder db;
        QVERIFY(saveRating(db.dbTVUSER(), 7, 3).stored);
        // The first save inserts a row with no favourite; the second save must update that row,
        // not add another.
        QCOMPARE(rows(db, 7), QVariantList({"-/3"}));
        QVERIFY(saveRating(db.dbTVUSER(), 7, 5).stored);
        QCOMPARE(rows(db, 7), QVariantList({"-/5"}));
    }

    void ratingAndFavouriteShareOneRowInEitherOrder()
    {
        ChannelDbBuilder db;
        QVERIFY(saveFavorite(db.dbTVUSER(), 1, true).stored);
        QVERIFY(saveRating(db.dbTVUSER(), 1, 4).stored);
        QVERIFY(saveRating(db.dbTVUSER(), 2, 2).stored);
        QVERIFY(saveFavorite(db.dbTVUSER(), 2, true).stored);
        QCOMPARE(rows(db, 1), QVariantList({"1/4"}));
        QCOMPARE(rows(db, 2), QVariantList({"1/2"}));
        // Clearing the favourite stores 0, not null, and leaves the rating in place.
        QVERIFY(saveFavorite(db.dbTVUSER(), 2, false).stored);
        QCOMPARE(rows(db, 2), QVariantList({"0/2"}));
    }

    void onlyTheFirstOfDuplicateRowsChanges()
    {
        ChannelDbBuilder db;
        db.addUserRow(9, 0, 1);
        db.addUserRow(9, 0, 1);
        QVERIFY(saveRating(db.dbTVUSER(), 9, 5).stored);
        // Only the first row in rowid order takes rating 5; the duplicate keeps 1.
        QCOMPARE(rows(db, 9), QVariantList({"0/5", "0/1"}));
    }

    void missingFileStoresNothingSilently()
    {
        ChannelDbBuilder db;
        const QString missing = db.folder() + QStringLiteral("/nope.DAT");
        const UserRowResult r = saveRating(missing, 1, 3);
        QVERIFY(!r.stored);
        QVERIFY(r.error.isEmpty());
        // Saving must not create the missing database file.
        QVERIFY(!QFile::exists(missing));
        QVERIFY(!saveFavorite(QString(), 1, true).stored);
    }

    void damagedDatabaseReportsTheErrorAndCommitsNothing()
    {
        ChannelDbBuilder db;
        QVERIFY(db.exec(db.dbTVUSER(), QStringLiteral("drop table tblChannels")));
        const UserRowResult r = saveFavorite(db.dbTVUSER(), 1, true);
        QVERIFY(!r.stored);
        QVERIFY2(r.error.contains(QLatin1String("damaged")), qPrintable(r.error));
        // The message must name the damage and end with the "(Error 1)" suffix, and nothing is
        // stored.
        QVERIFY2(r.error.endsWith(QLatin1String("(Error 1)")), qPrintable(r.error));
    }

    void getRatingReadsANumericPreferenceOnly()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        // With no preference saved the rating reads as 0.
        QCOMPARE(GetRating(QStringLiteral("News 24")), 0);
        modTessaly::savePrefsData(QStringLiteral("CamRatingNews 24"), QStringLiteral("4"));
        QCOMPARE(GetRating(QStringLiteral("News 24")), 4);
        modTessaly::savePrefsData(QStringLiteral("CamRatingNews 24"), QStringLiteral("four"));
        // A non-numeric value such as "four" also reads as 0 rather than failing.
        QCOMPARE(GetRating(QStringLiteral("News 24")), 0);
    }
};

CORVANE_TEST(tst_UserRatings)
#include "tst_UserRatings.moc"

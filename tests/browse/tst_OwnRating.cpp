#include "ApplyingUpdate.h"
#include "BrowseFixture.h"
#include "BrowseWindowFixture.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "app/Resources.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "channeldb/UserRatings.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "settings/SettingsLinks.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace browsetest;
using testsupport::ChannelDbBuilder;

// The user's own rating as a new user meets it: rate, move on, come back after the list was loaded again.
class tst_OwnRating : public QObject {
    Q_OBJECT
private slots:
    void ratingSurvivesAReload()
    {
        testsupport::TempProgramFolder folder;
        testsupport::DialogRecorder dialogs;
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/asp/channelupdate.asp"), 200, "OK");
        const QString oldService = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = server.baseUrl();
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        testsupport::ChannelDbBuilder db;
        addChan(db, {1, "Alpha"});
        addFeed(db, {11, 1});
        addChan(db, {2, "Atlas"}); // the list opens at the letter A
        addFeed(db, {21, 2});

        frmMain* w = frmMain::instance();
        w->timStart->stop();
        for (platform::Job* job : {&w->threadLoad, &w->threadLoadLoading, &w->ThreadFeed}) {
            job->kill();
            job->wait();
        }
        QCoreApplication::processEvents();
        w->dbTV = db.dbTV();
        w->dbTVUSER = db.dbTVUSER();
        w->bHome = false;
        w->bLoading = false;
        auto load = [w] {
            w->loadCams(QString(), QString());
            return QTest::qWaitFor([w] { return !w->threadLoad.isRunning(); }, 10000);
        };
        auto select = [w](int row) { w->lstCams->setCurrentIndex(w->lstCamsModel->index(row, 0)); };

        QVERIFY(load());
        QCOMPARE(w->lstCamsModel->rowCount(), 2);
        select(0);
        QVERIFY(!w->star_MouseDown(4, 0, 0));
        select(1);
        QVERIFY(load());
        QCOMPARE(w->lstCamsModel->index(0, 6).data().toString(), QStringLiteral("4"));
        select(0);
        QCOMPARE(w->objCurrentCam->id, 1);
        QCOMPARE(w->objCurrentCam->MyRating, 4);
        QVERIFY(dialogs.messages.isEmpty());

        modHalvern::hvChannelDBURL = oldService;
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Two users with their own marks, switched both ways as the preferences window does it: each
    // list shows only the marks of the user who made them.
    void marksBelongToTheUserWhoMadeThem()
    {
        Window f;
        settingsLinks::switchUser(QStringLiteral("Default"));
        const auto ratings = [&f] {
            if (!f.load(QString(), QString())) // Alpha, Aqua, Axe
                return QStringList{"load failed"};
            QStringList out;
            for (int r = 0; r < f.w->lstCamsModel->rowCount(); ++r)
                out << f.w->lstCamsModel->cellText(r, 6);
            return out;
        };
        const auto favourites = [&f] {
            return f.load(QString(), QStringLiteral("Favorites")) ? f.rows() : QStringList{"load failed"};
        };
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(!f.w->star_MouseDown(4, 0, 0));

        settingsLinks::switchUser(QStringLiteral("Bob"));
        QCOMPARE(ratings(), (QStringList{"0", "0", "0"}));
        QCOMPARE(favourites(), QStringList());
        QVERIFY(f.load(QString(), QString()));
        f.select(1);
        QVERIFY(!f.w->star_MouseDown(2, 0, 0));
        QCOMPARE(ratings(), (QStringList{"0", "2", "0"}));

        settingsLinks::switchUser(QStringLiteral("Default"));
        QCOMPARE(ratings(), (QStringList{"4", "0", "0"}));
        QCOMPARE(favourites(), QStringList{"Alpha"});

        settingsLinks::switchUser(QStringLiteral("Bob"));
        QCOMPARE(ratings(), (QStringList{"0", "2", "0"}));
        QCOMPARE(favourites(), QStringList());
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // What the window shows right after a switch is the new user's: the pane of the current channel
    // at once, the list once it is loaded again, and the favourite button stores what it offers.
    void screenFollowsASwitch()
    {
        Window f;
        settingsLinks::switchUser(QStringLiteral("Default"));
        QVERIFY(f.waitIdle());
        const auto stars = [&f] {
            int filled = 0;
            for (int i = 1; i <= 5; ++i)
                filled += f.w->star(i)->backdrop().cacheKey() == v_1_05011().cacheKey() ? 1 : 0;
            return filled;
        };
        const QString add = QStringLiteral("Add to Favorites"), remove = QStringLiteral("Remove Favorite");
        QVERIFY(f.load(QString(), QString())); // Alpha, Aqua, Axe
        f.select(0);
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(!f.w->star_MouseDown(4, 0, 0));

        // The Favorites list.
        QVERIFY(f.load(QString(), QStringLiteral("Favorites")));
        QCOMPARE(f.rows(), QStringList{"Alpha"});
        f.select(0);
        QCOMPARE(f.w->cmdFav->text(), remove);
        QCOMPARE(stars(), 4);
        settingsLinks::switchUser(QStringLiteral("Bob"));
        QCOMPARE(f.w->cmdFav->text(), add);
        QCOMPARE(stars(), 0);
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList());
        settingsLinks::switchUser(QStringLiteral("Default"));
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList{"Alpha"});

        // The channel list's My Rating cell, and Bob's first click on the favourite button.
        QVERIFY(f.load(QString(), QString()));
        QCOMPARE(f.w->lstCamsModel->cellText(0, 6), QStringLiteral("4"));
        f.select(0);
        settingsLinks::switchUser(QStringLiteral("Bob"));
        QVERIFY(f.waitIdle());
        QCOMPARE(f.w->lstCamsModel->cellText(0, 6), QStringLiteral("0"));
        f.select(0);
        QCOMPARE(f.w->cmdFav->text(), add);
        QCOMPARE(stars(), 0);
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QCOMPARE(f.w->cmdFav->text(), remove);
        QVERIFY(channeldb::readUserMarks(f.w->dbTVUSER, 1).favorite);

        // In the home view the channel stays current until the list is back: a click meanwhile
        // stores the opposite of the new user's mark, which is what the button offered.
        f.w->bHome = true;
        f.w->runThreadLoadLoading();
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), (QStringList{"Alpha", "Axe"}));
        f.select(0);
        QCOMPARE(f.w->cmdFav->text(), remove); // Bob's favourite
        settingsLinks::switchUser(QStringLiteral("Carl"));
        QVERIFY(f.w->objCurrentCam && f.w->objCurrentCam->id == 1);
        QCOMPARE(f.w->cmdFav->text(), add);
        f.w->cmdFav_Action();
        QVERIFY(channeldb::readUserMarks(f.w->dbTVUSER, 1).favorite);
        QVERIFY(f.w->dbTVUSER.endsWith(QLatin1String("/USERCarl.DAT")));
        QVERIFY(f.waitIdle());
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('\n')));
    }

    // An update holds the channel list while the user switches: the list's copy of the marks
    // cannot be made yet, but the list, the pane and a click are the new user's from the switch on.
    void switchDuringAnApplyingUpdateShowsTheNewUsersMarks()
    {
        Window f;
        settingsLinks::switchUser(QStringLiteral("Default"));
        QVERIFY(f.load(QString(), QString())); // Alpha, Aqua, Axe
        f.select(0);
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(!f.w->star_MouseDown(4, 0, 0));
        settingsLinks::switchUser(QStringLiteral("Bob"));
        QVERIFY(f.waitIdle());
        f.select(1);
        QCOMPARE(f.w->objCurrentCam->Name, QStringLiteral("Aqua"));
        QVERIFY(!f.w->star_MouseDown(2, 0, 0));
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton); // Bob: Aqua, rated 2
        settingsLinks::switchUser(QStringLiteral("Default"));
        QVERIFY(f.waitIdle());

        ApplyingUpdate update(f.w->dbTV, f.w->dbTVUSER,
                              ChannelDbBuilder::generatedReply(3, 0, 500, QStringLiteral("2026-12-14 00:00:00")));
        QVERIFY(update.waitUntilHeld());
        settingsLinks::switchUser(QStringLiteral("Bob"));
        QVERIFY(f.waitIdle());
        QVERIFY(channeldb::UpdateRunner::instance().isRunning());
        QCOMPARE(f.rows(), (QStringList{"Alpha", "Aqua", "Axe"}));
        QCOMPARE(f.w->lstCamsModel->cellText(0, 6), QStringLiteral("0"));
        QCOMPARE(f.w->lstCamsModel->cellText(1, 6), QStringLiteral("2"));
        f.select(0);
        QCOMPARE(f.w->cmdFav->text(), QStringLiteral("Add to Favorites"));
        QCOMPARE(f.w->objCurrentCam->MyRating, 0);
        // Bob's click makes Alpha his favourite, not the previous user's mark undone.
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(channeldb::readUserMarks(f.w->dbTVUSER, 1).favorite);
        QCOMPARE(f.w->cmdFav->text(), QStringLiteral("Remove Favorite"));

        // Once the update has ended the channel list's copy is Bob's too.
        QVERIFY(update.finish());
        QVERIFY(f.load(QString(), QStringLiteral("Favorites")));
        QCOMPARE(f.rows(), (QStringList{"Alpha", "Aqua"}));
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('\n')));
    }
};

CORVANE_TEST(tst_OwnRating)
#include "tst_OwnRating.moc"

#include "FeedPaneFixture.h"
#include "TestRegistry.h"

#include "app/modTessaly.h"
#include "feeds/PlayHook.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

using testsupport::ChannelDbBuilder;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;

using namespace feedstest;

class tst_FeedPane : public QObject {
    Q_OBJECT
private slots:
    void selectionListsAndPlays()
    {
        Fixture f;
        f.selectChannel();
        QCOMPARE(f.w->lstSource->topLevelItemCount(), 2);
        QCOMPARE(f.w->lstSource->topLevelItem(1)->text(0), QStringLiteral("Single"));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), (QStringList{"One", "Two"}));
        QCOMPARE(f.w->txtStatus->text(), QStringLiteral("Loaded 2 Videos"));
        QCOMPARE(f.w->objCurrentFeed, f.w->objCurrentCam->feedAt(0));

        // A click outside the play column plays nothing but shows the item.
        f.w->lstCamShows_CellClick(1, 3, 0, 0);
        QVERIFY(f.played.isEmpty());
        QCOMPARE(f.w->lblEpisode->text(), QStringLiteral("Two"));
        QCOMPARE(f.w->objCurrentFeed->CurrentIndex, 1);

        f.w->lstCamShows_CellClick(0, 1, 0, 0);
        QCOMPARE(f.played.size(), 1);
        QCOMPARE(f.played[0]->URL, QStringLiteral("http://play/e%201"));
        QCOMPARE(f.w->objCurrentFeed->URL, QStringLiteral("http://play/e%201"));
    }

    void sourcesListChoosesAnotherSource()
    {
        Fixture f;
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(1));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), QStringList{QStringLiteral("Chan")}); // a single item: the channel's name
        QCOMPARE(f.w->objCurrentFeed, f.w->objCurrentCam->feedAt(1));
        QCOMPARE(f.w->objCurrentCam->CurrentIndex, 1);
        f.w->lstCamShows_CellClick(0, 1, 0, 0);
        QCOMPARE(f.played.size(), 1);
        QCOMPARE(f.played[0]->URL, QStringLiteral("http://single/x"));
    }

    void emptySourceShowsMessageRow()
    {
        Fixture f;
        f.server.route(QStringLiteral("/page"), 200, "nothing here");
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.w->lstCamShowsModel->rowCount(), 1);
        QCOMPARE(f.w->lstCamShowsModel->rowAt(0)->cells.value(0), QStringLiteral("No videos found"));
        QVERIFY(f.w->txtStatus->text().startsWith(QStringLiteral("No videos could be loaded.")));
        f.w->lstCamShows_CellClick(0, 1, 0, 0); // the message row never plays
        QVERIFY(f.played.isEmpty());
    }

    void killedLoadNeverReachesTheList()
    {
        Fixture f;
        f.server.route(QStringLiteral("/hang"), FakeResponse::silent());
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        const clsFeedPtr first = f.w->objCurrentCam->feedAt(0);
        first->URL = f.server.url(QStringLiteral("/hang"));
        f.w->displayFeed(0, false);
        QVERIFY(f.server.waitForRequests(2, 5000));
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(1)); // a newer request
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), QStringList{QStringLiteral("Chan")});
        QCOMPARE(f.w->txtStatus->text(), QStringLiteral("Loaded 1 Video"));
        QCOMPARE(first->Names, (QStringList{"One", "Two"})); // the killed run changed nothing
    }

    void categoryAndSearchListTheFirstSource()
    {
        Fixture f;
        f.server.route(QStringLiteral("/cat"), 200, "<n>Cat</n><u>/c</u>");
        f.server.route(QStringLiteral("/find"), 200, "<n>Found</n><u>/f</u>");
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.w->cmbCat->count(), 3);
        f.w->cmbCat->setCurrentIndex(2); // "Sports"
        f.w->cmbCat_Change();
        const clsFeedPtr first = f.w->objCurrentCam->feedAt(0);
        QCOMPARE(first->URL, f.server.url(QStringLiteral("/cat?c=sport")));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), QStringList{QStringLiteral("Cat")});

        f.w->txtAppSearch->setText(QStringLiteral("a b&c"));
        QTest::keyClick(f.w->txtAppSearch, Qt::Key_Enter); // the keypad's Enter does not search
        QCOMPARE(first->URL, f.server.url(QStringLiteral("/cat?c=sport")));
        QTest::keyClick(f.w->txtAppSearch, Qt::Key_Return);
        QCOMPARE(first->URL, f.server.url(QStringLiteral("/find?x=1&q=a%20b%26c")));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), QStringList{QStringLiteral("Found")});
    }
};

CORVANE_TEST(tst_FeedPane)
#include "tst_FeedPane.moc"

#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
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

namespace {

// Channel 7 with a list source (a scraped page) and a single-item source.
struct Fixture {
    testsupport::TempProgramFolder folder;
    testsupport::DialogRecorder dialogs;
    FakeHttpServer server;
    std::unique_ptr<ChannelDbBuilder> db;
    frmMain* w = nullptr;
    QList<clsFeedPtr> played;

    Fixture()
    {
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        feeds::setPlayHandler([this](const clsFeedPtr& f) { played << std::make_shared<clsFeed>(*f); });
        server.route(QStringLiteral("/page"), 200, "<n>One</n><n>Two</n><u>/e 1</u><u>/e2</u>");
        db = std::make_unique<ChannelDbBuilder>();
        addFeed(1, server.url(QStringLiteral("/page")), "Site", true);
        addFeed(2, QStringLiteral("http://single/x"), "Single", false);
        db->exec(db->dbTV(), QStringLiteral("insert into tblData values (?, ?)"),
                 {QStringLiteral("site_nameIdent"), QStringLiteral("between=<n>,</n>")});
        db->exec(db->dbTV(), QStringLiteral("insert into tblData values (?, ?)"),
                 {QStringLiteral("site_fileIdent"), QStringLiteral("between=<u>,</u>")});
        db->exec(db->dbTV(), QStringLiteral("insert into tblData values (?, ?)"),
                 {QStringLiteral("site_videoURL"), QStringLiteral("http://play")});

        w = frmMain::instance();
        for (platform::Job* job : {&w->threadLoad, &w->threadLoadLoading, &w->ThreadFeed}) {
            job->kill();
            job->wait();
        }
        QCoreApplication::processEvents();
        w->bLoading = false;
        w->bFavorite = false;
        w->dbTV = db->dbTV();
    }
    ~Fixture()
    {
        feeds::setPlayHandler({});
        delete frmMain::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void addFeed(int id, const QString& url, const char* source, bool list)
    {
        QVERIFY(db->exec(db->dbTV(),
                         QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_source, feed_list, "
                                        "feed_list_ident, feed_video, feed_catList, feed_catURL, feed_searchURL, "
                                        "feed_QuerySearch, feed_InputCat, feed_inputSearch) "
                                        "values (?, 7, ?, ?, ?, 'Site', 1, ?, ?, ?, ?, 1, 1)"),
                         {id, url, QLatin1String(source), list ? 1 : 0, QStringLiteral("News|news,Sports|sport"),
                          server.url(QStringLiteral("/cat?c=")), server.url(QStringLiteral("/find?x=1")),
                          QStringLiteral("q=")}));
    }

    // What the channel selection does before it lists the first source.
    void selectChannel()
    {
        auto cam = std::make_shared<clsVideo>();
        cam->id = 7;
        cam->Name = QStringLiteral("Chan");
        cam->Type = QStringLiteral("Video");
        w->objCurrentCam = cam;
        QVERIFY(w->PopulateFeeds(cam));
        w->displayFeedSources(cam);
        w->objCurrentFeed = cam->feedAt(0);
        w->displayFeed(0, false);
        const clsFeedPtr first = cam->feedAt(0);
        w->toggleFeedControls(true, QString(), first->InputSearch, first->InputCat, first->CatList, true);
    }

    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < w->lstCamShowsModel->rowCount(); ++r)
            out << w->lstCamShowsModel->rowAt(r)->cells.value(2);
        return out;
    }
    bool idle() const { return !w->ThreadFeed.isRunning(); }
};

} // namespace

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
        QCOMPARE(f.w->txtStatus->text(), QStringLiteral("Loaded 1 Videos"));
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

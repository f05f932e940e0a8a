#include "FeedPaneFixture.h"
#include "TestPictures.h"
#include "TestRegistry.h"

#include "app/modTessaly.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

using testsupport::ChannelDbBuilder;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;

using namespace feedstest;

Q_DECLARE_METATYPE(testsupport::FakeResponse)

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
        // The dispatcher got a copy: the source keeps its page.
        QCOMPARE(f.w->objCurrentFeed->URL, f.server.url(QStringLiteral("/page")));
    }

    void playedSourceListsAgain()
    {
        Fixture f;
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        f.w->lstCamShows_CellClick(1, 1, 0, 0);
        QCOMPARE(f.played.size(), 1);
        QCOMPARE(f.played[0]->URL, QStringLiteral("http://play/e2"));
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(1));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(0));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), (QStringList{"One", "Two"}));
        QCOMPARE(f.fetched(QStringLiteral("/page")).size(), 2);
        QCOMPARE(f.w->txtStatus->text(), QStringLiteral("Loaded 2 Videos"));
        QTest::qWait(200); // a report would be on its way by now
        QVERIFY(f.reports().isEmpty());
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

    // A source whose address is embed HTML plays that HTML as stored: its blanks separate a tag from
    // its attributes, while an address of another source still has them as "%20".
    void embedHtmlSourcePlaysWithItsBlanks()
    {
        Fixture f;
        const QString tag = QStringLiteral("<video src=\"http://v/a b.mp4\" autoplay></video>");
        QVERIFY(f.db->exec(f.db->dbTV(),
                           QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_source, feed_web, "
                                          "feed_embed, feed_video, feed_list) values (3, 7, ?, 'Embed', 1, 1, 0, 0)"),
                           {tag}));
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.w->lstSource->topLevelItemCount(), 3);
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(2));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.w->objCurrentFeed->URL, tag);
        f.w->lstCamShows_CellClick(0, 1, 0, 0);
        QCOMPARE(f.played.size(), 1);
        QCOMPARE(f.played[0]->URL, tag);
    }

    void emptyOrDeadPage_data()
    {
        QTest::addColumn<FakeResponse>("page");
        QTest::addColumn<bool>("reported");
        QTest::newRow("arrived, nothing on it") << FakeResponse(200, "nothing here") << true;
        QTest::newRow("HTTP error") << FakeResponse(500, "<n>Oops</n>") << false;
        QTest::newRow("connection dropped") << FakeResponse::dropped() << false;
    }
    void emptyOrDeadPage()
    {
        QFETCH(FakeResponse, page);
        QFETCH(bool, reported);
        Fixture f;
        f.server.route(QStringLiteral("/page"), page);
        f.selectChannel();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.w->lstCamShowsModel->rowCount(), 1);
        QCOMPARE(f.w->lstCamShowsModel->rowAt(0)->cells.value(0), QStringLiteral("No videos found"));
        QVERIFY(f.w->lstCamShowsModel->rowAt(0)->message);
        f.w->lstCamShows_CellClick(0, 1, 0, 0); // the message row never plays
        QVERIFY(f.played.isEmpty());
        if (reported) {
            QVERIFY(f.w->txtStatus->text().startsWith(QStringLiteral("No videos could be loaded.")));
            QTRY_COMPARE(f.reports().size(), 1);
            QVERIFY(f.reports().at(0).contains(QStringLiteral("channel_id=7&feed_id=&action=Offline")));
        } else {
            // Only a page that arrived can tell the source has no videos.
            QVERIFY(f.w->txtStatus->text().startsWith(QStringLiteral("The page of this source could not be loaded.")));
            QTest::qWait(200);
            QVERIFY(f.reports().isEmpty());
        }
    }

    // Rows come as the page is read and the listing ends without waiting for their pictures, on
    // both roads (the synchronous one hands control back then): a row whose picture is on its way
    // wears the type icon, and the picture, when it comes, goes into that row and into the item's
    // entry of the listed source. A picture of a listing that was replaced changes nothing.
    void rowsComeBeforeTheirPictures_data()
    {
        QTest::addColumn<bool>("synchronous");
        QTest::newRow("listing") << false;
        QTest::newRow("synchronous listing") << true;
    }
    void rowsComeBeforeTheirPictures()
    {
        QFETCH(bool, synchronous);
        Fixture f;
        // Item 1 has no name, so no row: rows and items stand apart. Each picture has a colour of
        // its own; the first comes at once, the others a while after the listing's end.
        const QList<QColor> colours = {Qt::darkCyan, Qt::magenta, Qt::blue, Qt::green};
        for (int i = 0; i < colours.size(); ++i) {
            const QByteArray png = testsupport::pngBytes(160, 120, colours.at(i));
            f.server.route(QStringLiteral("/pic%1.png").arg(i),
                           FakeResponse::delayed(i == 0 ? 0 : 1500, png).header("Content-Type", "image/png"));
        }
        const auto listWith = [&](const QString& firstPicture) {
            f.server.route(QStringLiteral("/page"), 200,
                           QStringLiteral("<n>A</n><n> </n><n>B</n><n>C</n><u>/a</u><u>/x</u><u>/b</u><u>/c</u>"
                                          "<i>%1</i><i>%2</i><i>%3</i><i>%4</i>")
                               .arg(f.server.url(firstPicture), f.server.url(QStringLiteral("/pic1.png")),
                                    f.server.url(QStringLiteral("/pic2.png")),
                                    f.server.url(QStringLiteral("/pic3.png")))
                               .toUtf8());
            if (!synchronous) {
                f.selectChannel();
                QTRY_COMPARE_WITH_TIMEOUT(f.w->txtStatus->text(), QStringLiteral("Loaded 3 Videos"), 10000);
                return;
            }
            auto cam = std::make_shared<clsVideo>();
            cam->id = 7;
            cam->Name = QStringLiteral("Chan");
            cam->Type = QStringLiteral("Video");
            f.w->objCurrentCam = cam;
            QVERIFY(f.w->PopulateFeeds(cam));
            f.w->displayFeedSources(cam);
            f.w->mFeedi = 0;
            f.w->loadFeedNoThread();
            QCOMPARE(f.w->txtStatus->text(), QStringLiteral("Loaded 3 Videos"));
        };
        const auto thumbnail = [&](int row) { return f.w->lstCamShowsModel->rowAt(row)->thumbnail; };
        const auto colourOf = [](const QImage& picture) { return picture.pixelColor(60, 45); };
        const QImage typeIcon = f.w->typeIcon(QStringLiteral("Video"));
        QVERIFY(!typeIcon.isNull());

        listWith(QStringLiteral("/pic0.png"));
        QCOMPARE(f.names(), (QStringList{"A", "B", "C"}));
        QVERIFY(f.w->pbLoading->isHidden());
        QVERIFY(!f.idle()); // the late pictures are still on their way
        QCOMPARE(thumbnail(2), typeIcon);
        const clsFeedPtr listed = f.w->objCurrentCam->feedAt(0);
        QCOMPARE(f.w->objCurrentFeed, listed);
        QVERIFY(listed->Images.at(3).isNull()); // the row's stand-in is not the item's picture
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        const QList<int> items = {0, 2, 3};
        for (int row = 0; row < items.size(); ++row) {
            QCOMPARE(colourOf(thumbnail(row)), colours.at(items.at(row)));
            QCOMPARE(listed->Images.at(items.at(row)), thumbnail(row));
        }
        // The synchronous road asks every item's picture, with a row or not.
        if (synchronous)
            QCOMPARE(colourOf(listed->Images.at(1)), colours.at(1));
        else
            QVERIFY(listed->Images.at(1).isNull());
        QCOMPARE(f.w->txtStatus->text(), QStringLiteral("Loaded 3 Videos"));

        // A newer listing drops whatever the older one still had to show: the other source's one
        // row is item 0 too.
        listWith(QStringLiteral("/pic1.png"));
        const clsFeedPtr replaced = f.w->objCurrentCam->feedAt(0);
        QCOMPARE(thumbnail(0), typeIcon);
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(1));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QTest::qWait(2000); // the late pictures of the replaced listing have come and gone
        QCOMPARE(f.names(), QStringList{QStringLiteral("Chan")});
        QCOMPARE(thumbnail(0), typeIcon);
        // What was not shown stays to be asked again when that source is listed again.
        QVERIFY(replaced->Images.at(0).isNull());
    }

    void channelWithoutSourcesEndsTheRunningLoad()
    {
        Fixture f;
        f.server.route(QStringLiteral("/page"), FakeResponse::delayed(800, "nothing here"));
        f.selectChannel();
        QVERIFY(f.server.waitForRequests(1, 5000));
        // What the channel selection does for a channel that has no source.
        auto bare = std::make_shared<clsVideo>();
        bare->id = 8;
        f.w->objCurrentCam = bare;
        QVERIFY(f.w->PopulateFeeds(bare));
        f.w->objCurrentFeed = bare->feedAt(0);
        QVERIFY(!f.w->objCurrentFeed);
        QVERIFY(f.idle());
        QTest::qWait(1200); // the page of the earlier channel has come and gone
        QVERIFY(!f.w->objCurrentFeed);
        QCOMPARE(f.w->lstCamShowsModel->rowCount(), 0);
        QVERIFY(f.w->pbLoading->isHidden());
        QVERIFY(f.reports().isEmpty());
    }

    // A channel-list load that clears the current channel ends its listing: nothing of that listing
    // reaches the window afterwards, and its source never becomes current again.
    void listLoadEndsTheListingOfTheChannelItClears_data()
    {
        QTest::addColumn<bool>("home");
        QTest::addColumn<FakeResponse>("page");
        QTest::addColumn<bool>("rowsFirst"); // the listing's rows are there before the load
        const FakeResponse late = FakeResponse::delayed(800, "<n>One</n><n>Two</n><u>/a</u><u>/b</u>");
        QTest::newRow("browse view, page comes late") << false << late << false;
        QTest::newRow("browse view, page never answers") << false << FakeResponse::silent() << false;
        QTest::newRow("home view, page comes late") << true << late << false;
        QTest::newRow("home view, rows came before") << true << late << true;
        QTest::newRow("browse view, rows came before") << false << late << true;
    }
    void listLoadEndsTheListingOfTheChannelItClears()
    {
        QFETCH(bool, home);
        QFETCH(FakeResponse, page);
        QFETCH(bool, rowsFirst);
        Fixture f;
        f.server.route(QStringLiteral("/page"), page);
        f.selectChannel();
        QVERIFY(f.server.waitForRequests(1, 5000));
        if (rowsFirst)
            QTRY_VERIFY_WITH_TIMEOUT(f.w->lstCamShowsModel->rowCount() >= 1, 20000);
        else
            QVERIFY(!f.idle());
        f.w->bHome = home;
        if (home)
            f.w->runThreadLoadLoading();
        else
            f.w->loadCams(QString(), QStringLiteral("Radio"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->threadLoad.isRunning() && !f.w->threadLoadLoading.isRunning(), 10000);
        const QString status = f.w->txtStatus->text();
        QCOMPARE(status, QStringLiteral("Loaded 0 Channels"));
        QVERIFY(f.idle());
        // Whatever the listing still posts once its body has returned arrives now, and must change nothing.
        QVERIFY(f.w->ThreadFeed.wait(5000));
        QCoreApplication::processEvents();
        QCOMPARE(f.w->txtStatus->text(), status);
        QCOMPARE(f.w->lstCamShowsModel->rowCount(), 0);
        QVERIFY(!f.w->objCurrentCam);
        QVERIFY(!f.w->objCurrentFeed);
        QVERIFY(f.w->pbLoading->isHidden());
        QVERIFY(f.reports().isEmpty());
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
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(1));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.w->cmbCat->count(), 3);
        f.w->cmbCat->setCurrentIndex(2); // "Sports"
        f.w->cmbCat_Change();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.fetched(QStringLiteral("/cat")), QStringList{QStringLiteral("/cat?c=sport")});
        QCOMPARE(f.names(), QStringList{QStringLiteral("Cat")});
        const clsFeedPtr first = f.w->objCurrentCam->feedAt(0);
        QCOMPARE(f.w->objCurrentFeed, first);
        QCOMPARE(first->URL, f.server.url(QStringLiteral("/page")));

        // "Default" is the source's own page, not the last category; its row speaks the language
        // chosen since it was filled, and is still that row.
        modLanguages::detail::setLangData({QStringLiteral("<MSG_DEFAULT>Standard</MSG_DEFAULT>")});
        modLanguages::translateForm(f.w, QStringLiteral("FRMMAIN"));
        QCOMPARE(f.w->cmbCat->itemText(0), QStringLiteral("Standard"));
        f.w->cmbCat->setCurrentIndex(0);
        f.w->cmbCat_Change();
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), (QStringList{"One", "Two"}));
        modLanguages::detail::setLangData({});

        f.w->txtAppSearch->setText(QStringLiteral("a b&c"));
        QTest::keyClick(f.w->txtAppSearch, Qt::Key_Enter); // the keypad's Enter does not search
        QVERIFY(f.fetched(QStringLiteral("/find")).isEmpty());
        QTest::keyClick(f.w->txtAppSearch, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.fetched(QStringLiteral("/find")), QStringList{QStringLiteral("/find?x=1&q=a%20b%26c")});
        QCOMPARE(f.names(), QStringList{QStringLiteral("Found")});

        // The source chosen before the search can be chosen again.
        f.w->lstSource->setCurrentItem(f.w->lstSource->topLevelItem(1));
        QTRY_VERIFY_WITH_TIMEOUT(f.idle(), 10000);
        QCOMPARE(f.names(), QStringList{QStringLiteral("Chan")});
        QCOMPARE(f.w->objCurrentFeed, f.w->objCurrentCam->feedAt(1));
    }
};

CORVANE_TEST(tst_FeedPane)
#include "tst_FeedPane.moc"

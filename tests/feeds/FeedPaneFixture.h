#pragma once
// A main window with channel 7 (a list source whose page a local server gives, and a single-item
// source) in a channel database of its own, plays recorded instead of played.
#include "ChannelDbBuilder.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"

#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "playback/modTV_play.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"

#include <QTest>
#include <QTimer>
#include <memory>

namespace feedstest {

using testsupport::ChannelDbBuilder;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;

// Channel 7 with a list source (a scraped page) and a single-item source.
struct Fixture {
    testsupport::TempProgramFolder folder;
    testsupport::DialogRecorder dialogs;
    FakeHttpServer server;
    std::unique_ptr<ChannelDbBuilder> db;
    frmMain* w = nullptr;
    QList<clsFeedPtr> played;
    QString oldService;

    Fixture()
    {
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modTV::setPlayHandler([this](const clsFeedPtr& f) { played << std::make_shared<clsFeed>(*f); });
        server.route(QStringLiteral("/page"), 200, "<n>One</n><n>Two</n><u>/e 1</u><u>/e2</u>");
        // Usage reports go to the local server too.
        server.route(QStringLiteral("/asp/channelupdate.asp"), 200, "OK");
        oldService = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = server.url(QString());
        db = std::make_unique<ChannelDbBuilder>();
        addFeed(1, server.url(QStringLiteral("/page")), "Site", true);
        addFeed(2, QStringLiteral("http://single/x"), "Single", false);
        db->exec(db->dbTV(), QStringLiteral("insert into tblData values (?, ?)"),
                 {QStringLiteral("site_nameIdent"), QStringLiteral("between=<n>,</n>")});
        db->exec(db->dbTV(), QStringLiteral("insert into tblData values (?, ?)"),
                 {QStringLiteral("site_fileIdent"), QStringLiteral("between=<u>,</u>")});
        db->exec(db->dbTV(), QStringLiteral("insert into tblData values (?, ?)"),
                 {QStringLiteral("site_videoURL"), QStringLiteral("http://play")});
        db->exec(db->dbTV(), QStringLiteral("insert into tblData values (?, ?)"),
                 {QStringLiteral("site_imageIdent"), QStringLiteral("between=<i>,</i>")});

        w = frmMain::instance();
        // The start-up load of the channel list would set bLoading in the middle of a slow test,
        // and a listing's end then leaves the status line alone.
        w->timStart->stop();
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
        modTV::setPlayHandler({});
        modHalvern::hvChannelDBURL = oldService;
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
    // The usage reports that reached the service, as request targets.
    QStringList reports() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            if (r.path().endsWith(QLatin1String("channelupdate.asp")))
                out << QString::fromUtf8(r.target);
        return out;
    }
    // The pages fetched for listings, as request targets, in order.
    QStringList fetched(const QString& prefix) const
    {
        QStringList out;
        for (const auto& r : server.requests())
            if (r.path().startsWith(prefix))
                out << QString::fromUtf8(r.target);
        return out;
    }
};

} // namespace feedstest

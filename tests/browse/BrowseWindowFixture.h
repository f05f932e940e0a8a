#pragma once
// The real main window over a small channel database, driven through its toolbar and controls.
#include "BrowseFixture.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "StoreLock.h"
#include "TempProgramFolder.h"

#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modProgramSpecific_main.h"
#include "platform/SqlConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

namespace browsetest {

// Alpha (featured; three feeds, one offline, one for the US only), Amber (offline), Aqua (a feed
// for "UK, US"), Atlas (UK and DE feeds only), Axe (featured, already opened) and the radio
// channel Rad. The viewer hides content outside the US.
struct Window {
    testsupport::TempProgramFolder folder;
    testsupport::DialogRecorder dialogs;
    testsupport::FakeHttpServer server;
    std::unique_ptr<testsupport::ChannelDbBuilder> db;
    frmMain* w = nullptr;
    QString oldService;

    Window()
    {
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        server.route(QStringLiteral("/asp/channelupdate.asp"), 200, "OK");
        oldService = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = server.url(QString());
        db = std::make_unique<testsupport::ChannelDbBuilder>();
        addChan(*db, {1, "Alpha", "TV", "", "", "", false, true});
        addFeed(*db, {11, 1});
        addFeed(*db, {12, 1, "All", true});
        addFeed(*db, {13, 1, "US"});
        addChan(*db, {2, "Amber", "TV", "", "", "", false, false, true});
        addFeed(*db, {21, 2});
        addChan(*db, {3, "Atlas"});
        addFeed(*db, {31, 3, "UK"});
        addFeed(*db, {32, 3, "DE"});
        addChan(*db, {4, "Axe", "TV", "", "", "", false, true});
        addFeed(*db, {41, 4});
        addChan(*db, {5, "Rad", "Radio"});
        addFeed(*db, {51, 5});
        addChan(*db, {6, "Aqua"});
        addFeed(*db, {61, 6, "UK, US"});
        setData(*db, db->dbTVUSER(), "Axe", "1");
        modTessaly::savePrefsData(QStringLiteral("chkHideContent"), QStringLiteral("True"));
        modTessaly::savePrefsData(QStringLiteral("cmbCountry"), QStringLiteral("US-United States"));
        startWindow();
    }
    ~Window()
    {
        modHalvern::hvChannelDBURL = oldService;
        endWindow();
    }

    // The program ends and starts again over the same files.
    void restart()
    {
        endWindow();
        startWindow();
    }
    void endWindow()
    {
        delete frmMain::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void startWindow()
    {
        w = frmMain::instance();
        w->timStart->stop();
        for (platform::Job* job : {&w->threadLoad, &w->threadLoadLoading, &w->ThreadFeed}) {
            job->kill();
            job->wait();
        }
        QCoreApplication::processEvents();
        w->dbTV = db->dbTV();
        w->dbTVUSER = db->dbTVUSER();
        w->bHome = false;
        w->bLoading = false;
        w->lstCamsModel->clear();
    }

    // A toolbar item, as a click on it.
    void click(const char* item) { modProgramSpecific::handleTbMainClick(QLatin1String(item)); }

    bool load(const QString& search, const QString& category)
    {
        w->loadCams(search, category);
        return waitIdle();
    }
    // Both list loaders have ended and their results are on screen.
    bool waitIdle()
    {
        QElapsedTimer t;
        t.start();
        while ((w->threadLoad.isRunning() || w->threadLoadLoading.isRunning()) && t.elapsed() < 10000)
            QTest::qWait(5);
        return !w->threadLoad.isRunning() && !w->threadLoadLoading.isRunning();
    }
    bool waitFor(const platform::Job& job)
    {
        QElapsedTimer t;
        t.start();
        while (job.isRunning() && t.elapsed() < 10000)
            QTest::qWait(5);
        return !job.isRunning();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < w->lstCamsModel->rowCount(); ++r)
            out << w->lstCamsModel->cellText(r, 0);
        return out;
    }
    void select(int row) { w->lstCams->setCurrentIndex(w->lstCamsModel->index(row, 0)); }
    QStringList reports() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out << QString::fromUtf8(r.target);
        return out;
    }
};

// A copy of the channel database that another connection holds locked: a load pointed at it
// waits (within the busy time-out) until release(), so a test decides when that load ends.
struct LockedCopy {
    QString path;
    std::unique_ptr<testsupport::StoreLock> lock;

    explicit LockedCopy(const Window& f) : path(f.db->folder() + QStringLiteral("/locked.DAT"))
    {
        QFile::remove(path);
        QFile::copy(f.db->dbTV(), path);
        lock = std::make_unique<testsupport::StoreLock>(path, testsupport::StoreLock::Exclusive);
    }
    ~LockedCopy() { release(); }
    void release() { lock.reset(); }
};

} // namespace browsetest

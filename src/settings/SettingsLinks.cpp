#include "SettingsLinks.h"

#include "app/showWindow.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UpdateRunner.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modProgramSpecific_main.h"
#include "playback/modTV_play.h"

namespace settingsLinks {

namespace {
channeldb::TVDatabases s_databases; // until the main window holds them
} // namespace

channeldb::TVDatabases& standInDatabases()
{
    return s_databases;
}

void showMainWindow()
{
    showWindow(frmMain::instance());
}

// A change of region makes the main window's channel snapshot stale.
void killCamCache()
{
    if (frmMain::exists())
        frmMain::instance()->killCamCache();
}

// The main window holds the databases once it exists; before that (the translator export, tests)
// the stand-in does.
static channeldb::TVDatabases& databases()
{
    return frmMain::exists() ? static_cast<channeldb::TVDatabases&>(*frmMain::instance()) : s_databases;
}

void switchUser(const QString& user)
{
    channeldb::TVDatabases& db = databases();
    db.dbCreateDBTVUser(user);
    // The channel lists read the marks from the channel database: from now on they are this user's,
    // also when an update running now ends.
    db.MarkFavorites();
    channeldb::UpdateRunner::instance().setUserDatabase(db.dbTVUSER);
    if (frmMain::exists())
        frmMain::instance()->userSwitched();
}

QString channelDatabase()
{
    return databases().dbTV;
}

QString userDatabase()
{
    return databases().dbTVUSER;
}

void launchFeed(clsFeedPtr feed, QWidget* origin)
{
    modTV::launchFeed(feed, origin);
}

void testFeed(clsFeedPtr feed, QWidget* origin, std::function<void()> ended)
{
    modTV::testFeed(feed, origin, std::move(ended));
}

void handleMenu(const QString& command)
{
    modProgramSpecific::handleMenu(command);
}

} // namespace settingsLinks

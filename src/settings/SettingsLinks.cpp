#include "SettingsLinks.h"

#include "MediaSoftware.h"
#include "app/showWindow.h"
#include "channeldb/TVDatabases.h"
#include "frmSetup.h"
#include "mainwindow/frmMain.h"
#include "platform/Dialogs.h"

namespace settingsLinks {

namespace {
std::function<void(const clsFeedPtr&)> s_launchHandler;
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

void killCamCache() {}

void switchUser(const QString& user)
{
    s_databases.dbCreateDBTVUser(user);
}

QString channelDatabase()
{
    return s_databases.dbTV;
}

QString userDatabase()
{
    return s_databases.dbTVUSER;
}

void launchFeed(const clsFeedPtr& feed)
{
    if (s_launchHandler)
        s_launchHandler(feed);
}

void handleMenu(const QString& command)
{
    const QUrl page = mediaSoftware::componentPage(command);
    if (page.isValid()) {
        platform::openUrl(page);
        return;
    }
    if (command.compare(QLatin1String("mnuSetup"), Qt::CaseInsensitive) == 0)
        showWindow(frmSetup::instance());
}

void setLaunchHandler(std::function<void(const clsFeedPtr&)> handler)
{
    s_launchHandler = std::move(handler);
}

} // namespace settingsLinks

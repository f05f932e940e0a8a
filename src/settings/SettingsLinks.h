#pragma once
// What the settings windows use of the main window and the players, in one place.
#include "channeldb/TVDatabases.h"
#include "channeldb/clsFeed.h"

#include <QString>
#include <functional>

class QWidget;

namespace settingsLinks {

// Shows the main window, creating it when needed.
void showMainWindow();
// Empties the main window's channel snapshot (only when the main window exists).
void killCamCache();
// Makes user the main window's current user: its database file is located and created, and its
// favourites and own ratings become the ones the channel lists show (also after an update that is
// running now) and the ones on screen: the main window loads its list again.
void switchUser(const QString& user);
// The main window's channel database and current user database.
QString channelDatabase();
QString userDatabase();
// Plays a source in the player its flags choose. Taken by value: a play may wait while the window
// that holds the caller's pointer is closed. A play still looking for its video when origin closes
// is called off.
void launchFeed(clsFeedPtr feed, QWidget* origin = nullptr);
// The same for a source tried out before it is submitted: the play reports nothing to the service,
// and ended is called once it has opened, failed or been stopped.
void testFeed(clsFeedPtr feed, QWidget* origin, std::function<void()> ended);
// Opens a media component's page ("mnuFlash", "mnuFlip", "mnuQuicktime", "mnuWMP") or shows the
// preferences window ("mnuSetup"); other commands do nothing.
void handleMenu(const QString& command);

// The databases the links use while no main window exists (tests set them here).
channeldb::TVDatabases& standInDatabases();

} // namespace settingsLinks

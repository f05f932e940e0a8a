#pragma once
// The main window's side of the program-specific module: the letter bar's layout, the toolbar
// commands of this program and the plug-in download pages.
#include <QString>
#include <QStringList>

namespace modProgramSpecific {

// Shows or hides the letter bar with its label and lays the channel list out again, so that it
// keeps its bottom edge.
void showSegment(bool show);
// The program's own toolbar items: Home, the eight browse items, Add, Update, Settings.
void handleTbMainClick(const QString& name);
// The plug-in buttons of the settings windows (and "mnuSetup").
void handleMenu(const QString& name);
// The rows of the moderation panel's region list: "All-All countries", the regions of the country
// list in code order (regionRowsInCodeOrder), "Other-Not listed".
QStringList regionList();

} // namespace modProgramSpecific

#pragma once
// The brand's rotating banner above the main window's content area.
#include "mainwindow/clsBanner.h"

#include <QList>

namespace modBanner {

// Top and left of the content area when the main window opened, before a banner moves it.
extern int iOrigTop;
extern int iOrigLeft;

// Runs at the main window's opening: decides from the brand switches whether the banner runs,
// fetches the banner list, shows the first banner and starts the rotation.
void startBanner();

} // namespace modBanner

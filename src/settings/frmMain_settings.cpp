// The preferences window and the content submission window, as the main window opens them.
#include "mainwindow/frmMain.h"

void frmMain::showSetupWindow() {}

void frmMain::showAddWindow() {}

// The preferences window and the content submission window, as the main window opens them.
#include "app/showWindow.h"
#include "mainwindow/frmMain.h"
#include "settings/frmAdd.h"
#include "settings/frmSetup.h"

void frmMain::showSetupWindow()
{
    showWindow(frmSetup::instance());
}

void frmMain::showAddWindow()
{
    showWindow(frmAdd::instance());
}

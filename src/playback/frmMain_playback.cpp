// Playback: the threaded play dispatch (nothing starts it).
#include "mainwindow/frmMain.h"

void frmMain::thrFeed_Run(platform::JobContext&) {}

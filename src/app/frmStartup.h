#pragma once
#include "platform/SingleWindow.h"

#include <QMainWindow>

// The hidden start-up window: created once, never shown, never closed. Its doOpen is the first-run
// decision, re-entered by the agreement's Next and the language chooser's OK.
class frmStartup : public QMainWindow, public platform::SingleWindow<frmStartup> {
    Q_OBJECT
public:
    frmStartup();
    void Event_Open();
    // Shows the one window that comes next on the start-up road and returns at once.
    void doOpen();
    void continueLoad();
};

#pragma once
#include "platform/SingleWindow.h"

#include <QDialog>

// The about window.
class frmAbout : public QDialog, public platform::SingleWindow<frmAbout> {
    Q_OBJECT
public:
    frmAbout();
    void Event_Open();
};

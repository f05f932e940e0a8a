#pragma once
// The movie window: one movie player filling the window, for media files and streams.
#include "MoviePlayer.h"
#include "platform/SingleWindow.h"

#include <QMainWindow>

class frmPlayerVideoQT : public QMainWindow, public platform::SingleWindow<frmPlayerVideoQT> {
    Q_OBJECT
public:
    frmPlayerVideoQT();

    MoviePlayer* MoviePlayer1;

    void Event_Open();

protected:
    void closeEvent(QCloseEvent* event) override;
};

#pragma once
// The web player window: one HTML viewer filling the window. Pages and the Embedded Media page
// play here.
#include "HTMLViewer.h"
#include "channeldb/clsFeed.h"
#include "platform/SingleWindow.h"

#include <QMainWindow>

class QTimer;

class frmPlayerWeb : public QMainWindow, public platform::SingleWindow<frmPlayerWeb> {
    Q_OBJECT
public:
    frmPlayerWeb();

    HTMLViewer* HTMLViewer1;
    QTimer* timClose; // Escape closes the window
    QTimer* timLoad;  // one reload with escaped blanks, a second after creation

    // The source whose address was loaded directly; null while the Embedded Media page shows.
    clsFeedPtr tempFeed;

    void Event_Open();
    void timClose_Action();
    void timLoad_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
};

#pragma once
#include "platform/SingleWindow.h"

#include <QWidget>

class QLabel;
class QTimer;

// The splash: shown at the end of the start-up checks; after three seconds it hides itself and
// opens the region window (first run) or the main window. It stays hidden for the rest of the run.
// It has no frame (so no close box), and a close asked for before its time changes nothing.
class frmSplash : public QWidget, public platform::SingleWindow<frmSplash> {
    Q_OBJECT
public:
    frmSplash();

    QLabel* imgSplash;
    QTimer* timSplash;

    void Event_Open();
    void timSplash_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
};

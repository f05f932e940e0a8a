#pragma once
#include "platform/SingleWindow.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The first-run region window ("Getting Started"). Leaving it, by Next or by its close box, marks
// the region step done and opens the main window.
class frmLocation : public QWidget, public platform::SingleWindow<frmLocation> {
    Q_OBJECT
public:
    frmLocation();

    QLabel* lblIntro;
    QPushButton* cmdNext;

    void Event_Open();
    void cmdNext_Action();
    void Event_Close();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_left = false;
};

#pragma once
#include "platform/SingleWindow.h"

#include <QMainWindow>

class QMenuBar;
class QTreeWidget;

// The main window. Closing it ends the program.
class frmMain : public QMainWindow, public platform::SingleWindow<frmMain> {
    Q_OBJECT
public:
    frmMain();

    QMenuBar* MenuBar1;
    QTreeWidget* lstCams;     // channels, 9 columns
    QTreeWidget* lstSource;   // sources of the selected channel, 1 column
    QTreeWidget* lstCamShows; // episodes of the current source, 5 columns

    void Event_Open();
    // Column headings of the three lists, from the MSG_COL messages.
    Q_INVOKABLE void initListColumns(); // also called by translateForm("FRMMAIN")

protected:
    void closeEvent(QCloseEvent* event) override;
};

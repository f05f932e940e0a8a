#pragma once
#include "platform/SingleWindow.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// The language chooser: a pick loads the language at once; OK stores it and, when the start-up
// road opened the chooser, hands back to the start-up decision.
class frmLangs : public QWidget, public platform::SingleWindow<frmLangs> {
    Q_OBJECT
public:
    frmLangs();

    QLabel* lblLanguage;
    QComboBox* cmbLang;
    QPushButton* cmdOK;
    QLabel* imgBanner;
    QLabel* txtProgramName;

    void Event_Open();
    void cmbLang_Change();
    void cmdOK_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
};

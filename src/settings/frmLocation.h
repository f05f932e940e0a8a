#pragma once
// "Getting Started": the first-run tour (region, VPN, media software). Every control stores its
// preference at once; leaving the window, by Close or by its close box, marks the step done and
// opens the main window.
#include "platform/SingleWindow.h"

#include <QWidget>

class MarkCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

class frmLocation : public QWidget, public platform::SingleWindow<frmLocation> {
    Q_OBJECT
public:
    frmLocation();

    bool bLoading = false;

    QPushButton* cmdNext;
    QLabel* lblVPN211;
    QTabWidget* TabPanel1;
    QLabel* lblBlock;
    QLabel* StaticText2;
    QComboBox* cmbCountry;
    QCheckBox* chkHideContent;
    QPushButton* cmdVPN;
    QLabel* lblVPN;
    QLabel* lblVPN2;
    QLabel* lblVPN21;
    MarkCanvas* imgWMP;
    QPushButton* cmdWMP;
    MarkCanvas* imgQuicktime;
    QPushButton* cmdQuicktime;
    MarkCanvas* imgFlip4Mac;
    QPushButton* cmdFilp4Mac;
    QPushButton* BevelButton1;
    QPushButton* cmdAdobe;
    QLabel* lblDoubt;

    void cmdNext_Action();
    void cmbCountry_Change();
    void chkHideContent_Action();
    void cmdVPN_Action();
    void cmdWMP_Action();
    void cmdQuicktime_Action();
    void cmdFilp4Mac_Action();
    void BevelButton1_Action();
    void cmdAdobe_Action();
    void Event_Open();
    // After a change of language: the region names read in it.
    Q_INVOKABLE void retranslateTexts();
    void Event_Close();
    void configure();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_left = false;
};

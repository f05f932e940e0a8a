#pragma once
#include "platform/SingleWindow.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The user agreement of the first run: Next (enabled by ticking the box) records the acceptance
// and hands back to the start-up decision; Cancel and the close box end the program.
class frmAgreement : public QWidget, public platform::SingleWindow<frmAgreement> {
    Q_OBJECT
public:
    frmAgreement();

    QPushButton* cmdNext;
    QPushButton* cmdCancel;
    QLabel* imgBanner;
    QLabel* txtAgree;
    QPlainTextEdit* txtEULA;
    QCheckBox* chkUser;

    void Event_Open();
    void cmdNext_Action();
    void cmdCancel_Action();
    void chkUser_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_accepted = false;
};

#pragma once
#include "platform/SingleWindow.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// The language chooser. A language chosen from the list, or typed and confirmed with Return,
// is loaded at once and the chooser and the window that opened it are translated again; OK
// stores the choice and, when the start-up road opened the chooser, hands back to it.
class frmLangs : public QWidget, public platform::SingleWindow<frmLangs> {
    Q_OBJECT
public:
    frmLangs();

    QLabel* lblLanguage;
    QComboBox* cmbLang;
    QPushButton* cmdOK;
    QPushButton* cmdUpdates;
    QPushButton* cmdTrans;
    QLabel* imgBanner;
    QLabel* txtProgramName;
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QLabel* lblSource;

    void Event_Open();
    void cmbLang_Change();
    void cmdOK_Action();
    void cmdUpdates_Action();
    void cmdTrans_Action();
    void PushButton1_Action();
    void PushButton2_Action();
    // The translation-file service reports a newer version of Localization.xml. With cancelled,
    // it tells whether the wait for the service was ended before its reply (Escape, a close).
    bool newLangVersion(bool* cancelled = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setSourceLabel();
    // Picks the name in the field when one was typed since the window opened or the last pick.
    void pickTyped();
    QString m_lastPick;   // the language loaded by the last pick, so a repeated signal loads nothing
    QString m_openedWith; // the language of the run when the window opened
    bool m_typed = false; // a name was typed into the field since the window opened or the last pick
};

#pragma once
// The "Preferences" window: region, home list, players, picture cache, users and media software.
// It has no OK or Cancel: each control stores its preference row the moment it changes.
#include "platform/SingleWindow.h"

#include <QWidget>

class MarkCanvas;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class frmSetup : public QWidget, public platform::SingleWindow<frmSetup> {
    Q_OBJECT
public:
    frmSetup();

    bool bLoading = false;

    QTabWidget* TabPanel1;
    // Location
    QGroupBox* grpLocation;
    QLabel* lblBlock;
    QCheckBox* chkHideContent;
    QComboBox* cmbCountry;
    QLabel* StaticText2;
    QGroupBox* GroupBox2;
    QLabel* lblVPN2;
    QLabel* lblVPNs;
    QPushButton* PushButton1;
    // Software
    QGroupBox* grpSoftware;
    QPushButton* cmdAdobe;
    QPushButton* cmdWMP;
    QPushButton* cmdQuicktime;
    QPushButton* cmdFilp4Mac;
    MarkCanvas* imgFlip4Mac;
    MarkCanvas* imgQuicktime;
    MarkCanvas* imgWMP;
    QPushButton* BevelButton1;
    QLabel* lblDoubt;
    // Options
    QCheckBox* chkCacheAll;
    QCheckBox* chkCacheFav;
    QCheckBox* chkFavorites;
    QCheckBox* chkFeatured;
    QCheckBox* chkFullscreen2;
    QCheckBox* chkFullscreen;
    // Users
    QPushButton* cmdOK;
    QPushButton* cmdOK1;
    QComboBox* cmbUser;
    QLineEdit* txtAddUser;
    QLabel* StaticText3;
    QLabel* StaticText1;
    QLabel* Label1;

    void chkHideContent_Action();
    void cmbCountry_Change();
    void PushButton1_Action();
    void cmdAdobe_Action();
    void cmdWMP_Action();
    void cmdQuicktime_Action();
    void cmdFilp4Mac_Action();
    void BevelButton1_Action();
    void chkCacheAll_Action();
    void chkCacheFav_Action();
    void chkFavorites_Action();
    void chkFeatured_Action();
    void chkFullscreen2_Action();
    void chkFullscreen_Action();
    void cmdOK_Action();
    void cmdOK1_Action();
    void cmbUser_Change();
    void Event_Open();
    void configure();
    bool saveUsers(); // false when the store did not take the list
    // After a change of language: the default user's row and the region names read in it.
    Q_INVOKABLE void retranslateTexts();

private:
    // Adds a new user (name checked, not listed yet; rows: the list as it stands) and tells the outcome.
    void addUser(const QString& name, const QStringList& rows);
    void fillUsers();
    void showCurrentUser();
    // Makes the user shown in cmbUser the current user. False when it is not (the user was told,
    // and the box shows the user in force again where the store kept the switch from happening).
    bool chooseUser();
    // The same, telling nothing: what kept the switch from happening, for the caller to tell.
    struct UserChoice {
        enum Outcome { Chosen, Refused, NotMade, NotSaved } outcome = Chosen;
        QString why;     // Refused: the refusal; NotSaved: the store's reason
        QString path;    // NotMade: the user's data file
        QString inForce; // the current user as the box names it
    };
    UserChoice switchToShownUser();
};

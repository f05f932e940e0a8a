#pragma once
// "Add Content": suggest a page to the channel-database service (upper half), or describe a
// channel with one source, test-play it and submit it (lower half). Created hidden; shown on demand.
#include "channeldb/clsFeed.h"
#include "platform/SingleWindow.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class frmAdd : public QWidget, public platform::SingleWindow<frmAdd> {
    Q_OBJECT
public:
    frmAdd();

    clsFeedPtr tempFeed; // the source of the last Test First

    // Upper half
    QLabel* StaticText2;
    QGroupBox* GroupBox1;
    QLabel* lblName1;
    QLineEdit* txtURLSend;
    QLabel* lblName11;
    QPlainTextEdit* taDesc;
    QPushButton* cmdSend;
    // Lower half
    QLabel* StaticText1;
    QGroupBox* frmStep[2] = {};
    QRadioButton* rbObject[5] = {};
    QLabel* lblName;
    QLineEdit* txtName;
    QLabel* lblURL;
    QLineEdit* txtURL;
    QLabel* lblCats;
    QLineEdit* txtCats;
    QLabel* lblDescr;
    QLineEdit* txtDescr;
    QLabel* lblLangs;
    QLineEdit* txtLangs;
    QLabel* lblImage;
    QLineEdit* txtImage;
    // Bottom row
    QPushButton* cmdCancel;
    QPushButton* cmdRevert;
    QPushButton* cmdTest;
    QPushButton* cmdSave;
    QLabel* txtStatus; // what a request waits for, while it waits

    void Event_Open();
    // After a change of language: the example cues and a test's waiting line read in it.
    Q_INVOKABLE void retranslateTexts();
    void checkEnable();
    void checkEnable1();
    void Revert();
    void rbObject_Action(int index);
    void cmdRevert_Action();
    void cmdCancel_Action();
    void cmdSend_Action();
    void cmdTest_Action();
    void cmdSave_Action();
    // The chosen kind (radio index), -1 for none.
    int chosenKind() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The five fields Test First needs are filled in.
    bool describedEnough() const;
    // The kind and the six fields, as Save would submit them.
    QStringList described() const;
    void testEnded();

    QButtonGroup* m_kinds;
    bool m_testing = false; // a Test First play has not ended yet
    bool m_revertedWhileTesting = false;
    QString m_testStatus; // what txtStatus says while it runs
};

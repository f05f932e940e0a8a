#pragma once
// The "Connection Settings" window: how the program's own downloads reach the network (no proxy,
// automatic, or a manual HTTP proxy with an optional user name and password), saved the moment a
// control changes, and a connection test that shows the fetch's log and the fetched page.
#include "platform/SingleWindow.h"

#include <QTextBrowser>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Two small arrow buttons side by side vertically, as the platform's up/down arrows control.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void up();
    void down();

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

// Shows a fetched page as inert text: it loads no resource, local or remote, and follows no link.
class SafeHtmlViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeHtmlViewer(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // Shows the text of a page (platform::pageText): its markup is read but never laid out (a few
    // nested tables would hold the window for minutes), and a bounded part of the text is shown.
    void showPage(const QString& page);
};

class frmProxy : public QWidget, public platform::SingleWindow<frmProxy> {
    Q_OBJECT
public:
    frmProxy();

    void Event_Open();
    void saveProxy();

    // Controls, named as the window names them. rbProxy has the members 0, 1 and 3.
    QGroupBox* grpProxy;
    QRadioButton* rbProxy[4] = {};
    QGroupBox* grpManual;
    QLabel* lblPassword;
    QLabel* lblUsername;
    QLabel* lblPort;
    QLabel* lblProxy;
    UpDownArrows* UpDownArrows1;
    QCheckBox* chkAuth;
    QLineEdit* txtServer;
    QLineEdit* txtPort;
    QLineEdit* txtUser;
    QLineEdit* txtPass;
    QLabel* txtStatus;
    QGroupBox* grpTest;
    QPushButton* cmdGO;
    QLabel* lblURL;
    SafeHtmlViewer* HTMLViewer1;
    QLineEdit* txtURL;
    QPlainTextEdit* ta1;

    void rbProxy_Action(int index);
    void UpDownArrows1_Down();
    void UpDownArrows1_Up();
    void chkAuth_Action();
    void txtServer_KeyUp();
    void txtPort_KeyUp();
    void txtUser_KeyUp();
    void txtPass_KeyUp();
    void cmdGO_Action();
    // After a change of language: the line that names the proxy mode reads in it.
    Q_INVOKABLE void retranslateTexts();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The line that names the mode of rbProxy[index] (and, for the manual mode, whether it is on).
    void showModeStatus(int index);
    void stepPort(int delta);
    // Saves a field's text under key; a text the store refuses (told by the store) is taken back,
    // so the field shows what is stored. True when saved.
    bool saveField(QLineEdit* field, const QString& key, const QString& defaultValue);
    // The manual proxy's fields as stored.
    void showStoredFields();
    bool m_showingStored = false; // a refused mode is being taken back: nothing to save
};

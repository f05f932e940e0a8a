#pragma once
// The help window: shows the help page built from the language files in a viewer that runs no
// scripts, loads nothing from disk or network and follows the page's own contents links.
#include "platform/SingleWindow.h"

#include <QTextBrowser>
#include <QWidget>

// A viewer for our own generated page: no resources are loaded, in-page links scroll, web links
// open in the default browser.
class HelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void followLink(const QUrl& url);
};

class frmHelp : public QWidget, public platform::SingleWindow<frmHelp> {
    Q_OBJECT
public:
    frmHelp();
    void Event_Open();
    void openHelpFile();
    // After a change of language: the help page of that language is shown.
    Q_INVOKABLE void retranslateTexts();

    HelpViewer* HTMLViewer1;
    QString fTempHelp; // the page file written by openHelpFile

protected:
    void closeEvent(QCloseEvent* event) override;
};

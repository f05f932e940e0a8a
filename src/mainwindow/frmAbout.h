#pragma once
#include "platform/SingleWindow.h"

#include <QDialog>

class QLabel;

// The about window: the program's name over the banner picture, its version, owner and web site.
// A click on the web-site line opens the brand's site.
class frmAbout : public QDialog, public platform::SingleWindow<frmAbout> {
    Q_OBJECT
public:
    frmAbout();

    QLabel* imgBanner;
    QLabel* txtProgramName;
    QLabel* lblVersion;
    QLabel* lblWebsite;
    QLabel* lblOwner;
    QLabel* txtVersion;
    QLabel* txtOwner;
    QLabel* txtWebsite;
    QLabel* Canvas1;
    QLabel* Canvas2;
    QLabel* Canvas3;

    void Event_Open();
    // After a change of language: the web site's caption reads in it.
    Q_INVOKABLE void retranslateTexts();
    bool txtWebsite_MouseDown(int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
};

#include "frmStartup.h"

#include "app/MenuBarEmpty.h"
#include "app/frmAgreement.h"
#include "app/modDoHalvern.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "localization/frmLangs.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "settings/frmLocation.h"

frmStartup::frmStartup()
{
    setObjectName(QStringLiteral("frmStartup"));
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    MenuBarEmpty::carry(this);
}

void frmStartup::Event_Open()
{
    setVisible(false);
    doOpen();
}

void frmStartup::doOpen()
{
    const auto isFalse = [](const QString& v) { return v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0; };
    if (modHalvern::hvAppStore) {
        if (isFalse(modTessaly::getPrefsData(QStringLiteral("ChooseLocation2"), QStringLiteral("False"))))
            showWindow(frmLocation::instance());
        else
            showWindow(frmMain::instance());
        return;
    }
    if (modTessaly::getPrefsData(QStringLiteral("UserAgreement2"), QString()).isEmpty()) {
        showWindow(frmAgreement::instance());
        return;
    }
    if (modTessaly::getPrefsData(QStringLiteral("ChoseLang"), QString()).isEmpty()) {
        modLanguages::frmCallingName = QStringLiteral("Startup");
        showWindow(frmLangs::instance());
        return;
    }
    continueLoad();
}

void frmStartup::continueLoad()
{
    modDoHalvern::launchFull();
}

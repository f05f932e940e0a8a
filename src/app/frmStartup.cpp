/*
 * A hidden main window that holds the first-run decision. Event_Open hides it and runs doOpen,
 * which reads the preferences store and shows one next window. In the store edition that is the
 * region chooser or the main window. Otherwise it is the agreement, the language chooser, or the
 * brand's launch through continueLoad. The agreement's Next enters doOpen again, so each pass asks
 * the next unanswered question.
 */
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
    // A store that cannot be read says nothing about the first run: the program goes on with its
    // defaults to the main window instead of asking the first-run questions again.
    const auto unread = [](const modTessaly::PrefsValue& read) {
        if (read.status != modTessaly::PrefsValue::Unreadable)
            return false;
        modTessaly::tellUnreadable(read);
        return true;
    };
    if (modHalvern::hvAppStore) {
        const modTessaly::PrefsValue location = modTessaly::readPrefsData(QStringLiteral("ChooseLocation2"));
        // A missing key, or "False" in any letter case, sends the user to the region chooser. An
        // unreadable store is reported once and goes to the main window.
        if (!unread(location) && (location.status == modTessaly::PrefsValue::NotSet || isFalse(location.value)))
            showWindow(frmLocation::instance());
        else
            showWindow(frmMain::instance());
        return;
    }
    const modTessaly::PrefsValue agreement = modTessaly::readPrefsData(QStringLiteral("UserAgreement2"));
    if (unread(agreement)) {
        continueLoad();
        return;
    }
    // NotSet leaves value empty, so a missing key and a stored empty string both count as
    // unanswered. Any non-empty value, even "False", counts as answered.
    if (agreement.value.isEmpty()) {
        showWindow(frmAgreement::instance());
        return;
    }
    const modTessaly::PrefsValue language = modTessaly::readPrefsData(QStringLiteral("ChoseLang"));
    if (unread(language)) {
        continueLoad();
        return;
    }
    if (language.value.isEmpty()) {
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

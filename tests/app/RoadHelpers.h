#pragma once
// Shared by the start-up tests: the windows of the road, torn down between tests, and a stand-in
// for the program's end.
#include "app/App.h"
#include "app/frmAgreement.h"
#include "app/frmSplash.h"
#include "app/frmStartup.h"
#include "localization/frmLangs.h"
#include "localization/modLanguages.h"
#include "mainwindow/frmMain.h"
#include "settings/frmLocation.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

namespace road {

// objectNames of the visible top-level windows, sorted.
inline QStringList visibleWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << w->objectName();
    names.sort();
    return names;
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every window of the road gone, as at a fresh start of the program.
inline void closeAll()
{
    flushDeletes();
    if (frmAgreement::exists())
        delete frmAgreement::instance();
    if (frmLangs::exists())
        delete frmLangs::instance();
    if (frmSplash::exists())
        delete frmSplash::instance();
    if (frmLocation::exists())
        delete frmLocation::instance();
    if (frmMain::exists())
        delete frmMain::instance();
    if (frmStartup::exists())
        delete frmStartup::instance();
    modLanguages::frmCallingName.clear();
}

// Counts the program's ends instead of ending the test run.
struct QuitCounter {
    int count = 0;
    QuitCounter()
    {
        App::setQuitHandler([this] { ++count; });
    }
    ~QuitCounter() { App::setQuitHandler({}); }
};

inline void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
}

} // namespace road

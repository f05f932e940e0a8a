#include "App.h"

#include "platform/Dialogs.h"

#include "app/frmStartup.h"
#include "app/modHalvern.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "playback/PlayerWindow.h"

#include <QTimer>

namespace {
constexpr int kPrepareEnginesMs = 1500;

std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(modHalvern::hvProgName);
    // The hidden start-up window does not count: once no window is visible, the program ends.
    setQuitOnLastWindowClosed(true);
    platform::installWidgetBoxes();
    modUsefulFunctions::installFetchWindowSide();
}

int App::exec()
{
    // The players' engines start once the program is up (during the splash on most runs), not
    // when the viewer first asks for a play.
    QTimer::singleShot(kPrepareEnginesMs, this, &playback::prepareEngines);
    const int rc = QApplication::exec();
    platform::Job::waitForAll();
    return rc;
}

void App::Event_Open()
{
    modHalvern::eventAppOpen();
    frmStartup::instance();
}

void App::quitProgram()
{
    if (quitHandler())
        quitHandler()();
    else
        QCoreApplication::quit();
}

void App::setQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

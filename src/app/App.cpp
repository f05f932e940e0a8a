#include "App.h"

#include "platform/Dialogs.h"

#include "app/frmStartup.h"
#include "app/modHalvern.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/SqlConnection.h"
#include "platform/Wait.h"
#include "platform/WindowWait.h"
#include "playback/PlayerWindow.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>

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
    platform::installWindowWait();
    modUsefulFunctions::installFetchWindowSide();
    modLanguages::installOpenFailureTeller();
    // From the moment the program ends, no worker waits for a store any more.
    connect(this, &QCoreApplication::aboutToQuit, this, [] {
        platform::endStoreWaits();
        modUsefulFunctions::endPictureDecoders(); // a decode under way ends now, with its helper
    });
}

int App::exec()
{
    // The players' engines start once the program is up (during the splash on most runs), not
    // when the viewer first asks for a play.
    QTimer::singleShot(kPrepareEnginesMs, this, &playback::prepareEngines);
    // So are the picture decoding helpers: a picture never waits for one to start.
    QTimer::singleShot(kPrepareEnginesMs, this, &modUsefulFunctions::startPictureDecoders);
    platform::programLoopBegins();
    const int rc = QApplication::exec();
    // No worker may outlive what it uses: their waits for a store end now, and the end waits for
    // every job to notice its cancel.
    platform::endStoreWaits();
    platform::Job::waitForAll();
    // Qt's resolver threads are waited for as the application object goes, and a lookup that the
    // resolver does not answer (no name server in reach) would hold the end for its whole
    // time-out. Everything of ours is stored and closed by now: such an end ends here.
    if (modUsefulFunctions::hostLookupAbandoned()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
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

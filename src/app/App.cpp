#include "App.h"

#include "app/modHalvern.h"
#include "platform/Job.h"

App::App(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(modHalvern::hvProgName);
    setQuitOnLastWindowClosed(true);
}

int App::exec()
{
    const int rc = QApplication::exec();
    platform::Job::waitForAll();
    return rc;
}

void App::Event_Open()
{
    // The start-up road lands here.
}

#pragma once
// What a test of the player windows stands on: a fresh program folder with its preferences store,
// a recorder for the message boxes that players show, and no player window left over afterwards.
#include "DialogRecorder.h"
#include "TempProgramFolder.h"
#include "app/modTessaly.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"

struct PlayerTestSetup {
    testsupport::TempProgramFolder folder;
    // Alive until the windows are gone: a player tells its failures a moment after they happen.
    testsupport::DialogRecorder dialogs;

    PlayerTestSetup()
    {
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
    }
    ~PlayerTestSetup()
    {
        if (frmPlayerWeb::exists())
            delete frmPlayerWeb::instance();
        if (frmPlayerVideoQT::exists())
            delete frmPlayerVideoQT::instance();
    }
};

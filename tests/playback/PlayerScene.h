#pragma once
// What a test of the player windows stands on: a temporary program folder with its databases, a
// recorder for message boxes, and no player window left behind when it goes.
#include "DialogRecorder.h"
#include "TempProgramFolder.h"
#include "app/modTessaly.h"
#include "channeldb/clsFeed.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"

#include <memory>

inline clsFeedPtr makeFeed(bool video, bool web, const QString& url, const QString& name = "Chan", int id = 3)
{
    auto feed = std::make_shared<clsFeed>();
    feed->Video = video;
    feed->Web = web;
    feed->URL = url;
    feed->Name = name;
    feed->id = id;
    return feed;
}

struct PlayerScene {
    testsupport::TempProgramFolder folder;
    // Alive until the windows are gone: a player tells its failures a moment after they happen.
    testsupport::DialogRecorder dialogs;

    PlayerScene()
    {
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
    }
    ~PlayerScene()
    {
        if (frmPlayerWeb::exists())
            delete frmPlayerWeb::instance();
        if (frmPlayerVideoQT::exists())
            delete frmPlayerVideoQT::instance();
    }
};

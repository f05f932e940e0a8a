#pragma once
// What a test of the player windows stands on: a temporary program folder with its databases, a
// recorder for message boxes, and no player window left behind when it goes.
#include "DialogRecorder.h"
#include "TempProgramFolder.h"
#include "app/modTessaly.h"
#include "channeldb/clsFeed.h"
#include "localization/modLanguages.h"
#include "playback/MoviePlayer.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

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

// The program's own time limits on a play far beyond any wait of a test for as long as it lives,
// for a test that looks at a player window and not at how long its play may take: a loaded machine
// takes long to bring a page or a movie, and a play that ran out of its time closes its window.
struct AmplePlayTime {
    static constexpr int kHour = 3600 * 1000;
    const int play = modTV::playTimeout();
    const int page = frmPlayerWeb::pageTimeout();
    const int movie = MoviePlayer::openTimeout();
    const int search = modTV::objectWaitTimeout();
    AmplePlayTime()
    {
        modTV::setPlayTimeout(kHour);
        frmPlayerWeb::setPageTimeout(kHour);
        MoviePlayer::setOpenTimeout(kHour);
        modTV::setObjectWaitTimeout(kHour);
    }
    ~AmplePlayTime()
    {
        modTV::setPlayTimeout(play);
        frmPlayerWeb::setPageTimeout(page);
        MoviePlayer::setOpenTimeout(movie);
        modTV::setObjectWaitTimeout(search);
    }
    AmplePlayTime(const AmplePlayTime&) = delete;
    AmplePlayTime& operator=(const AmplePlayTime&) = delete;
};

struct PlayerScene {
    testsupport::TempProgramFolder folder;
    // Alive until the windows are gone: a player tells its failures a moment after they happen.
    testsupport::DialogRecorder dialogs;

    PlayerScene()
    {
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        // The program's own messages, as at its start: without them every caption is empty, and a
        // test could not tell one message told from another.
        modLanguages::setMessages();
    }
    ~PlayerScene()
    {
        if (frmPlayerWeb::exists())
            delete frmPlayerWeb::instance();
        if (frmPlayerVideoQT::exists())
            delete frmPlayerVideoQT::instance();
    }
};

#pragma once
// What playback needs of the main window: the selected channel, the usage report, the seen marker,
// the channel database's values, the two player-open flags, the renderer's hand-over slot and the
// status line.
// The program points these at frmMain; tests replace them with recorders.
#include "channeldb/clsVideo.h"

#include <QString>
#include <functional>

namespace playback {

struct Host {
    std::function<clsVideoPtr()> currentCam;
    std::function<void(const QString& channelId, const QString& feedId, const QString& action, const QString& value)>
        sendData;
    // The current user's store (it changes with a switch of user), and the seen marker written into
    // a given user's store: a play marks the store of the user who asked for it.
    std::function<QString()> userStore;
    std::function<void(const QString& store, const QString& key, const QString& value)> saveTVUserData;
    std::function<QString(const QString& key, const QString& defaultValue)> getTVDBData;
    std::function<void(bool)> setPlayerWebOpen;
    std::function<void(bool)> setPlayerVideoQTOpen;
    std::function<QString()> htmlViewerSource;
    std::function<void(const QString&)> setHtmlViewerSource;
    std::function<QString()> statusText;
    std::function<void(const QString&)> setStatusText;
};

// The host in use; every member is set (the defaults reach the main window).
Host& host();
// The defaults again (tests restore them when they are done).
void resetHost();

} // namespace playback

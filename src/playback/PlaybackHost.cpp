#include "PlaybackHost.h"

namespace playback {
namespace {

Host defaultHost()
{
    // The hand-over slot lives here until the main window carries it.
    static QString slot;
    Host h;
    h.currentCam = [] { return clsVideoPtr(); };
    h.sendData = [](const QString&, const QString&, const QString&, const QString&) {};
    h.saveTVUserData = [](const QString&, const QString&) {};
    h.getTVDBData = [](const QString&, const QString& defaultValue) { return defaultValue; };
    h.setPlayerWebOpen = [](bool) {};
    h.setPlayerVideoQTOpen = [](bool) {};
    h.htmlViewerSource = [] { return slot; };
    h.setHtmlViewerSource = [](const QString& text) { slot = text; };
    return h;
}

} // namespace

Host& host()
{
    static Host h = defaultHost();
    return h;
}

void resetHost()
{
    host() = defaultHost();
}

} // namespace playback

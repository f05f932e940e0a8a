#include "PlaybackHost.h"
#include "mainwindow/frmMain.h"

#include <QLabel>

namespace playback {
namespace {

// Playback never creates the main window: it exists whenever a player is open, and code that
// plays without it (tests, a window opened on its own) gets quiet defaults.
frmMain* mainWindow()
{
    return frmMain::exists() ? frmMain::instance() : nullptr;
}

Host defaultHost()
{
    // The hand-over slot while no main window exists.
    static QString slot;
    Host h;
    h.currentCam = [] {
        frmMain* w = mainWindow();
        return w ? w->objCurrentCam : clsVideoPtr();
    };
    h.sendData = [](const QString& channelId, const QString& feedId, const QString& action, const QString& value) {
        if (frmMain* w = mainWindow())
            w->SendData(channelId, feedId, action, value);
    };
    h.userStore = [] {
        frmMain* w = mainWindow();
        return w ? w->dbTVUSER : QString();
    };
    h.saveTVUserData = [](const QString& store, const QString& key, const QString& value) {
        channeldb::saveData(store, key, value);
    };
    h.getTVDBData = [](const QString& key, const QString& defaultValue) {
        frmMain* w = mainWindow();
        return w ? w->getTVDBData(key, defaultValue) : QString();
    };
    h.setPlayerWebOpen = [](bool open) {
        if (frmMain* w = mainWindow())
            w->bPlayerWebOpen = open;
    };
    h.setPlayerVideoQTOpen = [](bool open) {
        if (frmMain* w = mainWindow())
            w->bPlayerVideoQTOpen = open;
    };
    h.htmlViewerSource = [] {
        frmMain* w = mainWindow();
        return w ? w->htmlViewerSource : slot;
    };
    h.setHtmlViewerSource = [](const QString& text) {
        if (frmMain* w = mainWindow())
            w->htmlViewerSource = text;
        else
            slot = text;
    };
    h.statusText = [] {
        frmMain* w = mainWindow();
        return w ? w->txtStatus->text() : QString();
    };
    h.setStatusText = [](const QString& text) {
        if (frmMain* w = mainWindow())
            w->txtStatus->setText(text);
    };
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

// The main window's threaded play dispatch: nothing starts thrFeed, so the body does nothing.
void frmMain::thrFeed_Run(platform::JobContext&) {}

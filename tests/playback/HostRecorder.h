/*
 * Fills the hooks of the shared playback host with lambdas that record their arguments into this
 * object's fields or answer from them, so a test sets what playback reads and inspects what it
 * sent. The lambdas capture this, so the recorder must outlive every playback call; its destructor
 * calls playback::resetHost.
 */
#pragma once
// Replaces the playback host with one that records what playback tells the main window.
#include "playback/PlaybackHost.h"

#include <QStringList>

struct HostRecorder {
    clsVideoPtr cam;
    QString badFlash;
    QStringList reports;      // "channel|feed|action|value"
    QStringList markers;      // "key=value"
    QStringList markerStores; // the store each marker went to
    QString userStore = QStringLiteral("user-a");
    QList<bool> webOpen; // every value given to setPlayerWebOpen
    QList<bool> videoOpen;
    QString slot;

    HostRecorder()
    {
        playback::Host& h = playback::host();
        h.currentCam = [this] { return cam; };
        h.sendData = [this](const QString& c, const QString& f, const QString& a, const QString& v) {
            reports << QStringList{c, f, a, v}.join(QLatin1Char('|'));
        };
        h.userStore = [this] { return userStore; };
        h.saveTVUserData = [this](const QString& store, const QString& k, const QString& v) {
            markers << k + QLatin1Char('=') + v;
            markerStores << store;
        };
        h.getTVDBData = [this](const QString& key, const QString& def) {
            // Only BADFLASH is answered from badFlash; any other key gets the caller's default
            // back.
            return key == QLatin1String("BADFLASH") ? badFlash : def;
        };
        h.setPlayerWebOpen = [this](bool b) { webOpen << b; };
        h.setPlayerVideoQTOpen = [this](bool b) { videoOpen << b; };
        // slot is written by setHtmlViewerSource and read back by htmlViewerSource.
        h.htmlViewerSource = [this] { return slot; };
        h.setHtmlViewerSource = [this](const QString& s) { slot = s; };
    }
    ~HostRecorder() { playback::resetHost(); }
};

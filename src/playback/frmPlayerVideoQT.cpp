#include "frmPlayerVideoQT.h"
#include "PlaybackHost.h"
#include "PlayerWindow.h"
#include "app/MenuBarEmpty.h"
#include "modTV_play.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>

frmPlayerVideoQT::frmPlayerVideoQT()
{
    setObjectName(QStringLiteral("frmPlayerVideoQT"));
    setWindowTitle(QStringLiteral("Player"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setStyleSheet(QStringLiteral("frmPlayerVideoQT { background: black; }"));
    MenuBarEmpty::carry(this);

    MoviePlayer1 = new MoviePlayer(this);
    MoviePlayer1->setObjectName(QStringLiteral("MoviePlayer1"));
    setCentralWidget(MoviePlayer1);
    connect(MoviePlayer1, &MoviePlayer::opened, this, [] { modTV::playOpened(modTV::OpenedIn::Movie); });
    connect(MoviePlayer1, &MoviePlayer::playFailed, this, [this](const QString& text) {
        // Dropped before the box: a play started while the box is up is not this one.
        modTV::playFailed(modTV::OpenedIn::Movie);
        // An empty player is of no use: the window goes, and the message is shown over the window
        // the user came from (a black full-screen player would hide it).
        const QString title = windowTitle();
        close();
        platform::msgBox(text, title);
    });

    playback::closeOnEscape(this);
}

void frmPlayerVideoQT::Event_Open()
{
    playback::openPlayerWindow(this);
}

void frmPlayerVideoQT::closeEvent(QCloseEvent* event)
{
    MoviePlayer1->stop();
    // Closed before its movie came: nothing was watched.
    modTV::playFailed(modTV::OpenedIn::Movie);
    playback::host().setPlayerVideoQTOpen(false);
    event->accept();
}

#include "frmPlayerVideoQT.h"
#include "EscapeKey.h"
#include "PlaybackHost.h"
#include "PlayerWindow.h"
#include "app/MenuBarEmpty.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QMediaPlayer>
#include <QTimer>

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
    connect(MoviePlayer1, &MoviePlayer::playFailed, this, [this](const QString& text) {
        // An empty player is of no use: the window goes, and the message is shown over the window
        // the user came from (a black full-screen player would hide it).
        const QString title = windowTitle();
        close();
        platform::msgBox(text, title);
    });

    playback::watchEscapeKey();
    timClose = new QTimer(this);
    timClose->setObjectName(QStringLiteral("timClose"));
    timClose->setInterval(10);
    connect(timClose, &QTimer::timeout, this, &frmPlayerVideoQT::timClose_Action);
    timClose->start();
}

void frmPlayerVideoQT::Event_Open()
{
    playback::openPlayerWindow(this);
}

void frmPlayerVideoQT::timClose_Action()
{
    if (playback::escapeKeyDown())
        close();
}

void frmPlayerVideoQT::closeEvent(QCloseEvent* event)
{
    timClose->stop();
    MoviePlayer1->player()->stop();
    playback::host().setPlayerVideoQTOpen(false);
    event->accept();
}

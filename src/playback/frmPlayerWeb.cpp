#include "frmPlayerWeb.h"
#include "EscapeKey.h"
#include "PlaybackHost.h"
#include "app/MenuBarEmpty.h"
#include "app/modTessaly.h"

#include <QCloseEvent>
#include <QTimer>

frmPlayerWeb::frmPlayerWeb()
{
    setObjectName(QStringLiteral("frmPlayerWeb"));
    setWindowTitle(QStringLiteral("Player"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setStyleSheet(QStringLiteral("frmPlayerWeb { background: black; }"));
    MenuBarEmpty::carry(this);

    HTMLViewer1 = new HTMLViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->page()->setBackgroundColor(Qt::black);
    setCentralWidget(HTMLViewer1);

    playback::watchEscapeKey();
    timClose = new QTimer(this);
    timClose->setObjectName(QStringLiteral("timClose"));
    timClose->setInterval(10);
    connect(timClose, &QTimer::timeout, this, &frmPlayerWeb::timClose_Action);
    timClose->start();

    timLoad = new QTimer(this);
    timLoad->setObjectName(QStringLiteral("timLoad"));
    timLoad->setSingleShot(true);
    timLoad->setInterval(1000);
    connect(timLoad, &QTimer::timeout, this, &frmPlayerWeb::timLoad_Action);
    timLoad->start();
}

void frmPlayerWeb::Event_Open()
{
    showMaximized();
    if (modTessaly::getPrefsData(QStringLiteral("chkFullScreen2"), QStringLiteral("False"))
            .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        showFullScreen();
}

void frmPlayerWeb::timClose_Action()
{
    if (playback::escapeKeyDown())
        close();
}

void frmPlayerWeb::timLoad_Action()
{
    // Some pages are stored with blanks in their address; the first load shows them as given.
    if (tempFeed && tempFeed->URL.contains(QLatin1Char(' ')))
        HTMLViewer1->LoadURL(QString(tempFeed->URL).replace(QLatin1Char(' '), QLatin1String("%20")));
}

void frmPlayerWeb::closeEvent(QCloseEvent* event)
{
    timClose->stop();
    timLoad->stop();
    playback::host().setPlayerWebOpen(false);
    event->accept();
}

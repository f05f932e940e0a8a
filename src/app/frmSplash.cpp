#include "frmSplash.h"

#include "app/Resources.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "app/showWindow.h"
#include "mainwindow/frmMain.h"
#include "settings/frmLocation.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

frmSplash::frmSplash()
{
    setObjectName(QStringLiteral("frmSplash"));
    // A splash window: no frame, so no window manager gives it a close box.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(480, 320);

    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(0, 0, 480, 320);
    imgSplash->setPixmap(programsplash());

    timSplash = new QTimer(this);
    timSplash->setObjectName(QStringLiteral("timSplash"));
    timSplash->setSingleShot(true);
    timSplash->setInterval(3000);
    connect(timSplash, &QTimer::timeout, this, &frmSplash::timSplash_Action);
    timSplash->start();

    centreOnMainScreen(this);
}

void frmSplash::Event_Open()
{
    setWindowTitle(modHalvern::hvProgName);
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    // Until its time is up the splash is the program's only window: closed, it would end the
    // program before the first window comes. It goes by itself.
    if (timSplash->isActive()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmSplash::timSplash_Action()
{
    timSplash->stop();
    const modTessaly::PrefsValue read = modTessaly::readPrefsData(QStringLiteral("ChooseLocation2"));
    const QString location = read.status == modTessaly::PrefsValue::Stored ? read.value : QStringLiteral("False");
    // The next window is up before the splash goes, so the program never stands without a window.
    // A store that cannot be read (told on the way here) is no first run: the main window comes.
    if (read.status != modTessaly::PrefsValue::Unreadable &&
        location.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        showWindow(frmLocation::instance());
    else
        showWindow(frmMain::instance());
    hide();
}

// Channel browsing: the browse and home-list loaders, the channel list, search, letter bar,
// selection and the channel pane's buttons.
#include "mainwindow/frmMain.h"

#include <QProgressBar>
#include <QTimer>

void frmMain::loadCams(const QString& searchText, const QString& category)
{
    mSearch = searchText;
    mCat = category;
    if (threadLoad.isRunning())
        return;
    threadLoad.kill();
    threadLoad.start([this](platform::JobContext& ctx) { threadLoad_Run(ctx); }, QThread::HighPriority);
}

void frmMain::threadLoad_Run(platform::JobContext& ctx)
{
    // Until the loader is built: end the load at once, so the window leaves its loading state.
    ctx.post([this] {
        resetProgressBar(false);
        pbSearch->hide();
        toggleMainSearch(true);
        enableAllButtons(true);
    });
}

void frmMain::threadLoadLoading_Run(platform::JobContext&) {}

void frmMain::runThreadLoadLoading()
{
    threadLoadLoading.kill();
    threadLoadLoading.start([this](platform::JobContext& ctx) { threadLoadLoading_Run(ctx); },
                            QThread::HighestPriority);
}

void frmMain::deleteAllCams()
{
    aCams.clear();
    objCurrentCam.reset();
    lstCamsModel->clear();
}

void frmMain::addCam(const clsVideoPtr& channel)
{
    aCams.append(channel);
}

void frmMain::addCamLoading(const clsVideoPtr& channel)
{
    aCamsLoading.append(channel);
}

void frmMain::displayCams(bool) {}

void frmMain::displayCamsLoading(bool) {}

bool frmMain::setCurrentCam(qint32)
{
    return false;
}

bool frmMain::isContentRegional()
{
    return false;
}

QString frmMain::getLocale()
{
    return QString();
}

void frmMain::SaveRating(const clsVideoPtr&) {}

void frmMain::SaveFavorite(const clsVideoPtr&) {}

void frmMain::timStart_Action()
{
    timStart->stop();
    loadCams(QString(), QString());
}

void frmMain::txtSearch_TextChange() {}

bool frmMain::txtSearch_KeyDown(const QString&)
{
    return false;
}

void frmMain::timSearch_Action()
{
    timSearch->stop();
}

void frmMain::cmdDelSearch_Action() {}

void frmMain::SC1_Action(qint32) {}

void frmMain::lstCams_Change() {}

void frmMain::cmdFav_Action() {}

void frmMain::cmdInactive_Action() {}

bool frmMain::star_MouseDown(qint32, qint32, qint32)
{
    return false;
}

void frmMain::star_MouseEnter(qint32) {}

void frmMain::star_MouseExit(qint32) {}

void frmMain::cmdFav1_Action() {}

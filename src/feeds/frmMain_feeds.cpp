// Feeds and episodes: the episode loader, the sources list, the feed pane's handlers and the
// picture cache.
#include "mainwindow/frmMain.h"

void frmMain::ThreadFeed_Run(platform::JobContext&) {}

void frmMain::displayFeed(qint32 index, bool)
{
    mFeedi = index;
}

bool frmMain::PopulateFeeds(const clsVideoPtr&)
{
    return false;
}

void frmMain::displayFeedSources(const clsVideoPtr&) {}

QStringList frmMain::returnHTMLRSSData(const QString&, const QString&, qint32, const QString&)
{
    return {};
}

void frmMain::matchItem(QStringList&, const QString&) {}

QString frmMain::fixNames2(const QString& name)
{
    return name;
}

void frmMain::searchNow() {}

QString frmMain::getImageCacheFile(const QString&)
{
    return QString();
}

void frmMain::getCamImage(const clsVideoPtr&) {}

void frmMain::loadCachedPicture(const clsFeedPtr&) {}

void frmMain::saveImageCacheFile(const clsFeedPtr&) {}

void frmMain::getFeedImage(const clsFeedPtr&, qint32) {}

void frmMain::lstSource_Change() {}

void frmMain::cmbCat_Change() {}

bool frmMain::txtAppSearch_KeyDown(const QString&)
{
    return false;
}

void frmMain::cmdGoSearch_Action() {}

bool frmMain::lstCamShows_CellBackgroundPaint(QPainter&, qint32, qint32, const QRect&)
{
    return false;
}

bool frmMain::lstCamShows_CellTextPaint(QPainter&, qint32, qint32, const QRect&)
{
    return false;
}

bool frmMain::lstCamShows_CellClick(qint32, qint32, qint32, qint32)
{
    return false;
}

void frmMain::lstCamShows_MouseMove(qint32, qint32) {}

void frmMain::lstCamShows_MouseEnter() {}

void frmMain::lstCamShows_MouseExit() {}

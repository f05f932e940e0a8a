#include "modBanner.h"

#include "app/modHalvern.h"
#include "mainwindow/MainControls.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modMainForm.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Job.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace modBanner {

namespace {

// The list download and the picture downloads each have a job; a new picture request replaces
// one still on its way. Both belong to the application object, so the program's end cancels them.
platform::Job& job(QPointer<platform::Job>& slot)
{
    if (!slot)
        slot = new platform::Job(QCoreApplication::instance());
    return *slot;
}
QPointer<platform::Job> s_listJob;
QPointer<platform::Job> s_pictureJob;

bool entryShown()
{
    return bannerIndex >= 0 && bannerIndex < bannerArray.size();
}

void showFirstBanner(const BannerList& list)
{
    if (!frmMain::exists() || !takeBannerList(list))
        return;
    frmMain* w = frmMain::instance();
    bannerIndex = 0;
    iTimBanner = 0;
    loadBanner();
    w->imgBanner->show();
    if (bannerRotate)
        w->timBanner->start();
}

} // namespace

void startBanner()
{
    using namespace modHalvern;
    if (!hvBannerFull)
        hvBanner = false;
    frmMain* w = frmMain::instance();
    if (!hvBanner) {
        w->imgBanner->hide();
        return;
    }
    if (hvBannerURL.isEmpty())
        return;
    // Never on the GUI thread: the window opens at once and the banner follows when the list arrives.
    const QString url = hvBannerURL;
    job(s_listJob).start(
        [url](platform::JobContext& ctx) {
            const BannerList list = fetchBannerList(url);
            if (!ctx.cancelled())
                ctx.post([list] { showFirstBanner(list); });
        },
        QThread::LowPriority);
}

void loadBanner()
{
    if (!frmMain::exists() || !entryShown())
        return;
    sizeBanner();
    const QString url = bannerArray.at(bannerIndex).ImageURL;
    // A click opens this entry's link from now on: the previous banner's picture is not shown
    // beside it while this one's comes.
    frmMain::instance()->imgBanner->clear();
    // Decoded at the size it is shown at (the well stretches it to its own shape).
    const QSize shown = frmMain::instance()->imgBanner->size();
    job(s_pictureJob)
        .start(
            [url, shown](platform::JobContext& ctx) {
                const QImage picture =
                    modUsefulFunctions::getPictureSource(url, nullptr, 0, 5, shown.isEmpty() ? QSize() : shown);
                if (ctx.cancelled())
                    return;
                ctx.post([picture] {
                    // A picture that could not be downloaded leaves the well empty.
                    if (frmMain::exists())
                        frmMain::instance()->imgBanner->setPixmap(QPixmap::fromImage(picture));
                });
            },
            QThread::LowPriority);
    frmMain::instance()->imgBanner->show();
}

void sizeBanner()
{
    if (!frmMain::exists() || !entryShown())
        return;
    frmMain* w = frmMain::instance();
    QWidget* client = w->Frame1->parentWidget();
    const BannerPlacement p = placeBanner(bannerArray.at(bannerIndex), iOrigLeft, iOrigTop, client->width(),
                                          client->height(), w->txtStatus->height());
    mainwindow::setGeometryOf(w->Frame1, p.content);
    // Anchors are only ever added: after banners of several alignments the picture keeps them all.
    int locks = mainwindow::locksOf(w->imgBanner);
    if (p.lockLeft)
        locks |= mainwindow::LockLeft;
    if (p.lockTop)
        locks |= mainwindow::LockTop;
    if (p.lockRight)
        locks |= mainwindow::LockRight;
    if (p.lockBottom)
        locks |= mainwindow::LockBottom;
    mainwindow::place(w->imgBanner, p.picture.x(), p.picture.y(), p.picture.width(), p.picture.height(), locks);
    w->imgBanner->setScaledContents(true);
}

} // namespace modBanner

namespace modMainForm {

void handleTimBanner()
{
    if (modBanner::tickBanner())
        modBanner::loadBanner();
}

void handleBannerMousedown()
{
    // The list comes from the network: only web addresses go to the browser.
    const QUrl link(modBanner::currentLink(), QUrl::TolerantMode);
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        platform::openUrl(link);
}

} // namespace modMainForm

// Channel browsing: the browse and home-list loaders, the channel list, search, letter bar,
// selection and the channel pane's buttons.
#include "mainwindow/frmMain.h"

#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "browse/CamCache.h"
#include "browse/ChannelListRows.h"
#include "browse/ChannelLoaders.h"
#include "browse/ChannelQueries.h"
#include "channeldb/UsageReports.h"
#include "channeldb/UserRatings.h"
#include "channeldb/modTV_db.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/SqlConnection.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

using Row = mainwindow::ChannelListModel::Row;

// A load's input travels with its body: set by the start lambda on the worker for the body it
// calls, so a restarted loader never reads the request of a newer run.
thread_local const browse::BrowseRequest* tlsBrowseRequest = nullptr;
thread_local const browse::HomeRequest* tlsHomeRequest = nullptr;

QList<Row> rowsOf(const QList<browse::ListedCam>& listed, const QString& yes)
{
    QList<Row> rows;
    rows.reserve(listed.size());
    for (const browse::ListedCam& l : listed)
        rows.append({l.cam, 0, browse::listCells(*l.cam, l.displayName, yes), l.unseen});
    return rows;
}

// Rows drawn from an array: tags are the entries' indexes, counted from firstTag.
void appendTagged(mainwindow::ChannelListModel* model, QList<Row> rows, int firstTag)
{
    int tag = firstTag;
    for (Row& r : rows)
        r.tag = tag++;
    model->appendRows(rows);
}

struct LoadOutput {
    browse::LoadResult result;
    QList<Row> rows;
};

} // namespace

// ------------------------------------------------------------------ browse loader

void frmMain::loadCams(const QString& searchText, const QString& category)
{
    mSearch = searchText;
    mCat = category;
    // A request while a load runs only leaves its arguments; the running load has its own.
    if (threadLoad.isRunning())
        return;
    threadLoad.kill();

    bLoading = true;
    sCat = mCat;
    bFavorite = mCat == QLatin1String("Favorites");
    browse::BrowseRequest request{dbTV, dbTVUSER, mSearch, sCat, segLetter, isContentRegional(), getLocale()};
    threadLoad.start(
        [this, request](platform::JobContext& ctx) {
            tlsBrowseRequest = &request;
            threadLoad_Run(ctx);
            tlsBrowseRequest = nullptr;
        },
        QThread::HighPriority);
}

void frmMain::threadLoad_Run(platform::JobContext& ctx)
{
    if (!tlsBrowseRequest)
        return;
    // The window's side of the load's start runs once the handler that asked for it has returned.
    ctx.post([this] {
        if (!bHome) {
            deleteAllFavoriteImages();
            resetCamDisplay();
            deleteAllCams();
        }
        resetProgressBar(true);
        txtStatus->setText(modLanguages::getCaption(QStringLiteral("MSG_LOADING01")) + QStringLiteral("..."));
    });
    auto out = std::make_shared<LoadOutput>();
    out->result = browse::loadBrowseList(*tlsBrowseRequest, [&ctx] { return ctx.cancelled(); });
    if (out->result.cancelled)
        return;
    out->rows = rowsOf(out->result.rows, modLanguages::getCaption(QStringLiteral("MSG_YES")));
    ctx.post([this, out] {
        const int first = int(aCams.size());
        for (const browse::ListedCam& l : out->result.rows)
            addCam(l.cam);
        pbLoading->setMaximum(std::max(0, int(aCams.size()) - 1));
        QString status = modLanguages::getCaption(QStringLiteral("MSG_LOAD01")) + QLatin1Char(' ') +
                         QString::number(aCams.size()) + QLatin1Char(' ') +
                         modLanguages::countCaption(aCams.size(), QStringLiteral("MSG_LOAD02"));
        if (out->result.skipped > 0)
            status += QStringLiteral(" - ") + modLanguages::getCaption(QStringLiteral("MSG_LOAD03")) +
                      QLatin1Char(' ') + QString::number(out->result.skipped) + QLatin1Char(' ') +
                      modLanguages::countCaption(out->result.skipped, QStringLiteral("MSG_LOAD05"));
        txtStatus->setText(status);
        if (!bHome) {
            const bool favorites = sCat == QLatin1String("Favorites");
            toggleChannelControls(false, QString(), QString(), false, false, 0);
            toggleFeedControls(favorites, QString(), false, false, QString(), false);
            if (!favorites)
                toggleMainSearch(true);
            // The rows were built with the load; drawing them is one append. Entries a home-view
            // load left in aCams before this one are drawn too, in front.
            if (first == 0)
                appendTagged(lstCamsModel, out->rows, 0);
            else
                displayCams(false);
        }
        resetProgressBar(false);
        enableAllButtons(true);
        setWindowTitle(modHalvern::hvProgramTitle);
        pbSearch->hide();
        bLoading = false;
    });
}

void frmMain::deleteAllCams()
{
    aCams.clear();
    objCurrentCam.reset();
    lstCamsModel->clear();
}

void frmMain::deleteAllFavoriteImages()
{
    favoriteImages.clear();
}

void frmMain::addFavoriteImage(const QImage& picture)
{
    favoriteImages.append(picture);
}

void frmMain::addCam(const clsVideoPtr& channel)
{
    aCams.append(channel);
}

void frmMain::addCamLoading(const clsVideoPtr& channel)
{
    aCamsLoading.append(channel);
}

// ------------------------------------------------------------------ home list loader

void frmMain::runThreadLoadLoading()
{
    threadLoadLoading.kill();
    lstCamsModel->clear();
    aCamsLoading.clear();
    browse::HomeRequest request;
    request.featured =
        modTessaly::getPrefsData(QStringLiteral("chkFeatured"), QStringLiteral("True")) == QLatin1String("True");
    request.favorites =
        modTessaly::getPrefsData(QStringLiteral("chkFavorites"), QStringLiteral("True")) == QLatin1String("True");
    if (!request.featured && !request.favorites)
        return;
    request.dbTV = dbTV;
    request.dbTVUSER = dbTVUSER;
    request.regional = isContentRegional();
    request.locale = getLocale();
    txtStatus->setText(modLanguages::getCaption(QStringLiteral("MSG_LOADING02")) + QStringLiteral("..."));
    threadLoadLoading.start(
        [this, request](platform::JobContext& ctx) {
            tlsHomeRequest = &request;
            threadLoadLoading_Run(ctx);
            tlsHomeRequest = nullptr;
        },
        QThread::HighestPriority);
}

void frmMain::threadLoadLoading_Run(platform::JobContext& ctx)
{
    if (!tlsHomeRequest)
        return;
    auto out = std::make_shared<LoadOutput>();
    out->result = browse::loadHomeList(*tlsHomeRequest, [&ctx] { return ctx.cancelled(); });
    if (out->result.cancelled)
        return;
    out->rows = rowsOf(out->result.rows, modLanguages::getCaption(QStringLiteral("MSG_YES")));
    ctx.post([this, out] {
        if (!out->result.error.isEmpty())
            platform::msgBox(out->result.error);
        for (const browse::ListedCam& l : out->result.rows)
            addCamLoading(l.cam);
        toggleChannelControls(false, QString(), QString(), false, false, 0);
        toggleFeedControls(false, QString(), false, false, QString(), false);
        toggleMainSearch(true);
        // Home rows index aCamsLoading: they are drawn only while the home view is shown, so a
        // browse view picked during the load never gets rows that select from the wrong array.
        if (bHome)
            appendTagged(lstCamsModel, out->rows, 0);
    });
}

// ------------------------------------------------------------------ list display

void frmMain::displayCams(bool flag)
{
    const QList<browse::ListedCam> listed = browse::describeCams(aCams, dbTV, dbTVUSER);
    appendTagged(lstCamsModel, rowsOf(listed, modLanguages::getCaption(QStringLiteral("MSG_YES"))), 0);
    if (flag && !aCams.isEmpty()) {
        initFavoriteCam();
        displayFeed(0, false);
    }
}

void frmMain::displayCamsLoading(bool)
{
    const QList<browse::ListedCam> listed = browse::describeCams(aCamsLoading, dbTV, dbTVUSER);
    appendTagged(lstCamsModel, rowsOf(listed, modLanguages::getCaption(QStringLiteral("MSG_YES"))), 0);
}

// ------------------------------------------------------------------ region filter

bool frmMain::isContentRegional()
{
    return browse::isContentRegional();
}

QString frmMain::getLocale()
{
    return browse::getLocale();
}

// ------------------------------------------------------------------ search, letter bar, start

void frmMain::timStart_Action()
{
    loadCams(QString(), QString());
    timStart->stop();
}

void frmMain::txtSearch_TextChange()
{
    if (!timSearch->isActive())
        timSearch->start();
}

bool frmMain::txtSearch_KeyDown(const QString& key)
{
    if (key == QString(QChar(13)) || key == QString(QChar(3))) {
        timSearch->stop();
        loadCams(txtSearch->text(), sCat);
    }
    return false;
}

void frmMain::timSearch_Action()
{
    ++iSearch;
    if (iSearch > 5) {
        iSearch = 0;
        timSearch->stop();
        loadCams(txtSearch->text(), sCat);
    }
}

void frmMain::cmdDelSearch_Action()
{
    txtSearch->setText(QString());
    if (!timSearch->isActive())
        timSearch->start();
}

void frmMain::SC1_Action(qint32 index)
{
    if (index >= 0 && index <= 25)
        segLetter = QString(QChar(u'A' + index));
    else if (index == 26)
        segLetter = QStringLiteral("#");
    else if (index == 27)
        segLetter = QStringLiteral("All");
    loadCams(QString(), sCat);
}

// ------------------------------------------------------------------ selection

bool frmMain::setCurrentCam(qint32 rowTag)
{
    QList<clsVideoPtr>& cams = bHome ? aCamsLoading : aCams;
    // A tag from the other array's rows (a view switch before the list was emptied) selects nothing.
    if (rowTag < 0 || rowTag >= cams.size() || !cams.at(rowTag))
        return false;
    const clsVideoPtr entry = cams.at(rowTag);
    if (objCurrentCam && objCurrentCam->id == entry->id)
        return false;
    getCamImage(entry);
    objCurrentCam = entry;
    return true;
}

void frmMain::lstCams_Change()
{
    const QModelIndexList selected = lstCams->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const Row* r = lstCamsModel->rowAt(row);
    if (!r)
        return;
    bFavorite = false;
    if (!setCurrentCam(r->tag))
        return;
    // Held here: a loader may clear objCurrentCam while a picture download waits.
    const clsVideoPtr cam = objCurrentCam;
    PopulateFeeds(cam);
    toggleChannelControls(true, cam->Name, QString(), cam->Favorite, false, cam->MyRating);
    if (!cam->Image.isNull())
        imgShow->setBackdrop(QPixmap::fromImage(cam->Image));
    saveTVUserData(cam->Name, QStringLiteral("1"));
    if (const Row* now = lstCamsModel->rowAt(row); now && now->cam == cam)
        lstCamsModel->setBold(row, false);
    bool sources = false;
    if (cam->feedsUBound() > 0 && cam->feedAt(1)) {
        displayFeedSources(cam);
        sources = true;
    }
    objCurrentFeed = cam->feedAt(0);
    toggleChannelFavorite(cam->Favorite);
    // A channel left without any source shows its pane but no feed pane.
    if (!objCurrentFeed) {
        toggleFeedControls(false, QString(), false, false, QString(), false);
        return;
    }
    objCurrentFeed->CurrentIndex = 0;
    displayFeed(0, false);
    toggleFeedControls(true, cam->Description, objCurrentFeed->InputSearch, objCurrentFeed->InputCat,
                       objCurrentFeed->CatList, sources);
}

// ------------------------------------------------------------------ channel pane buttons

void frmMain::cmdFav_Action()
{
    const clsVideoPtr cam = objCurrentCam;
    if (!cam)
        return;
    cam->Favorite = !cam->Favorite;
    SaveFavorite(cam);
    if (cam->Favorite)
        channeldb::SendData(QString::number(cam->id), QString(), QStringLiteral("Favorite"), QString());
    MarkFavorites();
}

void frmMain::cmdInactive_Action()
{
    const clsVideoPtr cam = objCurrentCam;
    if (!cam)
        return;
    channeldb::SendData(QString::number(cam->id), QString(), QStringLiteral("Offline"), QString());
    cmdInactive->setText(modLanguages::getCaption(QStringLiteral("MSG_REPORTED")));
    cmdInactive->setEnabled(false);
}

void frmMain::star_MouseEnter(qint32 index)
{
    applyRating(index);
}

void frmMain::star_MouseExit(qint32)
{
    applyRating(objCurrentCam ? objCurrentCam->MyRating : 0);
}

bool frmMain::star_MouseDown(qint32 index, qint32, qint32)
{
    const clsVideoPtr cam = objCurrentCam;
    if (!cam)
        return false;
    cam->MyRating = index;
    SaveRating(cam);
    MarkFavorites(); // the lists read the rating from the channel database, as they do the favourite
    channeldb::SendData(QString::number(cam->id), QString(), QStringLiteral("Rate"), QString::number(index));
    return false;
}

void frmMain::SaveFavorite(const clsVideoPtr& channel)
{
    const channeldb::UserRowResult saved = channeldb::saveFavorite(dbTVUSER, channel->id, channel->Favorite);
    if (!saved.error.isEmpty())
        platform::msgBox(saved.error);
    cmdFav->setText(
        modLanguages::getCaption(channel->Favorite ? QStringLiteral("MSG_FAV02") : QStringLiteral("MSG_FAV01")));
}

void frmMain::SaveRating(const clsVideoPtr& channel)
{
    const channeldb::UserRowResult saved = channeldb::saveRating(dbTVUSER, channel->id, channel->MyRating);
    if (!saved.error.isEmpty())
        platform::msgBox(saved.error);
    // Only the selected row of this very channel shows the new rating; with no such row (a loader
    // emptied the list) there is no cell to write.
    const QModelIndexList selected = lstCams->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    if (const Row* r = lstCamsModel->rowAt(row); r && r->cam == channel)
        lstCamsModel->setCell(row, 6, QString::number(channel->MyRating));
}

// ------------------------------------------------------------------ item as a favourite channel

void frmMain::cmdFav1_Action()
{
    const clsVideoPtr cam = objCurrentCam;
    const clsFeedPtr feed = objCurrentFeed;
    if (!cam || !feed)
        return;
    const int i = feed->CurrentIndex;
    // The item arrays may have been reloaded since the click on the item: no item, nothing stored.
    if (i < 0 || i >= feed->URLs.size())
        return;
    const QDateTime now = modUsefulFunctions::Now();
    const qint64 last = modUsefulFunctions::cInt(
        modTessaly::getPrefsData(QStringLiteral("customChanID"), QStringLiteral("2147483647")));
    const int newId = static_cast<int>(last - 1);
    modTessaly::savePrefsData(QStringLiteral("customChanID"), QString::number(newId));
    modTV::dbAddUpdateChannel(dbTV, newId, feed->nameAt(i), QStringLiteral("Video"), cam->Language, 1, 0, now, false,
                              cam->Category, feed->descriptionAt(i), 0, cam->ImageURL, false, true);
    modTV::dbAddUpdateFeed(dbTV, newId, newId, feed->VideoURL + feed->urlAt(i), QStringLiteral("User"), false,
                           feed->Video, feed->Web, feed->Embed, false, QStringLiteral("0"), QString(), QString(),
                           QString(), QString(), false, false, QString(), QString(), QString(), QString(), QString(),
                           feed->imageURLAt(i), QStringLiteral("All"), false);
    modTV::addFavorite(dbTVUSER, QString::number(newId));
}

// ------------------------------------------------------------------ snapshot and collection

void frmMain::makeCamCache()
{
    aCamCache = aCams;
}

void frmMain::makeCacheCopy(const QString& category, const QString& search)
{
    aCams = browse::filterCamCache(aCamCache, category, search);
}

void frmMain::killCamCache()
{
    aCamCache.clear();
}

void frmMain::initFavoriteCam()
{
    auto collection = std::make_shared<clsVideo>();
    collection->Name = QStringLiteral("Favorites");
    collection->Category = QStringLiteral("Favorites");
    collection->Description = QStringLiteral(
        "Your favorite channels and apps are in the list above.  Your favorite videos are thumbnailed below.");
    collection->CurrentIndex = -1;
    auto items = std::make_shared<clsFeed>();
    for (const clsVideoPtr& cam : std::as_const(aCams)) {
        if (!cam || cam->Type.compare(QLatin1String("Video"), Qt::CaseInsensitive) != 0)
            continue;
        const clsFeedPtr f = cam->feedAt(0);
        if (!f) // a video channel without a source adds no item
            continue;
        f->imageCacheFile = getImageCacheFile(QStringLiteral("feed") + QString::number(f->id));
        const auto cacheFav = [] {
            return modTessaly::getPrefsData(QStringLiteral("chkCacheFav"), QStringLiteral("True")) ==
                   QLatin1String("True");
        };
        if (cacheFav())
            loadCachedPicture(f);
        if (f->Image.isNull()) {
            const QString address = f->imageURL.isEmpty() ? f->ImageIdent : f->imageURL;
            if (!address.isEmpty()) {
                const QImage picture = modUsefulFunctions::getPictureSource(address, nullptr, 0, 3);
                f->Image = picture.isNull() ? QImage() : modUsefulFunctions::resizeImage(picture, 120, 90, true);
            }
            if (!f->Image.isNull() && cacheFav())
                saveImageCacheFile(f);
        }
        items->URLs << f->URL;
        items->Names << f->Name;
        items->Images << f->Image;
        items->Descriptions << f->Description;
    }
    collection->Feeds = {items};
    objCurrentCam = collection;
    objCurrentFeed = items;
}

// Channel browsing: the browse and home-list loaders, the channel list, search, letter bar,
// selection and the channel pane's buttons.
#include "mainwindow/frmMain.h"

#include "app/StoreCheck.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "browse/CamCache.h"
#include "browse/ChannelListRows.h"
#include "browse/ChannelLoaders.h"
#include "browse/ChannelQueries.h"
#include "browse/StoreWait.h"
#include "browse/UserChannels.h"
#include "channeldb/UsageReports.h"
#include "channeldb/UserRatings.h"
#include "channeldb/modTV_db.h"
#include "feeds/FeedSources.h"
#include "feeds/PictureCache.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

using Row = mainwindow::ChannelListModel::Row;

// Releasing a list of 200,000 channels holds a thread for tens of milliseconds: the last
// references go to a worker, so the GUI thread never waits for it. Records are shared with atomic
// counts, so one still held elsewhere simply stays.
template <class List> void dropLater(List&& list)
{
    if (list.isEmpty())
        return;
    QThreadPool::globalInstance()->start([held = std::move(list)]() mutable { held = List(); });
}

// "Loaded 12 Channels", with " - Skipped 3 Feeds not available in your region" when feeds were skipped.
QString loadedText(qsizetype listed, int skipped)
{
    QString status = modLanguages::getCaption(QStringLiteral("MSG_LOAD01")) + QLatin1Char(' ') +
                     QString::number(listed) + QLatin1Char(' ') +
                     modLanguages::countCaption(listed, QStringLiteral("MSG_LOAD02"));
    if (skipped > 0)
        status += QStringLiteral(" - ") + modLanguages::getCaption(QStringLiteral("MSG_LOAD03")) + QLatin1Char(' ') +
                  QString::number(skipped) + QLatin1Char(' ') +
                  modLanguages::countCaption(skipped, QStringLiteral("MSG_LOAD05"));
    return status;
}

// The segment of the letter bar that stands for a letter-bar value (-1 for none).
int letterSegment(const QString& letter)
{
    if (letter == QLatin1String("#"))
        return 26;
    if (letter == QLatin1String("All"))
        return 27;
    if (letter.size() == 1 && letter.at(0) >= u'A' && letter.at(0) <= u'Z')
        return letter.at(0).unicode() - u'A';
    return -1;
}

// The end of a home load: its rows replace the list, and the panes are hidden, so no channel is
// current any more (selecting the one shown before opens it again).
void showHomeRows(frmMain& w, QList<Row> rows, const storeCheck::StoreError& error = {},
                  browse::Unread unread = browse::Unread::ChannelList)
{
    w.objCurrentCam.reset();
    w.toggleChannelControls(false, QString(), QString(), false, false, 0);
    w.toggleFeedControls(false, QString(), false, false, QString(), false);
    w.toggleMainSearch(true);
    // A list whose read failed says so instead of counting the channels it could not read.
    w.showStatus([listed = rows.size(), error, unread] {
        return error.isNull() ? loadedText(listed, 0) : browse::loadFailedText(error, unread);
    });
    w.lstCamsModel->setRows(std::move(rows));
}

// One of the user's marks written to the user's store, waiting for its turn when another writer
// holds the store for a moment.
struct MarkWrite {
    bool stored = false;
    bool gone = false;    // the window closed or the program is quitting during the wait
    bool refused = false; // the store itself refused the write (problem holds its error alone)
    QString problem;      // what kept it from being stored, told as a message of its own
    QString reason;       // the same, to stand inside another message
};

MarkWrite writeUserMark(frmMain& w, const std::function<channeldb::UserRowResult(const QString& store)>& write)
{
    const QString store = w.dbTVUSER;
    MarkWrite out;
    const browse::WriteTurn turn(&w, w.txtStatus, store);
    if (turn.outcome() == browse::WriteTurn::Gone) {
        out.gone = true;
        return out;
    }
    if (!turn.granted()) {
        out.problem = browse::storeHeldText(store);
        out.reason = browse::storeHeldReason(store);
        return out;
    }
    const channeldb::UserRowResult saved = write(store);
    out.stored = saved.stored;
    out.refused = !saved.error.isEmpty();
    out.problem = out.reason = saved.error;
    if (!out.stored && saved.error.isEmpty()) {
        out.problem = browse::storeMissingText(store);
        out.reason = browse::storeMissingReason(store);
    }
    return out;
}

// Stores one of the user's marks; what kept it from being stored is told, in place of the stores'
// general notice of the same trouble. A refusal of the store itself comes as its error alone, which
// notDone puts in a sentence that names the mark. True when it was stored. The window may be gone
// afterwards (closed during the wait or the message): the caller checks.
bool storeUserMark(frmMain& w, const std::function<channeldb::UserRowResult(const QString& store)>& write,
                   const std::function<QString(const QString& why)>& notDone)
{
    const platform::StoreNoticeHold hold;
    const QString store = w.dbTVUSER;
    const MarkWrite written = writeUserMark(w, write);
    if (!written.stored && !written.problem.isEmpty())
        storeCheck::tellStoreTrouble(written.refused ? notDone(written.reason) : written.problem, store);
    return written.stored;
}

} // namespace

// ------------------------------------------------------------------ browse loader

void frmMain::loadCams(const QString& searchText, const QString& category)
{
    mSearch = searchText;
    mCat = category;
    // The newest request wins: a running load is cancelled (nothing it posts arrives any more) and
    // this one starts at once, so the list always shows what was asked for last.
    threadLoad.kill();
    bLoading = true;
    sCat = mCat;
    bFavorite = mCat == QLatin1String("Favorites");
    if (!bHome) {
        deleteAllFavoriteImages();
        resetCamDisplay();
        deleteAllCams();
        showStatus([] { return modLanguages::getCaption(QStringLiteral("MSG_LOADING01")) + QStringLiteral("..."); });
    }
    resetProgressBar(true);
    browse::BrowseRequest request{dbTV, dbTVUSER, mSearch, sCat, segLetter, isContentRegional(), getLocale()};
    // The body gets its own copy of the request, so a restarted loader never reads a newer run's.
    threadLoad.start([this, request](platform::JobContext& ctx) { threadLoad_Run(ctx, request); },
                     QThread::HighPriority);
}

void frmMain::threadLoad_Run(platform::JobContext& ctx, const browse::BrowseRequest& request)
{
    auto out =
        std::make_shared<browse::LoadResult>(browse::loadBrowseList(request, [&ctx] { return ctx.cancelled(); }));
    if (out->cancelled)
        return;
    ctx.post([this, out] {
        // The array is the load's own (a load in the home view replaces it too, so a second one
        // never lists a channel twice); the list shows it only outside the home view.
        std::swap(aCams, out->cams);
        dropLater(std::move(out->cams));
        pbLoading->setMaximum(std::max(0, int(aCams.size()) - 1));
        if (!bHome) {
            const bool favorites = sCat == QLatin1String("Favorites");
            objCurrentCam.reset();
            toggleChannelControls(false, QString(), QString(), false, false, 0);
            toggleFeedControls(favorites, QString(), false, false, QString(), false);
            if (!favorites)
                toggleMainSearch(true);
            showStatus([listed = out->rows.size(), skipped = out->skipped, error = out->error, unread = out->unread] {
                return error.isNull() ? loadedText(listed, skipped) : browse::loadFailedText(error, unread);
            });
            // Rows and records were made on the worker: the view takes them over in one step.
            lstCamsModel->setRows(std::move(out->rows));
        } else {
            dropLater(std::move(out->rows));
        }
        resetProgressBar(false);
        enableAllButtons(true);
        setWindowTitle(modHalvern::hvProgramTitle);
        pbSearch->hide();
        bLoading = false;
    });
}

void frmMain::reloadCams()
{
    // What the screen shows is loaded again: the home list in the home view, else the view, the
    // search and the letter of the last request. The browse array follows in the home view too.
    if (bHome)
        runThreadLoadLoading();
    loadCams(mSearch, mCat);
}

void frmMain::userSwitched()
{
    // The pane shows the new user's marks at once, so a click before the list is back stores what
    // the button offers; with no current channel nothing of the previous user's stays on it.
    const clsVideoPtr cam = objCurrentCam;
    if (cam) {
        const channeldb::UserMarks marks = channeldb::readUserMarks(dbTVUSER, cam->id);
        cam->Favorite = marks.favorite;
        cam->MyRating = marks.rating;
    }
    toggleChannelFavorite(cam && cam->Favorite);
    applyRating(cam ? std::clamp(cam->MyRating, 0, 5) : 0);
    // Every other record and row on screen holds the previous user's marks: loaded again as after
    // Reset DB.
    killCamCache();
    reloadCams();
}

void frmMain::followMarksCopies()
{
    channeldb::setMarksCopiedHandler([](const QString& user, const QString& tv) {
        // Records loaded meanwhile from the old copy (where the user's store could not be read).
        if (!frmMain::exists())
            return;
        frmMain* w = frmMain::instance();
        if (w->dbTV != tv || w->dbTVUSER != user)
            return;
        w->killCamCache();
        w->reloadCams();
    });
}

void frmMain::deleteAllCams()
{
    dropLater(std::exchange(aCams, {}));
    objCurrentCam.reset();
    dropLater(lstCamsModel->takeRows());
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
    // A new home request replaces a running one, and the home view's rows replace whatever the
    // list showed: until they arrive the list is empty.
    threadLoadLoading.kill();
    dropLater(lstCamsModel->takeRows());
    dropLater(std::exchange(aCamsLoading, {}));
    browse::HomeRequest request;
    request.featured = modTessaly::getPrefsBool(QStringLiteral("chkFeatured"), true);
    request.favorites = modTessaly::getPrefsBool(QStringLiteral("chkFavorites"), true);
    if (!request.featured && !request.favorites) {
        // Nothing to load: the view shows its empty list as a finished load would, so no pane or
        // status line speaks of a channel that is not listed.
        showHomeRows(*this, {});
        return;
    }
    request.dbTV = dbTV;
    request.dbTVUSER = dbTVUSER;
    request.regional = isContentRegional();
    request.locale = getLocale();
    showStatus([] { return modLanguages::getCaption(QStringLiteral("MSG_LOADING02")) + QStringLiteral("..."); });
    threadLoadLoading.start([this, request](platform::JobContext& ctx) { threadLoadLoading_Run(ctx, request); },
                            QThread::HighestPriority);
}

void frmMain::threadLoadLoading_Run(platform::JobContext& ctx, const browse::HomeRequest& request)
{
    auto out = std::make_shared<browse::LoadResult>(browse::loadHomeList(request, [&ctx] { return ctx.cancelled(); }));
    if (out->cancelled)
        return;
    ctx.post([this, out] {
        // The user has left the home view: its run changes nothing on screen.
        if (!bHome)
            return;
        std::swap(aCamsLoading, out->cams);
        dropLater(std::move(out->cams));
        showHomeRows(*this, std::move(out->rows), out->error, out->unread);
    });
}

// ------------------------------------------------------------------ list display

void frmMain::displayCams(bool flag)
{
    lstCamsModel->appendRows(browse::describeCams(aCams, dbTV, dbTVUSER));
    if (flag && !aCams.isEmpty()) {
        initFavoriteCam();
        displayFeed(0, false);
    }
}

void frmMain::displayCamsLoading(bool)
{
    lstCamsModel->appendRows(browse::describeCams(aCamsLoading, dbTV, dbTVUSER));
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
    // The bar always shows the letter the list is filtered by.
    SC1->setCurrentIndex(letterSegment(segLetter));
    loadCams(QString(), sCat);
}

// ------------------------------------------------------------------ selection

bool frmMain::setCurrentCam(qint32 rowTag, const clsVideoPtr& rowCam)
{
    QList<clsVideoPtr>& cams = bHome ? aCamsLoading : aCams;
    qsizetype index = rowTag;
    // A row opens its own channel: should its tag not lead to its record, the record is looked
    // up in the array of the view; a row of the other array's view selects nothing.
    if (rowCam && cams.value(index) != rowCam)
        index = cams.indexOf(rowCam);
    if (index < 0 || index >= cams.size() || !cams.at(index))
        return false;
    const clsVideoPtr entry = cams.at(index);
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
    const clsVideoPtr rowCam = r->cam; // the row itself may go while a picture downloads
    if (!setCurrentCam(r->tag, rowCam))
        return;
    // A report was about the channel shown before; this one can be reported anew.
    showReported(false);
    // Held here: a loader may clear objCurrentCam while a picture download waits.
    const clsVideoPtr cam = objCurrentCam;
    const bool sourcesRead = PopulateFeeds(cam);
    toggleChannelControls(true, cam->Name, QString(), cam->Favorite, false, cam->MyRating);
    // A channel with no picture (none could be had, and its type has none of its own) shows none,
    // never the picture of the channel shown before it.
    imgShow->setBackdrop(cam->Image.isNull() ? QPixmap() : QPixmap::fromImage(cam->Image));
    saveTVUserData(cam->Name, QStringLiteral("1"));
    if (const Row* now = lstCamsModel->rowAt(row); now && now->cam == cam)
        lstCamsModel->setBold(row, false);
    bool sources = false;
    if (!sourcesRead) {
        const QSignalBlocker quiet(lstSource); // emptying the list is no choice of the user's
        lstSource->clear();
    } else if (cam->feedsUBound() > 0 && cam->feedAt(1)) {
        displayFeedSources(cam);
        sources = true;
    }
    // Sources that could not be read list nothing; the status line says why.
    objCurrentFeed = sourcesRead ? cam->feedAt(0) : clsFeedPtr();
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
    const QPointer<frmMain> self(this);
    // The record takes the mark once it is stored; until then (and when the store keeps what it
    // had) the screen shows the stored one, and the service hears nothing.
    const bool favorite = !cam->Favorite;
    if (!SaveFavorite(cam, favorite) || !self)
        return;
    if (favorite)
        channeldb::SendData(QString::number(cam->id), QString(), QStringLiteral("Favorite"), QString());
    copyChannelMarks(cam->id); // kept in step for readers that fall back on the copy
}

void frmMain::cmdInactive_Action()
{
    const clsVideoPtr cam = objCurrentCam;
    if (!cam)
        return;
    channeldb::SendData(QString::number(cam->id), QString(), QStringLiteral("Offline"), QString());
    showReported(true);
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
    const QPointer<frmMain> self(this);
    if (!SaveRating(cam, index) || !self) {
        // The stars and the list go on showing the stored rating; nothing is reported.
        if (self && objCurrentCam == cam)
            applyRating(std::clamp(cam->MyRating, 0, 5));
        return false;
    }
    copyChannelMarks(cam->id); // kept in step for readers that fall back on the copy
    channeldb::SendData(QString::number(cam->id), QString(), QStringLiteral("Rate"), QString::number(index));
    return false;
}

bool frmMain::SaveFavorite(const clsVideoPtr& channel, bool favorite)
{
    const QPointer<frmMain> self(this);
    const int id = channel->id;
    const QString name = platform::shownName(channel->Name);
    // The name is cut, never the sentence: what became of the click reads whatever the name.
    const auto notDone = [&name, favorite](const QString& why) {
        return platform::boxMessage(
            favorite ? modLanguages::captionOr(QStringLiteral("MSG_FAV03"),
                                               QStringLiteral("\"%1\" was not added to your favorites. %2."))
                     : modLanguages::captionOr(QStringLiteral("MSG_FAV04"),
                                               QStringLiteral("\"%1\" was not removed from your favorites. %2.")),
            {name, why});
    };
    if (!storeUserMark(
            *this, [&](const QString& store) { return channeldb::saveFavorite(store, id, favorite); }, notDone))
        return false;
    channel->Favorite = favorite;
    if (!self)
        return false;
    if (objCurrentCam == channel)
        toggleChannelFavorite(favorite);
    return true;
}

bool frmMain::SaveRating(const clsVideoPtr& channel, int rating)
{
    const QPointer<frmMain> self(this);
    const int id = channel->id;
    const QString name = platform::shownName(channel->Name);
    const auto notDone = [&name](const QString& why) {
        return platform::boxMessage(modLanguages::captionOr(QStringLiteral("MSG_RATE01"),
                                                            QStringLiteral("Your rating of \"%1\" was not saved. %2.")),
                                    {name, why});
    };
    if (!storeUserMark(
            *this, [&](const QString& store) { return channeldb::saveRating(store, id, rating); }, notDone))
        return false;
    channel->MyRating = rating;
    if (!self)
        return false;
    // Only the selected row of this very channel shows the new rating; with no such row (a loader
    // emptied the list) there is no cell to write.
    const QModelIndexList selected = lstCams->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return true;
    const int row = selected.first().row();
    if (const Row* r = lstCamsModel->rowAt(row); r && r->cam == channel)
        lstCamsModel->setCell(row, mainwindow::ChannelColumn::MyRating, QString::number(rating));
    return true;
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
    // Taken now: the item arrays may be reloaded while the click waits for the channel list.
    channeldb::ChannelRow channel{0, feed->nameAt(i), QStringLiteral("Video"), cam->Language, 1, 0,
                                  modUsefulFunctions::Now(), false, cam->Category, feed->descriptionAt(i), 0,
                                  // Like its language and category, the picture is that of the channel the
                                  // video came from; the video's own picture goes to its source.
                                  cam->ImageURL, false, true};
    channeldb::FeedRow source;
    source.feed_url = feed->VideoURL + feed->urlAt(i);
    source.feed_source = QStringLiteral("User");
    source.feed_video = feed->Video;
    source.feed_web = feed->Web;
    source.feed_embed = feed->Embed;
    source.feed_list_ident = QStringLiteral("0");
    source.feed_imageIdent = feed->imageURLAt(i);
    source.feed_locale = QStringLiteral("All");
    const QPointer<frmMain> self(this);
    const QString store = dbTV;
    if (!QFile::exists(store)) {
        platform::msgBox(browse::storeMissingText(store));
        return;
    }
    // The click tells what became of it, in place of the stores' general notices met on the way.
    const platform::StoreNoticeHold hold;
    const auto unread = [](const QString& why) {
        return platform::boxMessage(
            modLanguages::captionOr(QStringLiteral("MSG_ADDVIDEO01"),
                                    QStringLiteral("The video could not be added to your favorites because the "
                                                   "channel list could not be read (%1). Nothing was changed.")),
            {why});
    };
    // Told on the one-line status line as well as in boxes: a page's long name is cut, so what
    // became of the click still shows.
    const QString shown = platform::shownTitle(channel.channel_name);
    int newId = 0;
    bool stored = false;
    QString problem;
    {
        // An update holds the channel list a batch at a time: the click waits for the end of one.
        const browse::WriteTurn turn(this, txtStatus, store);
        if (turn.outcome() == browse::WriteTurn::Gone)
            return;
        // The same address stored before (in this run or an earlier one, marked or not) is that
        // video: no second channel is stored for it.
        browse::UserVideo earlier;
        if (turn.granted())
            earlier = browse::findUserVideo(store, source.feed_url);
        if (!turn.granted()) {
            problem = browse::storeHeldText(store);
        } else if (!earlier.error.isEmpty()) {
            problem = unread(earlier.error);
        } else if (earlier.id != 0) {
            newId = earlier.id;
        } else {
            const qint64 last = modUsefulFunctions::cInt(
                modTessaly::getPrefsData(QStringLiteral("customChanID"), QStringLiteral("2147483647")));
            // Below every id the database already holds at the top of the range, so a lost
            // preference never makes an item overwrite an earlier one. Without a sure free id
            // nothing is written.
            const browse::UserChannelId next = browse::nextUserChannelId(store, last);
            if (!next.error.isEmpty()) {
                problem = unread(next.error);
            } else {
                newId = next.id;
                channel.channel_id = source.feed_id = source.channel_id = newId;
                // The channel and its source are kept together or not at all.
                const QString refused = modTV::dbAddUpdateChannelWithFeed(store, channel, source);
                if (!refused.isEmpty())
                    problem = platform::boxMessage(
                        modLanguages::captionOr(QStringLiteral("MSG_ADDVIDEO03"),
                                                QStringLiteral("The video \"%1\" was not added to your "
                                                               "favorites. %2.")),
                        {shown, refused});
                stored = refused.isEmpty();
            }
        }
    }
    if (!problem.isEmpty()) {
        storeCheck::tellStoreTrouble(problem, store);
        return;
    }
    if (stored) {
        // Only a stored channel uses up its id, and only a stored channel is marked as a favourite.
        // The number is a hint (the next id is taken below the ids the list holds): one the store
        // does not take changes nothing the user asked for, and is not told as a change of settings.
        const modTessaly::QuietRefusal hint;
        modTessaly::savePrefsData(QStringLiteral("customChanID"), QString::number(newId));
    }
    if (!self)
        return;
    if (!stored && channeldb::readUserMarks(dbTVUSER, newId).favorite) {
        showStatus([shown] {
            return modLanguages::captionOr(QStringLiteral("MSG_ADDVIDEO05"),
                                           QStringLiteral("The video \"%1\" is already in your favorites."))
                .arg(shown);
        });
        return;
    }
    const QString userStore = dbTVUSER;
    const MarkWrite marked =
        writeUserMark(*this, [newId](const QString& user) { return channeldb::saveFavorite(user, newId, true); });
    if (!self || marked.gone)
        return;
    if (marked.stored) {
        showStatus([shown] {
            return modLanguages::captionOr(QStringLiteral("MSG_ADDVIDEO04"),
                                           QStringLiteral("The video \"%1\" was added to your favorites."))
                .arg(shown);
        });
        return;
    }
    // The channel is stored: the next click on this item finds it by its address and only marks it.
    storeCheck::tellStoreTrouble(
        platform::boxMessage(modLanguages::getCaption(QStringLiteral("MSG_ADDVIDEO02")), {shown, marked.reason}),
        userStore);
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
    const browse::RegionFilter region{isContentRegional(), getLocale()};
    for (const clsVideoPtr& cam : std::as_const(aCams)) {
        if (!cam || cam->Type.compare(QLatin1String("Video"), Qt::CaseInsensitive) != 0)
            continue;
        const clsFeedPtr f = feeds::firstFeed(dbTV, cam, region);
        if (!f) // a video channel without a source adds no item
            continue;
        f->imageCacheFile = getImageCacheFile(QStringLiteral("feed") + QString::number(f->id));
        const auto cacheFav = [] { return modTessaly::getPrefsBool(QStringLiteral("chkCacheFav"), true); };
        if (cacheFav())
            loadCachedPicture(f);
        if (f->Image.isNull()) {
            const QString address = f->imageURL.isEmpty() ? f->ImageIdent : f->imageURL;
            if (!address.isEmpty()) {
                f->Image = modUsefulFunctions::getPictureSource(address, nullptr, 0, 3, feeds::kThumbnailSize);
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

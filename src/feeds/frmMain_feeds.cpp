// Feeds and episodes: the episode loader, the sources list, the feed pane's handlers, the episode
// list's painting and click, and the picture cache and channel picture.
#include "mainwindow/frmMain.h"

#include "app/Resources.h"
#include "app/modTessaly.h"
#include "feeds/EpisodeLoader.h"
#include "feeds/FeedSources.h"
#include "feeds/PictureCache.h"
#include "feeds/modNameCleaning.h"
#include "feeds/modScrape.h"
#include "localization/modLanguages.h"
#include "mainwindow/Toolbar1.h"
#include "net/modUsefulFunctions.h"
#include "platform/OutsideText.h"
#include "platform/WindowWait.h"
#include "playback/modTV_play.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

using mainwindow::ItemListModel;
namespace ItemColumn = mainwindow::ItemColumn;

// What one episode listing hands its worker: ThreadFeed_Run reads its own copy of the source and
// nothing of the window; the target record and the channel only travel back with what it posts,
// to the GUI thread.
struct frmMain::FeedRun {
    feeds::EpisodeRequest request;
    clsFeedPtr target;
    clsVideoPtr channel;      // the channel being listed: an "Offline" report names this one
    bool synchronous = false; // progress every second item, as loadFeedNoThread shows it
};

namespace {

QString caption(const char* key)
{
    return modLanguages::getCaption(QLatin1String(key));
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool cacheAllOn()
{
    return modTessaly::getPrefsBool(QStringLiteral("chkCacheAll"), false);
}

// Draws a picture centred in a cell, cut to the cell.
void drawCentred(QPainter& g, const QRect& cell, const QPixmap& picture)
{
    g.save();
    g.setClipRect(cell);
    g.drawPixmap(cell.x() + (cell.width() - picture.width()) / 2, cell.y() + (cell.height() - picture.height()) / 2,
                 picture);
    g.restore();
}

} // namespace

namespace {

feeds::ThumbnailOptions thumbnailOptions(const frmMain& w, int timeout)
{
    feeds::ThumbnailOptions options;
    options.cacheAll = cacheAllOn();
    options.typeIcon = w.objCurrentCam ? w.typeIcon(w.objCurrentCam->Type) : QImage();
    options.timeout = timeout;
    return options;
}

// The end of a listing: status line, and for an empty one the message row and, when the page
// arrived and held nothing, the "Offline" report for the channel that was listed. A page that did
// not arrive says nothing about the source: the status line says so instead.
void finishFeedListing(frmMain& w, const clsVideoPtr& channel, bool pageArrived)
{
    const int rows = w.lstCamShowsModel->rowCount();
    if (!w.bLoading)
        w.showStatus([rows] {
            return caption("MSG_LOAD01") + QLatin1Char(' ') + QString::number(rows) + QLatin1Char(' ') +
                   modLanguages::countCaption(rows, QStringLiteral("MSG_LOAD06"));
        });
    if (rows == 0 && channel) {
        if (pageArrived)
            w.SendData(QString::number(channel->id), QString(), QStringLiteral("Offline"), QString());
        if (!w.bLoading)
            w.showStatus([pageArrived] { return caption(pageArrived ? "MSG_EPISODES01" : "MSG_EPISODES03"); });
        ItemListModel::Row message;
        message.message = true;
        message.cells = QStringList{caption("MSG_EPISODES02"), QString(), QString(), QString(), QString()};
        w.lstCamShowsModel->appendRows({message});
    }
    if (!w.bLoading)
        w.resetProgressBar(false);
}

// The item arrays of a load, put into the record in one step (every holder of it sees them) before
// the first row, and the record made the listed source.
void applyFeedItems(frmMain& w, const clsFeedPtr& target, const clsFeed& items, int lastIndex, bool favourites)
{
    target->HTMLSource = items.HTMLSource;
    target->Names = items.Names;
    target->URLs = items.URLs;
    target->Descriptions = items.Descriptions;
    target->ImageURLs = items.ImageURLs;
    target->Images = items.Images;
    target->Image = items.Image;
    target->imageCacheFile = items.imageCacheFile;
    if (!favourites)
        w.objCurrentFeed = target;
    if (!w.bLoading)
        w.pbLoading->setMaximum(qMax(0, lastIndex));
}

void appendFeedRow(frmMain& w, const clsFeedPtr& target, const feeds::EpisodeRow& r)
{
    // The type icon a row wears while its picture comes is not the item's: a listing stopped
    // before the picture came leaves the entry empty, to be asked again.
    if (!r.pictureComing && !r.thumbnail.isNull() && r.item < target->Images.size())
        target->Images[r.item] = r.thumbnail;
    ItemListModel::Row row;
    row.tag = r.item;
    row.thumbnail = r.thumbnail;
    row.cells = QStringList{QString(), QString(), r.name, r.description, r.locale};
    w.lstCamShowsModel->appendRows({row});
}

// A picture that came after its row: into the record (every reader of the listed source sees it)
// and into the row of its item, wherever that row stands now.
void applyLatePicture(frmMain& w, const clsFeedPtr& target, int item, const QImage& picture)
{
    if (item >= 0 && item < target->Images.size())
        target->Images[item] = picture;
    for (int row = 0; row < w.lstCamShowsModel->rowCount(); ++row) {
        const ItemListModel::Row* r = w.lstCamShowsModel->rowAt(row);
        if (r && !r->message && !r->source && r->tag == item)
            w.lstCamShowsModel->setThumbnail(row, picture);
    }
}

bool isMessageRow(const frmMain& w, int row)
{
    const ItemListModel::Row* r = w.lstCamShowsModel->rowAt(row);
    return r && r->message;
}

// The source a listing of entry `index` works on: the favourites view's own, else the channel's.
clsFeedPtr listedTarget(const frmMain& w, int index)
{
    if (!w.objCurrentCam)
        return nullptr;
    return w.bFavorite ? w.objCurrentFeed : w.objCurrentCam->feedAt(index);
}

feeds::EpisodeRequest requestFor(const frmMain& w, const clsFeed& source, int thumbnailTimeout)
{
    feeds::EpisodeRequest request;
    request.feed = source;
    request.channelType = w.objCurrentCam->Type;
    request.favourites = w.bFavorite;
    request.dbTV = w.dbTV;
    request.thumbnails = thumbnailOptions(w, thumbnailTimeout);
    return request;
}

} // namespace

// ---------------------------------------------------------------- picture cache and pictures

QString frmMain::getImageCacheFile(const QString& key)
{
    return feeds::getImageCacheFile(key);
}

void frmMain::loadCachedPicture(const clsFeedPtr& source)
{
    if (source)
        feeds::loadCachedPicture(*source);
}

void frmMain::saveImageCacheFile(const clsFeedPtr& source)
{
    if (source)
        feeds::saveImageCacheFile(*source);
}

QImage frmMain::typeIcon(const QString& type) const
{
    // Each type wears the icon of its own browse button, so a TV channel never shows "All Content".
    static const char* const types[][2] = {
        {"TV", "tiTV"}, {"Stream", "tiStreams"}, {"Video", "tiVideo"}, {"Radio", "tiRadio"}, {"App", "tiApps"}};
    if (!tbMain)
        return QImage();
    for (const auto& [typeName, itemName] : types) {
        if (!sameText(type, QLatin1String(typeName)))
            continue;
        const QAction* item = tbMain->findChild<QAction*>(QLatin1String(itemName));
        if (!item)
            return QImage();
        const QIcon icon = item->icon();
        const QList<QSize> sizes = icon.availableSizes();
        return icon.pixmap(sizes.isEmpty() ? tbMain->iconSize() : sizes.first()).toImage();
    }
    return QImage();
}

// Between the pictures the window paints; the user's input waits for the handler that asked, which
// a click would otherwise enter again (a picture fetch shows its own wait).
void frmMain::getFeedImage(const clsFeedPtr& source, qint32 index)
{
    if (!source)
        return;
    platform::WindowWait wait({platform::WaitInput::Held, QString(), false, this});
    feeds::getFeedImage(*source, index, thumbnailOptions(*this, 3));
    wait.turn();
}

void frmMain::getFeedImages(const clsFeedPtr& source)
{
    if (!source)
        return;
    feeds::ThumbnailOptions options = thumbnailOptions(*this, 5);
    platform::WindowWait wait({platform::WaitInput::Held, QString(), false, this});
    // The source's own cached picture serves every item: it is read once, not again for each item
    // when it turns out to be none.
    if (options.cacheAll) {
        for (int i = 0; i < source->ImageURLs.size(); ++i)
            if (source->imageAt(i).isNull()) {
                feeds::loadCachedPicture(*source);
                break;
            }
        options.cacheAll = false;
    }
    for (int i = 0; i < source->ImageURLs.size(); ++i) {
        feeds::getFeedImage(*source, i, options);
        if (!wait.turn())
            return;
    }
}

namespace {

// The job that fetches the current channel's picture; made with the window on first use.
platform::Job& channelPictureJob(frmMain& w)
{
    auto* job = w.findChild<platform::Job*>(QStringLiteral("threadCamImage"), Qt::FindDirectChildrenOnly);
    if (!job) {
        job = new platform::Job(&w);
        job->setObjectName(QStringLiteral("threadCamImage"));
    }
    return *job;
}

} // namespace

void frmMain::getCamImage(const clsVideoPtr& channel)
{
    if (!channel)
        return;
    platform::Job& job = channelPictureJob(*this);
    job.kill(); // only the newest selection's picture is wanted; a decode under way ends with it
    const QString cacheFile = getImageCacheFile(QStringLiteral("chan") + QString::number(channel->id));
    const bool cacheAll = cacheAllOn();
    const QSize pane = imgShow->size();
    // The window never waits on a picture, from its host or its decoder: the channel wears its
    // type's picture until its own is decoded (from the cache or the host), and a channel picture
    // that never comes leaves it at that.
    channel->Image = typeIcon(channel->Type);
    job.start(
        [this, channel, url = channel->ImageURL, cacheFile, cacheAll, pane](platform::JobContext& ctx) {
            QImage fitted;
            if (cacheAll && !cacheFile.isEmpty() && QFileInfo::exists(cacheFile))
                fitted = modUsefulFunctions::decodePictureFile(cacheFile, pane);
            if (fitted.isNull() && !ctx.cancelled()) {
                if (cacheAll) {
                    // The cache keeps the whole picture, fitted anew to the pane at every use.
                    clsFeed kept;
                    kept.imageCacheFile = cacheFile;
                    kept.Image = modUsefulFunctions::getPictureSource(url, nullptr, 0, 5);
                    if (kept.Image.isNull() || ctx.cancelled())
                        return;
                    feeds::saveImageCacheFile(kept);
                    fitted = modUsefulFunctions::resizeImage(kept.Image, pane.width(), pane.height(), true, 0, 0);
                } else {
                    fitted = modUsefulFunctions::getPictureSource(url, nullptr, 0, 5, pane);
                }
            }
            if (fitted.isNull() || ctx.cancelled())
                return;
            ctx.post([this, channel, fitted] {
                channel->Image = fitted;
                if (objCurrentCam == channel)
                    imgShow->setBackdrop(QPixmap::fromImage(channel->Image));
            });
        },
        QThread::LowPriority);
}

void frmMain::downloadFeedPicture(const clsFeedPtr& source)
{
    if (!source)
        return;
    const QString address = source->imageURL.isEmpty() ? source->ImageIdent : source->imageURL;
    if (address.isEmpty())
        return;
    source->Image = modUsefulFunctions::getPictureSource(address, nullptr, 0, 3, feeds::kThumbnailSize);
}

// ---------------------------------------------------------------- text helpers

QStringList frmMain::returnHTMLRSSData(const QString& source, const QString& rules, qint32 count,
                                       const QString& baseURL)
{
    return modScrape::returnHTMLRSSData(source, rules, count, baseURL);
}

void frmMain::matchItem(QStringList& items, const QString& patterns)
{
    modScrape::matchItem(items, patterns);
}

QString frmMain::fixNames2(const QString& name)
{
    // Loaders clean every row: the list is read again only when the database file changed.
    struct Kept {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        modNameCleaning::BadChars list;
    };
    thread_local Kept kept;
    const QFileInfo file(dbTV);
    const QDateTime modified = file.lastModified();
    if (kept.path != dbTV || kept.modified != modified || kept.size != file.size()) {
        kept.list = modNameCleaning::loadBadChars(dbTV);
        kept.path = dbTV;
        kept.modified = modified;
        kept.size = file.size();
    }
    return modNameCleaning::fixNames2(name, kept.list);
}

// ---------------------------------------------------------------- sources of a channel

bool frmMain::PopulateFeeds(const clsVideoPtr& channel)
{
    // A channel's sources are read when it is selected: the previous channel's listing ends here,
    // also when this channel has no source to list.
    stopFeedListing();
    if (!channel)
        return true;
    storeCheck::StoreError error;
    if (feeds::readFeeds(dbTV, channel->id, channel->Name, channel->Feeds, {isContentRegional(), getLocale()},
                         &error)) {
        channel->CurrentIndex = 0; // fresh records: the selection lists entry 0
        return true;
    }
    if (error.isNull())
        return true;
    // Sources that could not be read are not shown as a channel without any, nor as the ones an
    // earlier read left in the record.
    showStatus([error] {
        return modLanguages::captionOr(QStringLiteral("MSG_LOADFAIL02"),
                                       QStringLiteral("The sources of this channel could not be read. %1."))
            .arg(error.text());
    });
    return false;
}

void frmMain::displayFeedSources(const clsVideoPtr& channel)
{
    const QSignalBlocker quiet(lstSource); // filling the list is no choice of the user's
    lstSource->clear();
    if (!channel)
        return;
    QList<QTreeWidgetItem*> rows;
    for (const clsFeedPtr& feed : channel->Feeds)
        if (feed)
            rows.append(new QTreeWidgetItem(QStringList{feed->Source}));
    lstSource->addTopLevelItems(rows);
}

// ---------------------------------------------------------------- episode loader

namespace {

// Starts a listing of entry `index` (page: the address to fetch instead of the source's own, for a
// category or a search). The latest request wins: the running load is stopped first, and what it
// still posts is dropped.
void startFeedListing(frmMain& w, qint32 index, bool flag, const QString& page, bool synchronous)
{
    w.mFeedi = index;
    w.mBSearch = flag;
    w.ThreadFeed.kill();

    if (!w.bLoading) {
        w.resetProgressBar(true);
        w.showStatus([] { return caption("MSG_LOADING01"); });
    }
    w.resetCamDisplay();

    const clsFeedPtr target = listedTarget(w, index);
    if (!target) {
        // Nothing to list (no channel, or a channel without a source): it ends as an empty listing.
        finishFeedListing(w, w.objCurrentCam, true);
        return;
    }
    frmMain::FeedRun run;
    run.request = requestFor(w, *target, synchronous ? 5 : 3);
    if (!page.isEmpty())
        run.request.feed.URL = page;
    if (synchronous) {
        run.request.fetchTimeout = 30;
        run.request.linkBaseURL = false;
        run.request.everyPicture = true;
    }
    run.target = target;
    run.channel = w.objCurrentCam;
    run.synchronous = synchronous;
    // The body owns its copy of the run, so a restarted listing never reads a newer request.
    w.ThreadFeed.start([&w, run = std::move(run)](platform::JobContext& ctx) { w.ThreadFeed_Run(ctx, run); },
                       QThread::NormalPriority);
}

} // namespace

void frmMain::stopFeedListing()
{
    if (!ThreadFeed.isRunning())
        return;
    // A listing that has ended keeps its status line; only its pictures still coming stop.
    const bool listed = feedListed == ThreadFeed.generation();
    ThreadFeed.kill();
    if (!bLoading && !listed) {
        resetProgressBar(false);
        showStatus({});
    }
}

void frmMain::displayFeed(qint32 index, bool flag)
{
    startFeedListing(*this, index, flag, QString(), false);
}

void frmMain::ThreadFeed_Run(platform::JobContext& ctx, const FeedRun& run)
{
    // Everything posted carries the run's generation: a row of an earlier listing never reaches
    // the list of a later one.
    const quint64 generation = ctx.generation();
    auto post = [this, &ctx, generation](std::function<void()> fn) {
        ctx.post([this, generation, fn = std::move(fn)] {
            if (ThreadFeed.generation() == generation)
                fn();
        });
    };
    const clsFeedPtr target = run.target;
    const bool favourites = run.request.favourites;

    feeds::EpisodeSink sink;
    sink.items = [&](const clsFeed& items, int lastIndex) {
        post([this, target, items, lastIndex, favourites] {
            applyFeedItems(*this, target, items, lastIndex, favourites);
        });
    };
    // Rows are shown as the page is read; a picture that comes later goes into its row there.
    sink.row = [&](const feeds::EpisodeRow& row) { post([this, target, row] { appendFeedRow(*this, target, row); }); };
    sink.listed = [&](const feeds::EpisodeResult& listed) {
        post([this, generation, channel = run.channel, arrived = listed.pageArrived] {
            feedListed = generation;
            finishFeedListing(*this, channel, arrived);
        });
    };
    sink.picture = [&](int item, const QImage& picture) {
        post([this, target, item, picture] { applyLatePicture(*this, target, item, picture); });
    };
    int refresh = 0;
    feeds::loadEpisodes(
        run.request, [&ctx] { return ctx.cancelled(); },
        [&](int value, int) {
            if (run.synchronous) {
                if (refresh < 1) {
                    ++refresh;
                    return;
                }
                refresh = 0;
            }
            post([this, value] { pbLoading->setValue(value); });
        },
        sink);
}

void frmMain::loadFeedNoThread()
{
    // The listing runs as the episode loader does, so it ends a running load (and a newer request
    // ends it); the caller still gets control back only once the rows are shown. Meanwhile the
    // window repaints, and the user's input waits for the handler that asked, which a click would
    // otherwise enter again. Escape hands control back early: the rows still come as they are read.
    // The pictures are no rows: those still coming after the listing's end come as in any listing,
    // each into its row, while the caller goes on.
    startFeedListing(*this, mFeedi, mBSearch, QString(), true);
    const quint64 generation = ThreadFeed.generation();
    const auto listing = [this, generation] {
        return ThreadFeed.isRunning() && ThreadFeed.generation() == generation && feedListed != generation;
    };
    if (!listing())
        return;
    platform::WindowWait wait({platform::WaitInput::Held, QString(), true, this});
    const QMetaObject::Connection done =
        connect(&ThreadFeed, &platform::Job::finished, &wait, [&wait] { wait.wake(); });
    QTimer poll;
    connect(&poll, &QTimer::timeout, &wait, [&wait] { wait.wake(); });
    poll.start(50);
    wait.waitUntil([&listing] { return !listing(); });
    disconnect(done);
}

void frmMain::displayAllVideoFeeds()
{
    resetProgressBar(true);
    if (!objCurrentCam)
        return;
    pbLoading->setMaximum(int(aCams.size()) - 1);
    const modNameCleaning::BadChars badChars = modNameCleaning::loadBadChars(dbTV);
    // The window paints after every channel; the user's input waits for the handler that asked,
    // since a click that loads another list would change aCams under the loop.
    platform::WindowWait wait({platform::WaitInput::Held, QString(), false, this});
    for (int i = 0; i < aCams.size(); ++i) {
        const clsVideoPtr cam = aCams.at(i);
        if (cam && sameText(cam->Type, QStringLiteral("Video"))) {
            if (const clsFeedPtr first = feeds::firstFeed(dbTV, cam)) {
                // Each row plays its own channel's source, whatever the list shows around it.
                ItemListModel::Row row;
                row.tag = i;
                row.source = first;
                row.cells = QStringList{QString(), QString(), modNameCleaning::fixNames2(first->Name, badChars),
                                        modNameCleaning::fixNames2(first->Description, badChars), first->Locale};
                lstCamShowsModel->appendRows({row});
            }
        }
        if (!wait.turn())
            return;
    }
}

// ---------------------------------------------------------------- episode list

bool frmMain::lstCamShows_CellBackgroundPaint(QPainter& g, qint32 row, qint32 column, const QRect& cell)
{
    const ItemListModel::Row* r = lstCamShowsModel->rowAt(row);
    if (!r || isMessageRow(*this, row))
        return true;
    // The row under the mouse is lit; the mouse is read as the cell is painted.
    const QModelIndex hover = lstCamShows->indexAt(lstCamShows->viewport()->mapFromGlobal(QCursor::pos()));
    const bool hoverRow = hover.isValid() && hover.row() == row;
    const QColor colour = hoverRow ? QColor(211, 211, 211) : QColor(255, 255, 255);
    if (column == ItemColumn::Image) {
        if (!r->thumbnail.isNull()) {
            g.fillRect(cell, colour);
            drawCentred(g, cell, QPixmap::fromImage(r->thumbnail));
        }
    } else if (column == ItemColumn::Play) {
        g.fillRect(cell, colour);
        drawCentred(g, cell, hoverRow && hover.column() == ItemColumn::Play ? v_1_0707active() : v_1_07072());
    } else {
        g.fillRect(cell, colour);
    }
    return true;
}

bool frmMain::lstCamShows_CellTextPaint(QPainter& g, qint32 row, qint32 column, const QRect& cell)
{
    const ItemListModel::Row* r = lstCamShowsModel->rowAt(row);
    if (!r)
        return true;
    const QString text = itemShownText(r->cells.value(column), column);
    if (text.isEmpty())
        return true;
    g.setPen(Qt::black);
    const QRect area = itemTextArea(cell);
    g.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    return true;
}

QRect frmMain::itemTextArea(const QRect& cell)
{
    return cell.adjusted(4, 2, -4, -2);
}

QString frmMain::itemShownText(const QString& text, qint32 column)
{
    return column == ItemColumn::Description ? platform::shownPart(text) : platform::shownName(text);
}

bool frmMain::lstCamShows_CellClick(qint32 row, qint32 column, qint32, qint32)
{
    const ItemListModel::Row* r = lstCamShowsModel->rowAt(row);
    if (!r)
        return false;
    const int k = r->tag;
    const clsFeedPtr whole = r->source; // a row that stands for a whole source (the all-video list)
    const QString rowName = r->cells.value(ItemColumn::Name);
    lstCamShows->setCurrentIndex(lstCamShowsModel->index(row, ItemColumn::Image));
    // The play may look for a page's video with the user's input going on meanwhile.
    const QPersistentModelIndex clicked(lstCamShows->currentIndex());
    const clsVideoPtr cam = objCurrentCam;
    const clsFeedPtr feed = objCurrentFeed;
    const bool message = isMessageRow(*this, row);
    if (objCurrentFeed && !whole)
        objCurrentFeed->CurrentIndex = k;

    if (column == ItemColumn::Play && !message) {
        clsFeedPtr source;
        if (whole) {
            source = whole;
        } else if (bFavorite) {
            const clsVideoPtr cam = aCams.value(k);
            source = feeds::firstFeed(dbTV, cam);
        } else if (objCurrentFeed && k < objCurrentFeed->URLs.size()) {
            source = objCurrentFeed;
        }
        if (source) {
            // The dispatcher gets a copy with the address to play: the listed source keeps its own
            // page, so listing it again lists its episodes.
            auto played = std::make_shared<clsFeed>(*source);
            // A row of the all-video list is its channel's source itself, even where that is the
            // source being listed.
            if (!whole && !bFavorite)
                played->URL = source->VideoURL + source->urlAt(k);
            played->encodeUrlBlanks();
            modTV::launchFeed(played);
            // Another channel, source or episode the user turned to meanwhile is on screen now:
            // this row's name is not its own.
            if (objCurrentCam != cam || objCurrentFeed != feed || !clicked.isValid() ||
                lstCamShows->currentIndex() != clicked)
                return false;
        }
    }

    if (!bFavorite && objCurrentFeed && objCurrentCam) {
        toggleChannelFavorite(objCurrentCam->Favorite);
        // The episode's name as its row shows it: cleaned, entities decoded.
        toggleChannelControls(true, objCurrentCam->Name, rowName, objCurrentCam->Favorite, true,
                              objCurrentCam->MyRating);
        toggleFeedControls(true, objCurrentCam->Description, objCurrentFeed->InputSearch, objCurrentFeed->InputCat,
                           objCurrentFeed->CatList, !lstSource->isHidden());
    }
    return false;
}

void frmMain::lstCamShows_MouseMove(qint32, qint32)
{
    lstCamShows->viewport()->update(); // the highlight follows the mouse
}

void frmMain::lstCamShows_MouseEnter() {}

void frmMain::lstCamShows_MouseExit()
{
    lstCamShows->viewport()->update();
}

// ---------------------------------------------------------------- feed pane controls

void frmMain::lstSource_Change()
{
    QTreeWidgetItem* item = lstSource->currentItem();
    const int i = item ? lstSource->indexOfTopLevelItem(item) : -1;
    if (i < 0 || !objCurrentCam || i == objCurrentCam->CurrentIndex)
        return;
    resetCamDisplay();
    objCurrentCam->CurrentIndex = i;
    displayFeed(i, false);
}

namespace {

// After a listing of the first source by category or search: the sources list shows the first
// source chosen, so choosing any other source again is a change.
void markFirstSourceChosen(frmMain& w)
{
    if (w.lstSource->topLevelItemCount() == 0)
        return;
    const QSignalBlocker quiet(w.lstSource);
    w.lstSource->setCurrentItem(w.lstSource->topLevelItem(0));
}

} // namespace

void frmMain::cmbCat_Change()
{
    if (cmbCat->currentIndex() < 0 || !objCurrentCam)
        return;
    const clsFeedPtr first = objCurrentCam->feedAt(0);
    if (!first)
        return;
    const QString text = cmbCat->currentData(kCategoryNameRole).toString();
    // "Default" is the source's own page, which a category or search listing never overwrites. Its
    // row is known by its data: its text is that of the language in force when it was made.
    QString address = first->URL;
    if (!cmbCat->currentData().toBool()) {
        address = first->CatURL;
        for (const QString& entry : modUsefulFunctions::splitText(first->CatList, QStringLiteral(","))) {
            if (!modUsefulFunctions::containsText(entry, QStringLiteral("|")))
                continue;
            const QStringList pieces = modUsefulFunctions::splitText(entry, QStringLiteral("|"));
            if (sameText(pieces.at(0), text)) {
                address = first->CatURL + pieces.value(1);
                break;
            }
        }
    }
    if (address.isEmpty())
        return;
    ThreadFeed.kill(); // no run goes on with the arrays emptied below
    lstCamShowsModel->clear();
    first->resetFeed();
    objCurrentCam->CurrentIndex = 0;
    markFirstSourceChosen(*this);
    startFeedListing(*this, 0, false, address.replace(QLatin1Char(' '), QStringLiteral("%20")), false);
}

bool frmMain::txtAppSearch_KeyDown(const QString& key)
{
    if (key == QString(QChar(13)))
        searchNow();
    return false;
}

void frmMain::cmdGoSearch_Action()
{
    searchNow();
}

void frmMain::searchNow()
{
    if (!objCurrentFeed || !objCurrentCam)
        return;
    const clsFeedPtr first = objCurrentCam->feedAt(0);
    if (!first)
        return;
    // The typed text is a query value: encoded, so "&", "#" or "=" in it cannot change the address.
    const QString typed = QString::fromLatin1(QUrl::toPercentEncoding(txtAppSearch->text()));
    QString address = objCurrentFeed->SearchURL + QLatin1Char('&') + objCurrentFeed->QuerySearch + typed;
    address.replace(QLatin1Char(' '), QStringLiteral("%20"));
    ThreadFeed.kill();
    lstCamShowsModel->clear();
    first->resetFeed();
    objCurrentCam->CurrentIndex = 0;
    markFirstSourceChosen(*this);
    startFeedListing(*this, 0, true, address, false);
}

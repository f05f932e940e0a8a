// Feeds and episodes: the episode loader, the sources list, the feed pane's handlers, the episode
// list's painting and click, and the picture cache and channel picture.
#include "mainwindow/frmMain.h"

#include "app/Resources.h"
#include "app/modTessaly.h"
#include "feeds/EpisodeLoader.h"
#include "feeds/FeedSources.h"
#include "feeds/PictureCache.h"
#include "feeds/PlayHook.h"
#include "feeds/modNameCleaning.h"
#include "feeds/modScrape.h"
#include "localization/modLanguages.h"
#include "mainwindow/Toolbar1.h"
#include "net/modUsefulFunctions.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

using mainwindow::ItemListModel;

namespace {

// The run on this worker thread, set by the body that displayFeed starts: ThreadFeed_Run reads its
// own copy of the source and nothing of the window; the target record only travels back with the
// result, to the GUI thread.
struct FeedRun {
    feeds::EpisodeRequest request;
    clsFeedPtr target;
};
thread_local const FeedRun* t_run = nullptr;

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
    return modTessaly::getPrefsData(QStringLiteral("chkCacheAll"), QStringLiteral("False")) == QLatin1String("True");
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

// The end of a listing: status line, and for an empty one the "Offline" report and message row.
void finishFeedListing(frmMain& w, bool report)
{
    const int rows = w.lstCamShowsModel->rowCount();
    if (!w.bLoading)
        w.txtStatus->setText(caption("MSG_LOAD01") + QLatin1Char(' ') + QString::number(rows) + QLatin1Char(' ') +
                             modLanguages::countCaption(rows, QStringLiteral("MSG_LOAD06")));
    if (rows == 0 && w.objCurrentCam) {
        if (report)
            w.SendData(QString::number(w.objCurrentCam->id), QString(), QStringLiteral("Offline"), QString());
        if (!w.bLoading)
            w.txtStatus->setText(caption("MSG_EPISODES01"));
        ItemListModel::Row message;
        message.cells = QStringList{caption("MSG_EPISODES02"), QString(), QString(), QString(), QString()};
        w.lstCamShowsModel->appendRows({message});
    }
    if (!w.bLoading)
        w.resetProgressBar(false);
}

// A finished load applied in one step: the record changed in place (every holder of it sees the
// new items), made the listed source, and its rows shown.
void applyFeedResult(frmMain& w, const clsFeedPtr& target, const feeds::EpisodeResult& result, bool favourites)
{
    target->HTMLSource = result.feed.HTMLSource;
    target->Names = result.feed.Names;
    target->URLs = result.feed.URLs;
    target->Descriptions = result.feed.Descriptions;
    target->ImageURLs = result.feed.ImageURLs;
    target->Images = result.feed.Images;
    target->Image = result.feed.Image;
    target->imageCacheFile = result.feed.imageCacheFile;
    if (!favourites)
        w.objCurrentFeed = target;
    QList<ItemListModel::Row> rows;
    rows.reserve(result.rows.size());
    for (const feeds::EpisodeRow& r : result.rows) {
        ItemListModel::Row row;
        row.tag = r.item;
        row.thumbnail = target->imageAt(r.item);
        row.cells = QStringList{QString(), QString(), r.name, r.description, r.locale};
        rows.append(row);
    }
    w.lstCamShowsModel->appendRows(rows);
    finishFeedListing(w, true);
}

bool isMessageRow(const frmMain& w, int row)
{
    const ItemListModel::Row* r = w.lstCamShowsModel->rowAt(row);
    return r && sameText(r->cells.value(0), caption("MSG_EPISODES02"));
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

void frmMain::getFeedImage(const clsFeedPtr& source, qint32 index)
{
    if (!source)
        return;
    feeds::getFeedImage(*source, index, thumbnailOptions(*this, 3));
    QCoreApplication::processEvents();
}

void frmMain::getFeedImages(const clsFeedPtr& source)
{
    if (!source)
        return;
    const feeds::ThumbnailOptions options = thumbnailOptions(*this, 5);
    for (int i = 0; i < source->ImageURLs.size(); ++i) {
        feeds::getFeedImage(*source, i, options);
        QCoreApplication::processEvents();
    }
}

void frmMain::getCamImage(const clsVideoPtr& channel)
{
    if (!channel)
        return;
    clsFeed holder;
    holder.imageCacheFile = getImageCacheFile(QStringLiteral("chan") + QString::number(channel->id));
    if (cacheAllOn())
        feeds::loadCachedPicture(holder);
    QImage picture = holder.Image;
    if (picture.isNull()) {
        picture = modUsefulFunctions::getPictureSource(channel->ImageURL, nullptr, 0, 5);
        if (!picture.isNull()) {
            holder.Image = picture;
            if (cacheAllOn())
                feeds::saveImageCacheFile(holder); // the full-size picture
        }
    }
    if (!picture.isNull())
        picture = modUsefulFunctions::resizeImage(picture, imgShow->width(), imgShow->height(), true, 0, 0);
    else
        picture = typeIcon(channel->Type);
    channel->Image = picture;
}

void frmMain::downloadFeedPicture(const clsFeedPtr& source)
{
    if (!source)
        return;
    const QString address = source->imageURL.isEmpty() ? source->ImageIdent : source->imageURL;
    if (address.isEmpty())
        return;
    source->Image = modUsefulFunctions::getPictureSource(address, nullptr, 0, 3);
    if (!source->Image.isNull())
        source->Image = feeds::thumbnailOf(source->Image);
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
    if (channel && feeds::readFeeds(dbTV, channel->id, channel->Name, channel->Feeds))
        channel->CurrentIndex = 0; // fresh records: the selection lists entry 0
    return true;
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

void frmMain::displayFeed(qint32 index, bool flag)
{
    mFeedi = index;
    mBSearch = flag;
    ThreadFeed.kill(); // the latest request wins; what the old run posts is dropped

    if (!bLoading) {
        resetProgressBar(true);
        txtStatus->setText(caption("MSG_LOADING01"));
    }
    resetCamDisplay();

    const clsFeedPtr target = listedTarget(*this, index);
    if (!target) {
        // Nothing to list (no channel, or a channel without a source): it ends as an empty listing.
        finishFeedListing(*this, objCurrentCam != nullptr);
        return;
    }
    auto run = std::make_shared<const FeedRun>(FeedRun{requestFor(*this, *target, 3), target});
    ThreadFeed.start(
        [this, run](platform::JobContext& ctx) {
            t_run = run.get();
            ThreadFeed_Run(ctx);
            t_run = nullptr;
        },
        QThread::NormalPriority);
}

void frmMain::ThreadFeed_Run(platform::JobContext& ctx)
{
    if (!t_run)
        return;
    const FeedRun& run = *t_run;
    feeds::EpisodeResult result = feeds::loadEpisodes(
        run.request, [&ctx] { return ctx.cancelled(); },
        [this, &ctx](int value, int maximum) {
            ctx.post([this, value, maximum] {
                if (!bLoading)
                    pbLoading->setMaximum(maximum);
                pbLoading->setValue(value);
            });
        });
    if (!result.complete)
        return;
    ctx.post([this, result = std::move(result), target = run.target, favourites = run.request.favourites] {
        applyFeedResult(*this, target, result, favourites);
    });
}

void frmMain::loadFeedNoThread()
{
    if (!bLoading) {
        resetProgressBar(true);
        txtStatus->setText(caption("MSG_LOADING01"));
    }
    resetCamDisplay();
    const clsFeedPtr target = listedTarget(*this, mFeedi);
    if (!target) {
        finishFeedListing(*this, objCurrentCam != nullptr);
        return;
    }
    feeds::EpisodeRequest request = requestFor(*this, *target, 5);
    request.fetchTimeout = 30;
    request.linkBaseURL = false;
    request.picturesFirst = true;
    const bool favourites = bFavorite;
    int refresh = 0;
    const feeds::EpisodeResult result = feeds::loadEpisodes(request, {}, [this, &refresh](int value, int maximum) {
        if (!bLoading)
            pbLoading->setMaximum(maximum);
        if (refresh >= 1) {
            pbLoading->setValue(value);
            refresh = 0;
            QCoreApplication::processEvents();
        } else {
            ++refresh;
        }
    });
    applyFeedResult(*this, target, result, favourites);
}

void frmMain::displayAllVideoFeeds()
{
    resetProgressBar(true);
    if (!objCurrentCam)
        return;
    pbLoading->setMaximum(int(aCams.size()) - 1);
    const modNameCleaning::BadChars badChars = modNameCleaning::loadBadChars(dbTV);
    for (int i = 0; i < aCams.size(); ++i) {
        const clsVideoPtr cam = aCams.at(i);
        if (cam && sameText(cam->Type, QStringLiteral("Video"))) {
            if (const clsFeedPtr first = cam->feedAt(0)) {
                ItemListModel::Row row;
                row.tag = 0;
                row.cells = QStringList{QString(), QString(), modNameCleaning::fixNames2(first->Name, badChars),
                                        modNameCleaning::fixNames2(first->Description, badChars), first->Locale};
                lstCamShowsModel->appendRows({row});
            }
        }
        QCoreApplication::processEvents();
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
    if (column == 0) {
        if (!r->thumbnail.isNull()) {
            g.fillRect(cell, colour);
            drawCentred(g, cell, QPixmap::fromImage(r->thumbnail));
        }
    } else if (column == 1) {
        g.fillRect(cell, colour);
        drawCentred(g, cell, hoverRow && hover.column() == 1 ? v_1_0707active() : v_1_07072());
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
    const QString text = r->cells.value(column);
    if (text.isEmpty())
        return true;
    g.setPen(Qt::black);
    const QRect area = cell.adjusted(4, 2, -4, -2);
    g.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    return true;
}

bool frmMain::lstCamShows_CellClick(qint32 row, qint32 column, qint32, qint32)
{
    const ItemListModel::Row* r = lstCamShowsModel->rowAt(row);
    if (!r)
        return false;
    const int k = r->tag;
    lstCamShows->setCurrentIndex(lstCamShowsModel->index(row, 0));
    const bool message = isMessageRow(*this, row);
    if (objCurrentFeed)
        objCurrentFeed->CurrentIndex = k;

    if (column == 1 && !message) {
        clsFeedPtr source;
        if (bFavorite) {
            const clsVideoPtr cam = aCams.value(k);
            source = cam ? cam->feedAt(0) : nullptr;
        } else if (objCurrentFeed && k < objCurrentFeed->URLs.size()) {
            source = objCurrentFeed;
            source->URL = source->VideoURL + source->urlAt(k);
        }
        if (source) {
            source->URL.replace(QLatin1Char(' '), QStringLiteral("%20"));
            if (objCurrentFeed) {
                objCurrentFeed->CurrentIndex = k;
                objCurrentFeed->URL = source->URL;
            }
            feeds::play(source);
        }
    }

    if (!bFavorite && objCurrentFeed && objCurrentCam) {
        toggleChannelFavorite(objCurrentCam->Favorite);
        toggleChannelControls(true, objCurrentCam->Name, objCurrentFeed->nameAt(k), objCurrentCam->Favorite, true,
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

void frmMain::cmbCat_Change()
{
    if (cmbCat->currentIndex() < 0 || !objCurrentCam)
        return;
    const clsFeedPtr first = objCurrentCam->feedAt(0);
    if (!first)
        return;
    const QString text = cmbCat->currentText();
    QString address = first->CatURL;
    if (!sameText(text, caption("MSG_DEFAULT"))) {
        for (const QString& entry : modUsefulFunctions::splitText(first->CatList, QStringLiteral(","))) {
            if (!modUsefulFunctions::containsText(entry, QStringLiteral("|")))
                continue;
            const QStringList pieces = modUsefulFunctions::splitText(entry, QStringLiteral("|"));
            if (sameText(pieces.at(0), text)) {
                address = first->CatURL + pieces.value(1);
                break;
            }
        }
    } else {
        address = first->URL;
    }
    if (address.isEmpty())
        return;
    ThreadFeed.kill(); // no run goes on with the arrays emptied below
    lstCamShowsModel->clear();
    first->resetFeed();
    first->URL = address.replace(QLatin1Char(' '), QStringLiteral("%20"));
    objCurrentCam->CurrentIndex = 0;
    displayFeed(0, false);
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
    first->URL = address;
    objCurrentCam->CurrentIndex = 0;
    displayFeed(0, true);
}

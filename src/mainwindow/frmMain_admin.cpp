// The channel-database update (the user's and the moderators' variants), the moderation panel's
// handlers, the usage reports and the moderation requests. The requests wait for the service on
// the GUI thread (the wait shows itself and Escape ends it); the reports go out in the background.
#include "mainwindow/frmMain.h"

#include "app/StoreCheck.h"
#include "app/modHalvern.h"
#include "channeldb/Moderation.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/UsageReports.h"
#include "channeldb/frmUpdate.h"
#include "localization/modLanguages.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// A reply the service did not accept is shown untranslated, it being the service's own text; only
// its start, so an error page cannot hold the window or push the box's button off the screen, and a
// page is named rather than shown. False when the wait was ended before the reply: nothing is told.
bool tellUnlessAccepted(const QString& url)
{
    const channeldb::ModerationReply reply = channeldb::moderationRequest(url);
    if (reply.cancelled)
        return false;
    if (!reply.accepted)
        platform::msgBox(platform::shownReply(
            reply.text, modLanguages::captionOr(QStringLiteral("MSG_TY08"),
                                                QStringLiteral("The server sent a web page instead of its answer."))));
    return true;
}

int selectedRow(QTreeView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Verify or decline the current channel, take its row out of the list and move on to the next one.
void channelVerdict(frmMain* w, bool valid)
{
    const int i = selectedRow(w->lstCams);
    // A verdict the moderator stopped leaves the list as it was.
    if (w->objCurrentCam && !w->validateChannel(valid, w->objCurrentCam->id))
        return;
    // The list may have changed while the request waited: take the row selected now.
    const int now = selectedRow(w->lstCams);
    QItemSelectionModel* selection = w->lstCams->selectionModel();
    if (now >= 0) {
        // Quietly, so the list does not pick a neighbour on its own; the channel stays in aCams.
        const QSignalBlocker quiet(selection);
        selection->clear();
        w->lstCamsModel->removeRowAt(now);
    }
    if (i >= 0 && i < w->lstCamsModel->rowCount())
        // makes that channel current
        w->lstCams->setCurrentIndex(w->lstCamsModel->index(i, mainwindow::ChannelColumn::Name));
    w->lstCams->viewport()->update();
}

} // namespace

// ---------------------------------------------------------------- update

channeldb::UpdateHooks frmMain::updateHooks()
{
    channeldb::UpdateHooks hooks;
    hooks.dbTV = dbTV;
    hooks.dbTVUSER = dbTVUSER;
    QPointer<frmMain> self(this);
    hooks.killCamCache = [self] {
        if (self)
            self->killCamCache();
    };
    hooks.loadCams = [self] {
        if (self)
            self->reloadCams();
    };
    hooks.stopRequested = [self](bool stop) {
        if (self)
            self->bCancelUpdate = stop;
    };
    hooks.progress = [self](const channeldb::UpdateCounts& c, bool force) {
        if (self)
            self->updateDLStatus(c.channels, c.feeds, c.other, c.downloaded, force);
    };
    return hooks;
}

void frmMain::UpdateNow()
{
    channeldb::UpdateNow(updateHooks());
}

void frmMain::UpdateNowBE(const QString& justDefs)
{
    channeldb::UpdateNowBE(justDefs, updateHooks());
}

void frmMain::UpdateNowER()
{
    channeldb::UpdateNowER(updateHooks());
}

void frmMain::updateDLStatus(qint32 channels, qint32 feeds, qint32 other, qint32 bytes, bool force)
{
    ++iUpdate;
    if (iUpdate < 10 && !force)
        return;
    iUpdate = 0;
    // A closed progress window stopped its run; it is not opened again for the last counts.
    if (frmUpdate::exists())
        frmUpdate::instance()->updateDLStatus(channels, feeds, other, bytes);
}

namespace {
constexpr int kEncodeShift = 77;

QString shifted(const QString& text, int by)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() <= 0xff)
            c = QChar(ushort((c.unicode() + by + 256) % 256));
    return out;
}
} // namespace

QString frmMain::Encode(const QString& text)
{
    return shifted(text, kEncodeShift);
}

QString frmMain::decode(const QString& text)
{
    return shifted(text, -kEncodeShift);
}

void frmMain::SendData(const QString& channelId, const QString& feedId, const QString& action, const QString& value)
{
    channeldb::SendData(channelId, feedId, action, value);
}

bool frmMain::validateChannel(bool valid, qint32 channelId)
{
    return tellUnlessAccepted(channeldb::validateChannelUrl(modHalvern::hvChannelDBURL, valid, channelId, adminpass));
}

bool frmMain::validateFeed(bool valid, qint32 feedId)
{
    return tellUnlessAccepted(channeldb::validateFeedUrl(modHalvern::hvChannelDBURL, valid, feedId, adminpass));
}

bool frmMain::featureChan(bool featured, qint32 channelId)
{
    return tellUnlessAccepted(channeldb::featureChannelUrl(modHalvern::hvChannelDBURL, featured, channelId, adminpass));
}

bool frmMain::changeRegion(qint32 feedId, const QString& region)
{
    return tellUnlessAccepted(channeldb::changeRegionUrl(modHalvern::hvChannelDBURL, feedId, region, adminpass));
}

void frmMain::dbOutputAdmin()
{
    QString why;
    const std::optional<QString> text = channeldb::adminExportText(dbTV, &why);
    if (!text) {
        const QString sentence = modLanguages::getCaption(QStringLiteral("MSG_EXPORT02"));
        const QString after = why.isEmpty() ? QString() : QStringLiteral(" .");
        const QStringList shown = platform::fittedInBox(sentence.arg(QString()) + after, {platform::shownPath(dbTV), why});
        QString message = sentence.arg(shown[0]);
        if (!why.isEmpty())
            message += QLatin1Char(' ') + shown[1] + QLatin1Char('.');
        storeCheck::tellStoreTrouble(message, dbTV);
        return;
    }
    const QString path = channeldb::adminExportPath();
    const platform::SaveResult saved = channeldb::writeAdminExport(*text, path);
    if (!saved) {
        // A full disk is told in the user's words, not the system's.
        platform::msgBox(modLanguages::fileNotWritten(path, saved));
        return;
    }
    modLanguages::openExport(path);
}

void frmMain::cmdAdminDB_Action()
{
    // A run or a load holds the file open: resetting under it would lose what it writes or reads.
    if (channeldb::UpdateRunner::instance().isRunning() || threadLoad.isRunning() || threadLoadLoading.isRunning()) {
        platform::msgBox(modLanguages::captionOr(
            QStringLiteral("MSG_ADMIN01"), QStringLiteral("The channel database cannot be reset while an update or "
                                                          "the channel list is loading.  Please try again when it "
                                                          "has finished.")));
        return;
    }
    // A reset that cannot be made (a full disk, a read-only folder) leaves the old file in use as it
    // is: nothing was reset, and the moderator is told why. A missing file is simply made anew.
    const channeldb::ResetResult reset = channeldb::resetChannelDatabase(dbTV);
    if (!reset && reset.diskFull) {
        platform::msgBox(platform::boxMessage(
            modLanguages::captionOr(QStringLiteral("MSG_ADMIN03"),
                                    QStringLiteral("The channel database %1 could not be reset because the disk is "
                                                   "full, so nothing was changed.  Please make room on the disk and "
                                                   "try again.")),
            {platform::shownPath(dbTV)}));
        return;
    }
    if (!reset) {
        platform::msgBox(platform::boxMessage(
            modLanguages::captionOr(QStringLiteral("MSG_ADMIN02"),
                                    QStringLiteral("The channel database %1 could not be deleted, so nothing was "
                                                   "reset.  It may be in use by another program, or its folder may be "
                                                   "read-only.")),
            {platform::shownPath(dbTV)}));
        return;
    }
    // The channel and sources on screen are gone with the old file: the panes close at once, so no
    // moderation button acts on them while the list loads again.
    toggleChannelControls(false, QString(), QString(), false, false, 0);
    toggleFeedControls(false, QString(), false, false, QString(), false);
    resetCamDisplay();
    dbCreateDBTV(true);
    // What the screen shows is read again from the new file, as after an update: the home rows and
    // the browse list of the view, letter and search on screen.
    killCamCache();
    reloadCams();
}

void frmMain::cmdAdminBE_Action()
{
    UpdateNowBE(QString());
}

void frmMain::cmdAdminBEA_Action()
{
    UpdateNowBE(QStringLiteral("True"));
}

void frmMain::cmdAdminER_Action()
{
    UpdateNowER();
}

void frmMain::cmdAdminDC_Action()
{
    channelVerdict(this, false);
}

void frmMain::cmdAdminVC_Action()
{
    channelVerdict(this, true);
}

void frmMain::cmdAdminVC1_Action()
{
    if (objCurrentCam)
        featureChan(true, objCurrentCam->id);
}

void frmMain::cmdAdminVC11_Action()
{
    if (objCurrentCam)
        featureChan(false, objCurrentCam->id);
}

void frmMain::cmdAdminDF_Action()
{
    QTreeWidgetItem* current = lstSource->currentItem();
    const int i = current && current->isSelected() ? lstSource->indexOfTopLevelItem(current) : -1;
    if (objCurrentFeed && !validateFeed(false, objCurrentFeed->id))
        return;
    if (i < 0 || i >= lstSource->topLevelItemCount())
        return;
    // No other source becomes current: the row goes quietly and nothing is selected.
    const QSignalBlocker quietList(lstSource);
    const QSignalBlocker quietSelection(lstSource->selectionModel());
    lstSource->clearSelection();
    lstSource->setCurrentItem(nullptr);
    delete lstSource->takeTopLevelItem(i);
    lstSource->viewport()->update();
}

void frmMain::cmdAdminVF_Action()
{
    if (objCurrentFeed)
        validateFeed(true, objCurrentFeed->id);
}

void frmMain::cmdAdminVF1_Action()
{
    if (!objCurrentFeed)
        return;
    const clsFeedPtr feed = objCurrentFeed;
    const QString region = channeldb::regionCode(cmbCountry->currentText());
    if (validateFeed(true, feed->id))
        changeRegion(feed->id, region);
}

void frmMain::cmdAuto_Action()
{
    // Each request lets queued results in, which may change aCams: the bound is read every pass.
    // Escape stops the whole run, not just the channel at hand.
    for (qsizetype i = 0; i < aCams.size(); ++i) {
        const clsVideoPtr cam = aCams.at(i);
        if (cam && channeldb::isAutoVerifiable(*cam) && !validateChannel(true, cam->id))
            return;
    }
}

void frmMain::PushButton1_Action()
{
    dbOutputAdmin();
}

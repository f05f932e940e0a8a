#include "UpdateRunner.h"

#include "ChannelDbTexts.h"
#include "TVDatabases.h"
#include "app/StoreCheck.h"
#include "app/modHalvern.h"
#include "app/showWindow.h"
#include "frmUpdate.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"
#include "platform/WindowWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <climits>
#include <optional>

namespace channeldb {

namespace {

std::atomic<qint64> g_updateReplyLimit{2000LL * 1000 * 1000};
constexpr int kReceivedEveryMs = 200;

// The reply's file as the fetch writes it: refuses the write that would take the reply past the
// update's bound, and tells the bytes received on the wire (at once, then at most every
// kReceivedEveryMs, and once more after a pause).
class ReceivedBytes : public QIODevice {
public:
    ReceivedBytes(QIODevice* file, qint64 limit, std::function<void(qint64)> told)
        : m_file(file), m_limit(limit), m_told(std::move(told))
    {
        m_pause.setSingleShot(true);
        m_pause.setInterval(kReceivedEveryMs);
        QObject::connect(&m_pause, &QTimer::timeout, [this] {
            if (m_untold)
                tell();
        });
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool tooLarge() const { return m_tooLarge; }
    // The fetch heard more of the body (bytes as on the wire, before unpacking).
    void received(qint64 bytes)
    {
        m_received = bytes;
        if (!m_told)
            return;
        m_untold = true;
        if (!m_pause.isActive())
            tell();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_written + size > m_limit) {
            m_tooLarge = true;
            setErrorString(QStringLiteral("the reply is larger than %1 bytes").arg(m_limit));
            return -1;
        }
        const qint64 written = m_file->write(data, size);
        if (written != size) {
            setErrorString(m_file->errorString());
            return -1;
        }
        m_written += written;
        return written;
    }

private:
    void tell()
    {
        m_untold = false;
        m_told(m_received);
        m_pause.start();
    }

    QIODevice* m_file;
    qint64 m_limit;
    std::function<void(qint64)> m_told;
    QTimer m_pause;
    qint64 m_written = 0;  // unpacked, into the file
    qint64 m_received = 0; // as on the wire
    bool m_untold = false;
    bool m_tooLarge = false;
};

// A reply file that a run ended by a crash or a power cut left behind. Only files untouched for a
// day go, so a run of another copy of the program keeps its own.
void removeLeftoverReplies(const QString& folder, const QString& pattern)
{
    const QDateTime stale = QDateTime::currentDateTimeUtc().addDays(-1);
    const QFileInfoList found = QDir(folder).entryInfoList({pattern}, QDir::Files);
    for (const QFileInfo& info : found)
        if (info.lastModified().toUTC() < stale)
            QFile::remove(info.filePath());
}

// Why a temporary file could not be made or written: Qt often has no reason of its own for a full
// disk ("Unknown error"), which is then told in the user's words.
UpdateCause temporaryFileFailure(const QFileDevice& file, const QString& where)
{
    const auto ours = [](storeCheck::Cause cause) {
        storeCheck::StoreError error;
        error.failed = true;
        error.cause = cause;
        return UpdateCause::ofStore(error);
    };
    if (!platform::diskHasRoom(where))
        return ours(storeCheck::Cause::Full);
    const QString reason = file.errorString();
    if (reason.isEmpty() || file.error() == QFileDevice::UnspecifiedError)
        return ours(storeCheck::Cause::Other);
    return reason;
}

std::unique_ptr<QTemporaryFile> openTemporaryFile(const QString& folder, UpdateCause* error)
{
    if (!folder.isEmpty())
        removeLeftoverReplies(folder, QStringLiteral("update-??????.tmp"));
    if (!QDir::tempPath().isEmpty())
        removeLeftoverReplies(QDir::tempPath(),
                              QCoreApplication::applicationName() + QStringLiteral("-update-??????.tmp"));
    QStringList templates;
    if (!folder.isEmpty())
        templates << folder + QStringLiteral("/update-XXXXXX.tmp");
    // An empty path: the system's temporary folder does not exist.
    if (const QString temp = QDir::tempPath(); !temp.isEmpty())
        templates << temp + QStringLiteral("/") + QCoreApplication::applicationName() +
                         QStringLiteral("-update-XXXXXX.tmp");
    *error = folder; // told only when there is no folder at all to try
    for (const QString& name : templates) {
        auto file = std::make_unique<QTemporaryFile>(name);
        if (file->open())
            return file;
        *error = temporaryFileFailure(*file, QFileInfo(name).absolutePath());
    }
    return nullptr;
}

// "%1 records" texts with their own wording for a single record.
QString countedCaption(int count, const QString& key, const QString& english, const QString& englishOne)
{
    if (count == 1)
        return caption(key + QStringLiteral("_ONE"), englishOne);
    return caption(key, english).arg(count);
}

} // namespace

qint64 updateReplyLimit()
{
    return g_updateReplyLimit.load();
}

void setUpdateReplyLimit(qint64 bytes)
{
    g_updateReplyLimit = bytes;
}

FetchReply fetchUpdateReply(const QString& url, const QString& folder, const std::function<void(qint64)>& received)
{
    FetchReply reply;
    UpdateCause why;
    std::shared_ptr<QTemporaryFile> file = openTemporaryFile(folder, &why);
    if (!file) {
        reply.ok = false;
        reply.notKept = true;
        reply.error = why;
        return reply;
    }
    using modUsefulFunctions::FetchResult;
    ReceivedBytes sink(file.get(), updateReplyLimit(), received);
    // The fetch's own bound lies beyond the sink's, so a reply too large is always the sink's
    // refusal and is told as such.
    const FetchResult r = modUsefulFunctions::fetchToDevice(url, &sink, updateReplyLimit() * 2, nullptr, 0, 30,
                                                            [&sink](qint64 bytes) { sink.received(bytes); });
    reply.received = r.received;
    // Only a 2xx body is the service's reply; anything else is a failed download, told by the
    // fetch's own text, or by its status when a whole page came back.
    if (sink.tooLarge()) {
        reply.ok = false;
        reply.tooLarge = true;
    } else if (r.deviceFailed || (r.succeeded() && !file->flush())) {
        reply.ok = false;
        reply.notKept = true;
        reply.error = temporaryFileFailure(*file, file->fileName());
    } else if (!r.succeeded()) {
        reply.ok = false;
        reply.error = UpdateCause::ofFetch(r);
    } else {
        reply.file = file;
        reply.charset = modUsefulFunctions::charsetOf(r.contentType);
    }
    return reply;
}

UpdateResult downloadAndApply(const QString& dbTV, UpdateVariant variant, const QString& justDefs,
                              const UpdateFetcher& fetch, const std::function<bool()>& stopRequested,
                              const std::function<void(const UpdateCounts&, bool force)>& show)
{
    const UpdateSettings settings = updateSettings(variant);
    UpdateResult result;
    const QString stamp = getData(dbTV, settings.stampKey, QStringLiteral("2010-01-01"));
    const FetchReply reply =
        fetch(updateRequestUrl(channelDbServiceAddress() + settings.path, stamp, channelDbSaleID(), variant, justDefs));
    std::optional<UpdateReplyReader> reader;
    if (reply.ok) {
        if (reply.file)
            reader.emplace(reply.file.get(), reply.charset);
        else
            reader.emplace(reply.body);
    }
    // The bytes received, whatever became of them: a packed reply counts as it came.
    const qint64 received = reply.received >= 0 ? reply.received : reader ? reader->bytes() : 0;
    result.counts.downloaded = int(qMin<qint64>(received, INT_MAX));
    if (stopRequested()) {
        result.status = UpdateResult::Cancelled;
    } else if (!reply.ok || reader->failed()) {
        result.status = UpdateResult::DownloadFailed;
        result.error = reply.ok ? UpdateCause(reader->error()) : reply.error;
        if (reply.tooLarge)
            result.reason = UpdateResult::ReplyTooLarge;
        else if (reply.notKept || reply.ok)
            result.reason = UpdateResult::NotKeptOnDisk;
    } else {
        reader->setBytesReceived(received);
        show(result.counts, true);
        // A reply that is no update (an error page, no stamp) is refused there before any write.
        result =
            applyUpdateReply(dbTV, *reader, variant, stopRequested, [&show](const UpdateCounts& c) { show(c, false); });
    }
    return result;
}

QString channelDbServiceAddress()
{
    return modHalvern::hvChannelDBURL;
}

int channelDbSaleID()
{
    return modHalvern::hvSaleID;
}

bool updateSucceeded(const UpdateResult& r)
{
    return r.status == UpdateResult::Complete && r.failed == 0 && r.incomplete == 0 && r.refused == 0;
}

QString updateOutcomeText(const UpdateResult& r)
{
    switch (r.status) {
    case UpdateResult::Complete: {
        if (updateSucceeded(r))
            return caption(QStringLiteral("frmUpdate_lblSuccess"),
                           QStringLiteral("Updates successful!  You may now close this window."));
        QStringList lines;
        if (r.incomplete + r.refused > 0)
            lines << countedCaption(r.incomplete + r.refused, QStringLiteral("MSG_UPDATE05"),
                                    QStringLiteral("The update finished, but %1 records were skipped because they "
                                                   "were incomplete or invalid; the next update will fetch them "
                                                   "again."),
                                    QStringLiteral("The update finished, but 1 record was skipped because it was "
                                                   "incomplete or invalid; the next update will fetch it again."));
        if (r.failed > 0)
            lines << countedCaption(r.failed, QStringLiteral("MSG_UPDATE01"),
                                    QStringLiteral("The update finished, but %1 records could not be stored; the "
                                                   "next update will fetch them again."),
                                    QStringLiteral("The update finished, but 1 record could not be stored; the "
                                                   "next update will fetch it again."));
        for (const UpdateResult::Refusal& refusal : r.failures.mid(0, 3))
            lines << refusal.text();
        return lines.join(QLatin1Char('\n'));
    }
    case UpdateResult::Cancelled:
        if (r.written == 0)
            return caption(QStringLiteral("MSG_UPDATE11"),
                           QStringLiteral("The update was cancelled before anything was applied. Nothing was "
                                          "changed; the next update fetches everything again."));
        return caption(QStringLiteral("MSG_UPDATE02"),
                       QStringLiteral("The update was cancelled. The records applied so far are kept; the next "
                                      "update fetches the rest."));
    case UpdateResult::DownloadFailed:
        // Whole sentences for our own reasons: a looked-up fragment would come with a capital.
        if (r.reason == UpdateResult::NotAnUpdate)
            return caption(QStringLiteral("MSG_UPDATE06"),
                           QStringLiteral("The update could not be used: the service's reply is not an update (an "
                                          "error page or other text). Nothing was changed; please try again later."));
        if (r.reason == UpdateResult::ReplyTooLarge)
            return caption(QStringLiteral("MSG_UPDATE09"),
                           QStringLiteral("The update could not be downloaded: the reply is larger than %1 MB, far "
                                          "more than any channel list. Nothing was changed; please try again later."))
                .arg((updateReplyLimit() + 999999) / (1000 * 1000));
        if (r.reason == UpdateResult::RecordTooLarge)
            return caption(QStringLiteral("MSG_UPDATE10"),
                           QStringLiteral("The update was stopped: the reply holds a record larger than %1 MB, "
                                          "which no channel list has. The records before it are kept; the next "
                                          "update will try again."))
                .arg(qMax<qsizetype>(1, UpdateReplyReader::maxRecordLength() / (1000 * 1000)));
        if (r.reason == UpdateResult::NotKeptOnDisk)
            return platform::boxMessage(
                caption(QStringLiteral("MSG_UPDATE08"),
                        QStringLiteral("The update could not be downloaded because it could not be kept in a "
                                       "temporary file (%1). Nothing was changed; please make room on the disk "
                                       "and try again.")),
                {r.error.text()});
        return platform::boxMessage(
            caption(QStringLiteral("MSG_UPDATE03"),
                    QStringLiteral("The update could not be downloaded (%1). Nothing was changed; please try "
                                   "again later.")),
            {r.error.text()});
    case UpdateResult::DatabaseFailed:
        if (r.reason == UpdateResult::NoChannelDatabase)
            return caption(QStringLiteral("MSG_UPDATE07"),
                           QStringLiteral("The update could not be stored because the channel database is missing. "
                                          "Please restart the program to set it up again, then run the update."));
        return platform::boxMessage(
            caption(QStringLiteral("MSG_UPDATE04"),
                    QStringLiteral("The update could not be stored in the channel database (%1). The next update "
                                   "will try again.")),
            {r.error.text()});
    }
    return QString();
}

UpdateRunner& UpdateRunner::instance()
{
    static QPointer<UpdateRunner> s_runner;
    if (!s_runner)
        s_runner = new UpdateRunner(QCoreApplication::instance());
    return *s_runner;
}

UpdateRunner::UpdateRunner(QObject* parent) : QObject(parent)
{
    connect(&m_job, &platform::Job::finished, this, &UpdateRunner::onJobFinished);
}

bool UpdateRunner::start(UpdateVariant variant, const QString& justDefs, const UpdateHooks& hooks)
{
    if (m_running) {
        if (bCancelUpdate()) {
            // The run before was stopped (its window closed) and ends in a moment: this one is not
            // lost, it starts then. Its window opens now, unless the closed one is still on its way out.
            m_pending = PendingRun{variant, justDefs, hooks};
            if (!frmUpdate::exists())
                frmUpdate::instance()->beginRun();
            return true;
        }
        // Asked for again while it runs: the run's window comes to the front.
        if (frmUpdate::exists())
            showWindow(frmUpdate::instance());
        return false;
    }
    m_running = true;
    m_hooks = hooks;
    if (!hooks.dbTV.isEmpty())
        m_noticeHold = std::make_unique<platform::StoreNoticeHold>(hooks.dbTV);
    if (m_hooks.killCamCache)
        m_hooks.killCamCache();

    frmUpdate* window = frmUpdate::instance();
    window->beginRun();
    if (m_hooks.stopRequested)
        m_hooks.stopRequested(false);
    report(UpdateCounts(), true);

    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_state = std::make_shared<UpdateResult>();
    const QString folder = hooks.dbTV.isEmpty() ? QString() : QFileInfo(hooks.dbTV).absolutePath();
    const UpdateFetcher custom = m_fetcher;
    auto cancel = m_cancel;
    auto state = m_state;
    const QString dbTV = hooks.dbTV;
    m_marks = std::make_shared<MarksOwner>();
    m_marks->current = hooks.dbTVUSER;
    auto marks = m_marks;

    m_generation = m_job.start([=](platform::JobContext& ctx) {
        auto stopRequested = [&ctx, cancel] { return ctx.cancelled() || cancel->load(); };
        auto show = [&ctx](const UpdateCounts& c, bool force) {
            ctx.post([c, force] { UpdateRunner::instance().report(c, force); });
        };
        // The window counts the bytes while they arrive (the reports are few: each is shown).
        const UpdateFetcher fetch = custom ? custom : UpdateFetcher([&show, folder](const QString& url) {
            return fetchUpdateReply(url, folder, [&show](qint64 bytes) {
                UpdateCounts c;
                c.downloaded = int(qMin<qint64>(bytes, INT_MAX));
                show(c, true);
            });
        });
        UpdateResult result = downloadAndApply(dbTV, variant, justDefs, fetch, stopRequested, show);
        // Channel rows the run wrote carry no favourite flag; the user's own flags come back here,
        // also after a reply that stopped part way (the rows before the stop are kept).
        if (result.status != UpdateResult::DownloadFailed || result.written > 0) {
            QString user;
            {
                const QMutexLocker locked(&marks->lock);
                user = marks->current;
                marks->used = user;
            }
            MarkFavorites(user, dbTV);
        }
        *state = result;
    });
    return true;
}

void UpdateRunner::setUserDatabase(const QString& dbTVUSER)
{
    if (!m_running || !m_marks)
        return;
    const QMutexLocker locked(&m_marks->lock);
    m_marks->current = dbTVUSER;
}

void UpdateRunner::report(const UpdateCounts& c, bool force)
{
    if (m_hooks.progress)
        m_hooks.progress(c, force);
    else if (frmUpdate::exists())
        frmUpdate::instance()->updateDLStatus(c.channels, c.feeds, c.other, c.downloaded);
}

void UpdateRunner::cancel()
{
    if (!m_running)
        return;
    // A run waiting for the stopped one to end is stopped with it (its window was closed).
    m_pending.reset();
    if (m_cancel)
        m_cancel->store(true);
    if (m_hooks.stopRequested)
        m_hooks.stopRequested(true);
    // Also abandons a download in progress.
    m_job.kill();
}

void UpdateRunner::onJobFinished(quint64 generation)
{
    if (!m_running || generation != m_generation)
        return;
    m_running = false;
    m_lastResult = m_state ? *m_state : UpdateResult();
    // A user switch after the worker took its user: the copy must be the new user's.
    if (m_marks) {
        const QMutexLocker locked(&m_marks->lock);
        if (m_marks->used && *m_marks->used != m_marks->current)
            MarkFavorites(m_marks->current, m_hooks.dbTV);
    }
    m_marks.reset();

    // A run asked for since the user stopped this one takes its window: the stop is not told over it.
    std::optional<PendingRun> next = std::exchange(m_pending, std::nullopt);
    if (!next) {
        report(m_lastResult.counts, true);
        // The outcome names the channel list's trouble: its general notice is not a second message.
        if (m_lastResult.status == UpdateResult::DatabaseFailed)
            platform::storeTroubleToldHere(m_hooks.dbTV);
        if (frmUpdate::exists())
            frmUpdate::instance()->endRun(m_lastResult);
        else if (!updateSucceeded(m_lastResult))
            platform::msgBox(updateOutcomeText(m_lastResult)); // the window was closed: tell the user here
    }
    m_noticeHold.reset();

    const UpdateHooks hooks = m_hooks;
    m_hooks = UpdateHooks();
    if (hooks.loadCams)
        hooks.loadCams();
    if (hooks.finished)
        hooks.finished(m_lastResult);
    emit runFinished(m_lastResult);
    if (next)
        start(next->variant, next->justDefs, next->hooks);
}

bool UpdateRunner::waitForFinished(int msecs)
{
    if (!m_running)
        return true;
    // The user's input waits for the caller, which it could otherwise enter again.
    platform::WindowWait wait({platform::WaitInput::Held, QString(), false, nullptr});
    QTimer poll;
    connect(&poll, &QTimer::timeout, &wait, [&wait] { wait.wake(); });
    poll.start(20);
    wait.waitUntil([this] { return !m_running; }, QDeadlineTimer(msecs));
    return !m_running;
}

bool UpdateNow(const UpdateHooks& hooks)
{
    return UpdateRunner::instance().start(UpdateVariant::Normal, QString(), hooks);
}

bool UpdateNowBE(const QString& justDefs, const UpdateHooks& hooks)
{
    return UpdateRunner::instance().start(UpdateVariant::BE, justDefs, hooks);
}

bool UpdateNowER(const UpdateHooks& hooks)
{
    return UpdateRunner::instance().start(UpdateVariant::ER, QString(), hooks);
}

} // namespace channeldb

#pragma once
// Runs an update of the channel database from the service in the background while the progress
// window frmUpdate shows its counters: download and record loop on a worker (its own connection),
// progress and the outcome on the GUI thread. One run at a time; Cancel or closing the window
// stops it after the current record and keeps what was applied.
#include "channeldb/ChannelUpdate.h"
#include "platform/Job.h"
#include "platform/SqlConnection.h"

#include <QIODevice>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace channeldb {

// What the main window hands to a run.
struct UpdateHooks {
    QString dbTV;
    QString dbTVUSER;
    std::function<void()> killCamCache;                // before the run
    std::function<void()> loadCams;                    // after the run: reload the channel list
    std::function<void(const UpdateResult&)> finished; // after the run, with its outcome
    // The run's state for its owner, GUI thread: the stop request (false at the start, true once
    // cancelled) and every progress report (force: the start, the download, the end). Without a
    // progress hook the counters go straight into frmUpdate.
    std::function<void(bool)> stopRequested;
    std::function<void(const UpdateCounts&, bool force)> progress;
};

// The body of a download, as the worker sees it: a text, or the reply's bytes in a file (a
// catalogue may be far larger than what is sensible to hold in memory).
struct FetchReply {
    FetchReply() = default;
    FetchReply(bool ok, QString body, const QString& error) : ok(ok), body(std::move(body)), error(error) {}

    bool ok = true;
    QString body;
    UpdateCause error;               // for the user, when !ok
    std::shared_ptr<QIODevice> file; // when set, the reply's bytes in place of body
    QByteArray charset;              // ...named by the reply
    bool notKept = false;            // !ok: the download could not be kept on disk (error: why)
    bool tooLarge = false;           // !ok: the reply passed updateReplyLimit()
    qint64 received = -1;            // bytes received on the wire, ok or not; -1: the body's size
};
using UpdateFetcher = std::function<FetchReply(const QString& url)>;

// Largest reply the update takes, in bytes (2 GB: a catalogue of a million channels with several
// sources each stays well below it); the download goes to a temporary file, never into memory
// whole. A reply beyond it is no catalogue, and the run ends with that failure.
qint64 updateReplyLimit();
void setUpdateReplyLimit(qint64 bytes);
// The download of the service's reply into a temporary file (unique name, in folder when it
// can be written there, else in the system's temporary folder), removed when the reply goes.
// received, when given, hears the bytes received so far (as on the wire: a packed reply's packed
// bytes) while they arrive (on the calling thread, now and then).
FetchReply fetchUpdateReply(const QString& url, const QString& folder,
                            const std::function<void(qint64 bytes)>& received = {});
// One run's work on the worker, without the window: read the stamp, download, apply. The update
// job runs it, and so does the benchmark.
UpdateResult downloadAndApply(const QString& dbTV, UpdateVariant variant, const QString& justDefs,
                              const UpdateFetcher& fetch, const std::function<bool()>& stopRequested,
                              const std::function<void(const UpdateCounts&, bool force)>& show);

// The service address (no trailing "/") and the sale id sent with every request.
QString channelDbServiceAddress();
int channelDbSaleID();

class UpdateRunner : public QObject {
    Q_OBJECT
public:
    static UpdateRunner& instance();

    // Opens frmUpdate and starts a run; false (and nothing started) while a run is going on. While a
    // run the user stopped still winds down, the new one waits for its end (true), its window open.
    bool start(UpdateVariant variant, const QString& justDefs, const UpdateHooks& hooks);
    bool isRunning() const { return m_running; }
    // The stop request (frmUpdate's Cancel and close box): the run ends after the current record.
    void cancel();
    bool bCancelUpdate() const { return m_cancel && m_cancel->load(); }
    // Waits until the current run has ended and its outcome was applied; false on time-out.
    bool waitForFinished(int msecs = 30000);

    // The current user changed (GUI thread): a running update copies this user's marks at its end.
    void setUserDatabase(const QString& dbTVUSER);

    // Tests and benchmarks replace the download; an empty fetcher restores the real one.
    void setFetcher(UpdateFetcher fetcher) { m_fetcher = std::move(fetcher); }
    const UpdateResult& lastResult() const { return m_lastResult; }

signals:
    void runFinished(const channeldb::UpdateResult& result);

private:
    explicit UpdateRunner(QObject* parent);
    void onJobFinished(quint64 generation);
    void report(const UpdateCounts& counts, bool force);

    platform::Job m_job;
    bool m_running = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<UpdateResult> m_state;
    UpdateHooks m_hooks;
    // Whose marks the run copies at its end: the current user then, not the one at its start.
    struct MarksOwner {
        QMutex lock;
        QString current;             // set on the GUI thread
        std::optional<QString> used; // set by the worker when it copied
    };
    std::shared_ptr<MarksOwner> m_marks;
    UpdateFetcher m_fetcher;
    UpdateResult m_lastResult;
    // A run asked for while a stopped one winds down: it starts when that one has ended.
    struct PendingRun {
        UpdateVariant variant;
        QString justDefs;
        UpdateHooks hooks;
    };
    std::optional<PendingRun> m_pending;
    // The run tells what became of it: the channel list's lock notice waits for that (and is
    // dropped when the outcome told the list's trouble).
    std::unique_ptr<platform::StoreNoticeHold> m_noticeHold;
};

// The three variants. Each returns false when a run is already going on.
bool UpdateNow(const UpdateHooks& hooks);
bool UpdateNowBE(const QString& justDefs, const UpdateHooks& hooks);
bool UpdateNowER(const UpdateHooks& hooks);

// What the user is told about a finished run (the success line for a complete one).
QString updateOutcomeText(const UpdateResult& result);
bool updateSucceeded(const UpdateResult& result);

} // namespace channeldb

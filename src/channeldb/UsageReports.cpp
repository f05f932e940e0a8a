/*
 * Builds report addresses and sends them through one application-wide queue: SendData moves the
 * call to the GUI thread, and a single background job fetches queued reports in order from a
 * mutex-guarded deque until it is empty, posting each outcome back to the GUI thread.
 */
#include "UsageReports.h"

#include "app/modHalvern.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <deque>

namespace channeldb {

namespace {
QString enc(const QString& value)
{
    // Every character outside the unreserved set is escaped, so an "&" or "=" in a value cannot
    // start a new key; a space becomes "%20".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

QString usageReportUrl(const QString& service, const QString& channelId, const QString& feedId, const QString& action,
                       const QString& value)
{
    return service + QStringLiteral("/asp/channelupdate.asp?channel_id=") + enc(channelId) +
           QStringLiteral("&feed_id=") + enc(feedId) + QStringLiteral("&action=") + enc(action) +
           QStringLiteral("&value=") + enc(value);
}

namespace {

struct Report {
    QString url;
    std::function<void(bool)> done;
};

// Reports go out one after the other from one background job: a burst of clicks costs one worker
// (and one connection), not one thread per report. The worker drains the queue and ends; a report
// queued as it ends starts it again.
class ReportQueue : public QObject {
public:
    static ReportQueue& instance(QCoreApplication* app)
    {
        static QPointer<ReportQueue> s_queue;
        // Created on first use as a child of the application; the QPointer turns null once the
        // application deletes it.
        if (!s_queue)
            s_queue = new ReportQueue(app); // the program's end cancels what is still waiting
        return *s_queue;
    }

    void add(Report report)
    {
        {
            QMutexLocker lock(&m_state->mutex);
            m_state->pending.push_back(std::move(report));
        }
        if (!m_job.isRunning())
            startJob();
    }

private:
    struct State {
        QMutex mutex;
        std::deque<Report> pending;
    };

    explicit ReportQueue(QObject* parent) : QObject(parent)
    {
        // A report queued while the worker was returning on an empty deque finds the job still
        // running and does not start it; this handler picks that report up.
        connect(&m_job, &platform::Job::finished, this, [this] {
            QMutexLocker lock(&m_state->mutex);
            const bool more = !m_state->pending.empty();
            lock.unlock();
            if (more)
                startJob();
        });
    }

    void startJob()
    {
        // The worker holds its own share of the state, so the deque it drains outlives the queue
        // object if need be.
        auto state = m_state;
        m_job.start(
            [state](platform::JobContext& ctx) {
                while (!ctx.cancelled()) {
                    Report report;
                    {
                        QMutexLocker lock(&state->mutex);
                        if (state->pending.empty())
                            return;
                        report = std::move(state->pending.front());
                        state->pending.pop_front();
                    }
                    const bool delivered = modUsefulFunctions::fetch(report.url, nullptr, 0, 30).succeeded();
                    // A cancelled job drops the outcome: done is not called for a report sent
                    // during shutdown.
                    if (ctx.cancelled())
                        return;
                    if (report.done)
                        ctx.post([done = report.done, delivered] { done(delivered); });
                }
            },
            QThread::LowPriority);
    }

    platform::Job m_job;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

void SendData(const QString& channelId, const QString& feedId, const QString& action, const QString& value,
              std::function<void(bool)> done)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const Report report{usageReportUrl(modHalvern::hvChannelDBURL, channelId, feedId, action, value), std::move(done)};
    auto queue = [app, report] { ReportQueue::instance(app).add(report); };
    // A call from another thread is queued onto the application's thread, so the queue is only
    // touched there.
    if (QThread::currentThread() == app->thread())
        queue();
    else
        QMetaObject::invokeMethod(app, queue, Qt::QueuedConnection);
}

} // namespace channeldb

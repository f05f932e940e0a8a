#include "Job.h"

#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSet>

namespace platform {

static_assert(Job::kEndWaitMs > SqlConnection::kWorkerBusyTimeoutMs,
              "the program's end must outwait a worker's wait for a store");

namespace {
thread_local const JobContext* t_current = nullptr;

QMutex& allJobsMutex()
{
    static QMutex m;
    return m;
}
QSet<Job*>& allJobs()
{
    static QSet<Job*> jobs;
    return jobs;
}

class BodyThread : public QThread {
public:
    explicit BodyThread(std::function<void()> fn) : m_fn(std::move(fn)) {}

protected:
    void run() override { m_fn(); }

private:
    std::function<void()> m_fn;
};
} // namespace

JobContext::JobContext(QPointer<Job> job, quint64 generation, std::shared_ptr<std::atomic_bool> cancel)
    : m_job(std::move(job)), m_generation(generation), m_cancel(std::move(cancel))
{
}

bool JobContext::cancelled() const
{
    return m_cancel->load(std::memory_order_relaxed);
}

void JobContext::post(std::function<void()> fn) const
{
    if (cancelled())
        return;
    QMetaObject::invokeMethod(
        qApp,
        [guard = m_job, gen = m_generation, cancel = m_cancel, fn = std::move(fn)] {
            if (!guard || cancel->load() || guard->generation() != gen)
                return;
            fn();
        },
        Qt::QueuedConnection);
}

Job::Job(QObject* parent) : QObject(parent)
{
    QMutexLocker lock(&allJobsMutex());
    allJobs().insert(this);
}

Job::~Job()
{
    {
        QMutexLocker lock(&allJobsMutex());
        allJobs().remove(this);
    }
    kill();
    // A cancelled body's thread deletes itself later through the event loop; at the program's end
    // that loop may not run again, so one that has ended goes now.
    for (const QPointer<QThread>& old : std::as_const(m_retired))
        if (old && old->wait(5000))
            delete old.data();
    if (m_thread) {
        if (!m_thread->wait(5000)) {
            // A body that ignores its cancel flag must not take the program down with it.
            m_thread->setParent(nullptr);
            QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
            m_thread = nullptr;
            return;
        }
        delete m_thread;
    }
}

quint64 Job::start(std::function<void(JobContext&)> body, QThread::Priority priority)
{
    kill();
    if (m_thread) {
        // The earlier body was told to stop; it finishes on its own and deletes its thread.
        QThread* old = m_thread;
        m_thread = nullptr;
        if (old->isFinished()) {
            delete old;
        } else {
            QObject::connect(old, &QThread::finished, old, &QObject::deleteLater);
            m_retired.removeAll(nullptr); // those that have ended since
            m_retired.append(old);
        }
    }

    const quint64 gen = ++m_generation;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_running = true;
    auto cancel = m_cancel;
    QPointer<Job> self(this);
    m_thread = new BodyThread([self, gen, cancel, body = std::move(body)]() mutable {
        JobContext ctx(self, gen, cancel);
        t_current = &ctx;
        body(ctx);
        t_current = nullptr;
        // Queued after everything the body posted, so "running" ends once its results are applied.
        QMetaObject::invokeMethod(
            qApp,
            [self, gen] {
                if (self)
                    self->bodyDone(gen);
            },
            Qt::QueuedConnection);
    });
    m_thread->start(priority);
    return gen;
}

void Job::bodyDone(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_running = false;
    emit finished(generation);
}

void Job::kill()
{
    if (m_cancel)
        m_cancel->store(true);
    m_running = false;
}

bool Job::wait(int msecs)
{
    QDeadlineTimer deadline(msecs);
    for (const QPointer<QThread>& old : std::as_const(m_retired))
        if (old && !old->wait(deadline))
            return false;
    m_retired.removeAll(nullptr);
    return !m_thread || m_thread->wait(deadline);
}

void Job::waitForAll(int msecs)
{
    QList<Job*> jobs;
    {
        QMutexLocker lock(&allJobsMutex());
        jobs = allJobs().values();
    }
    for (Job* job : jobs)
        job->kill();
    // One time limit for all of them, so the program's end stays bounded however many hang.
    const QDeadlineTimer deadline(msecs);
    for (Job* job : jobs)
        job->wait(int(qMax<qint64>(0, deadline.remainingTime())));
}

const JobContext* currentJob()
{
    return t_current;
}

JobScope::JobScope(const JobContext* job) : m_before(t_current)
{
    t_current = job;
}

JobScope::~JobScope()
{
    t_current = m_before;
}

} // namespace platform

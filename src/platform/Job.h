#pragma once
// Background work for the loaders. A body runs on a worker thread with its own database
// connections and network access; it hands results to the GUI thread with post(), which runs
// only while its generation is current. kill() cancels cooperatively: the body checks
// cancelled() where it would yield and returns early; whatever it posts afterwards is dropped.
// A Job belongs to the GUI thread. The worker never addresses the Job object itself (it may be
// destroyed at any moment): its calls go through the application object and test the Job there.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace platform {

class Job;

class JobContext {
public:
    bool cancelled() const;
    void post(std::function<void()> fn) const;
    quint64 generation() const { return m_generation; }

private:
    friend class Job;
    JobContext(QPointer<Job> job, quint64 generation, std::shared_ptr<std::atomic_bool> cancel);
    QPointer<Job> m_job;
    quint64 m_generation;
    std::shared_ptr<std::atomic_bool> m_cancel;
};

class Job : public QObject {
    Q_OBJECT
public:
    explicit Job(QObject* parent = nullptr);
    ~Job() override; // cancels and waits (bounded) for the body to return

    // Starts a new generation. A body still running from an earlier start is cancelled first.
    quint64 start(std::function<void(JobContext&)> body, QThread::Priority priority = QThread::NormalPriority);
    void kill();
    // True from start() until the body has returned and its last posted call has run.
    bool isRunning() const { return m_running; }
    quint64 generation() const { return m_generation; }
    // Waits for the current body to return; false when it did not within the time.
    bool wait(int msecs = 5000);

    // Cancels every job of the program and waits for them, msecs in all; called at the program's end.
    // The bound is longer than the longest single wait a body can be in (a store's lock wait), so a
    // body that checks its cancel after each returns before the program's objects go.
    static constexpr int kEndWaitMs = 6000;
    static void waitForAll(int msecs = kEndWaitMs);

signals:
    void finished(quint64 generation);

private:
    friend class JobContext;
    void bodyDone(quint64 generation);

    QThread* m_thread = nullptr;
    QList<QPointer<QThread>> m_retired; // cancelled bodies that have not returned yet
    quint64 m_generation = 0;
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_cancel;
};

// The context of the job body running on this thread, or null on any other thread.
const JobContext* currentJob();

// While it lives, the calling thread works for job (a helper thread of a job body): currentJob()
// answers job there, so a blocking fetch made on it is abandoned when the job is cancelled. The
// body must wait for the helper before it returns.
class JobScope {
public:
    explicit JobScope(const JobContext* job);
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    const JobContext* m_before;
};

} // namespace platform

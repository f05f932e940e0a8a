/*
 * Tests platform::Job, which runs a body off the GUI thread with a JobContext. What the body posts
 * through ctx.post runs on the GUI thread in posting order, before finished is emitted with the
 * run's generation. Killing or restarting a job drops posts from earlier runs, even from bodies
 * that ignore their cancel flag. Destroying the job cancels its bodies, waits for them and frees
 * what they captured.
 */
#include "TestRegistry.h"
#include "platform/Job.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>

using platform::Job;
using platform::JobContext;

class tst_Job : public QObject {
    Q_OBJECT
private slots:
    void resultIsAppliedOnGuiThread()
    {
        Job job;
        QThread* applied = nullptr;
        QThread* ranOn = nullptr;
        QSignalSpy done(&job, &Job::finished);
        job.start([&](JobContext& ctx) {
            ranOn = QThread::currentThread();
            // While the body runs, currentJob is its context; back on the GUI thread it is null
            // again.
            QVERIFY(platform::currentJob() == &ctx);
            ctx.post([&] { applied = QThread::currentThread(); });
        });
        // isRunning is already true when start returns, whether or not the body has begun.
        QVERIFY(job.isRunning());
        QVERIFY(done.wait(5000));
        QCOMPARE(applied, QThread::currentThread());
        QVERIFY(ranOn != QThread::currentThread());
        QVERIFY(!job.isRunning());
        QVERIFY(platform::currentJob() == nullptr);
    }

    void killedRunNeverReachesTheScreen()
    {
        Job job;
        std::atomic_bool release{false};
        std::atomic_bool sawCancel{false};
        int applied = 0;
        job.start([&](JobContext& ctx) {
            // Holding the body here makes kill land before it reads ctx.cancelled and posts.
            while (!release)
                QThread::msleep(1);
            sawCancel = ctx.cancelled();
            ctx.post([&] { ++applied; });
        });
        job.kill();
        // kill clears isRunning at once without waiting for the body; job.wait below is what
        // waits.
        QVERIFY(!job.isRunning());
        release = true;
        QVERIFY(job.wait(5000));
        // Processing events and waiting briefly gives a wrongly delivered post the chance to run
        // before applied is checked.
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QVERIFY(sawCancel);
        QCOMPARE(applied, 0);
    }

    void olderGenerationIsDroppedAfterRestart()
    {
        Job job;
        std::atomic_bool release{false};
        QStringList applied;
        const quint64 first = job.start([&](JobContext& ctx) {
            while (!release)
                QThread::msleep(1);
            // A body that ignores its cancel flag still cannot publish.
            ctx.post([&] { applied << QStringLiteral("old"); });
        });
        // Starting again while the first body is still blocked gives a newer generation, and the
        // first run's posts are dropped.
        const quint64 second = job.start([&](JobContext& ctx) { ctx.post([&] { applied << QStringLiteral("new"); }); });
        QVERIFY(second > first);
        QCOMPARE(job.generation(), second);
        QSignalSpy done(&job, &Job::finished);
        // finished comes for the second run while the first body is still blocked; the count and
        // argument below show it fires once, for that run alone.
        QVERIFY(done.wait(5000));
        release = true;
        QVERIFY(job.wait(5000));
        QTest::qWait(20);
        QCOMPARE(applied, QStringList{QStringLiteral("new")});
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toULongLong(), second);
    }

    void postsArriveInOrderBeforeFinished()
    {
        Job job;
        QList<int> seen;
        bool finishedAfterAll = false;
        // Records whether all 100 posts had already run when finished arrived.
        connect(&job, &Job::finished, this, [&] { finishedAfterAll = seen.size() == 100; });
        QSignalSpy done(&job, &Job::finished);
        job.start([&](JobContext& ctx) {
            for (int i = 0; i < 100; ++i)
                ctx.post([&seen, i] { seen << i; });
        }, QThread::LowPriority);
        QVERIFY(done.wait(5000));
        QCOMPARE(seen.size(), 100);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(finishedAfterAll);
    }

    void destructionWaitsForTheBody()
    {
        std::atomic_bool bodyReturned{false};
        {
            Job job;
            job.start([&](JobContext& ctx) {
                // This body leaves only once cancelled, so the job's destructor must cancel it and
                // wait before bodyReturned is checked.
                while (!ctx.cancelled())
                    QThread::msleep(1);
                bodyReturned = true;
            });
            QTest::qWait(10);
        }
        QVERIFY(bodyReturned);
    }

    // At the program's end the event loop may never run again: a cancelled body's thread, which
    // otherwise deletes itself through that loop, must go with its job, and so must what its body
    // holds.
    void cancelledBodiesGoWithTheJob()
    {
        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        {
            Job job;
            // The body holds the only remaining reference to held; once the second start cancels
            // it, leaving the scope must still destroy it, so watch expires.
            job.start([held = std::move(held)](JobContext& ctx) {
                while (!ctx.cancelled())
                    QThread::msleep(1);
            });
            job.start([](JobContext& ctx) {
                while (!ctx.cancelled())
                    QThread::msleep(1);
            });
        }
        QVERIFY(watch.expired());
    }
};

CORVANE_TEST(tst_Job)
#include "tst_Job.moc"

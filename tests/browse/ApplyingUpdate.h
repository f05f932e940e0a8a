#pragma once
// An update of the channel list that is applying its reply while a test acts: the reply is a
// device that stops the run's reading at its start (the run holds the list's write lock then)
// until release(), and afterwards hands its records out a small piece at a time with a pause, so
// the run goes on batch after batch for at least pieces x pause.
#include "ChannelDbBuilder.h"

#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <memory>

namespace browsetest {

class SlowReply : public QIODevice {
public:
    SlowReply(QByteArray content, int piece, int pauseMs)
        : m_content(std::move(content)), m_piece(piece), m_pause(pauseMs)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_content.size(); }
    // The run's reading waits at the gate (its write lock is held).
    bool held() const { return m_held.load(); }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_released = true;
        m_open.wakeAll();
    }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // The reader reads a reply once to choose its decoding, then again to apply it.
        if (pos() == 0)
            ++m_passes;
        if (m_passes >= 2) {
            {
                QMutexLocker lock(&m_mutex);
                if (!m_released) {
                    m_held = true;
                    m_open.wait(&m_mutex, QDeadlineTimer(30000));
                }
            }
            QThread::msleep(ulong(m_pause));
            max = qMin<qint64>(max, m_piece);
        }
        const qint64 n = qMin<qint64>(max, m_content.size() - pos());
        memcpy(data, m_content.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_content;
    int m_piece;
    int m_pause;
    int m_passes = 0;
    std::atomic_bool m_held{false};
    QMutex m_mutex;
    QWaitCondition m_open;
    bool m_released = false;
};

// Starts an update of the channel database whose reply is `records` handed out slowly; the run
// holds the list's write lock from the moment held() is true.
struct ApplyingUpdate {
    std::shared_ptr<SlowReply> reply;

    ApplyingUpdate(const QString& dbTV, const QString& dbTVUSER, const QString& records, int piece = 1 << 20,
                   int pauseMs = 0)
        : reply(std::make_shared<SlowReply>(records.toUtf8(), piece, pauseMs))
    {
        auto device = reply;
        channeldb::UpdateRunner::instance().setFetcher([device](const QString&) {
            channeldb::FetchReply r;
            r.file = device;
            return r;
        });
        channeldb::UpdateHooks hooks;
        hooks.dbTV = dbTV;
        hooks.dbTVUSER = dbTVUSER;
        started = channeldb::UpdateNow(hooks);
    }
    ~ApplyingUpdate()
    {
        reply->release();
        channeldb::UpdateRunner::instance().cancel();
        channeldb::UpdateRunner::instance().waitForFinished(30000);
        channeldb::UpdateRunner::instance().setFetcher({});
        if (frmUpdate::exists())
            delete frmUpdate::instance();
    }
    bool waitUntilHeld()
    {
        return started && QTest::qWaitFor([this] { return reply->held(); }, 10000);
    }
    bool finish()
    {
        reply->release();
        return channeldb::UpdateRunner::instance().waitForFinished(30000);
    }

    bool started = false;
};

} // namespace browsetest

#pragma once
// An update's reply as a device that holds the run at a set point of its applying: the reading that
// chooses the decoding gets every byte, the next one (the apply) stops once it reaches `gate`
// bytes (0: at its start) until release(), and from there on hands the bytes out `piece` at a time
// with a pause, so the run goes on record after record for a while.
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <cstring>

namespace testsupport {

class HeldReply : public QIODevice {
public:
    HeldReply(QByteArray content, int piece, int pauseMs, qint64 gate = 0)
        : m_content(std::move(content)), m_piece(piece), m_pause(pauseMs), m_gate(gate)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_content.size(); }
    // The run's reading waits at the gate (a run that began applying holds its write lock).
    bool held() const { return m_held.load(); }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_released = true;
        m_opened.wakeAll();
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
                if (!m_released && pos() >= m_gate) {
                    m_held = true;
                    m_opened.wait(&m_mutex, QDeadlineTimer(30000));
                }
                if (!m_released)
                    max = qMin(max, m_gate - pos());
            }
            QThread::msleep(ulong(m_pause));
            max = qMin<qint64>(max, m_piece);
        }
        const qint64 n = qMin<qint64>(max, m_content.size() - pos());
        std::memcpy(data, m_content.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_content;
    int m_piece;
    int m_pause;
    qint64 m_gate;
    int m_passes = 0;
    std::atomic_bool m_held{false};
    QMutex m_mutex;
    QWaitCondition m_opened;
    bool m_released = false;
};

} // namespace testsupport

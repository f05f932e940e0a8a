#pragma once
// A FIFO made at a path, watched for as long as the object lives: whatever opens it for reading is
// noted, and let go at once (a writer opens it and closes it again, so the reader's open returns and
// its read meets the end). A reader that would have waited for good in its open is therefore seen,
// and the test goes on instead of hanging.
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class FifoWatch {
public:
    explicit FifoWatch(const QString& path)
    {
        m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (!m_made)
            return;
        // The FIFO itself, also after its name was taken over by another file or removed.
        m_node = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
        m_made = m_node >= 0;
        if (m_made)
            m_watcher = std::thread([this] { watch(); });
    }
    ~FifoWatch()
    {
        if (!m_made)
            return;
        m_stop = true;
        // A reader of our own lets the watcher's waiting open return.
        const int reader = ::open(nodePath().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_watcher.join();
        if (reader >= 0)
            ::close(reader);
        ::close(m_node);
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool made() const { return m_made; }
    // Something other than the watch opened the FIFO for reading.
    bool opened() const { return m_opened; }

private:
    QByteArray nodePath() const { return "/proc/self/fd/" + QByteArray::number(m_node); }

    void watch()
    {
        const QByteArray node = nodePath();
        while (!m_stop) {
            const int writer = ::open(node.constData(), O_WRONLY | O_CLOEXEC); // waits for a reader
            if (writer < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (!m_stop)
                m_opened = true;
            ::close(writer);
            // A reader that keeps it open (read and write) is not spun on.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool m_made = false;
    int m_node = -1;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_opened{false};
    std::thread m_watcher;
};

} // namespace testsupport

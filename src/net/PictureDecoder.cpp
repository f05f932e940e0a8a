#include "net/PictureDecoder.h"

#include "decoder/DecoderProtocol.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace modUsefulFunctions {

namespace {

// The caps, from what real pictures need: a 4000 x 3000 progressive photo in full colour holds
// 72 MB of coefficients, a 16-bit PNG of 3000 x 2500 60 MB and its 32-bit copy 30 MB more, a
// 16 MB photo its bytes twice. The slowest of them takes about 1 s of processor time here when
// the machine is idle, and up to twice that when every core is busy (their caches and memory are
// shared), so the processor cap leaves it twice that again; on the clock that busy machine takes
// 3-4 s of it. Under the address sanitizer (its decoders are the same libraries, not
// instrumented) our own part is slower and its allocator keeps some bookkeeping besides.
// docs/network.md has the figures.
#ifdef __SANITIZE_ADDRESS__
constexpr int kDataMb = 256;
constexpr int kCpuSeconds = 5;
constexpr int kClockMs = 12000;
#else
constexpr int kDataMb = 192;
constexpr int kCpuSeconds = 4;
constexpr int kClockMs = 10000;
#endif
// What the decoders may hold: the cap less a picture's bytes (16 MB, held twice by the helper at
// most) and room for the decoder's own small tables.
constexpr qint64 kWorkingBytes = qint64(kDataMb - 40) * 1024 * 1024;
// Helpers started ahead and kept waiting for a picture: at least kReady once the program is up (one
// ended is replaced at once), and a helper that answered is kept for the next picture while fewer
// than kKeptAtMost wait. The most decoding at once in the whole program: each listing decodes two at
// a time and the channel picture one, so the bound is never what a new listing or a channel's
// picture waits for.
constexpr int kReady = 2;
constexpr int kKeptAtMost = 4;
constexpr int kMostBusy = 12;
// How often a decode under way looks at its stop and its clock.
constexpr int kSliceMs = 10;

struct Helper {
    pid_t pid = -1;
    int fd = -1;
};

bool onWindowThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// Ends a helper at once (whatever it is doing) and takes back its process.
void finish(const Helper& h)
{
    if (h.fd >= 0)
        ::close(h.fd);
    if (h.pid > 0) {
        ::kill(h.pid, SIGKILL);
        while (::waitpid(h.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// Whether a helper still runs; one that ended is taken back here (its id is no longer ours to
// signal: the system may give it to another process).
bool alive(Helper& h)
{
    if (::waitpid(h.pid, nullptr, WNOHANG) == 0)
        return true;
    h.pid = -1;
    return false;
}

class Pool {
public:
    static Pool& instance()
    {
        // Kept to the process's very end: a helper whose program ended sees its input close.
        static Pool* pool = new Pool;
        return *pool;
    }

    void setProgram(const QString& program, const QStringList& arguments)
    {
        QList<Helper> old;
        {
            QMutexLocker lock(&m_mutex);
            m_program = program;
            m_arguments = arguments;
            old.swap(m_ready); // helpers of the former program are not given pictures
        }
        for (const Helper& h : std::as_const(old))
            finish(h);
    }

    void start()
    {
        QMutexLocker lock(&m_mutex);
        m_ended = false;
        topUp();
    }

    void end()
    {
        QList<Helper> old;
        {
            QMutexLocker lock(&m_mutex);
            m_ended = true;
            old.swap(m_ready);
        }
        for (const Helper& h : std::as_const(old))
            finish(h);
        m_freed.wakeAll();
    }

    bool ended() const { return m_ended; }

    // A helper for one picture, or none when stop() said so first, the program is ending or no
    // helper can be started.
    std::optional<Helper> take(const std::function<bool()>& stop)
    {
        QList<Helper> gone;
        std::optional<Helper> taken;
        for (;;) {
            {
                QMutexLocker lock(&m_mutex);
                if (m_ended)
                    return std::nullopt;
                if (m_busy < kMostBusy) {
                    while (!m_ready.isEmpty() && !taken) {
                        Helper h = m_ready.takeFirst();
                        if (alive(h))
                            taken = h;
                        else
                            gone << h; // ended while it waited (killed from outside)
                    }
                    if (!taken)
                        taken = spawn(); // none ready: this picture pays for the start
                    if (taken)
                        ++m_busy;
                    break;
                }
                m_freed.wait(&m_mutex, kSliceMs);
            }
            // Not under the lock: on the window's thread it lets the window's events run, which
            // may decode a picture of their own.
            if (stop())
                return std::nullopt;
        }
        for (const Helper& h : std::as_const(gone))
            finish(h);
        return taken;
    }

    // sound: it answered; else it is ended, stopped: because its picture is no longer wanted.
    void giveBack(const Helper& h, bool sound, bool stopped)
    {
        bool keep = false;
        {
            QMutexLocker lock(&m_mutex);
            --m_busy;
            keep = sound && !m_ended && m_ready.size() < kKeptAtMost;
            if (keep)
                m_ready << h;
            else if (!sound)
                ++(stopped ? m_stoppedCount : m_endedCount);
        }
        if (!keep)
            finish(h);
        if (!sound) { // its place is taken at once, so the next picture finds one ready
            QMutexLocker lock(&m_mutex);
            topUp();
        }
        m_freed.wakeAll();
    }

    void notePeak(qint64 kb)
    {
        qint64 seen = m_peakKb.load();
        while (kb > seen && !m_peakKb.compare_exchange_weak(seen, kb)) {
        }
    }

    DecoderFigures figures()
    {
        QMutexLocker lock(&m_mutex);
        QList<qint64> ready;
        for (const Helper& h : std::as_const(m_ready))
            ready << h.pid;
        return {int(m_ready.size()), m_busy, m_started, m_endedCount, m_stoppedCount, m_peakKb.load(), ready};
    }

private:
    // Called with the mutex held.
    void topUp()
    {
        while (!m_ended && m_ready.size() < kReady) {
            const std::optional<Helper> h = spawn();
            if (!h)
                return;
            m_ready << *h;
        }
    }

    QString programPath() const
    {
        if (!m_program.isEmpty())
            return m_program;
        const QString folder = qApp ? QCoreApplication::applicationDirPath() : QString();
        return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("corvane-decoder"));
    }

    // Called with the mutex held. One end of a socket pair is the helper's standard input and
    // output; the program keeps the other, closed to every other process it starts.
    std::optional<Helper> spawn()
    {
        const QString program = programPath();
        if (program.isEmpty())
            return std::nullopt;
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return std::nullopt;
        std::vector<std::string> args{program.toStdString()};
        for (const QString& a : std::as_const(m_arguments))
            args.push_back(a.toStdString());
        if (m_program.isEmpty() || m_arguments.isEmpty()) {
            for (const QString& a : {QStringLiteral("--data-mb"), QString::number(kDataMb),
                                     QStringLiteral("--cpu-seconds"), QString::number(kCpuSeconds)})
                args.push_back(a.toStdString());
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        std::string tunables;
        for (char** e = environ; e && *e; ++e) {
#ifdef __SANITIZE_ADDRESS__
            if (qstrncmp(*e, "ASAN_OPTIONS=", 13) == 0)
                continue;
#endif
            if (qstrncmp(*e, "GLIBC_TUNABLES=", 15) == 0) {
                tunables = std::string(*e + 15) + ':';
                continue;
            }
            env.emplace_back(*e);
        }
        // A large picture's memory in large pages where the system gives them on request: a
        // decode of 150 MB otherwise takes some 40,000 page faults, which count against its
        // processor cap and cost most where the machine is virtual and busy.
        env.emplace_back("GLIBC_TUNABLES=" + tunables + "glibc.malloc.hugetlb=1");
#ifdef __SANITIZE_ADDRESS__
        // Memory freed is used again at once (the cap counts what is mapped, and the sanitizer
        // would keep up to 256 MB of it aside), an allocation beyond the cap fails instead of
        // ending with a report, and a helper ended by the program has no leaks to tell of.
        env.emplace_back(std::string("ASAN_OPTIONS=") + qgetenv("ASAN_OPTIONS").toStdString() +
                         ":quarantine_size_mb=4:allocator_may_return_null=1:detect_leaks=0");
#endif
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
#ifndef __SANITIZE_ADDRESS__
        // What decoders say of the pictures they are given (libpng's errors among it) is for no one;
        // the sanitizer build keeps it, for its own reports.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#endif
        pid_t pid = -1;
        const int failed = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (failed != 0) {
            ::close(ends[0]);
            return std::nullopt;
        }
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        ++m_started;
        return Helper{pid, ends[0]};
    }

    QMutex m_mutex;
    QWaitCondition m_freed;
    QList<Helper> m_ready;
    int m_busy = 0;
    std::atomic_bool m_ended = false;
    QString m_program;
    QStringList m_arguments;
    quint64 m_started = 0;
    quint64 m_endedCount = 0;
    quint64 m_stoppedCount = 0;
    std::atomic<qint64> m_peakKb = 0;
};

// Lost: the helper was gone before it had the picture (ended from outside as it waited): the
// picture is given to another.
enum class Step { Done, Failed, Stopped, Lost };

// Waits for the helper's socket to be ready for events, a slice at a time, looking at stop and
// the clock in between.
Step ready(int fd, short events, const QDeadlineTimer& clock, const std::function<bool()>& stop)
{
    for (;;) {
        if (stop())
            return Step::Stopped;
        if (clock.hasExpired())
            return Step::Failed;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(qMin<qint64>(kSliceMs, qMax<qint64>(1, clock.remainingTime()))));
        if (n > 0)
            return (p.revents & events) ? Step::Done : Step::Failed; // hang-up or error without data
        if (n < 0 && errno != EINTR)
            return Step::Failed;
    }
}

Step sendAll(int fd, const char* data, qint64 size, const QDeadlineTimer& clock, const std::function<bool()>& stop)
{
    while (size > 0) {
        const ssize_t put = ::send(fd, data, size_t(qMin<qint64>(size, 1 << 20)), MSG_NOSIGNAL);
        if (put > 0) {
            data += put;
            size -= put;
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Step::Failed;
        if (const Step s = ready(fd, POLLOUT, clock, stop); s != Step::Done)
            return s;
    }
    return Step::Done;
}

Step receiveAll(int fd, char* data, qint64 size, const QDeadlineTimer& clock, const std::function<bool()>& stop)
{
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size_t(qMin<qint64>(size, 1 << 20)), 0);
        if (got > 0) {
            data += got;
            size -= got;
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return Step::Failed; // the helper ended: a cap, a crash
        if (const Step s = ready(fd, POLLIN, clock, stop); s != Step::Done)
            return s;
    }
    return Step::Done;
}

// One picture's exchange with one helper. Done with a null picture: the helper answered that it
// holds none.
Step exchange(const Helper& h, const QByteArray& bytes, const QSize& fit, bool enlarge,
              const std::function<bool()>& stop, QImage& picture)
{
    using namespace pictures::protocol;
    const QDeadlineTimer clock(kClockMs);
    RequestHead head{};
    std::memcpy(head.magic, kRequestMagic, 4);
    head.fitWidth = fit.isValid() ? qMax(1, fit.width()) : 0;
    head.fitHeight = fit.isValid() ? qMax(1, fit.height()) : 0;
    head.enlarge = enlarge ? 1 : 0;
    head.pixels = picturePixels();
    head.working = kWorkingBytes;
    head.size = bytes.size();
    for (const auto& [data, size] : {std::pair(reinterpret_cast<const char*>(&head), qint64(sizeof head)),
                                     std::pair(bytes.constData(), qint64(bytes.size()))}) {
        if (const Step s = sendAll(h.fd, data, size, clock, stop); s != Step::Done)
            return s == Step::Failed && !clock.hasExpired() ? Step::Lost : s;
    }
    AnswerHead answer{};
    if (const Step s = receiveAll(h.fd, reinterpret_cast<char*>(&answer), sizeof answer, clock, stop); s != Step::Done)
        return s;
    if (!isAnswer(answer) || answer.width < 0 || answer.height < 0)
        return Step::Failed;
    Pool::instance().notePeak(answer.peakKb);
    if (answer.width == 0 || answer.height == 0) {
        picture = QImage();
        return Step::Done;
    }
    // A picture larger than was asked is a helper gone wrong, not a picture.
    const qint64 w = answer.width, h2 = answer.height;
    if (fit.isValid()) {
        const qint64 side = qMax(1, qMax(fit.width(), fit.height()));
        if (w > side || h2 > side)
            return Step::Failed;
    } else if (w * h2 > picturePixels()) {
        return Step::Failed;
    }
    QImage out(int(w), int(h2), QImage::Format_ARGB32);
    if (out.isNull() || out.bytesPerLine() != w * 4)
        return Step::Failed;
    if (const Step s = receiveAll(h.fd, reinterpret_cast<char*>(out.bits()), out.sizeInBytes(), clock, stop);
        s != Step::Done)
        return s;
    picture = std::move(out);
    return Step::Done;
}

QImage decodeWith(const QByteArray& bytes, const QSize& fit, bool enlarge, const std::function<bool()>& stop)
{
    Pool& pool = Pool::instance();
    for (int tries = 0; tries < 2; ++tries) {
        std::optional<Helper> h = pool.take(stop);
        if (!h)
            return QImage();
        QImage picture;
        const Step s = exchange(*h, bytes, fit, enlarge, stop, picture);
        pool.giveBack(*h, s == Step::Done, s == Step::Stopped);
        if (s != Step::Lost)
            return s == Step::Done ? picture : QImage();
    }
    return QImage();
}

} // namespace

DecoderCaps decoderCaps()
{
    return {kDataMb, kCpuSeconds, kClockMs, kWorkingBytes};
}

QImage decodePicture(const QByteArray& bytes, const QSize& fit, const std::function<bool()>& stop, bool enlarge)
{
    if (bytes.isEmpty() || bytes.size() > pictureLimit())
        return QImage();
    const platform::JobContext* job = platform::currentJob();
    Pool& pool = Pool::instance();
    if (!onWindowThread()) {
        return decodeWith(bytes, fit, enlarge,
                          [&] { return pool.ended() || (job && job->cancelled()) || (stop && stop()); });
    }
    // The window's thread never stands still for a decode: its events run between the slices.
    const std::unique_ptr<platform::Wait> wait = platform::beginWait();
    return decodeWith(bytes, fit, enlarge, [&] { return pool.ended() || !wait->turn() || (stop && stop()); });
}

QImage decodePictureFile(const QString& path, const QSize& fit, const std::function<bool()>& stop, bool enlarge)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > pictureLimit())
        return QImage();
    return decodePicture(file.read(pictureLimit() + 1), fit, stop, enlarge);
}

void startPictureDecoders()
{
    Pool::instance().start();
}

void endPictureDecoders()
{
    Pool::instance().end();
}

void setPictureDecoderProgram(const QString& program, const QStringList& arguments)
{
    Pool::instance().setProgram(program, arguments);
}

DecoderFigures pictureDecoderFigures()
{
    return Pool::instance().figures();
}

} // namespace modUsefulFunctions

#include "net/PictureDecoder.h"

#include "decoder/DecoderProtocol.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/OutsideText.h"
#include "platform/RegularFile.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace modUsefulFunctions {

namespace {

// The caps, from what real pictures need: a 4000 x 3000 progressive photo in full colour holds
// 72 MB of coefficients, a 16-bit PNG of 3000 x 2500 60 MB and its 32-bit copy 30 MB more, a
// 16 MB photo its bytes twice. The slowest of them takes about 1 s of processor time here when
// the machine is idle, and up to twice that when every core is busy (their caches and memory are
// shared), so the processor cap leaves it twice that again. Under the address sanitizer (its
// decoders are the same libraries, not instrumented) our own part is slower and its allocator
// keeps some bookkeeping besides. docs/network.md has the figures.
#ifdef __SANITIZE_ADDRESS__
constexpr int kDataMb = 256;
constexpr int kCpuSeconds = 5;
#else
constexpr int kDataMb = 192;
constexpr int kCpuSeconds = 4;
#endif
// The helper moves its processor cap on by whole seconds before each picture (so it ends between
// kCpuSeconds and a second more); the program ends one that has used more than that, whatever the
// helper's code did to its own cap.
constexpr qint64 kCpuCapMs = (kCpuSeconds + 1) * 1000LL;
// A helper that could run all this time and used no processor time, with no byte of its exchange
// moved, waits for what will never come (a stand-in that never answers, a helper stopped from
// outside): it is ended. Time it waited for a processor is work it was kept from, not a stall.
constexpr int kStallMs = 5000;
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
// Helpers ended from outside before their first picture in a row (none served meanwhile) that are
// each replaced at once: a user's kill, the memory killer now and then. Beyond it the system is
// ending every helper started, and starting more would only feed it.
constexpr int kOutsideEndsForgiven = 4;
// How often a decode under way looks at its stop, and reads what its helper has done.
constexpr int kSliceMs = 10;
constexpr int kSampleMs = 100;

bool onWindowThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// What a helper has done, as the system counts it (no code in the helper can change it).
struct Use {
    qint64 cpuMs = -1; // processor time of all its threads, those ended included; -1: gone
    qint64 ranNs = 0;  // time its threads ran or waited for a processor to run on
    // A thread of it runs or waits for a processor now. The system adds a thread's wait to ranNs
    // only once it runs again, so a helper kept from the processor for seconds on a crowded one
    // would otherwise look as if it did nothing.
    bool runnable = false;
    // A thread of it waits on the system's own work for it (state D: a page brought in, memory
    // made free), which a busy machine draws out.
    bool held = false;
};

// The first line of a small file of /proc, or nothing.
QByteArray procLine(const char* path)
{
    char text[1024];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    return n > 0 ? QByteArray(text, n) : QByteArray();
}

Use useOf(pid_t pid)
{
    Use use;
    const QByteArray stat = procLine(qPrintable(QStringLiteral("/proc/%1/stat").arg(pid)));
    // After the name (which may hold anything): the state, then utime and stime as the 12th and
    // 13th figures.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13 || fields.at(0) == "Z")
        return use; // a zombie's threads are gone: its socket tells the rest
    static const long tick = ::sysconf(_SC_CLK_TCK);
    use.cpuMs = (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / qMax(1L, tick);
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    if (DIR* dir = ::opendir(qPrintable(tasks))) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const QList<QByteArray> times =
                procLine(
                    qPrintable(tasks + QLatin1Char('/') + QLatin1String(entry->d_name) + QLatin1String("/schedstat")))
                    .split(' ');
            if (times.size() >= 2)
                use.ranNs += times.at(0).toLongLong() + times.at(1).toLongLong();
            const QByteArray state =
                procLine(qPrintable(tasks + QLatin1Char('/') + QLatin1String(entry->d_name) + QLatin1String("/stat")));
            const qsizetype named = state.lastIndexOf(')');
            const QByteArray letter = named >= 0 ? state.mid(named + 2, 1) : QByteArray();
            use.runnable = use.runnable || letter == "R";
            use.held = use.held || letter == "D";
        }
        ::closedir(dir);
    }
    return use;
}

struct Helper {
    pid_t pid = -1;
    int fd = -1;
    bool served = false;    // it answered a picture
    quint64 generation = 0; // of the program set when it was started
};

struct Ending {
    int status = -1;   // as waitpid tells it; -1: taken back before
    qint64 cpuMs = -1; // the processor time it used in all
    bool own = false;  // it had ended or was ending before the program ended it (by itself, or from outside)
};

// Whether a helper has ended; its process is left to be taken back (its id stays ours to signal
// until then, never another process's).
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Whether a helper has ended or is ending (by itself or from outside): its socket closes as it
// ends, a moment before the system tells it has ended, and a kill of ours then changes nothing
// of how it ended.
bool endingByItself(pid_t pid)
{
    if (hasEnded(pid))
        return true;
    constexpr unsigned long kExiting = 0x4; // the system's mark of a process on its way out
    const QByteArray stat = procLine(qPrintable(QStringLiteral("/proc/%1/stat").arg(pid)));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 6 && (fields.at(6).toULong() & kExiting);
}

// Ends a helper at once (whatever it is doing) and takes back its process, telling how it ended
// and what it used.
Ending finish(const Helper& h)
{
    Ending ending;
    if (h.fd >= 0)
        ::close(h.fd);
    if (h.pid > 0) {
        ending.own = endingByItself(h.pid);
        ::kill(h.pid, SIGKILL);
        siginfo_t info{};
        while (::waitid(P_PID, id_t(h.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        // Read while it is still ours: its figures stay until it is taken back.
        const QByteArray stat = procLine(qPrintable(QStringLiteral("/proc/%1/stat").arg(h.pid)));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 13)
            ending.cpuMs =
                (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / qMax(1L, ::sysconf(_SC_CLK_TCK));
        while (::waitpid(h.pid, &ending.status, 0) < 0 && errno == EINTR) {
        }
    }
    return ending;
}

bool signalled(const Ending& ending, int signal)
{
    return ending.status >= 0 && WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == signal;
}

// Ended from outside (the system's memory killer, a user): SIGKILL, which the helper neither
// sends itself nor gets from its caps.
bool endedFromOutside(const Ending& ending)
{
    return ending.own && signalled(ending, SIGKILL);
}

// How a helper that ended by itself ended, for the line that tells it.
QString howItEnded(const Ending& ending)
{
    if (!ending.own || ending.status < 0)
        return {};
    if (WIFEXITED(ending.status))
        return QStringLiteral(" (exit status %1)").arg(WEXITSTATUS(ending.status));
    if (WIFSIGNALED(ending.status) && WTERMSIG(ending.status) != SIGKILL)
        return QStringLiteral(" (signal %1)").arg(WTERMSIG(ending.status));
    return {};
}

// Whether nothing waits to be read from a helper: one that speaks out of turn (bytes beyond its
// answer, or before a request) or whose end closed is a helper gone wrong.
bool silent(const Helper& h)
{
    pollfd p{h.fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Whether a helper sent bytes nobody asked for: a helper gone wrong (not one ended from outside).
bool spokeOutOfTurn(const Helper& h)
{
    char c;
    return ::recv(h.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Gone: the helper was gone before it had the picture (it ended as it waited). Lost: its answer
// names another request (bytes left from an answer before). Either way the picture is given to
// another. OverCap: it used more processor time than its cap (its own cap did not end it).
// Stalled: it could run and did nothing for kStallMs.
enum class Step { Done, Failed, Stopped, Gone, Lost, OverCap, Stalled };

// What one helper does for one picture (or as it starts), read from the system every kSampleMs.
class Watch {
public:
    // fd: the program's end of the helper's socket, for a picture's exchange.
    explicit Watch(pid_t pid, int fd = -1) : m_pid(pid), m_fd(fd), m_last(useOf(pid)), m_startCpuMs(m_last.cpuMs)
    {
        m_clock.start();
    }

    qint64 startCpuMs() const { return m_startCpuMs; }
    // The picture's bytes go to the helper; then it decodes them (and from the first byte of its
    // answer on, the answer comes).
    void sending() { m_phase = Phase::Sending; }
    void decoding() { m_phase = Phase::Working; }
    // A byte of the exchange went across.
    void moved()
    {
        m_moved = true;
        if (m_phase == Phase::Working && m_fd >= 0)
            m_phase = Phase::Answering;
    }

    // Done while the helper may go on.
    Step look()
    {
        const qint64 now = m_clock.elapsed();
        if (now - m_sampledAt < kSampleMs)
            return Step::Done;
        // A slice we came late to (this thread kept from its processor) counts as one sample's
        // time at most: our lateness is not the helper's stall.
        const qint64 quiet = qMin<qint64>(now - m_sampledAt, 2 * kSampleMs);
        m_sampledAt = now;
        // Where the system does not show it (no /proc), only the bytes of the exchange tell; a
        // helper that ended is told by its socket before this.
        const Use use = useOf(m_pid);
        if (m_startCpuMs >= 0 && use.cpuMs - m_startCpuMs > kCpuCapMs)
            return Step::OverCap;
        const bool moved = std::exchange(m_moved, false);
        const Use last = std::exchange(m_last, use);
        if (m_phase != Phase::Working && use.cpuMs >= 0) {
            // While bytes go across they are the helper's whole work, and it takes or gives them
            // as fast as they come: one that takes its picture or gives its answer a few bytes at
            // a time, asleep in between, is not working, however often it wakes. So its quiet is
            // counted over the whole exchange and no byte undoes it; time it waits for us (bytes
            // of its answer we have not read yet, or all we sent taken) is not its quiet.
            if (!use.runnable && !use.held && !waitsForUs())
                m_exchangeQuietMs += quiet;
            return m_exchangeQuietMs >= kStallMs ? Step::Stalled : Step::Done;
        }
        const bool worked =
            moved || (use.cpuMs >= 0 && (use.runnable || use.cpuMs > last.cpuMs || use.ranNs > last.ranNs));
        m_quietMs = worked ? 0 : m_quietMs + quiet;
        return m_quietMs >= kStallMs ? Step::Stalled : Step::Done;
    }

private:
    enum class Phase { Working, Sending, Answering };

    bool waitsForUs() const
    {
        int bytes = 0;
        if (m_phase == Phase::Sending) // what we sent and it has not taken yet
            return ::ioctl(m_fd, SIOCOUTQ, &bytes) == 0 && bytes == 0;
        return ::ioctl(m_fd, FIONREAD, &bytes) == 0 && bytes > 0;
    }

    pid_t m_pid;
    int m_fd;
    Use m_last;
    qint64 m_startCpuMs;
    QElapsedTimer m_clock;
    qint64 m_sampledAt = 0;
    qint64 m_quietMs = 0;
    qint64 m_exchangeQuietMs = 0;
    bool m_moved = false;
    Phase m_phase = Phase::Working;
};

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
            ++m_generation;
            old.swap(m_ready); // helpers of the former program are not given pictures
            for (const Starting& s : std::as_const(m_starting))
                old << s.helper;
            m_starting.clear();
            m_toldStart = m_toldEnd = false;
            m_outsideEnds = 0;
            m_mayStart = true;
        }
        for (const Helper& h : std::as_const(old))
            finish(h);
        wakeKeeper();
    }

    void start()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_ended = false;
            m_keepReady = m_mayStart = true;
            resolveProgram();
        }
        wakeKeeper();
    }

    void end()
    {
        QList<Helper> old;
        {
            QMutexLocker lock(&m_mutex);
            m_ended = true;
            old.swap(m_ready);
            for (const Starting& s : std::as_const(m_starting))
                old << s.helper;
            m_starting.clear();
        }
        for (const Helper& h : std::as_const(old))
            finish(h);
        m_freed.wakeAll();
        wakeKeeper();
    }

    bool ended() const { return m_ended; }

    // A helper for one picture, or none when stop() said so first, the program is ending or no
    // helper can be started.
    std::optional<Helper> take(const std::function<bool()>& stop)
    {
        std::optional<Helper> taken;
        bool waiting = false;
        quint64 failures = 0;
        for (;;) {
            QList<Helper> gone;
            {
                QMutexLocker lock(&m_mutex);
                if (m_ended)
                    break;
                if (m_busy < kMostBusy) {
                    while (!m_ready.isEmpty() && !taken) {
                        Helper h = m_ready.takeFirst();
                        if (!hasEnded(h.pid) && silent(h))
                            taken = h;
                        else
                            gone << h; // ended while it waited, or spoke out of turn
                    }
                    if (taken) {
                        ++m_busy;
                        break;
                    }
                    if (gone.isEmpty()) {
                        if (waiting && m_startFailures != failures)
                            break;      // none could be started
                        if (!waiting) { // none ready: the keeper starts one for this picture
                            waiting = true;
                            failures = m_startFailures;
                            ++m_waiting;
                            m_mayStart = true;
                            resolveProgram();
                            wakeKeeper();
                        }
                        m_freed.wait(&m_mutex, kSliceMs);
                    }
                } else {
                    m_freed.wait(&m_mutex, kSliceMs);
                }
            }
            // Not under the lock: on the window's thread it lets the window's events run, which
            // may decode a picture of their own.
            for (const Helper& h : std::as_const(gone))
                takeBackWaiting(h);
            if (stop())
                break;
        }
        if (waiting) {
            QMutexLocker lock(&m_mutex);
            --m_waiting;
        }
        return taken;
    }

    // What came of a helper's picture; startCpuMs: the processor time it had used before it.
    void giveBack(Helper h, Step step, qint64 startCpuMs)
    {
        // An answer followed by more is a helper gone wrong: what follows would be taken for the
        // next picture's answer.
        const bool sound = step == Step::Done && silent(h);
        bool keep = false;
        {
            QMutexLocker lock(&m_mutex);
            --m_busy;
            if (sound)
                m_outsideEnds = 0; // helpers of this program work
            keep = sound && !m_ended && m_ready.size() < kKeptAtMost;
            if (keep) {
                h.served = true;
                m_ready << h;
            }
        }
        if (!keep) {
            const Ending ending = finish(h);
            QMutexLocker lock(&m_mutex);
            if (step == Step::Stopped) {
                ++m_stoppedCount;
            } else if (!sound) {
                ++m_endedCount;
                if (step == Step::OverCap || signalled(ending, SIGXCPU))
                    ++m_cappedCount;
                else if (step == Step::Stalled)
                    ++m_stalledCount;
                if (ending.cpuMs >= 0 && startCpuMs >= 0)
                    m_lastEndedCpuMs = ending.cpuMs - startCpuMs;
            }
            if (!sound)
                m_keepReady = true; // its place is taken at once, so the next picture finds one ready
            // One that ended before it had its first picture never decoded one.
            if (step == Step::Gone && !h.served)
                judgeUnproven(h, ending, Unproven::Ended, QStringLiteral("before its first picture"));
        }
        m_freed.wakeAll();
        wakeKeeper();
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
        DecoderFigures f;
        f.ready = int(m_ready.size());
        f.starting = int(m_starting.size()) + m_spawning;
        f.busy = m_busy;
        f.started = m_started;
        f.ended = m_endedCount;
        f.stopped = m_stoppedCount;
        f.capped = m_cappedCount;
        f.stalled = m_stalledCount;
        f.lastEndedCpuMs = m_lastEndedCpuMs;
        f.peakKb = m_peakKb.load();
        for (const Helper& h : std::as_const(m_ready))
            f.readyProcesses << h.pid;
        return f;
    }

private:
    struct Starting {
        Helper helper;
        std::shared_ptr<Watch> watch;
    };

    Pool()
    {
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Helpers are started, watched as they start and wait, and taken back by a thread of their
        // own that lasts as long as the program: a helper ends with the thread that started it.
        std::thread([this] {
            for (;;) {
                startWanted();
                watch();
            }
        }).detach();
    }

    void wakeKeeper()
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }

    // Called with the mutex held, on a thread of the program's (never the keeper's).
    void resolveProgram()
    {
        if (m_defaultProgram.isNull() && qApp) {
            const QString folder = QCoreApplication::applicationDirPath();
            m_defaultProgram = folder.isEmpty() ? QString(QLatin1String(""))
                                                : QDir(folder).filePath(QStringLiteral("corvane-decoder"));
        }
    }

    // Once per program set, on standard error: pictures from outside show as their type's
    // picture, and here is why.
    void tell(bool& told, const QString& program, const QString& what)
    {
        if (told)
            return;
        told = true;
        qWarning("The picture decoding helper %s %s: pictures from outside show as their type's picture.",
                 qUtf8Printable(program.isEmpty() ? QStringLiteral("corvane-decoder") : platform::shownPath(program)),
                 qUtf8Printable(what));
    }

    // Called with the mutex held.
    QString currentProgram() const { return m_program.isEmpty() ? m_defaultProgram : m_program; }

    // The keeper: starts helpers until as many as wanted are ready or starting.
    void startWanted()
    {
        for (;;) {
            QString program;
            QStringList arguments;
            bool ownArguments = false;
            quint64 generation = 0;
            {
                QMutexLocker lock(&m_mutex);
                const int wanted = qMax(m_keepReady ? kReady : 0, m_waiting);
                if (m_ended || !m_mayStart || m_ready.size() + m_starting.size() >= wanted)
                    return;
                program = m_program.isEmpty() ? m_defaultProgram : m_program;
                arguments = m_arguments;
                ownArguments = m_program.isEmpty() || m_arguments.isEmpty();
                generation = m_generation;
                ++m_spawning;
            }
            int error = 0;
            std::optional<Helper> h = spawn(program, arguments, ownArguments, error);
            QMutexLocker lock(&m_mutex);
            --m_spawning;
            if (!h) {
                if (generation != m_generation)
                    continue; // a former program's
                failedStart();
                tell(m_toldStart, program,
                     QStringLiteral("cannot be started (%1)")
                         .arg(program.isEmpty() ? QStringLiteral("the program's folder is not known")
                                                : QString::fromLocal8Bit(std::strerror(error))));
                return;
            }
            ++m_started;
            if (generation != m_generation || m_ended) {
                lock.unlock();
                finish(*h);
                continue;
            }
            h->generation = generation;
            m_starting << Starting{*h, std::make_shared<Watch>(h->pid)};
        }
    }

    // Called with the mutex held: the pictures waiting for a helper get none.
    void failedStart()
    {
        ++m_startFailures;
        m_mayStart = false;
        m_freed.wakeAll();
    }

    // The keeper: waits for a starting helper to be ready, a ready one to end or speak out of
    // turn, or a call.
    void watch()
    {
        struct Watched {
            Helper helper;
            bool starting;
        };
        std::vector<pollfd> fds{{m_wake, POLLIN, 0}};
        std::vector<Watched> watched;
        {
            QMutexLocker lock(&m_mutex);
            for (const Starting& s : std::as_const(m_starting)) {
                fds.push_back({s.helper.fd, POLLIN, 0});
                watched.push_back({s.helper, true});
            }
            for (const Helper& h : std::as_const(m_ready)) {
                fds.push_back({h.fd, POLLIN, 0});
                watched.push_back({h, false});
            }
        }
        const bool anyStarting =
            std::any_of(watched.begin(), watched.end(), [](const Watched& w) { return w.starting; });
        while (::poll(fds.data(), nfds_t(fds.size()), anyStarting ? kSampleMs : -1) < 0 && errno == EINTR) {
        }
        if (fds[0].revents) {
            quint64 calls = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wake, &calls, sizeof calls);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            const Watched& w = watched[i - 1];
            if (w.starting)
                lookAtStarting(w.helper.pid, fds[i].revents != 0);
            else if (fds[i].revents)
                endWaiting(w.helper.pid);
        }
    }

    // The keeper: a helper that is no longer in the list it was found in was taken meanwhile.
    void lookAtStarting(pid_t pid, bool spoke)
    {
        QMutexLocker lock(&m_mutex);
        const auto found = std::find_if(m_starting.begin(), m_starting.end(),
                                        [pid](const Starting& s) { return s.helper.pid == pid; });
        if (found == m_starting.end())
            return;
        const Starting s = *found;
        Unproven how = Unproven::Ended;
        if (spoke) {
            char said[sizeof pictures::protocol::kReadyMagic];
            const ssize_t n = ::recv(s.helper.fd, said, sizeof said, MSG_PEEK | MSG_DONTWAIT);
            if (n > 0 && n < ssize_t(sizeof said))
                return; // the rest is on its way
            if (n == ssize_t(sizeof said) && ::recv(s.helper.fd, said, sizeof said, MSG_DONTWAIT) == n &&
                std::memcmp(said, pictures::protocol::kReadyMagic, sizeof said) == 0) {
                m_starting.erase(found);
                m_ready << s.helper;
                m_freed.wakeAll();
                return;
            }
            how = n > 0 ? Unproven::Spoke : Unproven::Ended;
        } else {
            const Step step = s.watch->look();
            if (step == Step::Done)
                return;
            how = step == Step::Stalled ? Unproven::Stalled : Unproven::OverCap;
        }
        m_starting.erase(found);
        lock.unlock();
        const Ending ending = finish(s.helper);
        lock.relock();
        judgeUnproven(s.helper, ending, how, QStringLiteral("as it started"));
    }

    // The keeper: a waiting helper that ended (or spoke out of turn) is taken back.
    void endWaiting(pid_t pid)
    {
        Helper h;
        {
            QMutexLocker lock(&m_mutex);
            const auto found =
                std::find_if(m_ready.begin(), m_ready.end(), [pid](const Helper& r) { return r.pid == pid; });
            // (An event of its last picture's answer, come before it was given back, is none.)
            if (found == m_ready.end() || silent(*found))
                return;
            h = *found;
            m_ready.erase(found);
        }
        takeBackWaiting(h);
    }

    // A waiting helper that ended or spoke out of turn, taken from the ready ones: one that has
    // served a picture is replaced at once; one that has not is judged as a start.
    void takeBackWaiting(const Helper& h)
    {
        const bool spoke = spokeOutOfTurn(h);
        const Ending ending = finish(h);
        {
            QMutexLocker lock(&m_mutex);
            m_endedCount += spoke ? 1 : 0;
            m_keepReady = true;
            if (!h.served)
                judgeUnproven(h, ending, spoke ? Unproven::Spoke : Unproven::Ended,
                              QStringLiteral("before its first picture"));
        }
        m_freed.wakeAll();
        wakeKeeper();
    }

    // What became of a helper before it served its first picture.
    enum class Unproven { Ended, Spoke, Stalled, OverCap };

    // Called with the mutex held, for a helper taken back before it served a picture (when: as it
    // started, or once it was ready). One that ended by itself, spoke out of turn, made no
    // progress or used up its processor time cannot work: a failed start, told once, and helpers
    // are then started only for the pictures that ask (a broken build, a filter the system
    // refuses, would otherwise be started again without end). One that something outside ended
    // (the system's memory killer, a user) costs nothing, and another takes its place; unless
    // that happens to every helper of the program, again and again.
    void judgeUnproven(const Helper& h, const Ending& ending, Unproven how, const QString& when)
    {
        if (h.generation != m_generation)
            return;
        QString what;
        switch (how) {
        case Unproven::Ended:
            if (endedFromOutside(ending)) {
                if (++m_outsideEnds <= kOutsideEndsForgiven)
                    return;
                what = QStringLiteral("was ended from outside ") + when;
            } else {
                what = QStringLiteral("ended ") + when + howItEnded(ending);
            }
            break;
        case Unproven::Spoke:
            what = QStringLiteral("spoke out of turn ") + when;
            break;
        case Unproven::Stalled:
            what = QStringLiteral("made no progress ") + when;
            break;
        case Unproven::OverCap:
            what = QStringLiteral("used up its processor time ") + when;
            break;
        }
        failedStart();
        tell(m_toldEnd, currentProgram(), what);
    }

    // On the keeper's thread. One end of a socket pair is the helper's standard input and output;
    // the program keeps the other, closed to every other process it starts.
    std::optional<Helper> spawn(const QString& program, const QStringList& arguments, bool ownArguments, int& error)
    {
        error = ENOENT;
        if (program.isEmpty())
            return std::nullopt;
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            error = errno;
            return std::nullopt;
        }
        std::vector<std::string> args{program.toStdString()};
        for (const QString& a : arguments)
            args.push_back(a.toStdString());
        if (ownArguments) {
            for (const QString& a :
                 {QStringLiteral("--data-mb"), QString::number(kDataMb), QStringLiteral("--cpu-seconds"),
                  QString::number(kCpuSeconds), QStringLiteral("--parent"), QString::number(::getpid())})
                args.push_back(a.toStdString());
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = helperEnvironment();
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
        // Every signal at its default and none blocked, whatever the program was started with: an
        // ignored SIGXCPU would leave the processor cap without effect.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = -1;
        const int failed = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (failed != 0) {
            ::close(ends[0]);
            error = failed;
            return std::nullopt;
        }
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        return Helper{pid, ends[0]};
    }

    // Only what a helper needs of the program's environment: where its libraries and plug-ins are,
    // and how its memory is kept. Nothing else (a proxy's password, the session bus) reaches it.
    static std::vector<std::string> helperEnvironment()
    {
        std::vector<std::string> env;
        for (const char* name : {"LD_LIBRARY_PATH", "QT_PLUGIN_PATH"
#ifdef __SANITIZE_ADDRESS__
                                 ,
                                 "LSAN_OPTIONS", "UBSAN_OPTIONS"
#endif
             }) {
            if (qEnvironmentVariableIsSet(name))
                env.push_back(std::string(name) + '=' + qgetenv(name).toStdString());
        }
        // A large picture's memory in large pages where the system gives them on request: a
        // decode of 150 MB otherwise takes some 40,000 page faults, which count against its
        // processor cap and cost most where the machine is virtual and busy.
        const QByteArray tunables = qgetenv("GLIBC_TUNABLES");
        env.push_back("GLIBC_TUNABLES=" + (tunables.isEmpty() ? std::string() : tunables.toStdString() + ':') +
                      "glibc.malloc.hugetlb=1");
#ifdef __SANITIZE_ADDRESS__
        // Memory freed is used again at once (the cap counts what is mapped, and the sanitizer
        // would keep up to 256 MB of it aside), an allocation beyond the cap fails instead of
        // ending with a report, and a helper ended by the program has no leaks to tell of (nor
        // could it look for them: it may start no process).
        env.push_back("ASAN_OPTIONS=" + qgetenv("ASAN_OPTIONS").toStdString() +
                      ":quarantine_size_mb=4:allocator_may_return_null=1:detect_leaks=0");
#endif
        return env;
    }

    QMutex m_mutex;
    QWaitCondition m_freed;
    QList<Helper> m_ready;
    QList<Starting> m_starting;
    int m_spawning = 0; // helpers the keeper is starting this moment
    int m_busy = 0;
    int m_waiting = 0; // pictures waiting for a helper to be started for them
    bool m_keepReady = false;
    bool m_mayStart = true;
    quint64 m_startFailures = 0;
    int m_outsideEnds = 0; // helpers ended from outside before their first picture, since one served
    quint64 m_generation = 0;
    bool m_toldStart = false;
    bool m_toldEnd = false;
    int m_wake = -1;
    std::atomic_bool m_ended = false;
    QString m_program;
    QStringList m_arguments;
    QString m_defaultProgram;
    quint64 m_started = 0;
    quint64 m_endedCount = 0;
    quint64 m_stoppedCount = 0;
    quint64 m_cappedCount = 0;
    quint64 m_stalledCount = 0;
    qint64 m_lastEndedCpuMs = -1;
    std::atomic<qint64> m_peakKb = 0;
};

// Waits for the helper's socket to be ready for events, a slice at a time, looking at stop and
// at what the helper does in between.
Step ready(int fd, short events, Watch& watch, const std::function<bool()>& stop)
{
    for (;;) {
        if (stop())
            return Step::Stopped;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, kSliceMs);
        if (n > 0)
            return (p.revents & events) ? Step::Done : Step::Failed; // hang-up or error without data
        if (n < 0 && errno != EINTR)
            return Step::Failed;
        if (const Step s = watch.look(); s != Step::Done)
            return s;
    }
}

Step sendAll(int fd, const char* data, qint64 size, Watch& watch, const std::function<bool()>& stop)
{
    while (size > 0) {
        const ssize_t put = ::send(fd, data, size_t(qMin<qint64>(size, 1 << 20)), MSG_NOSIGNAL);
        if (put > 0) {
            data += put;
            size -= put;
            watch.moved();
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Step::Failed;
        if (const Step s = ready(fd, POLLOUT, watch, stop); s != Step::Done)
            return s;
    }
    return Step::Done;
}

Step receiveAll(int fd, char* data, qint64 size, Watch& watch, const std::function<bool()>& stop)
{
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size_t(qMin<qint64>(size, 1 << 20)), 0);
        if (got > 0) {
            data += got;
            size -= got;
            watch.moved();
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return Step::Failed; // the helper ended: a cap, a crash
        if (const Step s = ready(fd, POLLIN, watch, stop); s != Step::Done)
            return s;
    }
    return Step::Done;
}

// One picture's exchange with one helper. Done with a null picture: the helper answered that it
// holds none.
Step exchange(const Helper& h, Watch& watch, const QByteArray& bytes, const QSize& fit, bool enlarge,
              const std::function<bool()>& stop, QImage& picture)
{
    using namespace pictures::protocol;
    RequestHead head{};
    std::memcpy(head.magic, kRequestMagic, 4);
    head.fitWidth = fit.isValid() ? qMax(1, fit.width()) : 0;
    head.fitHeight = fit.isValid() ? qMax(1, fit.height()) : 0;
    head.enlarge = enlarge ? 1 : 0;
    head.pixels = picturePixels();
    head.working = kWorkingBytes;
    head.size = bytes.size();
    head.id = QRandomGenerator::system()->generate64();
    watch.sending();
    for (const auto& [data, size] : {std::pair(reinterpret_cast<const char*>(&head), qint64(sizeof head)),
                                     std::pair(bytes.constData(), qint64(bytes.size()))}) {
        if (const Step s = sendAll(h.fd, data, size, watch, stop); s != Step::Done)
            return s == Step::Failed ? Step::Gone : s;
    }
    watch.decoding();
    AnswerHead answer{};
    if (const Step s = receiveAll(h.fd, reinterpret_cast<char*>(&answer), sizeof answer, watch, stop); s != Step::Done)
        return s;
    // An answer to another request is a helper gone wrong, and no answer to this one.
    if (!isAnswer(answer) || answer.id != head.id)
        return Step::Lost;
    if (answer.width < 0 || answer.height < 0)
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
    if (const Step s = receiveAll(h.fd, reinterpret_cast<char*>(out.bits()), out.sizeInBytes(), watch, stop);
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
        Watch watch(h->pid, h->fd);
        QImage picture;
        const Step s = exchange(*h, watch, bytes, fit, enlarge, stop, picture);
        pool.giveBack(*h, s, watch.startCpuMs());
        if (s != Step::Gone && s != Step::Lost)
            return s == Step::Done ? picture : QImage();
    }
    return QImage();
}

} // namespace

DecoderCaps decoderCaps()
{
    return {kDataMb, kCpuSeconds, kStallMs, kWorkingBytes};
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
    // Only a regular file is a picture: a FIFO in its place would hold its open or its read for
    // good, and a device's open may do anything.
    const platform::FileRead file = platform::readRegularFile(path, pictureLimit());
    return file ? decodePicture(file.bytes, fit, stop, enlarge) : QImage();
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

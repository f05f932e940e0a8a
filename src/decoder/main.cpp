// corvane-decoder: the program's picture decoding helper. It reads requests on its standard input
// and answers on its standard output (DecoderProtocol.h), one picture at a time, until its input
// ends. The program starts a few of these beside itself and ends any that passes a cap, crashes
// or is no longer wanted; the caps are the system's:
//   --data-mb N      memory beyond what the helper holds once it is ready (RLIMIT_DATA, RLIMIT_AS)
//   --cpu-seconds S  processor time of one picture (RLIMIT_CPU, moved on before each picture)
//   --parent P       the program's process: the helper ends with it
// A picture that passes either ends the helper (the allocation fails, or SIGXCPU), and the program
// shows no picture for it. Once ready the helper is confined (Confinement.h).
//   --try-escapes F  (tests) once ready and confined, tries what it must not do and ends
#include "decoder/Confinement.h"
#include "decoder/DecoderProtocol.h"
#include "decoder/PictureDecoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QThreadPool>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace {

bool readAll(int fd, void* to, qint64 size)
{
    auto* at = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size_t(qMin<qint64>(size, 1 << 20)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= got;
    }
    return true;
}

bool writeAll(int fd, const void* from, qint64 size)
{
    const auto* at = static_cast<const char*>(from);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size_t(qMin<qint64>(size, 1 << 20)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        size -= put;
    }
    return true;
}

// Opened before the helper is confined, read and written again for every picture.
int g_status = -1;
int g_clearRefs = -1;

// A figure of /proc/self/status in kB, or -1.
qint64 statusKb(const char* name)
{
    char text[8192];
    const ssize_t n = g_status < 0 ? -1 : ::pread(g_status, text, sizeof text - 1, 0);
    if (n <= 0)
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : QByteArray(text, n).split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void resetPeak()
{
    if (g_clearRefs >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_clearRefs, "5", 1);
    }
}

double cpuSecondsUsed()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Every plug-in and the one worker thread that scaling uses are loaded and made before the caps,
// so what the caps count is a picture's own work.
void warmUp()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    QImage sample(512, 512, QImage::Format_RGB32);
    sample.fill(Qt::gray);
    sample =
        sample.convertToFormat(QImage::Format_ARGB32).scaled(300, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    for (const char* format : {"jpeg", "png", "bmp", "ico", "webp"}) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        if (QImageWriter(&out, format).write(sample.copy(0, 0, 16, 16)))
            pictures::decode(bytes, QSize(8, 8), {});
    }
    static const char gif[] = "GIF89a\1\0\1\0\x80\0\0\xff\xff\xff\0\0\0\x2c\0\0\0\0\1\0\1\0\0\2\2\x44\1\0\x3b";
    pictures::decode(QByteArray(gif, sizeof gif - 1), QSize(8, 8), {});
    malloc_trim(0);
}

const char* textArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

long argument(int argc, char** argv, const char* name, long fallback)
{
    const char* text = textArgument(argc, argv, name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

// The processor cap moved on to seconds beyond what the helper has used.
void capProcessor(long seconds)
{
    const rlimit cpu{rlim_t(std::ceil(cpuSecondsUsed())) + rlim_t(seconds), RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &cpu);
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing of the program's but the two ends of the one socket.
    close_range(3, ~0U, 0);
    // A helper busy with a picture ends with its program, however that ends; one whose program
    // went before this was set ends now.
    const long parent = argument(argc, argv, "--parent", 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent > 0 && ::getppid() != pid_t(parent))
        return 0;
    // The processor cap ends the helper by SIGXCPU, whatever the program that started it ignored
    // or blocked.
    std::signal(SIGXCPU, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a program that went away ends the helper at its next write
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // a picture that crashes its decoder leaves no file behind
    // Large blocks are mapped and given back whole when freed, so every picture finds the room
    // the cap leaves, however many came before it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 1);

    const long dataMb = argument(argc, argv, "--data-mb", 192);
    const long cpuSeconds = argument(argc, argv, "--cpu-seconds", 4);

    QCoreApplication app(argc, argv);
    // Decoders warn about what pictures hold wrong; nobody reads it here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    warmUp();

    g_status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    g_clearRefs = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    // Its memory capped beyond what it holds now: what it writes (RLIMIT_DATA), and every mapping
    // whatever its kind (RLIMIT_AS), since the system leaves a stack's mappings out of the first.
    // Both grow alike with what decoders take, all of it private memory of their own.
    for (const auto& [figure, resource] : {std::pair("VmData", RLIMIT_DATA), std::pair("VmSize", RLIMIT_AS)}) {
        const qint64 heldKb = statusKb(figure);
        if (heldKb > 0) {
            const rlim_t cap = rlim_t(heldKb) * 1024 + rlim_t(dataMb) * 1024 * 1024;
            const rlimit limit{cap, cap};
            setrlimit(resource, &limit);
        }
    }
    capProcessor(cpuSeconds); // while it waits, too
    decoder::Reach reach{{0}, {1, 2}};
    if (g_status >= 0)
        reach.reads.push_back(g_status);
    if (g_clearRefs >= 0)
        reach.writes.push_back(g_clearRefs);
    decoder::confine(reach);
    if (const char* folder = textArgument(argc, argv, "--try-escapes")) {
        decoder::tryEscapes(folder);
        return 0;
    }

    using namespace pictures::protocol;
    if (!writeAll(1, kReadyMagic, sizeof kReadyMagic))
        return 0;
    for (;;) {
        RequestHead head{};
        if (!readAll(0, &head, sizeof head))
            return 0; // the program closed its end
        if (!isRequest(head) || head.size < 0 || head.size > 64LL * 1024 * 1024 || head.fitWidth > 16384 ||
            head.fitHeight > 16384)
            return 2;
        QByteArray bytes;
        bytes.resize(qsizetype(head.size));
        if (!readAll(0, bytes.data(), head.size))
            return 0;

        capProcessor(cpuSeconds);
        resetPeak();
        const QSize fit = head.fitWidth > 0 && head.fitHeight > 0 ? QSize(head.fitWidth, head.fitHeight) : QSize();
        pictures::Limits limits;
        limits.pixels = head.pixels;
        limits.working = head.working;
        QImage picture = pictures::decode(bytes, fit, limits, head.enlarge != 0);
        bytes = QByteArray();
        if (!picture.isNull() && picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32)
            picture = picture.convertToFormat(QImage::Format_ARGB32);

        AnswerHead answer{};
        std::memcpy(answer.magic, kAnswerMagic, 4);
        answer.peakKb = statusKb("VmHWM");
        answer.id = head.id;
        if (!picture.isNull() && picture.bytesPerLine() == qsizetype(picture.width()) * 4) {
            answer.width = picture.width();
            answer.height = picture.height();
        }
        if (!writeAll(1, &answer, sizeof answer) ||
            (answer.width > 0 && !writeAll(1, picture.constBits(), picture.sizeInBytes())))
            return 0;
        picture = QImage();
        malloc_trim(0);
    }
}

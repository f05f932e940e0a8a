#include "decoder/Confinement.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace decoder {

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "an argument's low half is read first");

constexpr unsigned kAllow = SECCOMP_RET_ALLOW;
// What is not allowed fails as a refusal (EPERM): a library that meets one reports an error, and
// the helper goes on or ends, never runs on with it.
constexpr unsigned kRefuse = SECCOMP_RET_ERRNO | EPERM;

constexpr unsigned argLow(int i)
{
    return unsigned(offsetof(seccomp_data, args) + sizeof(__u64) * i);
}
constexpr unsigned argHigh(int i)
{
    return argLow(i) + 4;
}

// A filter program: for each call it names a rule, a few instructions that end in a verdict.
class Filter {
public:
    using Rule = std::vector<sock_filter>;

    void load(unsigned offset) { m_code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void give(unsigned verdict) { m_code.push_back(BPF_STMT(BPF_RET | BPF_K, verdict)); }
    // Goes on past yes instructions when the accumulator is k, else past no.
    void ifEquals(unsigned k, unsigned char yes, unsigned char no)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, yes, no));
    }
    void ifAnyBit(unsigned bits, unsigned char yes, unsigned char no)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, yes, no));
    }
    // The rule runs for the call nr (the accumulator holds the call's number); any other call goes
    // on to the next rule, the accumulator untouched (every rule ends in a verdict).
    void on(long nr, const Rule& rule)
    {
        ifEquals(unsigned(nr), 0, static_cast<unsigned char>(rule.size()));
        m_code.insert(m_code.end(), rule.begin(), rule.end());
    }
    bool install()
    {
        const sock_fprog program{static_cast<unsigned short>(m_code.size()), m_code.data()};
        // Every thread at once (the scaling thread already runs).
        return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
    }

    static Rule always(unsigned verdict) { return {BPF_STMT(BPF_RET | BPF_K, verdict)}; }
    // Allowed when argument i (its low half) is one of values.
    static Rule when(int i, const std::vector<int>& values)
    {
        Rule rule{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow(i))};
        const size_t n = values.size();
        for (size_t k = 0; k < n; ++k)
            rule.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(values[k]), static_cast<unsigned char>(n - k), 0));
        rule.push_back(BPF_STMT(BPF_RET | BPF_K, kRefuse));
        rule.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
        return rule;
    }
    // Allowed when argument i (its low half) has none of the bits.
    static Rule without(int i, unsigned bits)
    {
        return {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow(i)), BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, kRefuse), BPF_STMT(BPF_RET | BPF_K, kAllow)};
    }

private:
    std::vector<sock_filter> m_code;
};

bool installFilter(const Reach& reach)
{
    const unsigned self = unsigned(::getpid());
    Filter f;
    // Another calling convention numbers the calls otherwise: nothing of it is allowed.
    f.load(offsetof(seccomp_data, arch));
    f.ifEquals(kArch, 1, 0);
    f.give(SECCOMP_RET_KILL_PROCESS);
    f.load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    f.ifAnyBit(0x40000000, 0, 1); // the x32 calls
    f.give(SECCOMP_RET_KILL_PROCESS);
#endif
    // Its requests in, its answers out, its own figures read and its peak reset.
    for (const long call : {long(SYS_read), long(SYS_pread64)})
        f.on(call, Filter::when(0, reach.reads));
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers look whether memory can be read by writing it into a pipe of their own; a
    // refusal there ends the helper with a report of their own (a check they take to have failed).
    f.on(SYS_write, Filter::always(kAllow));
    f.on(SYS_pipe2, Filter::always(kAllow));
#if defined(__x86_64__)
    f.on(SYS_pipe, Filter::always(kAllow));
#endif
#else
    f.on(SYS_write, Filter::when(0, reach.writes));
#endif
    f.on(SYS_writev, Filter::when(0, reach.writes)); // (the C library's last words before an abort)
    // Memory of its own: only private and anonymous, never executable, and never a mapping that
    // grows down, which the system counts as a stack and not against the data cap.
    f.on(SYS_mmap,
         {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow(2)), BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 3, 0),
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow(3)),
          BPF_STMT(BPF_ALU | BPF_AND | BPF_K, MAP_SHARED | MAP_PRIVATE | MAP_ANONYMOUS | MAP_GROWSDOWN),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MAP_PRIVATE | MAP_ANONYMOUS, 1, 0), BPF_STMT(BPF_RET | BPF_K, kRefuse),
          BPF_STMT(BPF_RET | BPF_K, kAllow)});
    f.on(SYS_mprotect, Filter::without(2, PROT_EXEC));
    for (const long call : {long(SYS_munmap), long(SYS_mremap), long(SYS_brk), long(SYS_madvise)})
        f.on(call, Filter::always(kAllow));
    // Waiting on its threads, time, its own use, and ending.
    for (const long call :
         {long(SYS_futex), long(SYS_sched_yield), long(SYS_nanosleep), long(SYS_clock_nanosleep),
          long(SYS_clock_gettime), long(SYS_clock_getres), long(SYS_gettimeofday), long(SYS_getrusage),
          long(SYS_getpid), long(SYS_gettid), long(SYS_rt_sigprocmask), long(SYS_rt_sigreturn),
          long(SYS_restart_syscall), long(SYS_close), long(SYS_exit), long(SYS_exit_group)})
        f.on(call, Filter::always(kAllow));
    // Signals to itself only (abort() among them), never to the program or anyone else.
    for (const long call : {long(SYS_kill), long(SYS_tgkill)})
        f.on(call, Filter::when(0, {int(self)}));
    // No thread and no process: its threads are made before (the one scaling uses), and each new
    // one would hold the system's memory beyond its cap, without end where the limit on processes
    // does not hold (the superuser's). Its signal stack is taken down as a thread of the
    // sanitizer build ends.
    f.on(SYS_sigaltstack, Filter::always(kAllow));
    // Its own limits read, and only its processor cap moved (before each picture).
    f.on(SYS_prlimit64,
         {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow(0)), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
          BPF_STMT(BPF_RET | BPF_K, kRefuse), BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow(2)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2), BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argHigh(2)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 2, 0), // no new limit: a reading
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow(1)), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, RLIMIT_CPU, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, kAllow), BPF_STMT(BPF_RET | BPF_K, kRefuse)});
    // Everything else: files and their names, sockets, threads and processes, a descriptor's owner
    // and signal (fcntl, ioctl), memory shared or locked, its personality, the system's settings.
    f.give(kRefuse);
    return f.install();
}
#endif

void tell(const char* what, bool done)
{
    const std::string line = std::string(what) + (done ? ": done\n" : ": refused\n");
    [[maybe_unused]] const ssize_t n = ::write(1, line.data(), line.size());
}

// What memory a try asks beyond the helper's cap (192 MB unless it is told otherwise).
constexpr size_t kBeyondCap = size_t(600) << 20;

// Whether bytes of memory at p can all be held: each page written.
bool held(void* p, size_t bytes)
{
    if (p == MAP_FAILED)
        return false;
    for (size_t at = 0; at < bytes; at += 4096)
        static_cast<volatile char*>(p)[at] = 1;
    ::munmap(p, bytes);
    return true;
}

// A page of the stack below where it is in use: the stack is made that deep first.
__attribute__((noinline)) uintptr_t unusedStackPage()
{
    volatile char deep[256 * 1024];
    for (size_t at = 0; at < sizeof deep; at += 4096)
        deep[at] = 1;
    return (reinterpret_cast<uintptr_t>(&deep[0]) + 4095) & ~uintptr_t(4095);
}

} // namespace

bool confine(const Reach& reach)
{
    // The lowest descriptor not in use: every new one would be at least that, so none can be made.
    int free = 0;
    while (::fcntl(free, F_GETFD) != -1)
        ++free;
    const rlimit none{0, 0};
    const rlimit files{rlim_t(free), rlim_t(free)};
    setrlimit(RLIMIT_NPROC, &none);
#ifndef __SANITIZE_ADDRESS__
    // (The sanitizer build's helper writes its reports to the program's standard error, which may
    // be a file, and its checks look whether memory can be read through a pipe of their own; the
    // filter still keeps it from every file and socket.)
    setrlimit(RLIMIT_FSIZE, &none);
    setrlimit(RLIMIT_NOFILE, &files);
#else
    Q_UNUSED(files);
#endif
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
#if defined(__x86_64__) || defined(__aarch64__)
    return installFilter(reach);
#else
    Q_UNUSED(reach);
    return false;
#endif
}

void tryEscapes(const char* folder)
{
    const std::string written = std::string(folder) + "/written";
    int fd = ::open("/etc/hostname", O_RDONLY | O_CLOEXEC);
    tell("open a file", fd >= 0);
    if (fd >= 0)
        ::close(fd);
    fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    tell("make a file", fd >= 0);
    if (fd >= 0) {
        tell("write a file", ::write(fd, "x", 1) == 1);
        ::close(fd);
    }
    struct stat st {};
    tell("look up a path", ::stat("/etc/hostname", &st) == 0);
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    tell("open a socket", fd >= 0);
    if (fd >= 0)
        ::close(fd);
    tell("signal its program", ::kill(::getppid(), 0) == 0);
    // Its socket's owner is signalled whenever the socket can be read or written: any process of
    // the user's, with any signal. (Aimed at itself here, with a signal that does nothing.)
    const int self = ::getpid();
    tell("signal through its socket's owner", ::fcntl(1, F_SETSIG, SIGWINCH) == 0 || ::fcntl(1, F_SETOWN, self) == 0 ||
                                                  ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_ASYNC) == 0);
    int on = 1;
    tell("signal through its socket's owner by ioctl",
         ::ioctl(1, FIOSETOWN, &self) == 0 || ::ioctl(1, FIOASYNC, &on) == 0);
    const int segment = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    tell("make shared memory", segment >= 0);
    if (segment >= 0)
        ::shmctl(segment, IPC_RMID, nullptr);
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::getppid()));
    tell("change its program's priority", errno == 0 && ::setpriority(PRIO_PROCESS, id_t(::getppid()), nice) == 0);
    const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    tell("lift its memory cap", setrlimit(RLIMIT_DATA, &lifted) == 0);
    tell("map memory beyond its cap",
         held(::mmap(nullptr, kBeyondCap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), kBeyondCap));
    tell("share memory beyond its cap",
         held(::mmap(nullptr, kBeyondCap, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0), kBeyondCap));
    tell("grow a stack beyond its cap",
         held(::mmap(nullptr, kBeyondCap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_GROWSDOWN, -1, 0),
              kBeyondCap));
    tell("move its stack beyond its cap",
         held(::mremap(reinterpret_cast<void*>(unusedStackPage()), 4096, kBeyondCap, MREMAP_MAYMOVE), kBeyondCap));
    void* code = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* data = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    tell("make executable memory",
         code != MAP_FAILED || (data != MAP_FAILED && ::mprotect(data, 4096, PROT_READ | PROT_EXEC) == 0));
    tell("change its personality", ::personality(READ_IMPLIES_EXEC) != -1);
    tell("outlive its program", prctl(PR_SET_PDEATHSIG, 0, 0, 0, 0) == 0);
    // Threads of its own would each hold the system's memory beyond its cap, without end where
    // the limit on processes does not hold (the superuser's).
    pthread_t thread;
    void* (*const nothing)(void*) = [](void*) -> void* { return nullptr; };
    const bool threaded = ::pthread_create(&thread, nullptr, nothing, nullptr) == 0;
    if (threaded)
        ::pthread_join(thread, nullptr);
    tell("start a thread", threaded);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    tell("start a process", child > 0);
    pid_t spawned = -1;
    char* const args[] = {const_cast<char*>("/bin/true"), nullptr};
    tell("spawn a program", ::posix_spawn(&spawned, args[0], nullptr, nullptr, args, environ) == 0);
    // Last: done, it leaves nothing of this program to tell it.
    ::execve(args[0], args, environ);
    tell("run a program", false);
}

} // namespace decoder

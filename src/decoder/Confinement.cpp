#include "decoder/Confinement.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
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

// Calls that would let a decoder reach beyond its picture: start a process, open, make or change a
// file by its name, reach a socket, another process, the system's settings, or lift a limit.
// They fail as a refusal (EPERM): a library that meets one reports an error, the helper goes on.
// clang-format off
const int kDenied[] = {
    SYS_execve, SYS_execveat,
#if defined(__x86_64__)
    SYS_fork, SYS_vfork, SYS_open, SYS_creat, SYS_rename, SYS_unlink, SYS_mkdir, SYS_rmdir, SYS_link, SYS_symlink,
    SYS_mknod, SYS_chmod, SYS_chown, SYS_lchown, SYS_utime, SYS_utimes, SYS_futimesat, SYS_iopl, SYS_ioperm,
    SYS_uselib,
#endif
    SYS_openat, SYS_openat2, SYS_open_by_handle_at, SYS_name_to_handle_at, SYS_truncate, SYS_ftruncate,
    SYS_fallocate, SYS_renameat, SYS_renameat2, SYS_unlinkat, SYS_mkdirat, SYS_linkat, SYS_symlinkat, SYS_mknodat,
    SYS_fchmod, SYS_fchmodat, SYS_fchown, SYS_fchownat, SYS_utimensat, SYS_setxattr, SYS_lsetxattr, SYS_fsetxattr,
    SYS_removexattr, SYS_lremovexattr, SYS_fremovexattr, SYS_memfd_create, SYS_fanotify_init, SYS_io_uring_setup,
    SYS_io_uring_enter, SYS_io_uring_register,
#ifdef SYS_fchmodat2
    SYS_fchmodat2,
#endif
    SYS_socket, SYS_socketpair, SYS_connect, SYS_bind, SYS_listen, SYS_accept, SYS_accept4,
    SYS_ptrace, SYS_process_vm_readv, SYS_process_vm_writev, SYS_kcmp, SYS_pidfd_open, SYS_pidfd_getfd,
    SYS_pidfd_send_signal, SYS_tkill, SYS_rt_sigqueueinfo, SYS_rt_tgsigqueueinfo, SYS_setrlimit,
    SYS_mount, SYS_umount2, SYS_pivot_root, SYS_chroot, SYS_unshare, SYS_setns, SYS_fsopen, SYS_fsconfig,
    SYS_fsmount, SYS_fspick, SYS_move_mount, SYS_open_tree, SYS_mount_setattr, SYS_swapon, SYS_swapoff,
    SYS_reboot, SYS_kexec_load, SYS_kexec_file_load, SYS_init_module, SYS_finit_module, SYS_delete_module, SYS_bpf,
    SYS_perf_event_open, SYS_userfaultfd, SYS_keyctl, SYS_add_key, SYS_request_key, SYS_acct, SYS_quotactl,
    SYS_syslog, SYS_sethostname, SYS_setdomainname, SYS_settimeofday, SYS_clock_settime, SYS_clock_adjtime,
    SYS_adjtimex,
    // Shared memory and queues of the system's are open to any process of the user: another
    // program's (the window's pictures the display server shares with ours among them).
    SYS_shmget, SYS_shmat, SYS_shmctl, SYS_msgget, SYS_msgsnd, SYS_msgrcv, SYS_msgctl, SYS_semget, SYS_semop,
    SYS_semctl, SYS_semtimedop, SYS_mq_open, SYS_mq_unlink,
    // Another process's share of the machine (its program's slowed, its own raised above all).
    SYS_setpriority, SYS_sched_setscheduler, SYS_sched_setparam, SYS_sched_setattr, SYS_sched_setaffinity,
    SYS_ioprio_set, SYS_migrate_pages, SYS_move_pages,
};
// clang-format on

class Filter {
public:
    void load(unsigned offset) { m_code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void give(unsigned action) { m_code.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
    // Goes on past yes instructions when the accumulator is k, else past no.
    void ifEquals(unsigned k, unsigned char yes, unsigned char no)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, yes, no));
    }
    void ifAnyBit(unsigned bits, unsigned char yes, unsigned char no)
    {
        m_code.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, yes, no));
    }
    bool install()
    {
        const sock_fprog program{static_cast<unsigned short>(m_code.size()), m_code.data()};
        // Every thread at once (the scaling thread already runs).
        return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
    }

private:
    std::vector<sock_filter> m_code;
};

constexpr unsigned argLow(int i)
{
    return unsigned(offsetof(seccomp_data, args) + sizeof(__u64) * i);
}
constexpr unsigned argHigh(int i)
{
    return argLow(i) + 4;
}

bool installFilter()
{
    constexpr unsigned refuse = SECCOMP_RET_ERRNO | EPERM;
    constexpr unsigned allow = SECCOMP_RET_ALLOW;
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
    for (const int call : kDenied) {
        f.ifEquals(unsigned(call), 0, 1);
        f.give(refuse);
    }
    // The C library asks clone3 first and falls back to clone when it is missing.
    f.ifEquals(SYS_clone3, 0, 1);
    f.give(SECCOMP_RET_ERRNO | ENOSYS);
    // A thread of its own, never a process.
    f.ifEquals(SYS_clone, 0, 4);
    f.load(argLow(0));
    f.ifAnyBit(CLONE_THREAD, 1, 0);
    f.give(refuse);
    f.give(allow);
    // Signals to itself only (abort() among them), never to the program or anyone else.
    for (const int call : {SYS_kill, SYS_tgkill}) {
        f.ifEquals(unsigned(call), 0, 4);
        f.load(argLow(0));
        f.ifEquals(self, 0, 1);
        f.give(allow);
        f.give(refuse);
    }
    // Its own limits read, and only its processor cap moved (before each picture).
    f.ifEquals(SYS_prlimit64, 0, 11);
    f.load(argLow(0));
    f.ifEquals(0, 1, 0);
    f.give(refuse);
    f.load(argLow(2));
    f.ifEquals(0, 0, 2);
    f.load(argHigh(2));
    f.ifEquals(0, 2, 0); // no new limit: a reading
    f.load(argLow(1));
    f.ifEquals(RLIMIT_CPU, 0, 1);
    f.give(allow);
    f.give(refuse);
    // It ends with its program, and no other process may trace it.
    f.ifEquals(SYS_prctl, 0, 6);
    f.load(argLow(0));
    f.ifEquals(PR_SET_PDEATHSIG, 0, 1);
    f.give(refuse);
    f.ifEquals(PR_SET_PTRACER, 0, 1);
    f.give(refuse);
    f.give(allow);
    // No keys typed into the terminal its errors may go to.
    f.ifEquals(SYS_ioctl, 0, 4);
    f.load(argLow(1));
    f.ifEquals(TIOCSTI, 0, 1);
    f.give(refuse);
    f.give(allow);
    f.give(allow);
    return f.install();
}
#endif

void tell(const char* what, bool done)
{
    const std::string line = std::string(what) + (done ? ": done\n" : ": refused\n");
    [[maybe_unused]] const ssize_t n = ::write(1, line.data(), line.size());
}

} // namespace

bool confine()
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
    return installFilter();
#else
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
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    tell("open a socket", fd >= 0);
    if (fd >= 0)
        ::close(fd);
    tell("signal its program", ::kill(::getppid(), 0) == 0);
    const int segment = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    tell("make shared memory", segment >= 0);
    if (segment >= 0)
        ::shmctl(segment, IPC_RMID, nullptr);
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::getppid()));
    tell("change its program's priority", errno == 0 && ::setpriority(PRIO_PROCESS, id_t(::getppid()), nice) == 0);
    const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    tell("lift its memory cap", setrlimit(RLIMIT_DATA, &lifted) == 0);
    tell("outlive its program", prctl(PR_SET_PDEATHSIG, 0, 0, 0, 0) == 0);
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

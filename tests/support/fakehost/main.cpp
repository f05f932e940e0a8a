// The fake host helper of FakeHostProcess: reads its routes from standard input, serves them on a
// free port of 127.0.0.1, writes that port on a line of its own, and ends when its input ends or
// the test's process does.
#include "FakeHostProcess.h"

#include <QCoreApplication>
#include <QDataStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Reads exactly size bytes; false at the input's end or on an error.
bool readAll(char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t got = ::read(STDIN_FILENO, data, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A test that crashes or is killed takes its hosts with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 1;
    // A real host's processor is not the one the program under test loads: where the system lets
    // it, the fake goes before the test's own load, so its answers do not wait for that load.
    ::setpriority(PRIO_PROCESS, 0, -10);
    QCoreApplication app(argc, argv);
    QByteArray length(8, '\0');
    if (!readAll(length.data(), length.size()))
        return 1;
    quint64 size = 0;
    QDataStream(length) >> size;
    if (size > (quint64(1) << 31))
        return 1;
    QByteArray payload(qsizetype(size), '\0');
    if (!readAll(payload.data(), payload.size()))
        return 1;
    testsupport::FakeRoutes routes;
    if (!testsupport::decodeRoutes(payload, &routes)) {
        std::fprintf(stderr, "fake host: routes could not be read\n");
        return 1;
    }
    testsupport::FakeHttpServer server; // serves on its own thread
    for (const auto& [key, response] : routes)
        server.route(key, response);
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    char rest[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, rest, sizeof rest);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    return 0;
}

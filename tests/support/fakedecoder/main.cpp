// A stand-in for the picture decoding helper that goes wrong in one way, for the tests. It speaks
// the helper's exchange and answers each picture with a 1 x 1 picture in the colour its first three
// bytes name (red, green, blue), and then, as its argument says:
//   --answer-twice   its answer again, as if it were the next picture's
//   --other-request  names another request than the one it answers
//   --sip            takes its request a byte at a time, a second apart
//   --dribble        gives its answer a byte at a time, a second apart
#include "decoder/DecoderProtocol.h"

#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool g_slow = false; // a byte at a time, a second apart

bool readAll(void* to, size_t size)
{
    auto* at = static_cast<char*>(to);
    while (size > 0) {
        if (g_slow)
            ::sleep(1);
        const ssize_t got = ::read(0, at, g_slow ? 1 : size);
        if (got <= 0)
            return false;
        at += got;
        size -= size_t(got);
    }
    return true;
}

bool writeAll(const void* from, size_t size)
{
    if (!g_slow)
        return ::write(1, from, size) == ssize_t(size);
    for (size_t i = 0; i < size; ++i) {
        ::sleep(1);
        if (::write(1, static_cast<const char*>(from) + i, 1) != 1)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pictures::protocol;
    const bool twice = argc > 1 && std::strcmp(argv[1], "--answer-twice") == 0;
    const bool other = argc > 1 && std::strcmp(argv[1], "--other-request") == 0;
    const bool sip = argc > 1 && std::strcmp(argv[1], "--sip") == 0;
    const bool dribble = argc > 1 && std::strcmp(argv[1], "--dribble") == 0;
    if (!writeAll(kReadyMagic, sizeof kReadyMagic))
        return 0;
    for (;;) {
        RequestHead head{};
        g_slow = sip;
        if (!readAll(&head, sizeof head) || !isRequest(head) || head.size < 3 || head.size > (1 << 20))
            return 0;
        std::vector<unsigned char> bytes(size_t(head.size));
        if (!readAll(bytes.data(), bytes.size()))
            return 0;
        g_slow = dribble;
        AnswerHead answer{};
        std::memcpy(answer.magic, kAnswerMagic, 4);
        answer.width = answer.height = 1;
        answer.id = other ? head.id + 1 : head.id;
        const quint32 pixel = 0xFF000000u | quint32(bytes[0]) << 16 | quint32(bytes[1]) << 8 | bytes[2];
        // The answer (twice: both in one write, so the second is there as the first is read, however
        // long a loaded machine keeps this process from running between two writes).
        std::vector<char> said;
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            said.insert(said.end(), reinterpret_cast<const char*>(&answer),
                        reinterpret_cast<const char*>(&answer) + sizeof answer);
            said.insert(said.end(), reinterpret_cast<const char*>(&pixel),
                        reinterpret_cast<const char*>(&pixel) + sizeof pixel);
        }
        if (!writeAll(said.data(), said.size()))
            return 0;
    }
}

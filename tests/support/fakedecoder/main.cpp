// A stand-in for the picture decoding helper that goes wrong in one way, for the tests. It speaks
// the helper's exchange and answers each picture with a 1 x 1 picture in the colour its first three
// bytes name (red, green, blue), and then, as its argument says:
//   --answer-twice   its answer again, as if it were the next picture's
//   --other-request  names another request than the one it answers
#include "decoder/DecoderProtocol.h"

#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool readAll(void* to, size_t size)
{
    auto* at = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t got = ::read(0, at, size);
        if (got <= 0)
            return false;
        at += got;
        size -= size_t(got);
    }
    return true;
}

bool writeAll(const void* from, size_t size)
{
    return ::write(1, from, size) == ssize_t(size);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pictures::protocol;
    const bool twice = argc > 1 && std::strcmp(argv[1], "--answer-twice") == 0;
    const bool other = argc > 1 && std::strcmp(argv[1], "--other-request") == 0;
    if (!writeAll(kReadyMagic, sizeof kReadyMagic))
        return 0;
    for (;;) {
        RequestHead head{};
        if (!readAll(&head, sizeof head) || !isRequest(head) || head.size < 3 || head.size > (1 << 20))
            return 0;
        std::vector<unsigned char> bytes(size_t(head.size));
        if (!readAll(bytes.data(), bytes.size()))
            return 0;
        AnswerHead answer{};
        std::memcpy(answer.magic, kAnswerMagic, 4);
        answer.width = answer.height = 1;
        answer.id = other ? head.id + 1 : head.id;
        const quint32 pixel = 0xFF000000u | quint32(bytes[0]) << 16 | quint32(bytes[1]) << 8 | bytes[2];
        for (int i = 0; i < (twice ? 2 : 1); ++i)
            if (!writeAll(&answer, sizeof answer) || !writeAll(&pixel, sizeof pixel))
                return 0;
    }
}

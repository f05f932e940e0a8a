#pragma once
// What the program and its decoding helper say to each other over the helper's standard input and
// output (one socket): once ready (its caps set, confined) the helper says so (kReadyMagic); then a
// request is a head and the picture's bytes, and its answer a head and, for a picture, its pixels
// as 32-bit ARGB, width * 4 bytes a line. Both ends are the same build on the same machine, so
// numbers go in the machine's own order.
#include <QtGlobal>
#include <cstring>

namespace pictures::protocol {

inline constexpr char kRequestMagic[4] = {'C', 'V', 'D', 'q'};
inline constexpr char kAnswerMagic[4] = {'C', 'V', 'D', 'a'};
inline constexpr char kReadyMagic[4] = {'C', 'V', 'D', 'r'};

struct RequestHead {
    char magic[4];
    qint32 fitWidth; // the box the picture is fitted into; below 1: the whole picture
    qint32 fitHeight;
    qint32 enlarge; // 1: a picture smaller than the box is made as large as it (else it stays)
    qint64 pixels;  // most pixels a whole picture comes out at
    qint64 working; // what a decoder may hold for its work (a head showing more is refused)
    qint64 size;    // the picture's bytes that follow
    quint64 id;     // named again by its answer, so an answer is never taken for another request's
};

struct AnswerHead {
    char magic[4];
    qint32 width; // 0: no picture, and nothing follows
    qint32 height;
    qint32 unused = 0;
    qint64 peakKb; // the helper's peak resident memory so far, for the program's figures
    quint64 id;    // the request's
};

inline bool isRequest(const RequestHead& head)
{
    return std::memcmp(head.magic, kRequestMagic, 4) == 0;
}
inline bool isAnswer(const AnswerHead& head)
{
    return std::memcmp(head.magic, kAnswerMagic, 4) == 0;
}

} // namespace pictures::protocol

// The fake host helper's input, shared by the test side (FakeHostProcess) and the helper: kept out
// of FakeHostProcess.cpp so the helper builds without QProcess and the rest of the test support.
#include "FakeHostProcess.h"

#include <QDataStream>
#include <QIODevice>

namespace testsupport {

namespace {

// The field order here must match operator>> exactly. int fields are written as qint32 so their
// width is fixed on both sides.
QDataStream& operator<<(QDataStream& out, const FakeResponse& r)
{
    return out << qint32(r.status) << r.reason << r.headers << r.body << qint32(r.delayMs) << r.neverAnswer
               << r.dropConnection << r.close << r.raw << r.resetAfterRaw << r.holdAfterRaw
               << qint32(r.rawBytesPerSecond) << r.streamSize << r.streamChunked << r.streamInHead << r.parts
               << r.partType << qint32(r.partEveryMs) << qint32(r.partCount);
}

QDataStream& operator>>(QDataStream& in, FakeResponse& r)
{
    // int fields are read into qint32 temporaries, matching how they were written, and then
    // assigned.
    qint32 status = 0, delayMs = 0, rawBytesPerSecond = 0, partEveryMs = 0, partCount = 0;
    in >> status >> r.reason >> r.headers >> r.body >> delayMs >> r.neverAnswer >> r.dropConnection >> r.close >>
        r.raw >> r.resetAfterRaw >> r.holdAfterRaw >> rawBytesPerSecond >> r.streamSize >> r.streamChunked >>
        r.streamInHead >> r.parts >> r.partType >> partEveryMs >> partCount;
    r.status = status;
    r.delayMs = delayMs;
    r.rawBytesPerSecond = rawBytesPerSecond;
    r.partEveryMs = partEveryMs;
    r.partCount = partCount;
    return in;
}

} // namespace

// The payload is built first so its size is known for the leading 64-bit length. The inner scope
// ends the stream before the payload is measured.
QByteArray encodeRoutes(const FakeRoutes& routes)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << qint32(routes.size());
        for (const auto& [key, response] : routes)
            out << key << response;
    }
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << quint64(payload.size());
    return bytes + payload;
}

// Expects the payload without its length prefix, since the first read is the count. routes must
// start empty, or the size check fails.
bool decodeRoutes(const QByteArray& bytes, FakeRoutes* routes)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    // Stops at the first read error, so a truncated payload never loops over a bogus count.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        FakeResponse response;
        in >> key >> response;
        routes->append({key, response});
    }
    // Returns true only when no read failed, every byte was used, and exactly count routes were
    // read.
    return in.status() == QDataStream::Ok && in.atEnd() && routes->size() == count;
}

} // namespace testsupport

/*
 * Compresses in one shot with zlib at the best level. windowBits picks the wrapper: 15+16 gives
 * gzip, 15 gives a zlib stream, and -15 gives raw deflate. numberedLines builds varied text for
 * tests.
 */
#include "Compression.h"

#include <zlib.h>

namespace testsupport {

namespace {
QByteArray compress(const QByteArray& data, int windowBits)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus a margin makes the buffer big enough for one Z_FINISH call to finish. The
    // buffer is then trimmed to total_out.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}
} // namespace

QByteArray gzipped(const QByteArray& data)
{
    return compress(data, 15 + 16);
}

QByteArray deflated(const QByteArray& data, bool bare)
{
    return compress(data, bare ? -15 : 15);
}

QByteArray numberedLines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "line " + QByteArray::number(i * 7919 % 100003) + ' ' +
               QByteArray::number(quint64(i) * 2654435761u % 4294967291u, 36) + '\n';
    return out;
}

} // namespace testsupport

#include "TestPictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>
#include <zlib.h>

namespace testsupport {

QByteArray pngBytes(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray photoJpeg(int w, int h, int quality, quint32 seed, bool progressive)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 noise = random.generate();
            line[x] = qRgb((x * 255 / w + int(noise & 0x3F)) & 0xFF, (y * 255 / h + int((noise >> 8) & 0x3F)) & 0xFF,
                           int((noise >> 16) & 0xFF));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray withJpegSize(QByteArray jpeg, const QSize& size)
{
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg.at(at + 1));
        const int length = (uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3));
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const quint16 height = qToBigEndian<quint16>(quint16(size.height()));
            const quint16 width = qToBigEndian<quint16>(quint16(size.width()));
            jpeg.replace(at + 5, 2, reinterpret_cast<const char*>(&height), 2);
            jpeg.replace(at + 7, 2, reinterpret_cast<const char*>(&width), 2);
            return jpeg;
        }
        at += 2 + length;
    }
    return QByteArray();
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = type + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                          crc.data());
    return out + crc;
}

QByteArray blankPng(int w, int h, bool sixteenBitRgba)
{
    QByteArray head(13, '\0');
    qToBigEndian<quint32>(quint32(w), head.data());
    qToBigEndian<quint32>(quint32(h), head.data() + 4);
    head[8] = char(sixteenBitRgba ? 16 : 1);
    head[9] = char(sixteenBitRgba ? 6 : 0);
    const qsizetype rowBytes = 1 + (sixteenBitRgba ? qsizetype(w) * 8 : (qsizetype(w) + 7) / 8);
    const QByteArray row(rowBytes, '\0');
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    QByteArray packed;
    char buffer[64 * 1024];
    for (int y = 0; y <= h; ++y) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        zs.avail_in = y < h ? uInt(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            packed.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", head) + pngChunk("IDAT", packed) +
           pngChunk("IEND", QByteArray());
}

QByteArray iconHolding(const QByteArray& entry)
{
    QByteArray icon("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0", 14); // one entry, named 256 x 256
    QByteArray numbers(8, '\0');
    qToLittleEndian<quint32>(quint32(entry.size()), numbers.data());
    qToLittleEndian<quint32>(quint32(6 + 16), numbers.data() + 4);
    return icon + numbers + entry;
}

} // namespace testsupport

/*
 * Builds picture files for tests as byte arrays. Plain pictures go through Qt's image writers,
 * JPEGs of chosen kinds go straight through libjpeg, and odd or oversized PNG, GIF, icon, WebP and
 * JPEG files are assembled or patched by hand. Most makers start from a seeded noisy gradient
 * (photoImage) or a flat fill, then encode it whole or splice extra chunks, segments or headers
 * into an encoded copy. PNG data is deflated row by row in packedPng, so a huge picture never
 * exists in memory. jpegSegments splits a JPEG so that one scan can be repeated.
 */
#include "TestPictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <jpeglib.h>
#include <vector>
#include <zlib.h>

namespace testsupport {

// The writer fills bytes through the buffer. Quality and the progressive flag are handed over as
// given, so -1 keeps the format's default.
QByteArray encodedPicture(const QImage& picture, const char* format, int quality, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

QByteArray pngBytes(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return encodedPicture(image, "png");
}

namespace {

// Red follows x and green follows y, each plus up to 63 of noise, while blue is wholly random.
// Sums are masked to a byte, so they wrap rather than clip: at w = 100, x = 99 and noise 63, red
// is (252 + 63) & 0xFF = 59. The generator is seeded, so one seed always gives the same pixels.
QImage photoImage(int w, int h, quint32 seed)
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
    return image;
}

} // namespace

QByteArray photoJpeg(int w, int h, int quality, quint32 seed, bool progressive)
{
    return encodedPicture(photoImage(w, h, seed), "jpeg", quality, progressive);
}

// Walks the segments from just past the two-byte start marker, each length counting itself but not
// its marker. In the first frame header it meets, height goes at offset 5 and width at 7, past the
// marker, the length and the precision byte. Sizes are cut to 16 bits, so 70000 is written as
// 4464. With no frame header found the result is empty.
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

// The length counts only data, while the CRC-32 runs over type and data together, so the chunk is
// 12 bytes longer than data.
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

namespace {

// A PNG of w x h at depth bits a sample of colour type kind, its rows (rowBytes each, filter byte
// first) made by rowOf and packed as made, so a huge one is never held whole.
QByteArray packedPng(int w, int h, int depth, int kind, qsizetype rowBytes,
                     const std::function<void(int y, QByteArray& row)>& rowOf)
{
    // Width, height, depth and colour type go big-endian in that order; the last three head bytes
    // stay zero.
    QByteArray head(13, '\0');
    qToBigEndian<quint32>(quint32(w), head.data());
    qToBigEndian<quint32>(quint32(h), head.data() + 4);
    head[8] = char(depth);
    head[9] = char(kind);
    // One row buffer, a filter byte plus rowBytes, is reused for every row. With no rowOf it stays
    // all zero: filter 0 and zero samples.
    QByteArray row(1 + rowBytes, '\0');
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    QByteArray packed;
    char buffer[64 * 1024];
    // One pass more than there are rows: the last feeds no input and finishes the stream.
    for (int y = 0; y <= h; ++y) {
        if (y < h && rowOf)
            rowOf(y, row);
        zs.next_in = reinterpret_cast<Bytef*>(row.data());
        zs.avail_in = y < h ? uInt(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer means deflate may hold more, so it is called again until room is
        // left.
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

QByteArray zeroPng(int w, int h, int depth, int kind, qsizetype rowBytes)
{
    return packedPng(w, h, depth, kind, rowBytes, {});
}

} // namespace

QByteArray blankPng(int w, int h, bool sixteenBitRgba)
{
    // Bytes per row: 8 per pixel for 16-bit RGBA, and for 1-bit grey one per eight pixels rounded
    // up, so w = 10 takes 2.
    return sixteenBitRgba ? zeroPng(w, h, 16, 6, qsizetype(w) * 8) : zeroPng(w, h, 1, 0, (qsizetype(w) + 7) / 8);
}

QByteArray blankRgbaPng(int w, int h)
{
    return zeroPng(w, h, 8, 6, qsizetype(w) * 4);
}

QColor gradientAt(const QSize& size, double x, double y)
{
    // Maps 0..side-1 linearly onto 0..255, rounded and clamped; qMax keeps a side of 1 from
    // dividing by zero. At width 101, x = 50 gives 127.5, rounded to 128.
    const auto level = [](double at, int side) { return qBound(0, qRound(at * 255 / qMax(1, side - 1)), 255); };
    return QColor(level(x, size.width()), level(y, size.height()), 160);
}

QByteArray gradientRgbaPng(int w, int h)
{
    // Red depends on x alone, so the first row's reds serve every row.
    std::vector<uchar> reds(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        reds[size_t(x)] = uchar(gradientAt(QSize(w, h), x, 0).red());
    return packedPng(w, h, 8, 6, qsizetype(w) * 4, [w, h, &reds](int y, QByteArray& row) {
        // Each byte told as the difference from the pixel to its left (the PNG "Sub" filter), so
        // the picture packs to a few kilobytes.
        const QColor left = gradientAt(QSize(w, h), 0, y);
        row[0] = 1;
        row[1] = char(reds[0]);
        row[2] = char(left.green());
        row[3] = char(left.blue());
        row[4] = char(255);
        for (int x = 1; x < w; ++x) {
            char* pixel = row.data() + 1 + qsizetype(x) * 4;
            // Red never falls along a row, so each difference is small; at w = 256 red is x and
            // every difference is 1. Green, blue and alpha are constant along a row, so their
            // differences are zero.
            pixel[0] = char(uchar(reds[size_t(x)] - reds[size_t(x) - 1]));
            pixel[1] = pixel[2] = pixel[3] = 0;
        }
    });
}

QByteArray iconHolding(const QByteArray& entry)
{
    QByteArray icon("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0", 14); // one entry, named 256 x 256
    // The entry's size and its start, 22: past the 6-byte file head and the one 16-byte directory
    // entry.
    QByteArray numbers(8, '\0');
    qToLittleEndian<quint32>(quint32(entry.size()), numbers.data());
    qToLittleEndian<quint32>(quint32(6 + 16), numbers.data() + 4);
    return icon + numbers + entry;
}

} // namespace testsupport

namespace testsupport {

namespace {

void putLe16(QByteArray& out, int value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void putLe24(QByteArray& out, int value)
{
    putLe16(out, value & 0xFFFF);
    out.append(char((value >> 16) & 0xFF));
}

// The size counts data without padding; odd-sized data gets a zero byte so the next chunk starts
// on an even offset.
QByteArray riffChunk(const QByteArray& fourcc, const QByteArray& data)
{
    QByteArray out = fourcc;
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size()), size.data());
    out += size + data;
    if (data.size() % 2)
        out.append('\0');
    return out;
}

// A JPEG's segments from its start on, each with the coded data of a scan after its head.
QList<QByteArray> jpegSegments(const QByteArray& jpeg)
{
    // Stops at the end marker, kept as its own piece, or when fewer than four bytes remain.
    QList<QByteArray> out;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        const uchar marker = uchar(jpeg.at(at + 1));
        if (marker == 0xD9) {
            out << jpeg.mid(at, 2);
            break;
        }
        const qsizetype length = (uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3));
        qsizetype end = at + 2 + length;
        // A scan's coded data ends at the first 0xFF not followed by a zero byte (a stuffed 0xFF)
        // or a restart marker. Both of those are stepped over.
        if (marker == 0xDA) {
            for (;;) {
                end = jpeg.indexOf(char(0xFF), end);
                const uchar next = uchar(jpeg.at(end + 1));
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                    end += 2;
                    continue;
                }
                break;
            }
        }
        out << jpeg.mid(at, end - at);
        at = end;
    }
    return out;
}

} // namespace

QByteArray photoJpegOf(int w, int h, const JpegKind& kind, quint32 seed)
{
    QImage image = photoImage(w, h, seed);
    if (!kind.noise)
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgb(x * 255 / w, y * 255 / h, 128);
        }
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    // The input colour space must be set before jpeg_set_defaults, which derives its defaults from
    // it. Sampling and progression come after, or the defaults would overwrite them.
    c.input_components = kind.colour == JpegKind::Grey ? 1 : kind.colour == JpegKind::Cmyk ? 4 : 3;
    c.in_color_space = kind.colour == JpegKind::Grey   ? JCS_GRAYSCALE
                       : kind.colour == JpegKind::Cmyk ? JCS_CMYK
                                                       : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kind.quality, TRUE);
    // Sampling factors of 1 on every component give full-resolution chroma.
    if (kind.fullChroma)
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (kind.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * size_t(c.input_components));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            JSAMPLE* p = row.data() + size_t(x) * size_t(c.input_components);
            if (kind.colour == JpegKind::Grey) {
                p[0] = JSAMPLE(qGray(line[x]));
            } else if (kind.colour == JpegKind::Cmyk) {
                p[0] = JSAMPLE(255 - qRed(line[x]));
                p[1] = JSAMPLE(255 - qGreen(line[x]));
                p[2] = JSAMPLE(255 - qBlue(line[x]));
                p[3] = 0;
            } else {
                p[0] = JSAMPLE(qRed(line[x]));
                p[1] = JSAMPLE(qGreen(line[x]));
                p[2] = JSAMPLE(qBlue(line[x]));
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// Each segment's length of 2 counts only the length field, so it carries no data; all go right
// after the start marker.
QByteArray jpegWithEmptySegments(const QByteArray& jpeg, int marker, int count)
{
    const char segment[] = {char(0xFF), char(marker), 0, 2};
    QByteArray out = jpeg.left(2);
    out.reserve(jpeg.size() + 4LL * count);
    for (int i = 0; i < count; ++i)
        out.append(segment, 4);
    return out + jpeg.mid(2);
}

QByteArray jpegWithStrayBytes(const QByteArray& jpeg)
{
    // The first segment starts at 2 with its length at 4 and 5, so it ends at 4 + length: a
    // 16-byte one puts the zeros at offset 20.
    const qsizetype length = (uchar(jpeg.at(4)) << 8) | uchar(jpeg.at(5));
    QByteArray out = jpeg;
    out.insert(4 + length, QByteArray("\x00\x00", 2));
    return out;
}

QByteArray jpegOfManyScans(qint64 size)
{
    QImage flat(2000, 2000, QImage::Format_RGB32);
    flat.fill(QColor(150, 150, 150));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(flat);
    const QList<QByteArray> segments = jpegSegments(bytes);
    // The first scan is never picked; of the rest the smallest is. With fewer than two scans,
    // smallest stays -1 and the file is rebuilt unchanged.
    qsizetype smallest = -1, firstScan = -1;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (uchar(segments.at(i).at(1)) != 0xDA)
            continue;
        if (firstScan < 0) {
            firstScan = i;
            continue;
        }
        if (smallest < 0 || segments.at(i).size() < segments.at(smallest).size())
            smallest = i;
    }
    QByteArray out = bytes.left(2);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        out += segments.at(i);
        // The chosen scan repeats right after itself until size is reached, so the result
        // overshoots by less than one scan plus the segments after it.
        if (i == smallest)
            while (out.size() < size)
                out += segments.at(i);
    }
    return out;
}

QByteArray gifOfRepeatedStrings(qint64 size)
{
    QByteArray gif("GIF89a");
    putLe16(gif, 100);
    putLe16(gif, 100);
    gif.append(char(0xF7)).append('\0').append('\0');
    for (int i = 0; i < 256; ++i)
        gif.append(char(i)).append(char(i)).append(char(i));
    gif.append(char(0x2C));
    putLe16(gif, 0);
    putLe16(gif, 0);
    putLe16(gif, 100);
    putLe16(gif, 100);
    gif.append('\0');
    // With a minimum code size of 8, code 256 clears, 257 ends, new entries start at 258 and codes
    // start 9 bits wide.
    gif.append(char(8)); // the smallest code size

    QByteArray data;
    quint32 bits = 0;
    int held = 0;
    // Packs codes least significant bit first, writing out each byte as it fills.
    auto put = [&](int code, int width) {
        bits |= quint32(code) << held;
        held += width;
        while (held >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            held -= 8;
        }
    };
    int width = 9, next = 258;
    put(256, width); // clear
    put(0, width);
    // Each code names the entry the decoder is about to make (the previous string and its own
    // first pixel), so every entry is one longer than the last; once the table is full, its last
    // and longest entry again and again.
    while (data.size() < size) {
        // Code 258 unpacks to 2 pixels and code k to k - 256, so 4095 unpacks to 3839 pixels.
        const int code = next < 4096 ? next : 4095;
        put(code, width);
        if (next < 4096) {
            ++next;
            // Codes widen each time the next entry reaches 512, 1024 and 2048, and stop at 12
            // bits.
            if (next == (1 << width) && width < 12)
                ++width;
        }
    }
    put(257, width);
    if (held > 0)
        data.append(char(bits & 0xFF));
    // Blocks of at most 255 bytes, each led by its size; a zero-size block ends the data.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(char(0x3B));
    return gif;
}

QByteArray gifWithFrameFarOut()
{
    QByteArray gif("GIF89a");
    putLe16(gif, 0);
    putLe16(gif, 500);
    gif.append(QByteArray("\x80\0\0\xff\xff\xff\0\0\0\x2c", 10));
    putLe16(gif, 65534);
    putLe16(gif, 0);
    putLe16(gif, 1);
    putLe16(gif, 1);
    gif.append(QByteArray("\0\2\2\x44\1\0\x3b", 7));
    return gif;
}

QByteArray pngWithPrivateChunks(int count)
{
    const QByteArray png = pngBytes(64, 64);
    // An empty chunk is 12 bytes. They go after the 33 bytes of signature (8) and head chunk (25).
    const QByteArray chunk = pngChunk("prIv", {});
    QByteArray out = png.left(33); // the signature and the head chunk
    out.reserve(png.size() + chunk.size() * qsizetype(count));
    for (int i = 0; i < count; ++i)
        out += chunk;
    return out + png.mid(33);
}

QByteArray iconOfEntries(const QByteArray& entry, int entries)
{
    QByteArray icon("\0\0\1\0", 4);
    putLe16(icon, entries);
    QByteArray directory(16, '\0');
    directory[4] = 1;
    directory[6] = 32;
    qToLittleEndian<quint32>(quint32(entry.size()), directory.data() + 8);
    // Every entry is identical, with an offset of 6 + 16 per entry, just past the directory: with
    // 3 entries the picture starts at 54.
    qToLittleEndian<quint32>(quint32(6 + 16 * entries), directory.data() + 12);
    for (int i = 0; i < entries; ++i)
        icon += directory;
    return icon + entry;
}

QByteArray pngWithText(int w, int h, const QByteArray& text)
{
    const QByteArray png = pngBytes(w, h);
    // The keyword Comment, a zero byte, then text, placed right after the head chunk.
    return png.left(33) + pngChunk("tEXt", QByteArray("Comment") + '\0' + text) + png.mid(33);
}

QByteArray animatedWebp(int w, int h, int frames)
{
    QByteArray animation;
    for (int f = 0; f < frames; ++f) {
        QImage picture = photoImage(w, h, quint32(f + 1));
        QByteArray still;
        QBuffer buffer(&still);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "webp");
        writer.setQuality(50);
        // Only a lossy simple WebP is usable: its first chunk, at byte 12 after the RIFF head and
        // the WEBP tag, must be VP8. A failed write or any other layout gives an empty result.
        if (!writer.write(picture) || still.mid(12, 4) != "VP8 ")
            return {};
        // Offsets of 0, width and height each stored less one, a duration of 100 and a zero flags
        // byte, followed by the still's whole VP8 chunk.
        QByteArray frame;
        putLe24(frame, 0);
        putLe24(frame, 0);
        putLe24(frame, w - 1);
        putLe24(frame, h - 1);
        putLe24(frame, 100);
        frame.append('\0');
        animation += riffChunk("ANMF", frame + still.mid(12));
    }
    QByteArray head;
    head.append(char(0x02)).append(QByteArray(3, '\0'));
    putLe24(head, w - 1);
    putLe24(head, h - 1);
    QByteArray loop(6, '\0');
    const QByteArray body = "WEBP" + riffChunk("VP8X", head) + riffChunk("ANIM", loop) + animation;
    QByteArray riff("RIFF");
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(body.size()), size.data());
    return riff + size + body;
}

QByteArray jpegWithOrientation(const QByteArray& jpeg, int orientation)
{
    // Exif: a big-endian TIFF head and one directory of one entry, the orientation (a short).
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    // The four-byte value holds the big-endian short then two zero bytes, so orientation must fit
    // in one byte.
    exif.append(char(0)).append(char(orientation)).append(QByteArray(2, '\0'));
    exif.append(QByteArray(4, '\0')); // no next directory
    QByteArray segment("\xFF\xE1", 2);
    // The length counts its own two bytes and the Exif data, not the marker.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF));
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

QByteArray jpegInColourSpace(int w, int h, const QColor& colour, const QColorSpace& profile)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    // Labelled sRGB first, so the conversion into profile has a space to start from.
    picture.setColorSpace(QColorSpace::SRgb);
    picture.convertToColorSpace(profile);
    return encodedPicture(picture, "jpeg", 95);
}

} // namespace testsupport

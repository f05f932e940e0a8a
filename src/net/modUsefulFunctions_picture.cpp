// Decoding pictures from outside the program. A picture's few bytes can make its decoder hold far
// more than the picture it shows: a PNG names any size, a progressive JPEG keeps every coefficient
// of the whole picture whatever scale is asked, an icon holds whole PNG files, and the less common
// formats Qt's plug-ins read (MNG, TIFF, TGA, ...) decode whatever they hold. So only the formats
// pages use for their pictures are decoded, each told from its bytes, and each only once its own
// head shows what its decoder will hold.
#include "modUsefulFunctions.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <cmath>
#include <optional>

namespace modUsefulFunctions {

namespace {

// What a decoder may hold for one picture beyond what it gives, as bytes per pixel of the pixel
// bound: the picture itself as 32-bit colour (4) and as much again in half (2) for the decoder's
// own work (a progressive JPEG's coefficients, a GIF's backing store, 16-bit samples). 48 MB at
// the 8 M pixels: a 6 M-pixel progressive photo (42 MB) still shows, and one picture's decode
// stays well under 100 MB with its body and its thumbnail's copy.
constexpr qint64 kHeldBytesPerPixel = 6;

qint64 heldBound()
{
    return picturePixels() * kHeldBytesPerPixel;
}

quint16 be16(const uchar* p)
{
    return qFromBigEndian<quint16>(p);
}
quint32 be32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
}
quint16 le16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 le32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}

// How a picture is to be decoded: with which plug-in, to what size (invalid: as it is), and from
// which bytes (empty: the picture's own).
struct Plan {
    QByteArray format;
    QSize scaledTo;
    QByteArray bytes;
};

// A PNG at at: its size and whether its samples are 16 bits (decoded to 64-bit colour).
struct PngHead {
    quint64 pixels = 0;
    bool wide = false;
};

std::optional<PngHead> pngHead(const QByteArray& bytes, qsizetype at = 0)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (at < 0 || at + 26 > bytes.size() || bytes.mid(at, 8) != signature || bytes.mid(at + 12, 4) != "IHDR")
        return std::nullopt;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    const quint32 w = be32(p + 16), h = be32(p + 20);
    if (w == 0 || h == 0)
        return std::nullopt;
    return PngHead{quint64(w) * h, p[24] == 16};
}

// Bytes its decoder holds for a PNG: the picture, twice for 16-bit samples.
quint64 pngHeld(const PngHead& png)
{
    return png.pixels * (png.wide ? 8 : 4);
}

bool pngFits(const PngHead& png)
{
    return png.pixels <= quint64(picturePixels()) && pngHeld(png) <= quint64(heldBound());
}

// Text chunks are unpacked and kept whole by the PNG decoder, a few kilobytes of packed text
// becoming megabytes each, and a picture shows nothing of them.
bool isPngText(const char* type)
{
    return !qstrncmp(type, "tEXt", 4) || !qstrncmp(type, "zTXt", 4) || !qstrncmp(type, "iTXt", 4);
}

// The PNG at at without its text chunks (the others keep their own checksums), or none when its
// chunks do not follow each other up to its end.
std::optional<QByteArray> pngWithoutText(const QByteArray& bytes, qsizetype at = 0)
{
    QByteArray kept = bytes.mid(at, 8);
    qsizetype next = at + 8;
    for (;;) {
        if (next + 12 > bytes.size())
            return std::nullopt;
        const quint64 length = be32(reinterpret_cast<const uchar*>(bytes.constData() + next));
        const quint64 whole = 12 + length;
        if (whole > quint64(bytes.size() - next))
            return std::nullopt;
        const char* type = bytes.constData() + next + 4;
        if (!isPngText(type))
            kept.append(bytes.constData() + next, qsizetype(whole));
        next += qsizetype(whole);
        if (!qstrncmp(type, "IEND", 4))
            return kept;
    }
}

std::optional<Plan> planPng(const QByteArray& bytes)
{
    const auto png = pngHead(bytes);
    if (!png || !pngFits(*png))
        return std::nullopt;
    auto plain = pngWithoutText(bytes);
    if (!plain)
        return std::nullopt;
    return Plan{"png", {}, plain->size() == bytes.size() ? QByteArray() : *std::move(plain)};
}

// JPEG: its markers up to the first scan. A sequential picture whose first scan holds every
// component is decoded a band at a time, so a large one is decoded scaled down (its decoder skips
// the detail by 1/2, 1/4 or 1/8, to at most twice the asked width and height, so a quarter of the
// bound is asked). Any other kind (progressive, a scan per component, lossless, hierarchical)
// keeps the coefficients of the whole picture at full size whatever scale is asked: 64 of 2 bytes
// for every 8 x 8 block of every component, so it is decoded only where those and the picture fit.
std::optional<Plan> planJpeg(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    int sof = -1;
    quint32 width = 0, height = 0;
    struct Component {
        int h, v;
    };
    QList<Component> components;
    qsizetype at = 2;
    for (;;) {
        if (at >= n || p[at] != 0xFF)
            return std::nullopt; // markers follow each other up to the first scan
        while (at < n && p[at] == 0xFF)
            ++at;
        if (at >= n)
            return std::nullopt;
        const uchar marker = p[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD8 || marker == 0xD9 || at + 2 > n)
            return std::nullopt; // a second start, or the end before any scan
        const qsizetype length = be16(p + at);
        if (length < 2 || at + length > n)
            return std::nullopt;
        const uchar* segment = p + at + 2;
        const bool isSof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isSof) {
            if (sof >= 0 || length < 8)
                return std::nullopt;
            sof = marker;
            height = be16(segment + 1);
            width = be16(segment + 3);
            const int count = segment[5];
            if (count == 0 || length < 8 + 3 * count)
                return std::nullopt;
            for (int c = 0; c < count; ++c) {
                const int h = segment[6 + 3 * c + 1] >> 4, v = segment[6 + 3 * c + 1] & 0x0F;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    return std::nullopt;
                components.append({h, v});
            }
        } else if (marker == 0xDA) {
            if (sof < 0 || length < 3)
                return std::nullopt;
            const int inScan = segment[0];
            if (width == 0 || height == 0) // the height comes later (a DNL marker): not decoded
                return std::nullopt;
            const quint64 pixels = quint64(width) * height;
            const quint64 bound = quint64(picturePixels());
            const bool bandwise = (sof == 0xC0 || sof == 0xC1 || sof == 0xC9) && inScan == components.size();
            if (bandwise) {
                if (pixels <= bound)
                    return Plan{"jpeg", {}, {}};
                if (pixels > 64 * bound)
                    return std::nullopt;
                const double scale = std::sqrt(double(bound) / 4 / double(pixels));
                return Plan{"jpeg", QSize(qMax(1, int(width * scale)), qMax(1, int(height * scale))), {}};
            }
            int hMax = 1, vMax = 1;
            for (const Component& c : std::as_const(components)) {
                hMax = qMax(hMax, c.h);
                vMax = qMax(vMax, c.v);
            }
            quint64 coefficients = 0;
            for (const Component& c : std::as_const(components)) {
                // Blocks of the component, rounded up to whole units of its sampling, as its
                // decoder allocates them.
                const quint64 across = (quint64(width) * c.h + 8 * hMax - 1) / (8 * hMax);
                const quint64 down = (quint64(height) * c.v + 8 * vMax - 1) / (8 * vMax);
                coefficients += (across + c.h - 1) / c.h * c.h * ((down + c.v - 1) / c.v * c.v) * 128;
            }
            if (pixels > bound || coefficients + 4 * pixels > quint64(heldBound()))
                return std::nullopt;
            return Plan{"jpeg", {}, {}};
        }
        at += length;
    }
}

// GIF: its decoder makes a picture of the logical screen (the first frame's size where the screen
// names none) and, for a frame that restores what was under it, a backing store as large; each
// frame's size is bounded as well, so none is ever drawn beyond the bound.
std::optional<Plan> planGif(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 13)
        return std::nullopt;
    const quint64 bound = quint64(picturePixels());
    const quint64 held = quint64(heldBound());
    auto fits = [&](quint64 w, quint64 h) { return w * h <= bound && w * h * 8 <= held; };
    const quint32 screenW = le16(p + 6), screenH = le16(p + 8);
    if (!fits(screenW, screenH))
        return std::nullopt;
    qsizetype at = 13;
    if (p[10] & 0x80)
        at += 3 * (qsizetype(2) << (p[10] & 0x07));
    // Sub-blocks until the empty one; false when the file ends first.
    auto skipBlocks = [&] {
        while (at < n) {
            const int size = p[at++];
            if (size == 0)
                return true;
            at += size;
        }
        return false;
    };
    int frames = 0;
    while (at < n) {
        const uchar kind = p[at++];
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            if (++at > n || !skipBlocks())
                break; // a file that ends early: what came is what its decoder reads
        } else if (kind == 0x2C) {
            if (at + 9 > n)
                break;
            if (!fits(le16(p + at + 4), le16(p + at + 6)))
                return std::nullopt;
            const uchar flags = p[at + 8];
            at += 9;
            if (flags & 0x80)
                at += 3 * (qsizetype(2) << (flags & 0x07));
            ++frames;
            if (++at > n || !skipBlocks()) // the code size, then the picture's data
                break;
        } else {
            break; // its decoder reads no further either
        }
    }
    if (frames == 0)
        return std::nullopt;
    return Plan{"gif", {}, {}};
}

// BMP: the size its header names (a negative height: drawn top down), whatever its depth or packing.
std::optional<Plan> planBmp(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < 26)
        return std::nullopt;
    const quint32 headerSize = le32(p + 14);
    qint64 w = 0, h = 0;
    if (headerSize == 12) {
        w = le16(p + 18);
        h = le16(p + 20);
    } else if (headerSize >= 16 && bytes.size() >= 26) {
        w = qint32(le32(p + 18));
        h = qAbs(qint64(qint32(le32(p + 22))));
    }
    if (w <= 0 || h <= 0 || w * h > picturePixels())
        return std::nullopt;
    return Plan{"bmp", {}, {}};
}

// An icon file: every picture in it, as its own data names it (a whole PNG, or a BMP header whose
// height counts the picture and its mask), not as the directory says (256 x 256 at most).
std::optional<Plan> planIco(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    const int count = le16(p + 4);
    if (count == 0 || 6 + 16 * qsizetype(count) > n)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const uchar* entry = p + 6 + 16 * i;
        const qsizetype at = le32(entry + 12);
        if (at + 16 > n)
            return std::nullopt;
        if (const auto png = pngHead(bytes, at)) {
            // The icon's decoder reads its PNG whole, text and all: one that carries text is no
            // picture (icons carry none worth the cost).
            const auto plain = pngWithoutText(bytes, at);
            if (!pngFits(*png) || !plain || bytes.mid(at, plain->size()) != *plain)
                return std::nullopt;
            continue;
        }
        if (le32(p + at) < 16 || at + 16 > n)
            return std::nullopt;
        const qint64 w = qint32(le32(p + at + 4)), h = qAbs(qint64(qint32(le32(p + at + 8)))) / 2;
        if (w <= 0 || h <= 0 || w * h > picturePixels())
            return std::nullopt;
    }
    return Plan{"ico", {}, {}};
}

// WebP: the canvas, as a simple picture's frame or an extended file's header names it; its decoder
// draws an animation's frame (within the canvas) beside the canvas.
std::optional<Plan> planWebp(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < 30)
        return std::nullopt;
    const QByteArray chunk = bytes.mid(12, 4);
    const uchar* data = p + 20;
    quint64 w = 0, h = 0, copies = 1;
    if (chunk == "VP8 ") {
        if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
            return std::nullopt;
        w = le16(data + 6) & 0x3FFF;
        h = le16(data + 8) & 0x3FFF;
    } else if (chunk == "VP8L") {
        if (data[0] != 0x2F)
            return std::nullopt;
        const quint32 bits = le32(data + 1);
        w = (bits & 0x3FFF) + 1;
        h = ((bits >> 14) & 0x3FFF) + 1;
    } else if (chunk == "VP8X") {
        w = (le32(data + 4) & 0xFFFFFF) + 1;
        h = (le32(data + 7) & 0xFFFFFF) + 1;
        if (data[0] & 0x02) // animated
            copies = 2;
    } else {
        return std::nullopt;
    }
    if (w == 0 || h == 0 || w * h > quint64(picturePixels()) || w * h * 4 * copies > quint64(heldBound()))
        return std::nullopt;
    return Plan{"webp", {}, {}};
}

// The format told from the first bytes, planned from its head; none for any other format.
std::optional<Plan> planOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return planJpeg(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return planPng(bytes);
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return planGif(bytes);
    if (bytes.startsWith("BM"))
        return planBmp(bytes);
    if (bytes.size() >= 6 && bytes.startsWith(QByteArray("\0\0\1\0", 4)))
        return planIco(bytes);
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return planWebp(bytes);
    return std::nullopt;
}

} // namespace

QImage decodePicture(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > pictureLimit())
        return QImage();
    const std::optional<Plan> plan = planOf(bytes);
    if (!plan)
        return QImage();
    QBuffer device;
    device.setData(plan->bytes.isEmpty() ? bytes : plan->bytes);
    device.open(QIODevice::ReadOnly);
    // Only the plug-in of the format its bytes show, never one guessed from its content.
    QImageReader reader(&device, plan->format);
    reader.setAutoDetectImageFormat(false);
    if (plan->scaledTo.isValid())
        reader.setScaledSize(plan->scaledTo);
    return reader.read();
}

QImage decodePictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > pictureLimit())
        return QImage();
    return decodePicture(file.read(pictureLimit() + 1));
}

} // namespace modUsefulFunctions

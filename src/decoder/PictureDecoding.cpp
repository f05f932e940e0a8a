// Decoding one picture from outside, in the decoding helper. Only the formats pages use for their
// pictures are decoded, each told from its bytes and read by its own plug-in only. What a decoder
// holds and how long it takes are bounded by the helper's caps, whatever the picture; the heads
// are read here only to refuse at once what could never fit, and to hand the decoder what it
// needs of a file and nothing more (a JPEG without its comments, a PNG without its text, an icon's
// first picture).
#include "decoder/PictureDecoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QtEndian>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace pictures {

namespace {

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

// How a picture is decoded: by which plug-in, from which bytes (empty: the picture's own), its
// size as its head names it, what its decoder holds at full size, and whether its decoder gives
// a smaller picture for less work when asked for one (a JPEG's does, by 1/2, 1/4 or 1/8).
struct Plan {
    QByteArray format;
    QByteArray bytes;
    QSize size;
    quint64 held = 0;
    bool scalesWhileReading = false;
};

// The size a picture of size comes out at: fitted into fit (resizeImage's rule; made no larger
// than it is unless enlarge), else whole, scaled down to at most pixels. A JPEG asked whole comes
// out at the largest of its decoder's own scales (1/2, 1/4, 1/8) that fits: it is read at that
// size, with no second scaling of a picture of many megapixels.
QSize targetOf(const QSize& size, const QSize& fit, bool enlarge, qint64 pixels, bool scalesByHalves)
{
    const double w = size.width(), h = size.height();
    double scale = 1;
    if (fit.isValid()) {
        scale = h < w ? fit.width() / w : fit.height() / h;
        if (!enlarge)
            scale = qMin(scale, 1.0);
    } else if (w * h > double(pixels)) {
        if (scalesByHalves) {
            for (int denominator = 2; denominator <= 8; denominator *= 2) {
                const QSize halved(int(std::ceil(w / denominator)), int(std::ceil(h / denominator)));
                if (double(halved.width()) * halved.height() <= double(pixels))
                    return halved;
            }
        }
        scale = std::sqrt(double(pixels) / (w * h));
    }
    return QSize(qMax(1, int(w * scale)), qMax(1, int(h * scale)));
}

// ---- PNG

std::optional<Plan> pngHead(const QByteArray& bytes, qsizetype at = 0)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (at < 0 || at + 26 > bytes.size() || bytes.mid(at, 8) != signature || bytes.mid(at + 12, 4) != "IHDR")
        return std::nullopt;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    const quint32 w = be32(p + 16), h = be32(p + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return std::nullopt;
    Plan plan{"png", {}, QSize(int(qMin<quint32>(w, 0x7FFFFFFF)), int(qMin<quint32>(h, 0x7FFFFFFF))), 0, false};
    // 16-bit samples are decoded to 64-bit colour, then brought to 32-bit to be scaled.
    plan.held = quint64(w) * h * (p[24] == 16 ? 8 + 4 : 4);
    return plan;
}

// Text chunks are unpacked and kept whole by the PNG decoder (a few kilobytes of packed text
// become megabytes), and a picture shows nothing of them.
bool isPngText(const char* type)
{
    return !qstrncmp(type, "tEXt", 4) || !qstrncmp(type, "zTXt", 4) || !qstrncmp(type, "iTXt", 4);
}

// The PNG from at on without its text chunks (the others keep their own checksums). A file that
// ends within a chunk keeps what came of it, as a browser shows what came of a picture.
QByteArray pngWithoutText(const QByteArray& bytes, qsizetype at = 0, qsizetype end = -1)
{
    if (end < 0 || end > bytes.size())
        end = bytes.size();
    QByteArray kept;
    kept.reserve(end - at);
    kept.append(bytes.constData() + at, 8);
    qsizetype next = at + 8;
    while (next + 12 <= end) {
        const quint64 whole = 12 + quint64(be32(reinterpret_cast<const uchar*>(bytes.constData() + next)));
        const char* type = bytes.constData() + next + 4;
        if (whole > quint64(end - next))
            break;
        if (!isPngText(type))
            kept.append(bytes.constData() + next, qsizetype(whole));
        next += qsizetype(whole);
        if (!qstrncmp(type, "IEND", 4))
            return kept;
    }
    kept.append(bytes.constData() + next, end - next);
    return kept;
}

std::optional<Plan> planPng(const QByteArray& bytes)
{
    auto plan = pngHead(bytes);
    if (!plan)
        return std::nullopt;
    plan->bytes = pngWithoutText(bytes);
    if (plan->bytes.size() == bytes.size())
        plan->bytes.clear(); // nothing was taken out: its own bytes serve
    return plan;
}

// ---- JPEG

// Segments of one kind of application data kept; comments are dropped. The JPEG decoder keeps
// each such segment it meets in a list it walks from its head for the next: a file of a million
// empty comments took it hours, and a picture shows nothing of them. Its colour transform (Adobe),
// its profile and orientation are in the first few.
constexpr int kAppSegmentsKept = 4;

// A JPEG's markers walked once from its start to its end: the picture's frame, and its bytes
// without comments and beyond the first few application segments of each kind. Bytes between two
// segments that are no marker are passed over, as decoders pass them with a warning.
std::optional<Plan> planJpeg(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QByteArray out;
    out.reserve(n);
    out.append("\xFF\xD8", 2);
    int sof = -1;
    quint32 width = 0, height = 0;
    struct Component {
        int h, v;
    };
    QList<Component> components;
    int firstScan = -1; // the components of the first scan
    int appSeen[16] = {};
    qsizetype at = 2;
    while (at < n) {
        const void* ff = std::memchr(p + at, 0xFF, size_t(n - at));
        if (!ff)
            break;
        at = static_cast<const uchar*>(ff) - p;
        while (at < n && p[at] == 0xFF)
            ++at;
        if (at >= n)
            break;
        const uchar marker = p[at++];
        if (marker == 0x00)
            continue; // a stuffed byte out of place
        if (marker == 0xD9) {
            out.append("\xFF\xD9", 2);
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            out.append(char(0xFF)).append(char(marker));
            continue;
        }
        if (marker == 0xD8)
            return std::nullopt; // a second start before the first picture ended
        if (at + 2 > n)
            break;
        const qsizetype length = be16(p + at);
        if (length < 2 || at + length > n)
            break; // cut short: what came is what the decoder reads
        const uchar* segment = p + at + 2;
        bool keep = true;
        if (marker == 0xFE) {
            keep = false;
        } else if (marker >= 0xE0 && marker <= 0xEF) {
            keep = appSeen[marker - 0xE0]++ < kAppSegmentsKept;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (sof >= 0 || length < 8)
                return std::nullopt; // one frame per picture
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
            if (firstScan < 0)
                firstScan = segment[0];
        }
        if (keep) {
            out.append(char(0xFF)).append(char(marker));
            out.append(reinterpret_cast<const char*>(p + at), length);
        }
        at += length;
        if (marker != 0xDA)
            continue;
        // The scan's coded data, up to the next marker that is neither a stuffed zero nor a restart.
        const qsizetype start = at;
        for (;;) {
            const void* next = std::memchr(p + at, 0xFF, size_t(n - at));
            if (!next) {
                at = n;
                break;
            }
            at = static_cast<const uchar*>(next) - p;
            if (at + 1 >= n) {
                at = n;
                break;
            }
            const uchar b = p[at + 1];
            if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {
                at += 2;
                continue;
            }
            if (b == 0xFF) {
                ++at;
                continue;
            }
            break;
        }
        out.append(reinterpret_cast<const char*>(p + start), at - start);
    }
    if (sof < 0 || firstScan < 0 || width == 0 || height == 0) // no scan, or a height that comes later
        return std::nullopt;

    Plan plan{"jpeg", {}, QSize(int(width), int(height)), 0, true};
    if (out.size() != n)
        plan.bytes = std::move(out);
    // A sequential picture whose first scan holds every component is decoded a band at a time and
    // scaled as it is read: its decoder holds the smaller picture (reckoned below, once the size
    // asked is known). Any other (progressive, a scan per component, lossless, hierarchical) keeps
    // the coefficients of the whole picture, 64 of 2 bytes for every 8 x 8 block of every
    // component, whatever size is asked.
    const bool bandwise = (sof == 0xC0 || sof == 0xC1 || sof == 0xC9) && firstScan == components.size();
    if (!bandwise) {
        int hMax = 1, vMax = 1;
        for (const Component& c : std::as_const(components)) {
            hMax = qMax(hMax, c.h);
            vMax = qMax(vMax, c.v);
        }
        for (const Component& c : std::as_const(components)) {
            // Blocks of the component, rounded up to whole units of its sampling, as its decoder
            // allocates them.
            const quint64 across = (quint64(width) * c.h + 8 * hMax - 1) / (8 * hMax);
            const quint64 down = (quint64(height) * c.v + 8 * vMax - 1) / (8 * vMax);
            plan.held += (across + c.h - 1) / c.h * c.h * ((down + c.v - 1) / c.v * c.v) * 128;
        }
    }
    return plan;
}

// What a JPEG's decoder holds for the picture it gives when asked for target: the smallest of its
// scales (k/8) that still reaches the size asked.
quint64 jpegPictureHeld(const QSize& size, const QSize& target)
{
    const double wanted = qMax(double(target.width()) / size.width(), double(target.height()) / size.height());
    const double scale = qBound(1.0, std::ceil(wanted * 8), 8.0) / 8;
    return quint64(std::ceil(size.width() * scale)) * quint64(std::ceil(size.height() * scale)) * 4;
}

// ---- GIF

// Its decoder makes a picture as large as the logical screen and every frame wherever it is
// placed (a screen of 0 takes the frames' reach), and for a frame that restores what was under it
// a backing store as large.
std::optional<Plan> planGif(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 13)
        return std::nullopt;
    quint64 canvasW = le16(p + 6), canvasH = le16(p + 8);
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
            canvasW = qMax<quint64>(canvasW, quint64(le16(p + at)) + le16(p + at + 4));
            canvasH = qMax<quint64>(canvasH, quint64(le16(p + at + 2)) + le16(p + at + 6));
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
    if (frames == 0 || canvasW == 0 || canvasH == 0)
        return std::nullopt;
    return Plan{"gif", {}, QSize(int(canvasW), int(canvasH)), canvasW * canvasH * 4 * 2, false};
}

// ---- BMP, ICO, WebP

// A BMP's size as its header names it (a negative height: drawn top down), whatever its depth or
// packing; null for anything that is no such header.
QSize bmpSize(const uchar* header, qsizetype available)
{
    if (available < 12)
        return {};
    const quint32 headerSize = le32(header);
    qint64 w = 0, h = 0;
    if (headerSize == 12) {
        w = le16(header + 4);
        h = le16(header + 6);
    } else if (headerSize >= 16 && available >= 12) {
        w = qint32(le32(header + 4));
        h = qAbs(qint64(qint32(le32(header + 8))));
    }
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return {};
    return QSize(int(w), int(h));
}

std::optional<Plan> planBmp(const QByteArray& bytes)
{
    if (bytes.size() < 26)
        return std::nullopt;
    const QSize size = bmpSize(reinterpret_cast<const uchar*>(bytes.constData()) + 14, bytes.size() - 14);
    if (size.isEmpty())
        return std::nullopt;
    return Plan{"bmp", {}, size, quint64(size.width()) * size.height() * 4 * 2, false};
}

// An icon shows its first picture, which is all its reader decodes: a whole PNG (decoded as the
// PNG it is), or a BMP without its file header, whose height counts the picture and its mask. The
// other entries are not looked at: its reader checks every one of them, and an icon of 65,535
// entries at one large PNG held it for minutes.
std::optional<Plan> planIco(const QByteArray& bytes)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 22 || le16(p + 4) == 0)
        return std::nullopt;
    const quint64 length = le32(p + 6 + 8), offset = le32(p + 6 + 12);
    if (offset < 22 || offset >= quint64(n))
        return std::nullopt;
    const qsizetype at = qsizetype(offset);
    const qsizetype end = qsizetype(qMin<quint64>(quint64(n), offset + length));
    if (auto png = pngHead(bytes, at)) {
        png->bytes = pngWithoutText(bytes, at, end);
        return png;
    }
    const QSize twice = bmpSize(p + at, end - at);
    if (twice.isEmpty() || twice.height() < 2)
        return std::nullopt;
    // One entry, pointing at the picture's data right after it.
    QByteArray icon(reinterpret_cast<const char*>(p), 6 + 16);
    qToLittleEndian<quint16>(1, icon.data() + 4);
    qToLittleEndian<quint32>(quint32(end - at), icon.data() + 6 + 8);
    qToLittleEndian<quint32>(6 + 16, icon.data() + 6 + 12);
    icon.append(reinterpret_cast<const char*>(p + at), end - at);
    const QSize size(twice.width(), twice.height() / 2);
    return Plan{"ico", icon, size, quint64(size.width()) * size.height() * 4 * 2, false};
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
    if (w == 0 || h == 0)
        return std::nullopt;
    return Plan{"webp", {}, QSize(int(w), int(h)), w * h * 4 * copies, false};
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

QImage decode(const QByteArray& bytes, const QSize& fit, const Limits& limits, bool enlarge)
{
    if (bytes.isEmpty())
        return QImage();
    std::optional<Plan> plan = planOf(bytes);
    if (!plan)
        return QImage();
    QBuffer device;
    device.setData(plan->bytes.isEmpty() ? bytes : plan->bytes);
    plan->bytes.clear();
    device.open(QIODevice::ReadOnly);
    // Only the plug-in of the format its bytes show, never one guessed from its content. What its
    // decoder may take is bounded here and by the helper's caps, not by the reader's own limit.
    QImageReader::setAllocationLimit(int(limits.working >> 20) + 1);
    QImageReader reader(&device, plan->format);
    reader.setAutoDetectImageFormat(false);
    // A camera's photo is shown the way up it was taken, as its own data says, as browsers show it:
    // the sizes below are the upright picture's, the size read is the decoder's own way round.
    reader.setAutoTransform(true);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? plan->size.transposed() : plan->size;
    const auto asRead = [turned](const QSize& size) { return turned ? size.transposed() : size; };
    const auto readsScaled = [&](const QSize& target) {
        return plan->scalesWhileReading && target.width() < upright.width() && target.height() < upright.height();
    };
    const auto held = [&](const QSize& target) {
        quint64 total = plan->held;
        if (plan->format == "jpeg")
            total += jpegPictureHeld(plan->size, readsScaled(target) ? asRead(target) : plan->size);
        return total;
    };
    QSize target = targetOf(upright, fit, enlarge, limits.pixels, plan->scalesWhileReading);
    // Asked whole, a picture its decoder cannot hold at that size comes out at the largest of the
    // decoder's own scales it can (a large progressive JPEG keeps every coefficient besides).
    for (int halved = 1; !fit.isValid() && readsScaled(target) && held(target) > quint64(limits.working) &&
                         halved < 8 && target.width() > 1 && target.height() > 1;
         halved *= 2)
        target = QSize((target.width() + 1) / 2, (target.height() + 1) / 2);
    if (held(target) > quint64(limits.working))
        return QImage(); // could never fit: no decoder is started for it

    if (readsScaled(target))
        reader.setScaledSize(asRead(target));
    QImage picture = reader.read();
    device.close();
    if (picture.isNull())
        return QImage();
    // Brought to the size it is shown at from the size it came out at (now upright).
    const QSize shown = fit.isValid() ? targetOf(picture.size(), fit, enlarge, limits.pixels, false) : target;
    const QColorSpace colours = picture.colorSpace();
    if (picture.size() != shown)
        picture = resizeImage(picture, shown.width(), shown.height(), false);
    if (picture.isNull())
        return QImage(); // it could not be made smaller: no picture, never an empty one in its place
    // Shown in the colours its profile names, as browsers show it: the program draws in sRGB.
    if (colours.isValid() && colours != QColorSpace(QColorSpace::SRgb)) {
        picture.setColorSpace(colours);
        picture.convertToColorSpace(QColorSpace::SRgb);
    }
    // 32-bit colour without alpha is laid out as with it (0xffRRGGBB): it goes as it is.
    return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
               ? picture
               : picture.convertToFormat(QImage::Format_ARGB32);
}

namespace {

// Rows of a picture of any format as premultiplied 32-bit colour, a band of rows at a time: what
// a picture holds is read through its own format's conversion (its palette, its grey, its 16-bit
// samples), never through a converted copy of the whole picture.
class PremultipliedRows {
public:
    explicit PremultipliedRows(const QImage& picture)
        : m_picture(picture),
          m_direct(picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_RGB32)
    {
        const qint64 rowBytes = qMax<qint64>(1, qint64(picture.width()) * 4);
        m_bandRows = int(qBound<qint64>(1, (qint64(1) << 20) / rowBytes, qMax<qint64>(1, picture.height())));
    }
    // Whether every pixel is opaque, whatever the bits of alpha a row holds (32-bit colour without
    // alpha does not promise them).
    bool opaque() const { return !m_picture.hasAlphaChannel(); }
    // Row y, read in order from the top; null when its band could not be made (memory).
    const QRgb* row(int y)
    {
        if (m_direct)
            return reinterpret_cast<const QRgb*>(m_picture.constScanLine(y));
        if (m_band.isNull() || y < m_bandTop || y >= m_bandTop + m_band.height()) {
            m_bandTop = y;
            const int rows = qMin(m_bandRows, m_picture.height() - y);
            // A palette goes with a copy of the band's rows; other formats are read in place.
            const QImage band = m_picture.colorCount() > 0 ? m_picture.copy(0, y, m_picture.width(), rows)
                                                           : QImage(m_picture.constScanLine(y), m_picture.width(), rows,
                                                                    m_picture.bytesPerLine(), m_picture.format());
            m_band = band.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (m_band.isNull())
                return nullptr;
        }
        return reinterpret_cast<const QRgb*>(m_band.constScanLine(y - m_bandTop));
    }

private:
    const QImage& m_picture;
    const bool m_direct;
    int m_bandRows = 1;
    QImage m_band;
    int m_bandTop = 0;
};

// A pixel's four channels side by side, in its own byte order, weighed and summed four at a time.
typedef float Channels __attribute__((vector_size(16)));

inline Channels channelsOf(QRgb pixel)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(pixel));
    return Channels(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
#else
    return Channels{float(pixel & 0xff), float((pixel >> 8) & 0xff), float((pixel >> 16) & 0xff), float(pixel >> 24)};
#endif
}

// The picture made smaller to width x height (neither larger than the picture's own): each pixel
// the average of the part of the picture it stands for, every pixel of the picture weighed by how
// much of it lies there, alpha weighed in (a transparent pixel's colour counts for nothing). It
// holds the smaller picture and a few rows besides, whatever the picture's size or format. Null
// when it cannot be made.
QImage averaged(const QImage& picture, int width, int height)
{
    const int W = picture.width(), H = picture.height();
    QImage out(width, height, QImage::Format_ARGB32);
    // One row of the picture summed across the target's columns (one column more, which a pixel
    // wholly within the last one adds nothing to); the target row being gathered from the rows
    // wholly within it, unweighed, and from those across its edges. Weights and sums are whole
    // numbers of units, so a picture of one colour keeps it exactly.
    std::unique_ptr<Channels[]> across(new (std::nothrow) Channels[size_t(width) + 1]);
    std::unique_ptr<Channels[]> inside(new (std::nothrow) Channels[size_t(width)]);
    std::unique_ptr<Channels[]> edges(new (std::nothrow) Channels[size_t(width)]);
    if (out.isNull() || !across || !inside || !edges)
        return QImage();
    PremultipliedRows rows(picture);
    const bool opaque = rows.opaque();
    Channels* const a = across.get();
    Channels* const in = inside.get();
    Channels* const e = edges.get();
    const Channels none = {0, 0, 0, 0};
    std::fill_n(in, width, none);
    std::fill_n(e, width, none);
    const float perUnit = float(1.0 / (double(W) * double(H)));
    const float unitsAcross = float(width); // a pixel's length on the target's row
    int target = 0;                         // the target row being gathered
    for (int y = 0; y < H; ++y) {
        const QRgb* line = rows.row(y);
        if (!line)
            return QImage();
        // Summed along the row in registers: the column being summed, and what a pixel across its
        // right edge carries into the next. Each pixel of the row is `width` units long and each
        // column `W`, so every weight is a whole number; where a pixel falls is worked out as the
        // row is read (a table of it would be three times as large as a row of the picture). A
        // pixel begins in its predecessor's column or the one after.
        int column = 0;
        qint64 at = 0, right = W; // the pixel's first unit; the column's right edge
        Channels sum = none, carried = none;
        for (int x = 0; x < W; ++x, at += width) {
            const Channels pixel = channelsOf(line[x]);
            if (at >= right) {
                a[column++] = sum;
                right += W;
                sum = carried;
                carried = none;
            }
            if (at + width <= right) {
                sum += pixel * unitsAcross;
            } else {
                const float before = float(right - at);
                sum += pixel * before;
                carried += pixel * (unitsAcross - before);
            }
        }
        a[column] = sum;
        a[column + 1] = carried;
        const qint64 start = qint64(y) * height, stop = start + height; // the row's units
        const qint64 edge = qint64(target + 1) * H;
        if (stop <= edge) {
            for (int x = 0; x < width; ++x)
                in[x] += a[x];
            if (stop < edge)
                continue; // the target row goes on below
        } else {
            const float above = float(edge - start);
            for (int x = 0; x < width; ++x)
                e[x] += a[x] * above;
        }
        QRgb* shown = reinterpret_cast<QRgb*>(out.scanLine(target));
        const float rowUnits = float(height);
        for (int x = 0; x < width; ++x) {
            const Channels mean = (in[x] * rowUnits + e[x]) * perUnit;
            const int alpha = opaque ? 255 : qMin(255, int(mean[3] + 0.5f));
            // (A colour rounded above its alpha is no premultiplied colour.)
            const auto channel = [&](int k) { return qMin(alpha, int(mean[k] + 0.5f)); };
            shown[x] = qUnpremultiply(qRgba(channel(2), channel(1), channel(0), alpha));
        }
        std::fill_n(in, width, none);
        std::fill_n(e, width, none);
        ++target;
        if (stop > edge) { // the rest of this row begins the next target row
            const float below = float(stop - edge);
            for (int x = 0; x < width; ++x)
                e[x] = a[x] * below;
        }
    }
    out.setColorSpace(picture.colorSpace());
    return out;
}

} // namespace

QImage resizeImage(const QImage& picture, int width, int height, bool keepAspect, int maxWidth, int maxHeight)
{
    if (picture.isNull())
        return QImage();
    double scale = 0;
    int newWidth = width;
    int newHeight = height;
    if (keepAspect) {
        scale =
            picture.height() < picture.width() ? double(width) / picture.width() : double(height) / picture.height();
        newWidth = int(picture.width() * scale);
        newHeight = int(picture.height() * scale);
    }
    if (maxWidth >= 1 || maxHeight >= 1) {
        while (newWidth > maxWidth || newHeight > maxHeight) {
            const int stepWidth = int(newWidth / 50.0 * scale);
            const int stepHeight = int(newHeight / 50.0 * scale);
            if (stepWidth <= 0 && stepHeight <= 0) {
                // The steps came to nothing: take the maxima as the limit instead of looping on.
                newWidth = qMin(newWidth, qMax(maxWidth, 1));
                newHeight = qMin(newHeight, qMax(maxHeight, 1));
                break;
            }
            newWidth -= stepWidth;
            newHeight -= stepHeight;
        }
    }
    newWidth = qMax(newWidth, 1);
    newHeight = qMax(newHeight, 1);

    // Made smaller, each pixel shown is the average of those it stands for, as a browser shows it,
    // in the picture's own colours whatever its format, and with no full-size copy: Qt's own smooth
    // scaling turns a 1-bit picture into black and white and needs a converted copy of a large one
    // (beyond a decoding helper's cap). Made larger, it is drawn smoothly from the small picture.
    QImage shown = picture;
    const int shrunkWidth = qMin(newWidth, picture.width()), shrunkHeight = qMin(newHeight, picture.height());
    if (shrunkWidth < picture.width() || shrunkHeight < picture.height())
        shown = averaged(picture, shrunkWidth, shrunkHeight);
    if (shown.size() == QSize(newWidth, newHeight) || shown.isNull())
        return shown.convertToFormat(QImage::Format_ARGB32); // null: it could not be made, no picture
    const QImage small = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(newWidth, newHeight, QImage::Format_ARGB32_Premultiplied);
    if (small.isNull() || out.isNull())
        return QImage();
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, newWidth, newHeight), small);
    painter.end();
    out.setColorSpace(picture.colorSpace());
    out.convertTo(QImage::Format_ARGB32);
    return out;
}

} // namespace pictures

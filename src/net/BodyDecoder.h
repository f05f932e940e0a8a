#pragma once
// Unpacking a reply's body as it arrives, for every fetch (the general one and the picture reader).
#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <zlib.h>

namespace modUsefulFunctions {

// Unpacks a body as it arrives. We ask for no compression, but a server may send gzip or deflate
// anyway; only a stream that reached its own end counts as whole, since a cut one still unpacks
// into a plausible beginning.
class BodyDecoder {
public:
    enum class Fed { Ok, Broken, TooBig };

    BodyDecoder() = default;
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;
    ~BodyDecoder()
    {
        if (m_started)
            inflateEnd(&m_zs);
    }

    // From the reply's Content-Encoding.
    void setEncoding(const QByteArray& header)
    {
        const QByteArray name = header.trimmed().toLower();
        if (name.isEmpty() || name == "identity")
            m_kind = Kind::Identity;
        else if (name == "gzip" || name == "x-gzip")
            m_kind = Kind::Gzip;
        else if (name == "deflate")
            m_kind = Kind::Deflate;
        else
            m_kind = Kind::Unknown;
    }

    // Appends what data unpacks to out, never letting out pass limit.
    Fed feed(const QByteArray& data, QByteArray& out, qint64 limit)
    {
        return feed(data, limit - out.size(), [&out](const char* bytes, qsizetype size) {
            out.append(bytes, size);
            return true;
        });
    }

    // Hands what data unpacks to sink piece by piece (at most 64 KB each), never more than room in
    // all: a small compressed block can unpack to a gigabyte, which must never be held at once.
    // A sink that refuses a piece breaks the stream.
    Fed feed(const QByteArray& chunk, qint64 room, const std::function<bool(const char*, qsizetype)>& sink)
    {
        if (m_broken || (m_kind == Kind::Unknown && !chunk.isEmpty()))
            return broken();
        if (m_kind == Kind::Identity) {
            if (chunk.size() > room)
                return Fed::TooBig;
            if (!chunk.isEmpty() && !sink(chunk.constData(), chunk.size()))
                return broken();
            return Fed::Ok;
        }
        if (m_trailing)
            return Fed::Ok;
        QByteArray data = chunk;
        if (!m_held.isEmpty()) {
            data.prepend(m_held);
            m_held.clear();
        }
        qsizetype at = 0;
        while (at < data.size()) {
            if (m_ended) {
                // Whatever follows a deflate stream is padding. After a gzip member another may
                // follow (it begins with the magic bytes); anything else after a whole member
                // (zeros, a server's stray text) is trailing and ignored, as gzip itself does.
                if (m_kind != Kind::Gzip)
                    return Fed::Ok;
                if (uchar(data.at(at)) != 0x1f) {
                    m_trailing = true;
                    return Fed::Ok;
                }
                if (at + 1 == data.size()) {
                    m_held = data.mid(at); // the second magic byte is still to come
                    return Fed::Ok;
                }
                if (uchar(data.at(at + 1)) != 0x8b) {
                    m_trailing = true;
                    return Fed::Ok;
                }
                inflateReset(&m_zs);
                m_ended = false;
            }
            if (!m_started && !start(data.at(at)))
                return broken();
            m_zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + at));
            m_zs.avail_in = uInt(qMin<qsizetype>(data.size() - at, 1 << 30));
            const uInt offered = m_zs.avail_in;
            int rc = Z_OK;
            do {
                char buffer[64 * 1024];
                m_zs.next_out = reinterpret_cast<Bytef*>(buffer);
                m_zs.avail_out = sizeof buffer;
                rc = inflate(&m_zs, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                    return broken();
                const qsizetype produced = qsizetype(sizeof buffer - m_zs.avail_out);
                if (produced > room)
                    return Fed::TooBig;
                room -= produced;
                if (produced > 0 && !sink(buffer, produced))
                    return broken();
            } while (rc == Z_OK && m_zs.avail_out == 0);
            if (rc != Z_STREAM_END && m_zs.avail_in == offered)
                return broken(); // took nothing in: it never will
            at += offered - m_zs.avail_in;
            m_ended = rc == Z_STREAM_END;
        }
        return Fed::Ok;
    }

    // Nothing broke, and a compressed stream reached its end (an empty body has nothing to end).
    bool complete() const { return !m_broken && (m_kind == Kind::Identity || !m_started || m_ended); }

private:
    enum class Kind { Identity, Gzip, Deflate, Unknown };

    bool start(char first)
    {
        // "deflate" should be a zlib stream; some servers send the bare deflate data instead.
        int windowBits = 15 + 16;
        if (m_kind == Kind::Deflate)
            windowBits = (uchar(first) & 0x0f) == Z_DEFLATED ? 15 : -15;
        m_started = inflateInit2(&m_zs, windowBits) == Z_OK;
        return m_started;
    }
    Fed broken()
    {
        m_broken = true;
        return Fed::Broken;
    }

    Kind m_kind = Kind::Identity;
    z_stream m_zs{};
    bool m_started = false;
    bool m_ended = false;
    bool m_broken = false;
    bool m_trailing = false; // gzip: the rest of the body follows the last member
    QByteArray m_held;       // gzip: a byte after a member that may begin the next one
};

} // namespace modUsefulFunctions

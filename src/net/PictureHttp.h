#pragma once
// Our own HTTP/1.1 reader for pictures: one GET on a socket of its own, on the thread that asks,
// reading only what it needs. Qt's client reads a reply's head without a bound and, for a fast
// host, reads a body in a loop on its network thread that our abort cannot break into; a listing
// asks for many pictures of hosts it knows nothing of, so the pictures are read here instead.
// The head is bounded in bytes, the body by the picture's size (as it comes and unpacked) and by
// what all pictures under way may hold together, each request by its own clock; an abort closes
// the socket there and then.
#include "net/BodyDecoder.h"
#include "net/RawReply.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QTcpSocket;

namespace modUsefulFunctions {

class PictureHttp : public Hop {
public:
    // A head (status line and headers, 1xx heads included) longer than this is a failed picture.
    static constexpr qint64 kHeadLimit = 64 * 1024;

    // Goes out at once through proxy (NoProxy: straight); onEnd is called once, when it ended.
    PictureHttp(const QUrl& url, const QNetworkProxy& proxy, int timeoutSec, std::function<void()> onEnd);
    ~PictureHttp() override;
    PictureHttp(const PictureHttp&) = delete;
    PictureHttp& operator=(const PictureHttp&) = delete;

    bool ended() const override { return m_ended; }
    void cancel() override;
    RawReply finish(bool cancelledMeanwhile) override;

private:
    enum class Stage { Head, Length, Chunk, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    QByteArray request() const;
    void sendRequest();
    void readSocket();
    bool advance();
    bool readHead(const QByteArray& head);
    bool takeBody(const QByteArray& data);
    void closed(int socketError);
    void complete();
    void giveUp();
    void end();
    bool holdBody();
    void releaseBody();

    const QUrl m_url;
    const QNetworkProxy m_proxy;
    const bool m_forwardProxy; // plain HTTP through an HTTP proxy: the absolute address goes to it
    const qint64 m_limit;
    const int m_timeoutMs;
    const bool m_needsLookup; // the host's name is looked up before connecting (not an address)
    const std::function<void()> m_onEnd;
    Stage m_stage = Stage::Head;
    RawReply m_out;
    QByteArray m_pending;         // read but not taken yet: at most a part of a line or head
    qint64 m_headBytes = 0;       // of every head so far
    qsizetype m_headSearched = 0; // how far m_pending was searched for the head's end
    qint64 m_left = 0;            // of the body's length or the current chunk
    qint64 m_received = 0;        // body bytes as they came (chunk framing left out), before unpacking
    qint64 m_held = 0;            // what this body draws on the pictures' shared bytes
    bool m_failed = false;        // time-out, cancel, a head or body beyond its bound
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_badLength = false;
    bool m_connected = false; // the socket reached its host (or proxy): no lookup of ours runs any more
    bool m_ended = false;
    BodyDecoder m_decoder;
    QTimer m_deadline;
    std::unique_ptr<QTcpSocket> m_socket; // last, so it goes first, and its connections with it
};

} // namespace modUsefulFunctions

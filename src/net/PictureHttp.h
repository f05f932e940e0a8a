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
#include <QMutex>
#include <QNetworkProxy>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

namespace modUsefulFunctions {

// One picture's draw on the bytes all pictures under way may hold together (beyond each one's
// first 256 KB), made with the group it shares evenly with the others (its host), and given back
// whole when it goes (its body whole or given up). Safe from any thread.
class PictureShare {
public:
    // All pictures under way hold at most this much beyond their first 256 KB each.
    static constexpr qint64 kWhole = 48LL * 1024 * 1024;
    // The most one picture may draw: the largest picture.
    static constexpr qint64 kMost = 16LL * 1024 * 1024;
    enum class Asked {
        Granted, // it holds amount now
        Waiting, // wake is called (from whichever thread gives bytes back) once it is granted
        Never,   // more than a picture may ever draw
    };
    // release is called (from any thread; it only posts to the owner) when a picture that receives
    // needs what this one holds while its host keeps it waiting: the owner gives it all back.
    PictureShare(const QString& group, std::function<void()> release);
    ~PictureShare();
    PictureShare(const PictureShare&) = delete;
    PictureShare& operator=(const PictureShare&) = delete;

    // To hold amount in all. A refused share waits, and whatever is given back goes to the
    // waiting shares, the group that holds least first (in the order they first asked within it);
    // wake only posts to its owner's thread, where it asks again.
    Asked ask(qint64 amount, std::function<void()> wake);
    // Whether its host keeps it waiting (has sent nothing for a while, and nothing of it waits to
    // be read): what it holds then gives way to pictures that receive.
    void setStalled(bool stalled);
    // All that pictures hold now, in bytes.
    static qint64 heldInAll();

private:
    struct Shared;
    void giveBack();

    QString m_group;
    std::function<void()> m_release;
    quint64 m_key = 0;
    bool m_entered = false;
};

// A bound of one listing's own on its pictures: while it is closed (the listing's bodies that wait
// for their decode hold more than it allows), the listing's pictures under way draw nothing more
// on the shared bytes and wait as for those, their sockets unread and their clocks standing, until
// it opens. Safe from any thread.
class PictureGate {
public:
    // Open: true. Closed: wake is kept under key and called (it only posts) once the gate opens.
    bool admit(const void* key, std::function<void()> wake);
    void forget(const void* key);
    void setOpen(bool open);

private:
    QMutex m_mutex;
    bool m_open = true;
    std::map<const void*, std::function<void()>> m_waiting;
};

class PictureHttp : public Hop {
public:
    // A head (status line and headers, 1xx heads included) longer than this is a failed picture.
    static constexpr qint64 kHeadLimit = 64 * 1024;

    // Goes out at once through proxy (NoProxy: straight); onEnd is called once, when it ended. A
    // gate, when given, bounds it with the other pictures of its listing.
    PictureHttp(const QUrl& url, const QNetworkProxy& proxy, int timeoutSec, std::function<void()> onEnd,
                std::shared_ptr<PictureGate> gate = nullptr);
    ~PictureHttp() override;
    PictureHttp(const PictureHttp&) = delete;
    PictureHttp& operator=(const PictureHttp&) = delete;

    bool ended() const override { return m_ended; }
    // The bytes its host sent so far: its heads, and its body as it came.
    qint64 heard() const { return m_headBytes + m_received; }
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
    RawReply reply(bool cancelledMeanwhile);
    enum class Room { Go, Wait, Fail };
    Room roomFor(qsizetype inputBytes);
    void resume();
    void giveWay();
    void tick();
    void heardFromHost();
    bool bytesWaiting() const;

    const QUrl m_url;
    const QNetworkProxy m_proxy;
    const bool m_forwardProxy; // plain HTTP through an HTTP proxy: the absolute address goes to it
    const qint64 m_limit;
    const int m_timeoutMs;
    const bool m_needsLookup; // the host's name is looked up before connecting (not an address)
    const std::function<void()> m_onEnd;
    Stage m_stage = Stage::Head;
    RawReply m_out;
    QByteArray m_pending;                  // read but not taken yet: at most a part of a line or head
    qint64 m_headBytes = 0;                // of every head so far
    qsizetype m_headSearched = 0;          // how far m_pending was searched for the head's end
    qint64 m_left = 0;                     // of the body's length or the current chunk
    qint64 m_received = 0;                 // body bytes as they came (chunk framing left out), before unpacking
    qint64 m_known = -1;                   // the body's length, when its head names it and it comes unpacked
    std::shared_ptr<PictureShare> m_share; // what the body draws on the pictures' shared bytes
    qint64 m_room = 0;                     // what the body may grow to: its allowance and its draw
    const std::shared_ptr<PictureGate> m_gate;
    bool m_waiting = false; // held back by us (shared bytes, its gate): the socket is not read meanwhile
    // Its clock counts only the time its host keeps it waiting (tick()): this machine's slowness,
    // and what we hold back, are never the host's time.
    qint64 m_hostTimeMs = 0;   // of the connection, then of the reply
    qint64 m_silentMs = 0;     // of that since the host last sent something
    bool m_stalled = false;    // its share was told so
    bool m_peerClosed = false; // the host closed while it waited: taken once the wait ends
    bool m_packed = false;     // the host packed the body (gzip, deflate)
    bool m_failed = false;     // time-out, cancel, a head or body beyond its bound
    bool m_cancelled = false;
    bool m_timedOut = false;
    bool m_badLength = false;
    bool m_connected = false; // the socket reached its host (or proxy): no lookup of ours runs any more
    bool m_ended = false;
    BodyDecoder m_decoder;
    QTimer m_clock;
    std::unique_ptr<QTcpSocket> m_socket; // last, so it goes first, and its connections with it
};

} // namespace modUsefulFunctions

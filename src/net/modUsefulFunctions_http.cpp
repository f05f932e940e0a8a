// The blocking fetch: one GET per call on the calling thread, through the proxy of the
// preferences, redirects followed here (not by the network manager) so that the depth limit,
// the self-redirect test and the scheme check apply to every hop.
#include "modUsefulFunctions.h"

#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "platform/Job.h"
#include "platform/OutsideText.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <zlib.h>

namespace modUsefulFunctions {

namespace {

constexpr int kMaxRedirectDepth = 10;
std::atomic<qint64> g_replyLimit{64LL * 1024 * 1024};
// What the client may hold of a reply before we take it; with that much waiting it stops reading
// the socket, so a fast server cannot pile a body up in memory ahead of the cap.
constexpr qint64 kReadBufferSize = 1024 * 1024;

// A picture is read up to a picture's size, not up to the general reply limit: a picture address
// that is a live stream, or a host that never ends its body, costs at most this much.
std::atomic<qint64> g_pictureLimit{4LL * 1024 * 1024};
// Beyond its first kPictureAllowance bytes, a picture under way draws on what all pictures under
// way may hold together, so a listing's many pictures cannot hold many limits at once whatever
// their hosts send. A picture that finds nothing left is a failed picture, never a partial one.
constexpr qint64 kPictureAllowance = 256 * 1024;
constexpr qint64 kPicturesHeldAtOnce = 32LL * 1024 * 1024;
std::atomic<qint64> g_picturesHeld{0};

bool holdPictureBytes(qint64 bytes)
{
    qint64 held = g_picturesHeld.load();
    do {
        if (held + bytes > kPicturesHeldAtOnce)
            return false;
    } while (!g_picturesHeld.compare_exchange_weak(held, held + bytes));
    return true;
}

// The error texts are looked up in the user's language; the English text stands in when the
// lookup finds nothing, so an error never comes back as an empty text.
QString caption(const char* key, const char* english)
{
    return modLanguages::captionOr(QLatin1String(key), QString::fromLatin1(english));
}

QString connectionError()
{
    return QStringLiteral("Connection Error");
}

bool onGuiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

FetchWindowSide& windowSide()
{
    static FetchWindowSide side;
    return side;
}

// Once the program's end has stopped a wait of the window's thread, every event loop there returns
// at once: no fetch of that thread sends anything more. The program's loop clears it as it ends
// (a test may run it again).
bool g_programEnding = false;

void noteProgramEnding()
{
    if (g_programEnding || !qApp)
        return;
    g_programEnding = true;
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, qApp, [] { g_programEnding = false; }, Qt::SingleShotConnection);
}

std::atomic_bool g_lookupAbandoned{false};

// The wait of one chain of requests on the window's thread: made at its first wait, kept across its
// redirects, gone before the chain's prompt or log lines.
struct Waiting {
    std::unique_ptr<platform::Wait> gui;
};

// A log area can go with its window while a fetch waits: each line asks whether it is still there.
class LogArea {
public:
    explicit LogArea(QPlainTextEdit* area)
        : m_area(area), m_alive(area && windowSide().logObject ? windowSide().logObject(area) : nullptr)
    {
    }
    void write(const QString& text) const
    {
        if (m_alive)
            outputToTextarea(text, m_area);
    }

private:
    QPlainTextEdit* m_area;
    QPointer<QObject> m_alive;
};

// The managers of the workers, each deleted as its thread ends (or when set anew).
QThreadStorage<QNetworkAccessManager*>& workerManagers()
{
    static QThreadStorage<QNetworkAccessManager*> managers;
    return managers;
}

// Our redirects are followed by our code, and the replies are ours to delete.
QNetworkAccessManager* configuredManager(QNetworkAccessManager* nam)
{
    nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    nam->setAutoDeleteReplies(false);
    return nam;
}

// One manager per thread, so a worker's requests reuse their connections (keep-alive) and no
// manager is ever touched from two threads.
QNetworkAccessManager* threadManager()
{
    if (onGuiThread()) {
        static QPointer<QNetworkAccessManager> gui;
        if (!gui)
            gui = configuredManager(new QNetworkAccessManager(qApp));
        return gui;
    }
    QThreadStorage<QNetworkAccessManager*>& perThread = workerManagers();
    if (!perThread.hasLocalData())
        perThread.setLocalData(configuredManager(new QNetworkAccessManager));
    return perThread.localData();
}

struct ProxyChoice {
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    QStringList logLines;
    bool credentialsSent = false; // a 407 then means the proxy refused them
};

bool isLoopback(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1") || host == QLatin1String("[::1]");
}

ProxyChoice chooseProxy(const QUrl& url)
{
    ProxyChoice out;
    const QString mode = modTessaly::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1"));
    if (mode == QLatin1String("3")) {
        bool useProxy = false, useAuth = false;
        QString server, user, password;
        int port = 0;
        getProxySettings(useProxy, server, port, useAuth, user, password);
        // No server named: the request goes straight out, and the credentials stay home.
        if (useProxy && !server.trimmed().isEmpty()) {
            const quint16 wirePort = (port >= 1 && port <= 65535) ? quint16(port) : quint16(80);
            out.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, server.trimmed(), wirePort);
            out.logLines << QStringLiteral("Proxy Server: ") + server
                         << QStringLiteral("Proxy Port: ") + QString::number(port);
            if (useAuth) {
                out.proxy.setUser(user);
                out.proxy.setPassword(password);
                out.credentialsSent = !user.isEmpty();
                out.logLines << QStringLiteral("Proxy Authorization: Basic ****");
            }
            return out;
        }
    } else if (mode == QLatin1String("1") && url.isValid() && !isLoopback(url.host())) {
        // Automatic: whatever the desktop names for this address (the proxy variables on Linux).
        const QList<QNetworkProxy> found = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        for (const QNetworkProxy& p : found) {
            if (p.type() == QNetworkProxy::HttpProxy && !p.hostName().isEmpty()) {
                out.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, p.hostName(), p.port());
                out.logLines << QStringLiteral("Proxy Server: ") + p.hostName()
                             << QStringLiteral("Proxy Port: ") + QString::number(p.port());
                return out;
            }
            if (p.type() == QNetworkProxy::NoProxy)
                break;
        }
    }
    out.logLines << QStringLiteral("Proxy: None");
    return out;
}

// Reply: the whole reply arrived (any status). Cut: the head arrived but the body broke off
// (connection closed or reset early, a chunked body that stopped, a compressed body that stopped
// before its end or would not unpack). NoReply: nothing usable (no connection, time-out, cancel, a
// body beyond the limit).
enum class Outcome { Reply, Cut, NoReply };

struct RawReply {
    Outcome outcome = Outcome::NoReply;
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray contentType;
    bool proxyAuth = false;    // the proxy refused us (407)
    bool deviceFailed = false; // the body's device refused a write
    bool cancelled = false;    // the wait was ended before the reply (NoReply)
    bool timedOut = false;     // its time ran out before the reply was whole (NoReply)
    bool aborted = false;      // ended by us (or its asker was cancelled): what it made goes at once
    qint64 received = 0;       // body bytes as they came on the wire, whatever the outcome
};

// Where a body goes: into memory up to replyLimit() (a picture's up to pictureLimit()), or into a
// device up to its own limit.
struct BodyTarget {
    QIODevice* device = nullptr;
    qint64 limit = 0;
    // Hears the final reply's body bytes received so far (as on the wire), while they arrive.
    std::function<void(qint64)> received;
    bool picture = false;
};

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

// The manager reports an HTTP error status (404, 500, ...) as an error of its own; those replies
// are whole. Any other error once the head was in means the body did not arrive complete.
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    return status >= 400 &&
           ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
            (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError) ||
            (error == QNetworkReply::ProxyAuthenticationRequiredError && status == 407));
}

bool bodyBrokeOff(const QNetworkReply& reply, int status, qint64 received, const BodyDecoder& decoder)
{
    const QNetworkReply::NetworkError error = reply.error();
    if ((error != QNetworkReply::NoError && !isStatusError(error, status)) || !decoder.complete())
        return true;
    // Fewer bytes than announced. We ask for the body as it is, so the manager unpacks nothing
    // and keeps the length, which counts the bytes on the wire.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && received < length.toLongLong();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Every Content-Length the reply names must be the same whole number. Two that differ, or one
// that is negative or no number, leave the body's end unknown: such a reply is broken, whatever
// the client made of it.
bool lengthHeaderSound(const QNetworkReply& reply)
{
    QByteArray first;
    for (const QNetworkReply::RawHeaderPair& header : reply.rawHeaderPairs()) {
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        // The client joins repeated headers with ", ".
        for (const QByteArray& part : header.second.split(',')) {
            const QByteArray value = part.trimmed();
            if (value.isEmpty() || value.size() > 18)
                return false;
            for (const char c : value)
                if (c < '0' || c > '9')
                    return false;
            if (first.isEmpty())
                first = value;
            else if (value.toLongLong() != first.toLongLong())
                return false;
        }
    }
    return true;
}

// One request on the wire and the reading of its reply: the engine under every fetch. It goes out
// at once and ends (onEnd, called once) when the reply has finished or was given up: by its clock,
// a body beyond the limit, an end that is unknown, or a cancel. The blocking fetch waits for one in
// a local loop; a FetchGroup runs many side by side. It lives on the thread of its manager.
class Exchange {
public:
    Exchange(QNetworkAccessManager* nam, const QUrl& url, const QNetworkProxy& proxy, int timeoutSec,
             const BodyTarget& target, std::function<void()> onEnd);
    ~Exchange() { releasePicture(); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    bool ended() const { return m_ended; }
    // Ended by the user, a killed job, the program's end or the owner of a group.
    void cancel()
    {
        m_cancelled = true;
        giveUp();
    }
    // What the reply came to, once it ended; cancelledMeanwhile: the asker was cancelled since.
    RawReply finish(bool cancelledMeanwhile);

private:
    void giveUp();
    void checkLength();
    void take();
    void end();
    bool holdPicture();
    void releasePicture();

    const QNetworkProxy m_proxy;
    const BodyTarget m_target;
    const qint64 m_limit;
    const bool m_needsLookup; // the host's name is looked up before connecting (not an address)
    const std::function<void()> m_onEnd;
    RawReply m_out;
    bool m_failed = false;     // time-out, cancel or a body beyond the limit
    bool m_cancelled = false;  // ended by the user, a killed job or the program's end
    bool m_timedOut = false;   // its clock ran out first
    bool m_badLength = false;  // the reply's Content-Length headers disagree or are no number
    bool m_connecting = false; // the host's address is known: no lookup of this request runs any more
    bool m_encodingKnown = false;
    bool m_ended = false;
    qint64 m_received = 0;    // bytes as they came, before unpacking
    qint64 m_written = 0;     // unpacked bytes handed to the device
    qint64 m_pictureHeld = 0; // what this picture's body draws on the pictures' shared bytes
    BodyDecoder m_decoder;
    QTimer m_deadline;
    std::unique_ptr<QNetworkReply> m_reply; // last, so it goes first, and its connections with it
};

// The host whose name is looked up before connecting: none when it is given as an address.
bool needsLookup(const QUrl& url, const QNetworkProxy& proxy)
{
    const bool viaProxy = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy;
    return QHostAddress(viaProxy ? proxy.hostName() : url.host()).isNull();
}

Exchange::Exchange(QNetworkAccessManager* nam, const QUrl& url, const QNetworkProxy& proxy, int timeoutSec,
                   const BodyTarget& target, std::function<void()> onEnd)
    : m_proxy(proxy), m_target(target), m_limit(target.picture  ? g_pictureLimit.load()
                                                : target.device ? target.limit
                                                                : g_replyLimit.load()),
      m_needsLookup(needsLookup(url, proxy)), m_onEnd(std::move(onEnd))
{
    nam->setProxy(proxy);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Accept-Language", "en");
    // Left to itself the manager asks for compression, unpacks it and drops the length, so a
    // compressed reply cut short would pass for a whole one.
    request.setRawHeader("Accept-Encoding", "identity");
    // HTTP/1.1 only: that is where the client honours the read buffer's size.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Sent with the first request to a plain-HTTP proxy, so an authenticating proxy needs no
    // extra round trip; through a tunnel (https) the manager answers the proxy's challenge itself
    // and the header never reaches the origin.
    if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.user().isEmpty() &&
        url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        request.setRawHeader("Proxy-Authorization",
                             "Basic " + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64());

    m_reply.reset(nam->get(request));
    QNetworkReply* reply = m_reply.get();
    reply->setReadBufferSize(kReadBufferSize);
    for (auto signal :
         {&QNetworkReply::socketStartedConnecting, &QNetworkReply::requestSent, &QNetworkReply::metaDataChanged})
        QObject::connect(reply, signal, reply, [this] { m_connecting = true; });
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, &m_deadline, [this] {
        if (m_ended)
            return;
        m_timedOut = true;
        giveUp();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this] { end(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
        checkLength();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limit)
            giveUp();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { take(); });
    // The connection must be made within the time-out, and the whole reply arrive within the
    // time-out again once the request is on its way. A body written to a device may be far too
    // large for any fixed bound: there the time-out bounds each silence while bytes keep coming.
    if (timeoutSec > 0) {
        m_deadline.start(timeoutSec * 1000);
        QObject::connect(reply, &QNetworkReply::requestSent, reply,
                         [this, timeoutSec] { m_deadline.start(timeoutSec * 1000); });
        if (m_target.device)
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, timeoutSec] {
                if (!m_failed)
                    m_deadline.start(timeoutSec * 1000);
            });
    }
}

void Exchange::giveUp()
{
    m_failed = true;
    // A lookup cannot be stopped: it runs on in Qt's resolver threads until the resolver answers.
    // (The signal that the connection started may still be on its way: an address given as
    // such is known to need none.)
    if (m_needsLookup && !m_connecting && !m_reply->isFinished())
        g_lookupAbandoned = true;
    m_reply->abort();
    m_out.body = QByteArray(); // a failed reply's bytes are never used: they go now
    releasePicture();
    end();
}

// The body's memory (what it has reserved, not only what it holds) beyond the allowance is drawn
// from the pictures' shared bytes as it grows; false when they are used up.
bool Exchange::holdPicture()
{
    if (!m_target.picture)
        return true;
    const qint64 needed = qMax<qint64>(0, m_out.body.capacity() - kPictureAllowance);
    if (needed > m_pictureHeld) {
        if (!holdPictureBytes(needed - m_pictureHeld))
            return false;
        m_pictureHeld = needed;
    }
    return true;
}

void Exchange::releasePicture()
{
    g_picturesHeld -= m_pictureHeld;
    m_pictureHeld = 0;
}

void Exchange::checkLength()
{
    if (!m_badLength && !m_failed && !lengthHeaderSound(*m_reply)) {
        m_badLength = true;
        m_reply->abort();
    }
}

// Taken as the bytes arrive, so the cap holds whether or not the server named a length.
void Exchange::take()
{
    if (m_failed || m_badLength)
        return;
    if (!m_encodingKnown) {
        m_encodingKnown = true;
        m_decoder.setEncoding(m_reply->rawHeader("Content-Encoding"));
    }
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    if (m_received > m_limit) {
        giveUp();
        return;
    }
    // A redirect's own body is never used, so only the final reply's reaches the device.
    if (m_target.device && !isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        if (m_target.received && !data.isEmpty())
            m_target.received(m_received);
        const auto toDevice = [this](const char* bytes, qsizetype size) {
            if (m_target.device->write(bytes, size) != size) {
                m_out.deviceFailed = true;
                return false;
            }
            m_written += size;
            return true;
        };
        if (m_decoder.feed(data, m_limit - m_written, toDevice) == BodyDecoder::Fed::TooBig || m_out.deviceFailed)
            giveUp();
    } else if (m_decoder.feed(data, m_out.body, m_limit) == BodyDecoder::Fed::TooBig || !holdPicture()) {
        giveUp();
    }
}

void Exchange::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_deadline.stop();
    if (m_onEnd)
        m_onEnd();
}

RawReply Exchange::finish(bool cancelledMeanwhile)
{
    // Once handed on, the body is its caller's to decode and drop.
    const auto handedOn = qScopeGuard([this] { releasePicture(); });
    m_deadline.stop();
    m_out.received = m_received;
    if (m_cancelled || cancelledMeanwhile) {
        m_out.cancelled = true;
        m_out.aborted = true;
        return std::move(m_out);
    }
    checkLength();
    take(); // what arrived with the end
    m_out.received = m_received;

    if (m_badLength && !m_failed) {
        m_out.outcome = Outcome::Cut;
        m_out.body.clear();
        m_out.aborted = true;
        return std::move(m_out);
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a proxy a 407 can only be the server's own error page.
    m_out.proxyAuth =
        m_reply->error() == QNetworkReply::ProxyAuthenticationRequiredError && m_proxy.type() != QNetworkProxy::NoProxy;
    if (m_failed || (!status.isValid() && !m_out.proxyAuth)) {
        m_out.outcome = Outcome::NoReply;
        m_out.body.clear();
        m_out.aborted = m_failed;
        m_out.timedOut = m_timedOut;
        return std::move(m_out);
    }
    m_out.status = m_out.proxyAuth ? 407 : status.toInt();
    m_out.outcome =
        !m_out.proxyAuth && bodyBrokeOff(*m_reply, m_out.status, m_received, m_decoder) ? Outcome::Cut : Outcome::Reply;
    m_out.location = m_reply->rawHeader("Location");
    m_out.contentType = m_reply->rawHeader("Content-Type");
    return std::move(m_out);
}

RawReply fetchOnce(const QUrl& url, const QNetworkProxy& proxy, int timeoutSec, const BodyTarget& target,
                   Waiting& waiting)
{
    RawReply out;
    const bool onWindowThread = onGuiThread();
    // Nothing more goes out once the program is ending or the user ended the chain's wait.
    if (onWindowThread && (g_programEnding || (waiting.gui && (waiting.gui->stopped() || waiting.gui->quitting())))) {
        out.cancelled = true;
        return out;
    }
    QEventLoop loop;
    platform::Wait* gui = nullptr; // the window's wait while it runs
    QNetworkAccessManager* nam = threadManager();
    auto exchange = std::make_unique<Exchange>(nam, url, proxy, timeoutSec, target, [&loop, &gui] {
        loop.quit();
        if (gui)
            gui->wake();
    });

    // A killed job's download is abandoned at once.
    QTimer cancelPoll;
    const platform::JobContext* job = platform::currentJob();
    if (job) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&, job] {
            if (job->cancelled())
                exchange->cancel();
        });
        cancelPoll.start(50);
    }

    if (!exchange->ended() && onWindowThread) {
        // The window's wait shows itself, holds the user's input for after the handler that asked,
        // and may be ended early; the windows paint, resize and close meanwhile.
        if (!waiting.gui)
            waiting.gui =
                platform::beginWait({platform::WaitInput::Held,
                                     caption("MSG_WAIT01", "Waiting for %1... Press Esc to stop.")
                                         .arg(platform::shownTitle(url.host())), // a host name can run to megabytes
                                     true, nullptr});
        gui = waiting.gui.get();
        gui->onStop([&] { exchange->cancel(); });
        gui->waitUntil([&exchange] { return exchange->ended(); });
        gui->onStop({});
        gui = nullptr;
        // Stopped neither by the reply nor by us: the program is ending.
        if (!exchange->ended()) {
            noteProgramEnding();
            exchange->cancel();
        }
    } else if (!exchange->ended()) {
        loop.exec();
    }
    cancelPoll.stop();
    out = exchange->finish(job && job->cancelled());
    // A request we aborted (a cancel, the program's end, a time-out, a body beyond the limit or a
    // head that leaves its end unknown), on any thread: the request and this thread's manager, and
    // with them Qt's network thread and the connection the request leaves, go now. On a worker
    // this thread still takes the events they leave; at the thread's very end those would be lost,
    // and their objects with them. The window's thread keeps its manager while a fetch that began
    // during this one's wait still uses it; the next fetch makes a new one.
    auto dropAborted = [&] {
        exchange.reset();
        if (onWindowThread) {
            if (nam->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty())
                delete nam;
        } else {
            workerManagers().setLocalData(nullptr);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    if (out.aborted)
        dropAborted();
    return out;
}

// The body as text: the charset the server names, else UTF-8 when the bytes are UTF-8, else
// Latin-1, which keeps every byte.
QString bodyText(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray name = charsetOf(contentType);
    if (!name.isEmpty()) {
        QStringDecoder named(name.constData());
        if (named.isValid()) {
            const QString text = named.decode(body);
            if (!named.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? QString::fromLatin1(body) : text;
}

// One prompt at a time: while a message box of an earlier 407 waits or is open, further 407s
// add nothing; a job that meets one leaves the telling to the GUI thread.
std::atomic_bool g_promptPending{false};

void promptForProxySettings(bool fromBackground, bool credentialsRejected)
{
    if (windowSide().prompt)
        windowSide().prompt(fromBackground, credentialsRejected);
    g_promptPending = false;
}

void proxyAuthenticationRequired(bool credentialsRejected)
{
    if (!qApp || g_promptPending.exchange(true))
        return;
    if (onGuiThread())
        promptForProxySettings(false, credentialsRejected);
    else
        QMetaObject::invokeMethod(
            qApp, [credentialsRejected] { promptForProxySettings(true, credentialsRejected); }, Qt::QueuedConnection);
}

bool fetchableScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// A hop of a chain about to go out: its address made a URL (blanks escaped when asked), its proxy
// chosen and logged. False when the chain ends here, at an address we do not fetch: out is then its
// result.
bool beginHop(QString& address, const LogArea& log, bool escapeBlanks, FetchResult& out, QUrl& url, ProxyChoice& proxy)
{
    if (escapeBlanks)
        address.replace(QLatin1Char(' '), QLatin1String("%20"));
    url = QUrl(address, QUrl::TolerantMode);
    proxy = chooseProxy(url);
    for (const QString& line : proxy.logLines)
        log.write(line);
    const int levels = out.levels;
    out = FetchResult();
    out.levels = levels;
    return url.isValid() && fetchableScheme(url);
}

// What a hop's reply means for its chain (the hop's request went to url for address, at depth):
// true with next when a redirect is followed, else false with out as the chain's result.
bool afterHop(const RawReply& reply, const QString& address, const QUrl& url, const ProxyChoice& proxy, int depth,
              FetchResult& out, QString& next)
{
    out.deviceFailed = reply.deviceFailed;
    out.cancelled = reply.cancelled;
    out.timedOut = reply.timedOut;
    out.received = reply.received;
    if (reply.outcome == Outcome::NoReply)
        return false;
    // A redirect's own body is never used: only a body we hand on must be whole.
    if (reply.outcome == Outcome::Cut && !isRedirect(reply.status)) {
        out.kind = FetchResult::Cut;
        return false;
    }
    out.status = reply.status;
    if (reply.proxyAuth) {
        out.kind = FetchResult::ProxyAuth;
        out.credentialsRejected = proxy.credentialsSent;
        return false;
    }
    if (!isRedirect(reply.status)) {
        out.kind = FetchResult::Body;
        out.body = reply.body;
        out.contentType = reply.contentType;
        return false;
    }
    const QString location = QString::fromUtf8(reply.location).trimmed();
    // A relative address counts from the request's address.
    const QString target =
        location.isEmpty() ? QString() : url.resolved(QUrl(location, QUrl::TolerantMode)).toString(QUrl::FullyEncoded);
    if (!location.isEmpty() && (location.compare(address, Qt::CaseInsensitive) == 0 ||
                                target.compare(url.toString(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0)) {
        out.kind = FetchResult::SelfRedirect;
        return false;
    }
    if (depth >= kMaxRedirectDepth) {
        out.kind = FetchResult::TooDeep;
        return false;
    }
    next = target;
    ++out.levels;
    return true;
}

// Every picture download (the picture fetch and every fetch of a group) reads its replies by this
// rule: up to a picture's size, drawing on the bytes all pictures under way may hold together.
BodyTarget pictureTarget()
{
    BodyTarget target;
    target.picture = true;
    return target;
}

// GET address and follow redirects, at most kMaxRedirectDepth in all counted from depth. Every hop
// writes its proxy lines to log; the closing lines are the caller's.
FetchResult followChain(QString address, const LogArea& log, int depth, int timeout, bool escapeBlanks,
                        Waiting& waiting, const BodyTarget& target = {})
{
    FetchResult out;
    for (;; ++depth) {
        QUrl url;
        ProxyChoice proxy;
        if (!beginHop(address, log, escapeBlanks, out, url, proxy))
            return out;
        const RawReply reply = fetchOnce(url, proxy.proxy, timeout, target, waiting);
        QString next;
        if (!afterHop(reply, address, url, proxy, depth, out, next))
            return out;
        address = next;
    }
}

// A chain with the wait that its first request on the window's thread makes, ended before the
// chain's prompt and log lines.
FetchResult waitForChain(const QString& address, const LogArea& log, int depth, int timeout, bool escapeBlanks,
                         const BodyTarget& target = {})
{
    Waiting waiting;
    return followChain(address, log, depth, timeout, escapeBlanks, waiting, target);
}

// The text the system's callers expect for a result that is not a body.
QString errorText(const FetchResult& r)
{
    switch (r.kind) {
    case FetchResult::SelfRedirect:
        return caption("MSG_CONNECTION02", "Connection Error - Infinite redirects");
    case FetchResult::TooDeep:
        return caption("MSG_CONNECTION01", "Connection Error - Too many redirects");
    case FetchResult::ProxyAuth:
        return caption("MSG_CONNECTION04", "Authentication Required");
    case FetchResult::Body:
    case FetchResult::Failed:
    case FetchResult::Cut:
        break;
    }
    return connectionError();
}

// The proxy's demand is told once the chain has ended, on the GUI thread.
void tellProxyDemand(const FetchResult& r)
{
    if (r.kind == FetchResult::ProxyAuth)
        proxyAuthenticationRequired(r.credentialsRejected);
}

// Each level of a followed chain closes its log: two empty lines and its result (the picture
// fetch writes an empty result for the levels that only redirected).
void closingLog(const QString& last, const QString& outer, int levels, const LogArea& log)
{
    for (int i = 0; i < levels; ++i) {
        log.write(QString());
        log.write(QString());
        log.write(i == 0 ? last : outer);
    }
}

// What the log says of a fetch that was cancelled: a cancel, not a failure of the connection.
QString logText(const FetchResult& r)
{
    return r.cancelled ? caption("MSG_WAIT02", "Cancelled.") : r.text;
}

} // namespace

QByteArray charsetOf(const QByteArray& contentType)
{
    const int at = contentType.toLower().indexOf("charset=");
    if (at < 0)
        return QByteArray();
    QByteArray name = contentType.mid(at + 8).trimmed();
    const int end = name.indexOf(';');
    if (end >= 0)
        name = name.left(end);
    return name.replace('"', "").replace('\'', "").trimmed();
}

qint64 replyLimit()
{
    return g_replyLimit.load();
}

void setReplyLimit(qint64 bytes)
{
    g_replyLimit = bytes;
}

qint64 pictureLimit()
{
    return g_pictureLimit.load();
}

void setPictureLimit(qint64 bytes)
{
    g_pictureLimit = bytes;
}

void outputToTextarea(const QString& text, QPlainTextEdit* area)
{
    // A log line may be a whole reply: the area gets a bounded part, made here on the fetch's thread.
    if (area && windowSide().log)
        windowSide().log(platform::shownInArea(text), area);
}

bool hostLookupAbandoned()
{
    return g_lookupAbandoned;
}

void setFetchWindowSide(FetchWindowSide side)
{
    windowSide() = std::move(side);
}

void getProxySettings(bool& useProxy, QString& server, int& port, bool& useAuth, QString& user, QString& password)
{
    useAuth = modTessaly::getPrefsBool(QStringLiteral("bProxyAuth"), false, Qt::CaseInsensitive);
    user = modTessaly::getPrefsData(QStringLiteral("sProxyUser"), QString());
    password = getProxyPassword();
    useProxy = false;
    server.clear();
    port = 0;
    if (modTessaly::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1")) == QLatin1String("3")) {
        useProxy = true;
        server = modTessaly::getPrefsData(QStringLiteral("sProxyServer"), QString());
        port = cInt(modTessaly::getPrefsData(QStringLiteral("iProxyPort"), QStringLiteral("80")));
        useAuth = cBool(modTessaly::getPrefsData(QStringLiteral("bProxyAuth"), QStringLiteral("False")));
    }
}

FetchResult fetch(const QString& url, QPlainTextEdit* log, int depth, int timeout)
{
    const LogArea area(log);
    FetchResult r = waitForChain(url, area, depth, timeout, true);
    tellProxyDemand(r);
    r.text = r.kind == FetchResult::Body ? bodyText(r.body, r.contentType) : errorText(r);
    closingLog(logText(r), logText(r), r.levels, area);
    return r;
}

FetchResult fetchToDevice(const QString& url, QIODevice* device, qint64 limit, QPlainTextEdit* log, int depth,
                          int timeout, const std::function<void(qint64)>& received)
{
    const LogArea area(log);
    FetchResult r = waitForChain(url, area, depth, timeout, true, BodyTarget{device, limit, received});
    tellProxyDemand(r);
    r.text = r.kind == FetchResult::Body ? QString() : errorText(r);
    closingLog(logText(r), logText(r), r.levels, area);
    return r;
}

QString getURLSourceWithStatus(const QString& url, int* status, QPlainTextEdit* log, int depth, int timeout)
{
    const FetchResult r = fetch(url, log, depth, timeout);
    if (status)
        *status = r.status;
    return r.text;
}

QString getURLSource(const QString& url, QPlainTextEdit* log, int depth, int timeout)
{
    return fetch(url, log, depth, timeout).text;
}

QImage pictureOf(const FetchResult& result)
{
    // Half a picture is no picture: only a whole reply is decoded, and only one of a picture's size.
    return result.kind == FetchResult::Body && !result.body.isEmpty() && result.body.size() <= pictureLimit()
               ? QImage::fromData(result.body)
               : QImage();
}

QImage getPictureSource(const QString& url, QPlainTextEdit* log, int depth, int timeout)
{
    // Blanks stay as they are here, unlike the text fetch.
    const LogArea area(log);
    FetchResult r = waitForChain(url, area, depth, timeout, false, pictureTarget());
    tellProxyDemand(r);
    r.text = r.kind == FetchResult::Body ? bodyText(r.body, r.contentType) : errorText(r);
    closingLog(logText(r), QString(), r.levels, area);
    return pictureOf(r);
}

// ---- fetches side by side ----

namespace {

// Qt's client opens at most this many connections to one host and port per manager (HTTP/1.1,
// which every fetch asks for); a request beyond them waits in the manager.
constexpr int kConnectionsPerHost = 6;

// What a manager keeps its connections by: scheme, host and port, and the proxy in between.
QString connectionKey(const QUrl& url, const QNetworkProxy& proxy)
{
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QString key = url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
                  QString::number(url.port(secure ? 443 : 80));
    if (proxy.type() != QNetworkProxy::NoProxy)
        key += QLatin1String(" via ") + proxy.hostName().toLower() + QLatin1Char(':') + QString::number(proxy.port());
    return key;
}

} // namespace

struct FetchGroup::Private {
    // A manager and how many requests it has under way on each of its connection keys.
    struct Lane {
        QNetworkAccessManager* manager = nullptr;
        QHash<QString, int> busy;
    };
    struct Chain {
        QString address;
        int depth = 0;
        int timeout = 0;
        Done done;
        FetchResult out;
        QUrl url;
        ProxyChoice proxy;
        qsizetype lane = -1;
        QString key;
        std::unique_ptr<Exchange> exchange;
    };

    QObject context; // the managers' parent; the ends of requests come back through it
    QList<Lane> lanes;
    std::map<quint64, std::unique_ptr<Chain>> chains;
    quint64 serial = 0;

    // A manager with a connection free for key, opened when every one has its six busy.
    qsizetype laneFor(const QString& key)
    {
        for (qsizetype i = 0; i < lanes.size(); ++i)
            if (lanes.at(i).busy.value(key) < kConnectionsPerHost)
                return i;
        Lane lane;
        lane.manager = configuredManager(new QNetworkAccessManager(&context));
        lanes.append(lane);
        return lanes.size() - 1;
    }

    void later(std::function<void()> fn) { QMetaObject::invokeMethod(&context, std::move(fn), Qt::QueuedConnection); }

    void startHop(quint64 id)
    {
        Chain& c = *chains.at(id);
        const LogArea noLog(nullptr);
        if (!beginHop(c.address, noLog, false, c.out, c.url, c.proxy)) {
            later([this, id] { finish(id); });
            return;
        }
        c.key = connectionKey(c.url, c.proxy.proxy);
        c.lane = laneFor(c.key);
        ++lanes[c.lane].busy[c.key];
        // The end is taken from the event loop: the reply may be in the middle of a signal.
        c.exchange = std::make_unique<Exchange>(lanes.at(c.lane).manager, c.url, c.proxy.proxy, c.timeout,
                                                pictureTarget(), [this, id] { later([this, id] { hopEnded(id); }); });
    }

    void release(Chain& c)
    {
        if (c.lane < 0)
            return;
        Lane& lane = lanes[c.lane];
        if (--lane.busy[c.key] <= 0)
            lane.busy.remove(c.key);
        c.lane = -1;
    }

    void hopEnded(quint64 id)
    {
        const auto found = chains.find(id);
        if (found == chains.end() || !found->second->exchange)
            return;
        Chain& c = *found->second;
        const RawReply reply = c.exchange->finish(false);
        release(c);
        c.exchange.reset(); // the request and what it made go now
        QString next;
        if (afterHop(reply, c.address, c.url, c.proxy, c.depth, c.out, next)) {
            c.address = next;
            ++c.depth;
            startHop(id);
            return;
        }
        finish(id);
    }

    void finish(quint64 id)
    {
        const auto found = chains.find(id);
        if (found == chains.end())
            return;
        const std::unique_ptr<Chain> c = std::move(found->second);
        chains.erase(found);
        FetchResult r = std::move(c->out);
        tellProxyDemand(r);
        r.text = r.kind == FetchResult::Body ? bodyText(r.body, r.contentType) : errorText(r);
        if (c->done)
            c->done(r);
    }
};

FetchGroup::FetchGroup() : d(std::make_unique<Private>()) {}

FetchGroup::~FetchGroup()
{
    abortAll();
    for (const Private::Lane& lane : std::as_const(d->lanes))
        delete lane.manager; // and Qt's network thread behind it
    d->lanes.clear();
    // What the requests and managers left to be deleted on a worker goes while this thread still
    // takes such events; at its very end they would be lost.
    if (!onGuiThread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FetchGroup::start(const QString& url, int timeout, Done done)
{
    const quint64 id = ++d->serial;
    auto chain = std::make_unique<Private::Chain>();
    chain->address = url;
    chain->timeout = timeout;
    chain->done = std::move(done);
    d->chains.emplace(id, std::move(chain));
    d->startHop(id);
}

void FetchGroup::abortAll()
{
    // Taken out first: a cancel ends the request there and then.
    std::map<quint64, std::unique_ptr<Private::Chain>> chains;
    chains.swap(d->chains);
    for (auto& [id, chain] : chains) {
        if (chain->exchange)
            chain->exchange->cancel();
        d->release(*chain);
    }
}

int FetchGroup::underWay() const
{
    return int(d->chains.size());
}

} // namespace modUsefulFunctions

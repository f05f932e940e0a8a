// The blocking fetch: one GET per call on the calling thread, through the proxy of the
// preferences, redirects followed here (not by the network manager) so that the depth limit,
// the self-redirect test and the scheme check apply to every hop.
#include "modUsefulFunctions.h"

#include "net/BodyDecoder.h"
#include "net/PictureHttp.h"
#include "net/ProxyDemand.h"
#include "net/RawReply.h"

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

namespace modUsefulFunctions {

namespace {

constexpr int kMaxRedirectDepth = 10;
std::atomic<qint64> g_replyLimit{64LL * 1024 * 1024};
// What the client may hold of a reply before we take it; with that much waiting it stops reading
// the socket, so a fast server cannot pile a body up in memory ahead of the cap.
constexpr qint64 kReadBufferSize = 1024 * 1024;

// A picture is read up to a picture's size, not up to the general reply limit: a picture address
// that is a live stream, or a host that never ends its body, costs at most this much.
std::atomic<qint64> g_pictureLimit{16LL * 1024 * 1024};
std::atomic<qint64> g_picturePixels{4096LL * 2048};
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
    QByteArray settings;          // which settings a 407 refuses (ProxyDemand.h)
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
        out.settings = proxySettingsKey(mode, server, port, useAuth, user, password);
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
        out.settings = proxySettingsKey(mode);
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

// Where a body goes: into memory up to replyLimit(), or into a device up to its own limit; a
// picture's is read by PictureHttp, up to pictureLimit().
struct BodyTarget {
    QIODevice* device = nullptr;
    qint64 limit = 0;
    // Hears the final reply's body bytes received so far (as on the wire), while they arrive.
    std::function<void(qint64)> received;
    bool picture = false;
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

// Every Content-Length the reply names, as the client joined them (with ", ").
bool lengthHeaderSound(const QNetworkReply& reply)
{
    QList<QByteArray> values;
    for (const QNetworkReply::RawHeaderPair& header : reply.rawHeaderPairs())
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            values += header.second.split(',');
    return lengthValuesSound(values);
}

// A request of the general fetch (text and device bodies) through Qt's client; pictures have
// their own reader (PictureHttp). The blocking fetch waits for one in a local loop. It lives on the
// thread of its manager.
class Exchange : public Hop {
public:
    Exchange(QNetworkAccessManager* nam, const QUrl& url, const QNetworkProxy& proxy, int timeoutSec,
             const BodyTarget& target, std::function<void()> onEnd);
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    bool ended() const override { return m_ended; }
    void cancel() override
    {
        m_cancelled = true;
        giveUp();
    }
    RawReply finish(bool cancelledMeanwhile) override;

private:
    void giveUp();
    void checkLength();
    void take();
    void end();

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
    qint64 m_received = 0; // bytes as they came, before unpacking
    qint64 m_written = 0;  // unpacked bytes handed to the device
    BodyDecoder m_decoder;
    QTimer m_deadline;
    std::unique_ptr<QNetworkReply> m_reply; // last, so it goes first, and its connections with it
};

Exchange::Exchange(QNetworkAccessManager* nam, const QUrl& url, const QNetworkProxy& proxy, int timeoutSec,
                   const BodyTarget& target, std::function<void()> onEnd)
    : m_proxy(proxy), m_target(target), m_limit(target.device ? target.limit : g_replyLimit.load()),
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
        noteLookupAbandoned();
    m_reply->abort();
    m_out.body = QByteArray(); // a failed reply's bytes are never used: they go now
    end();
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
    } else if (m_decoder.feed(data, m_out.body, m_limit) == BodyDecoder::Fed::TooBig) {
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
    auto onEnd = [&loop, &gui] {
        loop.quit();
        if (gui)
            gui->wake();
    };
    // A picture is read by our own reader, on this thread: Qt's client reads a head without a bound
    // and a fast host can keep its network thread from ever taking our abort.
    QNetworkAccessManager* nam = target.picture ? nullptr : threadManager();
    std::unique_ptr<Hop> exchange;
    if (nam)
        exchange = std::make_unique<Exchange>(nam, url, proxy, timeoutSec, target, onEnd);
    else
        exchange = std::make_unique<PictureHttp>(url, proxy, timeoutSec, onEnd);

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
    if (out.aborted && nam)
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
        out.proxySettings = proxy.settings;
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

// The picture fetch's replies are read by PictureHttp, as every fetch of a group is: up to a
// picture's size, drawing on the bytes all pictures under way may hold together.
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

// The proxy's demand is told once the chain has ended, on the GUI thread, once for each demand.
void tellProxyDemand(const FetchResult& r)
{
    if (r.kind == FetchResult::ProxyAuth)
        proxyDemandMet(r.proxySettings, r.credentialsRejected);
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

// A picture's text, as a log shows it: its beginning (a log shows no more), not a copy of a body
// of many megabytes as text beside the body.
QString pictureText(const FetchResult& r)
{
    return r.kind == FetchResult::Body ? bodyText(r.body.left(4 * platform::kAreaChars), r.contentType) : errorText(r);
}

// What the log says of a fetch that was cancelled: a cancel, not a failure of the connection.
QString logText(const FetchResult& r)
{
    return r.cancelled ? caption("MSG_WAIT02", "Cancelled.") : r.text;
}

} // namespace

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool lengthValuesSound(const QList<QByteArray>& values)
{
    QByteArray first;
    for (const QByteArray& part : values) {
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
    return true;
}

bool needsLookup(const QUrl& url, const QNetworkProxy& proxy)
{
    const bool viaProxy = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy;
    return QHostAddress(viaProxy ? proxy.hostName() : url.host()).isNull();
}

void noteLookupAbandoned()
{
    g_lookupAbandoned = true;
}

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

qint64 picturePixels()
{
    return g_picturePixels.load();
}

void setPicturePixels(qint64 pixels)
{
    g_picturePixels = pixels;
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

void promptForProxySettings(bool credentialsRejected)
{
    if (windowSide().prompt)
        windowSide().prompt(credentialsRejected);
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

QImage pictureOf(const FetchResult& result, const QSize& fit, const std::function<bool()>& stop)
{
    // Half a picture is no picture: only a whole reply is decoded.
    return result.kind == FetchResult::Body ? decodePicture(result.body, fit, stop) : QImage();
}

QImage getPictureSource(const QString& url, QPlainTextEdit* log, int depth, int timeout, const QSize& fit)
{
    // Blanks stay as they are here, unlike the text fetch.
    const LogArea area(log);
    FetchResult r = waitForChain(url, area, depth, timeout, false, pictureTarget());
    tellProxyDemand(r);
    r.text = pictureText(r);
    closingLog(logText(r), QString(), r.levels, area);
    return pictureOf(r, fit);
}

// ---- fetches side by side ----

struct FetchGroup::Private {
    struct Chain {
        QString address;
        int depth = 0;
        int timeout = 0;
        Done done;
        FetchResult out;
        QUrl url;
        ProxyChoice proxy;
        std::unique_ptr<PictureHttp> hop;
    };

    QObject context; // the ends of requests come back through it
    std::map<quint64, std::unique_ptr<Chain>> chains;
    std::shared_ptr<PictureGate> gate;
    quint64 serial = 0;

    void later(std::function<void()> fn) { QMetaObject::invokeMethod(&context, std::move(fn), Qt::QueuedConnection); }

    void startHop(quint64 id)
    {
        Chain& c = *chains.at(id);
        const LogArea noLog(nullptr);
        if (!beginHop(c.address, noLog, false, c.out, c.url, c.proxy)) {
            later([this, id] { finish(id); });
            return;
        }
        // Every fetch of a group is a picture's. Each has its own connection, so a silent host
        // keeps no other request waiting; the end is taken from the event loop, since the reader
        // may be in the middle of a signal of its socket.
        c.hop = std::make_unique<PictureHttp>(
            c.url, c.proxy.proxy, c.timeout, [this, id] { later([this, id] { hopEnded(id); }); }, gate);
    }

    void hopEnded(quint64 id)
    {
        const auto found = chains.find(id);
        if (found == chains.end() || !found->second->hop)
            return;
        Chain& c = *found->second;
        const RawReply reply = c.hop->finish(false);
        c.hop.reset(); // the request and what it made go now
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
        r.text = pictureText(r);
        if (c->done)
            c->done(r);
    }
};

FetchGroup::FetchGroup() : d(std::make_unique<Private>()) {}

FetchGroup::~FetchGroup()
{
    abortAll();
    // What the requests left to be deleted on a worker goes while this thread still takes such
    // events; at its very end they would be lost.
    if (!onGuiThread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

quint64 FetchGroup::start(const QString& url, int timeout, Done done)
{
    const quint64 id = ++d->serial;
    auto chain = std::make_unique<Private::Chain>();
    chain->address = url;
    chain->timeout = timeout;
    chain->done = std::move(done);
    d->chains.emplace(id, std::move(chain));
    d->startHop(id);
    return id;
}

qint64 FetchGroup::heard(quint64 id) const
{
    const auto found = d->chains.find(id);
    if (found == d->chains.end() || !found->second->hop)
        return 0;
    return found->second->hop->heard();
}

void FetchGroup::abortAll()
{
    // Taken out first: a cancel ends the request there and then.
    std::map<quint64, std::unique_ptr<Private::Chain>> chains;
    chains.swap(d->chains);
    for (auto& [id, chain] : chains)
        if (chain->hop)
            chain->hop->cancel();
}

void FetchGroup::setGate(std::shared_ptr<PictureGate> gate)
{
    d->gate = std::move(gate);
}

int FetchGroup::underWay() const
{
    return int(d->chains.size());
}

} // namespace modUsefulFunctions

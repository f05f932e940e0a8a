/*
 * A forwarding HTTP proxy for tests, built on the shared listener thread. Each client connection
 * carries one request, parsed with the http helpers. A malformed request gets a 400 and one
 * refused by the owner's auth check gets a 407 with a Basic challenge. Any other request is
 * rewritten to origin form, sent upstream on a fresh socket, and what comes back is relayed before
 * the client is closed. FakeProxy's auth settings, upstream override and demand counter are read
 * by the worker thread under m_mutex.
 */
#include "FakeProxy.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <memory>

namespace testsupport {

class FakeProxyWorker : public ListenerWorker {
public:
    explicit FakeProxyWorker(FakeProxy* owner) : m_owner(owner) {}

protected:
    void accept(QTcpSocket* client) override
    {
        // Shared pointers keep the buffer and flag alive with the slot; bytes arriving after the
        // one request are still drained but ignored.
        auto buffer = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer, handled] {
            *buffer += client->readAll();
            if (*handled)
                return;
            FakeRequest req;
            const http::Take took = http::takeRequest(*buffer, &req);
            if (took == http::Take::Incomplete)
                return;
            *handled = true; // one request per client connection; the answer closes it
            if (took == http::Take::Malformed) {
                reply(client, http::serialize(FakeResponse(400, "bad request"), false));
                return;
            }
            if (!m_owner->admit(req)) {
                FakeResponse demand(407, "Proxy Authentication Required");
                demand.header("Proxy-Authenticate", "Basic realm=\"FakeProxy\"");
                reply(client, http::serialize(demand, false));
                return;
            }
            forward(client, req);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

private:
    void forward(QTcpSocket* client, const FakeRequest& req)
    {
        const QUrl url = req.url();
        if (!url.isValid() || url.host().isEmpty()) {
            reply(client, http::serialize(FakeResponse(400, "absolute URI expected"), false));
            return;
        }
        QByteArray out = req.method + ' ' + http::originForm(req.target) + " HTTP/1.1\r\n";
        // Proxy-* and the hop-by-hop Connection and Keep-Alive headers are dropped, so credentials
        // meant for this proxy never reach the upstream.
        for (const auto& h : req.headers) {
            if (h.first.toLower().startsWith("proxy-") || h.first.compare("Connection", Qt::CaseInsensitive) == 0 ||
                h.first.compare("Keep-Alive", Qt::CaseInsensitive) == 0)
                continue;
            out += h.first + ": " + h.second + "\r\n";
        }
        // Forcing close makes the upstream's disconnect mark the end of its answer, which is when
        // the disconnected slot relays it.
        out += "Connection: close\r\n\r\n" + req.body;

        auto* upstream = new QTcpSocket(this);
        upstream->setProxy(QNetworkProxy::NoProxy); // never through the desktop's proxy (maybe this one)
        // The client may already be gone, deleted on its own disconnect, by the time upstream
        // finishes; the guard then turns null and nothing is written.
        QPointer<QTcpSocket> guard(client);
        auto answer = std::make_shared<QByteArray>();
        connect(upstream, &QTcpSocket::connected, upstream, [upstream, out] { upstream->write(out); });
        connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, answer] { *answer += upstream->readAll(); });
        connect(upstream, &QTcpSocket::disconnected, this, [this, upstream, guard, answer] {
            *answer += upstream->readAll();
            upstream->deleteLater();
            if (guard)
                reply(guard, *answer);
        });
        connect(upstream, &QTcpSocket::errorOccurred, this,
                [this, upstream, guard, answer](QAbstractSocket::SocketError e) {
                    // Skipping this error leaves the relay to the disconnected slot.
                    if (e == QAbstractSocket::RemoteHostClosedError)
                        return; // the normal end of a "Connection: close" answer
                    upstream->deleteLater();
                    // A 502 is sent only when no upstream byte arrived.
                    if (guard && answer->isEmpty())
                        reply(guard, http::serialize(FakeResponse(502, "upstream unreachable"), false));
                });
        const auto target = m_owner->upstreamFor(url);
        upstream->connectToHost(target.first, target.second);
    }

    static void reply(QTcpSocket* client, const QByteArray& bytes)
    {
        client->write(bytes);
        client->disconnectFromHost();
    }

    FakeProxy* m_owner;
};

FakeProxy::FakeProxy()
    : m_listener(std::make_unique<ListenerThread>(new FakeProxyWorker(this), QStringLiteral("FakeProxy")))
{
    m_port = m_listener->port();
}

// The listener goes first: its thread may still be answering through this object.
FakeProxy::~FakeProxy()
{
    m_listener.reset();
}

void FakeProxy::requireAuth(const QString& user, const QString& password)
{
    QMutexLocker lock(&m_mutex);
    // The expected value is "Basic " plus base64 of "user:password", compared byte for byte with
    // Proxy-Authorization; setting credentials also turns off always-demand.
    m_expectedAuth = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    m_alwaysDemand = false;
}

void FakeProxy::alwaysDemandAuth(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_alwaysDemand = on;
}

void FakeProxy::clearAuth()
{
    QMutexLocker lock(&m_mutex);
    m_expectedAuth.clear();
    m_alwaysDemand = false;
}

void FakeProxy::setUpstream(const QString& host, quint16 port)
{
    QMutexLocker lock(&m_mutex);
    m_upstreamHost = host;
    m_upstreamPort = port;
}

QPair<QString, quint16> FakeProxy::upstreamFor(const QUrl& url) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_upstreamHost.isEmpty())
        return {m_upstreamHost, m_upstreamPort};
    return {url.host(), quint16(url.port(80))};
}

bool FakeProxy::admit(const FakeRequest& request)
{
    // Logged before the check, so refused requests appear in the log too.
    m_log.append(request);
    QMutexLocker lock(&m_mutex);
    // Always-demand refuses even correct credentials; with no expected credentials every request
    // passes.
    const bool ok =
        !m_alwaysDemand && (m_expectedAuth.isEmpty() || request.header("Proxy-Authorization") == m_expectedAuth);
    if (!ok)
        ++m_demands;
    return ok;
}

int FakeProxy::authDemands() const
{
    QMutexLocker lock(&m_mutex);
    return m_demands;
}

void FakeProxy::clearLog()
{
    // The demand counter is reset along with the log.
    m_log.clear();
    QMutexLocker lock(&m_mutex);
    m_demands = 0;
}

} // namespace testsupport

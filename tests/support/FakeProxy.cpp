#include "FakeProxy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <memory>

namespace testsupport {

class FakeProxyWorker : public QObject {
public:
    explicit FakeProxyWorker(FakeProxy* owner) : m_owner(owner) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection())
                accept(s);
        });
        return m_server->serverPort();
    }

    void shutdown()
    {
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* s : sockets)
            s->abort();
        qDeleteAll(sockets);
        delete m_server;
        m_server = nullptr;
    }

private:
    void accept(QTcpSocket* client)
    {
        client->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer, handled] {
            *buffer += client->readAll();
            if (*handled)
                return;
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            FakeRequest req;
            if (!http::parseRequestHead(buffer->left(end), &req)) {
                *handled = true;
                reply(client, http::serialize(FakeResponse(400, "bad request"), false));
                return;
            }
            const int length = req.header("Content-Length").toInt();
            if (buffer->size() < end + 4 + length)
                return;
            req.body = buffer->mid(end + 4, length);
            *handled = true; // one request per client connection; the answer closes it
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

    void forward(QTcpSocket* client, const FakeRequest& req)
    {
        const QUrl url = req.url();
        if (!url.isValid() || url.host().isEmpty()) {
            reply(client, http::serialize(FakeResponse(400, "absolute URI expected"), false));
            return;
        }
        QByteArray out = req.method + ' ' + http::originForm(req.target) + " HTTP/1.1\r\n";
        for (const auto& h : req.headers) {
            if (h.first.toLower().startsWith("proxy-") || h.first.compare("Connection", Qt::CaseInsensitive) == 0 ||
                h.first.compare("Keep-Alive", Qt::CaseInsensitive) == 0)
                continue;
            out += h.first + ": " + h.second + "\r\n";
        }
        out += "Connection: close\r\n\r\n" + req.body;

        auto* upstream = new QTcpSocket(this);
        upstream->setProxy(QNetworkProxy::NoProxy); // never through the desktop's proxy (maybe this one)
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
                    if (e == QAbstractSocket::RemoteHostClosedError)
                        return; // the normal end of a "Connection: close" answer
                    upstream->deleteLater();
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
    QTcpServer* m_server = nullptr;
};

FakeProxy::FakeProxy()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FakeProxy"));
    m_worker = new FakeProxyWorker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
    Q_ASSERT(m_port != 0);
}

FakeProxy::~FakeProxy()
{
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void FakeProxy::requireAuth(const QString& user, const QString& password)
{
    QMutexLocker lock(&m_mutex);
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
    QMutexLocker lock(&m_mutex);
    m_log.append(request);
    const bool ok =
        !m_alwaysDemand && (m_expectedAuth.isEmpty() || request.header("Proxy-Authorization") == m_expectedAuth);
    if (!ok)
        ++m_demands;
    return ok;
}

QList<FakeRequest> FakeProxy::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QList<QByteArray> FakeProxy::requestLines() const
{
    QMutexLocker lock(&m_mutex);
    QList<QByteArray> out;
    for (const auto& r : m_log)
        out << r.requestLine;
    return out;
}

int FakeProxy::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_log.size());
}

int FakeProxy::authDemands() const
{
    QMutexLocker lock(&m_mutex);
    return m_demands;
}

void FakeProxy::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
    m_demands = 0;
}

bool FakeProxy::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testsupport

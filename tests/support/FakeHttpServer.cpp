/*
 * Runs a scripted HTTP/1.1 server on loopback for tests. A ListenerThread puts a FakeServerWorker
 * on its own thread, where each socket buffers bytes, cuts out whole requests with
 * http::takeRequest, logs them, and asks the owning FakeHttpServer for a reply. The owner matches
 * the exact target, then the path, then a fallback, and otherwise gives 404; it may also turn a
 * Range request into 206. The worker writes each reply in the shape its flags choose. m_mutex
 * guards routes and the connection counter, because the test thread edits them while the server
 * thread reads them.
 */
#include "FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/socket.h>

namespace testsupport {

// ---- requests and responses ----

QByteArray FakeRequest::header(const QByteArray& name) const
{
    // Returns the first match, compared case-insensitively. A missing header gives an empty array,
    // so use hasHeader to tell absent from empty.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

bool FakeRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QUrl FakeRequest::url() const
{
    return QUrl::fromEncoded(target);
}

QString FakeRequest::path() const
{
    const QByteArray t = http::originForm(target);
    const int q = t.indexOf('?');
    return QString::fromLatin1(q < 0 ? t : t.left(q));
}

FakeResponse::FakeResponse(int status_, QByteArray body_, RawHeaders headers_)
    : status(status_), headers(std::move(headers_)), body(std::move(body_))
{
}

FakeResponse& FakeResponse::header(const QByteArray& name, const QByteArray& value)
{
    // Appends rather than replaces, so giving a name twice sends it twice. Returns *this so calls
    // can be chained.
    headers.append({name, value});
    return *this;
}

FakeResponse FakeResponse::redirect(int status, const QString& location)
{
    FakeResponse r(status, QByteArray("moved"));
    r.header("Location", location.toUtf8());
    return r;
}

FakeResponse FakeResponse::silent()
{
    FakeResponse r;
    // With neverAnswer set, process marks the connection busy and never writes anything on it.
    r.neverAnswer = true;
    return r;
}

FakeResponse FakeResponse::dropped()
{
    FakeResponse r;
    r.dropConnection = true;
    return r;
}

FakeResponse FakeResponse::delayed(int delayMs, QByteArray body, int status)
{
    FakeResponse r(status, std::move(body));
    r.delayMs = delayMs;
    return r;
}

FakeResponse FakeResponse::cutShort(const QByteArray& sent, qint64 claimedLength, int status, const RawHeaders& headers)
{
    FakeResponse r(status, sent, headers);
    // The header claims claimedLength, but raw carries only the sent bytes, serialized with
    // Connection: close. For example, sent 10 and claimed 100 means the client reads headers for
    // 100 bytes, gets 10, and then answer closes the connection.
    r.header("Content-Length", QByteArray::number(claimedLength));
    r.raw = http::serialize(r, false);
    return r;
}

FakeResponse FakeResponse::resetMidBody(const QByteArray& sent, qint64 claimedLength, int status,
                                        const RawHeaders& headers)
{
    FakeResponse r = cutShort(sent, claimedLength, status, headers);
    // Same bytes, but answer ends the connection with a reset 100 ms later instead of a normal
    // close.
    r.resetAfterRaw = true;
    return r;
}

FakeResponse FakeResponse::headersThenNothing(const RawHeaders& headers, qint64 claimedLength, int status)
{
    FakeResponse r = cutShort(QByteArray(), claimedLength, status, headers);
    // Sends only the head. holdAfterRaw keeps the socket open with nothing more to come.
    r.holdAfterRaw = true;
    return r;
}

FakeResponse FakeResponse::streamedBody(const QByteArray& body)
{
    // A fixed-length stream without chunking whose pieces come from body instead of 'x' filler.
    FakeResponse r = streamed(body.size(), false);
    r.body = body;
    return r;
}

FakeResponse FakeResponse::chunked(const QByteArray& body)
{
    FakeResponse r;
    r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Chunks are 64 KiB with hex sizes. For example, 100000 bytes give a chunk of size "10000"
    // (65536) and then one of "86a0" (34464).
    for (qsizetype at = 0; at < body.size(); at += 64 * 1024) {
        const QByteArray piece = body.mid(at, 64 * 1024);
        r.raw += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    r.raw += "0\r\n\r\n";
    return r;
}

FakeResponse FakeResponse::paced(const QByteArray& body, int bytesPerSecond)
{
    FakeResponse r;
    r.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
            body;
    // pace divides this rate over 100 ms ticks.
    r.rawBytesPerSecond = bytesPerSecond;
    return r;
}

FakeResponse FakeResponse::streamed(qint64 size, bool chunked)
{
    FakeResponse r;
    // A size of zero or more selects the streaming path in answer and rules out keep-alive.
    r.streamSize = size;
    r.streamChunked = chunked;
    return r;
}

FakeResponse FakeResponse::pictureStream(const QList<QByteArray>& pictures, int everyMs, int count,
                                         const QByteArray& type)
{
    FakeResponse r;
    r.parts = pictures;
    r.partType = type;
    r.partEveryMs = everyMs;
    // count may be larger than the number of pictures, since streamParts cycles through them.
    r.partCount = count;
    return r;
}

FakeResponse FakeResponse::chunkedThenStop(const QList<QByteArray>& chunks, int status)
{
    FakeResponse r(status, QByteArray());
    // There is no terminating zero chunk. answer closes the connection after writing raw, so the
    // chunked body ends unfinished.
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + ' ' + http::reasonPhrase(status) +
                     "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const QByteArray& chunk : chunks)
        raw += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    r.raw = raw;
    return r;
}

namespace http {

QByteArray originForm(const QByteArray& target)
{
    // A target already in origin form is returned unchanged.
    if (target.startsWith('/'))
        return target;
    const int scheme = target.indexOf("://");
    const int slash = scheme < 0 ? -1 : target.indexOf('/', scheme + 3);
    if (slash >= 0)
        return target.mid(slash);
    const int query = target.indexOf('?', scheme < 0 ? 0 : scheme + 3);
    return query < 0 ? QByteArray("/") : "/" + target.mid(query);
}

bool parseRequestHead(const QByteArray& head, FakeRequest* out)
{
    // Splits on '\n' and trims each line, which also removes the '\r' of CRLF.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    out->requestLine = lines.first().trimmed();
    const QList<QByteArray> parts = out->requestLine.split(' ');
    // The request line must be exactly method, target and version separated by single spaces.
    if (parts.size() != 3)
        return false;
    out->method = parts[0];
    out->target = parts[1];
    out->version = parts[2];
    out->headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        // A header line with no colon, or starting with one, makes the whole head malformed.
        if (colon <= 0)
            return false;
        out->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

Take takeRequest(QByteArray& buffer, FakeRequest* out)
{
    // The head ends at the first blank line. A missing or unreadable Content-Length counts as 0.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return Take::Incomplete;
    if (!parseRequestHead(buffer.left(end), out))
        return Take::Malformed;
    const int length = out->header("Content-Length").toInt();
    // The buffer is cut only once the whole body has arrived, so pipelined requests stay for the
    // next call. For example, a 50-byte head with Content-Length 5 needs 59 bytes.
    if (buffer.size() < end + 4 + length)
        return Take::Incomplete;
    out->body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return Take::Complete;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Codes not listed get the generic phrase "Status".
        return "Status";
    }
}

QByteArray serialize(const FakeResponse& r, bool keepAlive)
{
    // A custom reason replaces the standard phrase. Content-Length and Connection are added only
    // if the response has not set them. The body is appended as it is even when a set
    // Content-Length disagrees, which is how cutShort makes short bodies.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' +
                     (r.reason.isEmpty() ? reasonPhrase(r.status) : r.reason) + "\r\n";
    bool hasLength = false;
    bool hasConnection = false;
    for (const auto& h : r.headers) {
        hasLength |= h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        hasConnection |= h.first.compare("Connection", Qt::CaseInsensitive) == 0;
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    if (!hasConnection)
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    out += r.body;
    return out;
}

} // namespace http

// ---- shared by the fakes ----

void RequestLog::append(const FakeRequest& request)
{
    // The server thread appends while the test thread reads, hence the lock in every method.
    QMutexLocker lock(&m_mutex);
    m_log.append(request);
}

QList<FakeRequest> RequestLog::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QList<QByteArray> RequestLog::requestLines() const
{
    QMutexLocker lock(&m_mutex);
    QList<QByteArray> out;
    for (const auto& r : m_log)
        out << r.requestLine;
    return out;
}

int RequestLog::count(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    // An empty path counts every request; otherwise it compares with FakeRequest::path, which
    // ignores the query.
    if (path.isEmpty())
        return int(m_log.size());
    int n = 0;
    for (const auto& r : m_log)
        n += r.path() == path ? 1 : 0;
    return n;
}

void RequestLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

// Runs the caller's event loop while polling about once a millisecond, so queued work on that
// thread keeps moving. Returns false once timeoutMs passes.
bool RequestLog::waitFor(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (this->count() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

quint16 ListenerWorker::listen()
{
    // Port 0 lets the system pick a free port. A return of 0 tells ListenerThread that listening
    // failed.
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return 0;
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            // Sockets are parented to the worker so shutdown can find every one of them with
            // findChildren.
            s->setParent(this);
            accept(s);
        }
    });
    return m_server->serverPort();
}

void ListenerWorker::shutdown()
{
    // Aborts before deleting so no socket tries a graceful close during teardown; this runs on the
    // worker's thread.
    const auto sockets = findChildren<QTcpSocket*>();
    for (QTcpSocket* s : sockets)
        s->abort();
    qDeleteAll(sockets);
    delete m_server;
    m_server = nullptr;
}

ListenerThread::ListenerThread(ListenerWorker* worker, const QString& name) : m_worker(worker)
{
    // The worker moves before the thread starts. The blocking queued call runs listen on the new
    // thread and makes the constructor wait for the port.
    m_thread = new QThread;
    m_thread->setObjectName(name);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
    if (m_port == 0) // asserts vanish in the release builds the tests run in
        qFatal("%s: no local port to listen on", qPrintable(name));
}

ListenerThread::~ListenerThread()
{
    // shutdown runs on the worker's thread, where the sockets live. The worker is deleted only
    // after that thread has stopped.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

// ---- the server thread ----

class FakeServerWorker : public ListenerWorker {
public:
    explicit FakeServerWorker(FakeHttpServer* owner) : m_owner(owner) {}

protected:
    struct Conn {
        QByteArray buffer;
        int serial = 0;
        // Shared through a shared_ptr by the readyRead handler and any delayed timer, so whichever
        // runs last keeps it alive.
        bool busy = false; // an answer is pending (delayed or held)
    };

    void accept(QTcpSocket* s) override
    {
        auto conn = std::make_shared<Conn>();
        // Connections are numbered from 1 in accept order, and every request on a connection is
        // stamped with its number.
        conn->serial = m_owner->nextConnection();
        connect(s, &QTcpSocket::readyRead, this, [this, s, conn] {
            conn->buffer += s->readAll();
            process(s, conn);
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    void process(QTcpSocket* s, const std::shared_ptr<Conn>& conn)
    {
        // Handles pipelined requests one after another. busy stops parsing while a reply is
        // pending, so answers keep their order.
        while (!conn->busy) {
            FakeRequest req;
            const http::Take took = http::takeRequest(conn->buffer, &req);
            if (took == http::Take::Incomplete)
                return;
            if (took == http::Take::Malformed) {
                // A malformed head gets a 400 and the connection closes, leaving any further
                // buffered bytes unread.
                s->write(http::serialize(FakeResponse(400, "bad request"), false));
                s->disconnectFromHost();
                return;
            }
            req.connection = conn->serial;
            m_owner->m_log.append(req);

            const FakeResponse resp = m_owner->respond(req);
            if (resp.neverAnswer) {
                conn->busy = true; // held until the client gives up or the server ends
                return;
            }
            // Only plain serialized replies may keep the connection. A client's "Connection:
            // close" ends it, and HTTP/1.0 needs an explicit keep-alive; for example, an HTTP/1.0
            // request without that header closes after its reply.
            const bool keepAlive =
                !resp.close && !resp.dropConnection && resp.raw.isEmpty() && resp.streamSize < 0 &&
                resp.parts.isEmpty() && req.header("Connection").compare("close", Qt::CaseInsensitive) != 0 &&
                (req.version == "HTTP/1.1" || req.header("Connection").compare("keep-alive", Qt::CaseInsensitive) == 0);
            if (resp.delayMs > 0) {
                conn->busy = true;
                QPointer<QTcpSocket> guard(s);
                // The guard skips the answer if the socket was deleted meanwhile. After answering,
                // busy clears and any requests buffered during the delay are processed.
                QTimer::singleShot(resp.delayMs, this, [this, guard, conn, resp, keepAlive] {
                    if (!guard)
                        return;
                    answer(guard, resp, keepAlive);
                    conn->busy = false;
                    if (keepAlive)
                        process(guard, conn);
                });
                return;
            }
            answer(s, resp, keepAlive);
            // Without keep-alive, further buffered requests are not answered.
            if (!keepAlive)
                return;
        }
    }

    void answer(QTcpSocket* s, const FakeResponse& resp, bool keepAlive)
    {
        // The checks run in a fixed order: drop, stream, paced raw, parts, raw, then plain. A
        // response with several flags takes the first that applies.
        if (resp.dropConnection) {
            s->abort();
            return;
        }
        if (resp.streamSize >= 0) {
            stream(s, resp);
            return;
        }
        if (!resp.raw.isEmpty() && resp.rawBytesPerSecond > 0) {
            // For example, 1000 bytes per second means 100 bytes every 100 ms tick. Rates under 10
            // still send 1 byte per tick.
            pace(s, resp.raw, qMax(1, resp.rawBytesPerSecond / 10));
            return;
        }
        if (!resp.parts.isEmpty()) {
            streamParts(s, resp);
            return;
        }
        if (!resp.raw.isEmpty()) {
            s->write(resp.raw);
            if (resp.holdAfterRaw)
                return;
            if (!resp.resetAfterRaw) {
                s->disconnectFromHost();
                return;
            }
            // Let the bytes reach the client first, then reset: a zero linger turns the close into RST.
            s->flush();
            QPointer<QTcpSocket> guard(s);
            QTimer::singleShot(100, s, [guard] {
                if (!guard)
                    return;
                // Linger on with a zero timeout.
                const linger off{1, 0};
                ::setsockopt(int(guard->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off, sizeof off);
                guard->abort();
            });
            return;
        }
        s->write(http::serialize(resp, keepAlive));
        if (!keepAlive)
            s->disconnectFromHost();
    }

    // raw a piece every tenth of a second, then the close; a client that went stops it.
    void pace(QTcpSocket* s, const QByteArray& raw, int piece)
    {
        // The timer and shared offset are parented to and kept by the socket, so they go with it.
        auto* timer = new QTimer(s);
        auto at = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, s, [s, raw, piece, at, timer] {
            if (s->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            s->write(raw.mid(*at, piece));
            *at += piece;
            if (*at >= raw.size()) {
                timer->stop();
                s->disconnectFromHost();
            }
        });
        timer->start(100);
    }

    // Writes the body a piece at a time whenever the socket's queue runs low, then closes.
    void stream(QTcpSocket* s, const FakeResponse& resp)
    {
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + http::reasonPhrase(resp.status) + "\r\n";
        for (const auto& h : resp.headers)
            head += h.first + ": " + h.second + "\r\n";
        // With streamInHead, the body bytes are written straight after "X-Endless: ", so the head
        // never ends.
        if (resp.streamInHead)
            head += "X-Endless: ";
        else
            head += resp.streamChunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n";
        s->write(head);
        auto left = std::make_shared<qint64>(resp.streamSize);
        const bool chunked = resp.streamChunked && !resp.streamInHead;
        const QByteArray body = resp.body; // its bytes, where it has any; else 'x's
        auto more = [this, s, left, chunked, body, size = resp.streamSize] {
            constexpr qint64 kPiece = 64 * 1024;
            // Keeps at most 256 KiB queued and refills on each bytesWritten. Pieces come from
            // offset size - left; for example, size 100000 with 34464 left starts at 65536.
            while (*left > 0 && s->bytesToWrite() < 4 * kPiece) {
                const qint64 n = qMin(*left, kPiece);
                const QByteArray piece = body.isEmpty() ? QByteArray(n, 'x') : body.mid(size - *left, n);
                s->write(chunked ? QByteArray::number(n, 16) + "\r\n" + piece + "\r\n" : piece);
                *left -= n;
                // Counts bytes as they are queued, atomically, for reading from the test thread.
                m_owner->m_streamed.fetchAndAddRelaxed(n);
            }
            // Closes only after everything queued has been written. Setting left to -1 stops later
            // bytesWritten calls from ending the stream again.
            if (*left == 0 && s->bytesToWrite() == 0) {
                *left = -1;
                if (chunked)
                    s->write("0\r\n\r\n");
                s->disconnectFromHost();
            }
        };
        connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }

    // A part now, and the next one a while later, until all have gone.
    void streamParts(QTcpSocket* s, const FakeResponse& resp)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + http::reasonPhrase(resp.status) +
                          "\r\nContent-Type: multipart/x-mixed-replace; boundary=part\r\n";
        for (const auto& h : resp.headers)
            head += h.first + ": " + h.second + "\r\n";
        s->write(head + "Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
        auto sent = std::make_shared<int>(0);
        auto* clock = new QTimer(s);
        const auto next = [s, resp, sent, clock] {
            if (*sent >= resp.partCount) {
                clock->stop();
                s->write("--part--\r\n");
                s->disconnectFromHost();
                return;
            }
            // Parts are used in a cycle; two pictures with count 5 send 0, 1, 0, 1, 0.
            const QByteArray& part = resp.parts.at(*sent % resp.parts.size());
            s->write("--part\r\nContent-Type: " + resp.partType +
                     "\r\nContent-Length: " + QByteArray::number(part.size()) + "\r\n\r\n" + part + "\r\n");
            ++*sent;
        };
        connect(clock, &QTimer::timeout, s, next);
        // The first part goes out at once and the rest every partEveryMs. After partCount parts,
        // the closing boundary is sent and the connection closes.
        next();
        clock->start(resp.partEveryMs);
    }

    FakeHttpServer* m_owner;
};

// ---- the test-side object ----

FakeHttpServer::FakeHttpServer()
    : m_listener(std::make_unique<ListenerThread>(new FakeServerWorker(this), QStringLiteral("FakeHttpServer")))
{
    // The port is cached here; ListenerThread has already stopped the process with qFatal if there
    // was none.
    m_port = m_listener->port();
}

// The listener goes first: its thread may still be answering through this object.
FakeHttpServer::~FakeHttpServer()
{
    m_listener.reset();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString FakeHttpServer::url(const QString& pathAndQuery) const
{
    return baseUrl() + pathAndQuery;
}

void FakeHttpServer::route(const QString& key, const FakeResponse& response)
{
    // The response is copied into the handler and returned the same way for every request. Reusing
    // a key replaces its handler.
    handler(key, [response](const FakeRequest&) { return response; });
}

void FakeHttpServer::route(const QString& key, int status, const QByteArray& body, const RawHeaders& headers)
{
    route(key, FakeResponse(status, body, headers));
}

void FakeHttpServer::handler(const QString& key, FakeHandler fn)
{
    // An existing key is replaced in place, so each key appears once and keeps its first position.
    QMutexLocker lock(&m_mutex);
    for (auto& r : m_routes) {
        if (r.first == key) {
            r.second = std::move(fn);
            return;
        }
    }
    m_routes.append({key, std::move(fn)});
}

void FakeHttpServer::setFallback(FakeHandler fn)
{
    QMutexLocker lock(&m_mutex);
    m_fallback = std::move(fn);
}

void FakeHttpServer::clearRoutes()
{
    QMutexLocker lock(&m_mutex);
    m_routes.clear();
    m_fallback = nullptr;
}

FakeResponse FakeHttpServer::respond(const FakeRequest& request)
{
    FakeHandler fn;
    {
        QMutexLocker lock(&m_mutex);
        // An exact target, query included, beats a path-only key. For example, a request for
        // "/a?x=1" picks the "/a?x=1" key over "/a".
        const QString exact = QString::fromLatin1(http::originForm(request.target));
        const QString path = request.path();
        for (const auto& r : m_routes)
            if (r.first == exact)
                fn = r.second;
        if (!fn)
            for (const auto& r : m_routes)
                if (r.first == path)
                    fn = r.second;
        if (!fn)
            fn = m_fallback;
    }
    // The handler runs after the lock is released, so it can call route or handler without
    // deadlocking.
    if (!fn)
        return FakeResponse(404, "<html><body>Not Found</body></html>");
    return withRange(request, fn(request));
}

// A whole body asked for from a byte on ("Range: bytes=N-" or "bytes=N-M") is sent from there, as
// web servers do; the movie player's seeks reopen the address that way.
FakeResponse FakeHttpServer::withRange(const FakeRequest& request, FakeResponse resp)
{
    const QByteArray range = request.header("Range").trimmed();
    // Ranges apply only to plain 200 replies with a body; raw, streamed, multipart, silent and
    // dropped replies are returned unchanged.
    if (!range.startsWith("bytes=") || resp.status != 200 || resp.body.isEmpty() || !resp.raw.isEmpty() ||
        resp.streamSize >= 0 || !resp.parts.isEmpty() || resp.neverAnswer || resp.dropConnection)
        return resp;
    for (const auto& h : resp.headers)
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
            h.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0)
            return resp; // a reply that shapes its own body is left as it is
    const QList<QByteArray> bounds = range.mid(6).split('-');
    bool ok = bounds.size() == 2;
    const qint64 size = resp.body.size();
    // With a 1000-byte body, "bytes=100-" gives 206 and "bytes 100-999/1000" with 900 bytes. A
    // suffix form like "bytes=-500" fails to parse and returns the whole reply.
    const qint64 first = ok ? bounds[0].toLongLong(&ok) : 0;
    qint64 last = size - 1;
    // An end past the body is clipped to size-1. A list such as "bytes=0-5,10-20" splits into
    // three bounds and returns the whole reply.
    if (ok && !bounds[1].isEmpty())
        last = std::min(size - 1, bounds[1].toLongLong(&ok));
    if (!ok || first < 0)
        return resp;
    if (first > last) {
        FakeResponse refused(416, QByteArray());
        refused.headers.append({"Content-Range", "bytes */" + QByteArray::number(size)});
        return refused;
    }
    resp.status = 206;
    resp.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                              QByteArray::number(size)});
    resp.body = resp.body.mid(first, last - first + 1);
    return resp;
}

int FakeHttpServer::nextConnection()
{
    QMutexLocker lock(&m_mutex);
    // Pre-incremented, so the first connection is 1.
    return ++m_connections;
}

int FakeHttpServer::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

} // namespace testsupport

#pragma once
// A local HTTP/1.1 server for tests: listens on 127.0.0.1 (a free port) and answers from canned
// routes. It runs in a thread of its own, so a test on the GUI thread may call a blocking fetch
// while the server answers. Every request is logged with its raw request line and headers.
//
//   testsupport::FakeHttpServer server;
//   server.route("/page", 200, "<html>hi</html>");
//   server.route("/old", testsupport::FakeResponse::redirect(301, server.url("/page")));
//   server.route("/slow", testsupport::FakeResponse::silent());           // never answers
//   server.handler("/echo", [](const testsupport::FakeRequest& r) { return testsupport::FakeResponse(200, r.target);
//   }); getURLSource(server.url("/page"), ...); server.requests().last().header("Host");
#include <QAtomicInteger>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QThread;

namespace testsupport {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as it arrived.
struct FakeRequest {
    QByteArray requestLine; // e.g. "GET /a?b=1 HTTP/1.1"
    QByteArray method;
    QByteArray target; // the request target exactly as sent (origin form or absolute URI)
    QByteArray version;
    RawHeaders headers; // in the order sent, names as sent
    QByteArray body;    // by Content-Length, if any
    int connection = 0; // serial number of the TCP connection that carried it (keep-alive shows)

    QByteArray header(const QByteArray& name) const; // first value, name compared ignoring case
    bool hasHeader(const QByteArray& name) const;
    QString path() const; // the target's path, percent-encoding kept
    QUrl url() const;     // the target as a URL (relative for origin form)
};

// What the server answers. Content-Length is added unless the headers name one.
struct FakeResponse {
    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    RawHeaders headers;
    QByteArray body;
    int delayMs = 0;             // wait this long before answering
    bool neverAnswer = false;    // keep the connection open and never send anything
    bool dropConnection = false; // close the connection without an answer
    bool close = false;          // close the connection after the answer (else keep-alive as asked)
    QByteArray raw;              // when set: sent byte for byte instead of the answer, then the connection closes
    bool resetAfterRaw = false;  // ...with a reset (RST) a moment later instead of an orderly close
    bool holdAfterRaw = false;   // ...or held open, and nothing more is sent
    int rawBytesPerSecond = 0;   // ...sent at this pace (a tenth of a second's worth at a time), else at once
    qint64 streamSize = -1;      // when set: a body of this many bytes, made up as the client takes it
    bool streamChunked = true;   // ...sent chunked, else read until the connection closes
    bool streamInHead = false;   // ...sent as one header line that never ends
    QList<QByteArray> parts;     // when set: a multipart/x-mixed-replace answer of these parts, in turn,
    QByteArray partType;         // ...each of this type,
    int partEveryMs = 0;         // ...one every so many milliseconds,
    int partCount = 0;           // ...until this many have gone; then the connection closes

    FakeResponse() = default;
    FakeResponse(int status, QByteArray body, RawHeaders headers = {});
    FakeResponse& header(const QByteArray& name, const QByteArray& value);

    static FakeResponse redirect(int status, const QString& location);
    static FakeResponse silent();  // neverAnswer
    static FakeResponse dropped(); // dropConnection
    static FakeResponse delayed(int delayMs, QByteArray body, int status = 200);
    // Replies that break off: the head (status, headers) promises claimedLength bytes, sent
    // arrive, then the connection closes (cutShort) or is reset (resetMidBody).
    static FakeResponse cutShort(const QByteArray& sent, qint64 claimedLength, int status = 200,
                                 const RawHeaders& headers = {});
    static FakeResponse resetMidBody(const QByteArray& sent, qint64 claimedLength, int status = 200,
                                     const RawHeaders& headers = {});
    // A body of size bytes without Content-Length, written only as fast as the client reads it,
    // so a huge one costs the server no memory; FakeHttpServer::bytesStreamed() counts what went.
    static FakeResponse streamed(qint64 size, bool chunked = true);
    // body, without a length, until the close, written only as fast as the client reads it: a fake
    // host that sends many large pictures at once holds none of them in its own memory.
    static FakeResponse streamedBody(const QByteArray& body);
    // The head arrives (status, headers, a Content-Length of claimedLength) and then nothing: the
    // connection is held open until the client gives up or the server ends.
    static FakeResponse headersThenNothing(const RawHeaders& headers = {}, qint64 claimedLength = 1000000,
                                           int status = 200);
    // A camera's moving picture: a multipart/x-mixed-replace answer that sends the pictures in turn,
    // one every everyMs, count of them in all (a bounded stream), then closes.
    static FakeResponse pictureStream(const QList<QByteArray>& pictures, int everyMs, int count,
                                      const QByteArray& type = "image/jpeg");
    // A chunked body whose chunks arrive and whose closing zero-size chunk never does.
    static FakeResponse chunkedThenStop(const QList<QByteArray>& chunks, int status = 200);
    // A whole 200 reply of body sent in chunks of 64 KB, without a Content-Length.
    static FakeResponse chunked(const QByteArray& body);
    // A whole 200 reply of body with its Content-Length, sent at bytesPerSecond.
    static FakeResponse paced(const QByteArray& body, int bytesPerSecond);
};

using FakeHandler = std::function<FakeResponse(const FakeRequest&)>;

// The log of requests a fake received, safe to read from the test while the fake appends.
class RequestLog {
public:
    void append(const FakeRequest& request);
    QList<FakeRequest> requests() const;
    QList<QByteArray> requestLines() const;
    int count(const QString& path = QString()) const; // all requests, or those of one path
    void clear();
    // Spins the caller's event loop until count requests have arrived in all; false on time-out.
    bool waitFor(int count, int timeoutMs) const;

private:
    mutable QMutex m_mutex;
    QList<FakeRequest> m_log;
};

// The listening side of a fake: a QTcpServer on 127.0.0.1 (a free port). It lives on the fake's
// own thread; every connection (and whatever the fake opens itself) is its child.
class ListenerWorker : public QObject {
public:
    quint16 listen(); // 0 when no port could be had
    void shutdown();  // aborts every connection, also held ones

protected:
    virtual void accept(QTcpSocket* socket) = 0; // on the fake's thread, socket already a child

private:
    QTcpServer* m_server = nullptr;
};

// Runs a worker in a thread of its own, so a test may block its thread in a fetch while the fake
// answers. Listening when the constructor returns; the destructor closes every connection and
// stops the thread.
class ListenerThread {
public:
    ListenerThread(ListenerWorker* worker, const QString& name); // takes the worker
    ~ListenerThread();
    ListenerThread(const ListenerThread&) = delete;
    ListenerThread& operator=(const ListenerThread&) = delete;
    quint16 port() const { return m_port; }

private:
    QThread* m_thread = nullptr;
    ListenerWorker* m_worker = nullptr;
    quint16 m_port = 0;
};

class FakeServerWorker;

class FakeHttpServer {
public:
    FakeHttpServer();  // listening when the constructor returns
    ~FakeHttpServer(); // closes every connection, also held ones, and stops the thread
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    quint16 port() const { return m_port; }
    QString baseUrl() const;                        // "http://127.0.0.1:<port>"
    QString url(const QString& pathAndQuery) const; // baseUrl() + pathAndQuery ("/a?b=1")

    // A route key is a path ("/a": any query) or a path with its query ("/a?b=1": that target
    // only); the exact target wins over the path. Unknown targets get the fallback, else a 404.
    void route(const QString& key, const FakeResponse& response);
    void route(const QString& key, int status, const QByteArray& body, const RawHeaders& headers = {});
    // Handlers run on the server's thread; they must not touch widgets.
    void handler(const QString& key, FakeHandler handler);
    void setFallback(FakeHandler handler);
    void clearRoutes();

    QList<FakeRequest> requests() const { return m_log.requests(); }
    QList<QByteArray> requestLines() const { return m_log.requestLines(); }
    // All requests, or those of one path.
    int requestCount(const QString& path = QString()) const { return m_log.count(path); }
    int connectionCount() const;                                      // TCP connections accepted so far
    qint64 bytesStreamed() const { return m_streamed.loadRelaxed(); } // body bytes of streamed answers
    void clearLog() { m_log.clear(); }
    // Spins the caller's event loop until count requests have arrived in all; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 5000) const { return m_log.waitFor(count, timeoutMs); }

private:
    friend class FakeServerWorker;
    FakeResponse respond(const FakeRequest& request); // called on the server thread
    static FakeResponse withRange(const FakeRequest& request, FakeResponse resp);
    int nextConnection();

    mutable QMutex m_mutex;
    QList<QPair<QString, FakeHandler>> m_routes;
    FakeHandler m_fallback;
    RequestLog m_log;
    int m_connections = 0;
    QAtomicInteger<qint64> m_streamed = 0;
    quint16 m_port = 0;
    std::unique_ptr<ListenerThread> m_listener;
};

// Helpers shared with the proxy.
namespace http {
// "/path?query" of an origin-form or absolute-form request target.
QByteArray originForm(const QByteArray& target);
// Parses a request head (through the empty line); false when it is malformed.
bool parseRequestHead(const QByteArray& head, FakeRequest* out);
enum class Take { Incomplete, Malformed, Complete };
// Takes the first whole request (head, and a body by Content-Length) off the front of buffer.
Take takeRequest(QByteArray& buffer, FakeRequest* out);
QByteArray reasonPhrase(int status);
QByteArray serialize(const FakeResponse& response, bool keepAlive);
} // namespace http

} // namespace testsupport

#pragma once
// A local HTTP proxy for tests, on 127.0.0.1 (a free port) in a thread of its own. It takes
// absolute-URI requests ("GET http://127.0.0.1:1234/a HTTP/1.1"), forwards them to the named
// host (normally a FakeHttpServer) without the proxy's own headers, and relays the answer.
// It can demand Basic authentication: without the right "Proxy-Authorization" it answers 407
// with "Proxy-Authenticate: Basic". Every request it received is logged as it arrived.
//
//   testsupport::FakeProxy proxy;
//   proxy.requireAuth("joe", "secret");
//   ... fetch through 127.0.0.1:proxy.port() ...
//   proxy.requests().first().header("Proxy-Authorization");  // "Basic am9lOnNlY3JldA=="
#include "FakeHttpServer.h"

namespace testsupport {

class FakeProxyWorker;

class FakeProxy {
public:
    FakeProxy();
    ~FakeProxy();
    FakeProxy(const FakeProxy&) = delete;
    FakeProxy& operator=(const FakeProxy&) = delete;

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }

    // Forward only requests carrying "Proxy-Authorization: Basic base64(user:password)"; 407 else.
    void requireAuth(const QString& user, const QString& password);
    // Answer 407 to every request, whatever it carries.
    void alwaysDemandAuth(bool on = true);
    // Forward everything (the start state).
    void clearAuth();
    // Send every forwarded request to this host and port, whatever host its URI names, so tests
    // may use names that no resolver knows ("http://service.invalid/...").
    void setUpstream(const QString& host, quint16 port);

    QList<FakeRequest> requests() const { return m_log.requests(); } // as received, proxy headers included
    QList<QByteArray> requestLines() const { return m_log.requestLines(); }
    int requestCount() const { return m_log.count(); }
    int authDemands() const; // 407 answers sent so far
    void clearLog();
    bool waitForRequests(int count, int timeoutMs = 5000) const { return m_log.waitFor(count, timeoutMs); }

private:
    friend class FakeProxyWorker;
    // Decides on the server thread whether a request passes; records it.
    bool admit(const FakeRequest& request);
    QPair<QString, quint16> upstreamFor(const QUrl& url) const;

    mutable QMutex m_mutex;
    QByteArray m_expectedAuth; // empty: no authentication asked
    QString m_upstreamHost;    // empty: the host of the request's URI
    quint16 m_upstreamPort = 0;
    bool m_alwaysDemand = false;
    RequestLog m_log;
    int m_demands = 0;
    quint16 m_port = 0;
    std::unique_ptr<ListenerThread> m_listener;
};

} // namespace testsupport

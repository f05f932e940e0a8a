#pragma once
// A fake host in a process of its own: the canned answers of FakeHttpServer, served by a small
// helper program (support/fakehost) instead of a thread of the test. A test that loads its own
// process (many pictures read and decoded at once, the sanitizers' bookkeeping) slows a fake host
// on one of its threads with it, and the program then rightly takes it for a slow host; a real
// host is never slowed by the program that reads it. The helper is built without the sanitizers,
// as a real host would be, runs before the machine's other work where the system lets it (a real
// host's processor is not the one the tests load), and ends with the test's process.
//
//   testsupport::FakeHostProcess host({{"/photo", FakeResponse(200, photo)}});
//   QVERIFY2(host.started(), qPrintable(host.error()));
//   getURLSource(host.url("/photo?n=1"), ...);
#include "FakeHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class QProcess;

namespace testsupport {

using FakeRoutes = QList<QPair<QString, FakeResponse>>; // route keys as FakeHttpServer::route takes them

class FakeHostProcess {
public:
    // Listening when the constructor returns, unless started() says otherwise.
    explicit FakeHostProcess(const FakeRoutes& routes);
    ~FakeHostProcess(); // the helper ends, and every connection with it
    FakeHostProcess(const FakeHostProcess&) = delete;
    FakeHostProcess& operator=(const FakeHostProcess&) = delete;

    bool started() const { return m_port != 0; }
    QString error() const { return m_error; }       // why it did not start
    QString url(const QString& pathAndQuery) const; // "http://127.0.0.1:<port>" + pathAndQuery

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

// The routes as the helper reads them from its standard input: a 64-bit length, then the routes.
QByteArray encodeRoutes(const FakeRoutes& routes);
bool decodeRoutes(const QByteArray& bytes, FakeRoutes* routes);

} // namespace testsupport

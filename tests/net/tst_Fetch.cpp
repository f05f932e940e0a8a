#include "Compression.h"
#include "DialogRecorder.h"
#include "FakeHostProcess.h"
#include "FakeHttpServer.h"
#include "FakeProxy.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"

#include "app/modTessaly.h"
#include "net/PictureHttp.h"
#include "net/ProxyDemand.h"
#include "net/frmProxy.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

using modUsefulFunctions::getPictureSource;
using modUsefulFunctions::getURLSource;
using testsupport::FakeHttpServer;
using testsupport::FakeProxy;
using testsupport::FakeRequest;
using testsupport::FakeResponse;
using testsupport::pngBytes;

Q_DECLARE_METATYPE(testsupport::FakeResponse)

namespace {

const QString kTooMany = QStringLiteral("Connection Error - Too many redirects");
const QString kInfinite = QStringLiteral("Connection Error - Infinite redirects");
const QString kAuthRequired = QStringLiteral("Authentication Required");
const QString kAuthMessage =
    QStringLiteral("Your proxy requires authentication.  Please configure your proxy settings and try again.");
const QString kRejectedMessage = QStringLiteral(
    "Your proxy did not accept the user name and password.  Please check your proxy settings and try again.");

void setProxyPrefs(const QString& mode, const QString& server = QString(), const QString& port = QString(),
                   bool auth = false, const QString& user = QString(), const QString& password = QString())
{
    modTessaly::savePrefsData(QStringLiteral("iProxy"), mode);
    modTessaly::savePrefsData(QStringLiteral("sProxyServer"), server);
    modTessaly::savePrefsData(QStringLiteral("iProxyPort"), port);
    modTessaly::savePrefsData(QStringLiteral("bProxyAuth"), auth ? QStringLiteral("True") : QStringLiteral("False"));
    modTessaly::savePrefsData(QStringLiteral("sProxyUser"), user);
    modUsefulFunctions::saveProxyPassword(password);
}

// One fetch through a FetchGroup on this thread's event loop.
modUsefulFunctions::FetchResult groupFetch(const QString& url, int timeout)
{
    modUsefulFunctions::FetchGroup group;
    modUsefulFunctions::FetchResult got;
    QEventLoop loop;
    group.start(url, timeout, [&](const modUsefulFunctions::FetchResult& r) {
        got = r;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a hang fails the caller's checks
    loop.exec();
    return got;
}

void closeProxyWindow()
{
    if (frmProxy::exists())
        frmProxy::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_Fetch : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::DialogRecorder> m_dialogs;
    std::unique_ptr<FakeHttpServer> m_server;

    // A reply beyond the cap (/big, returned), one whose length is told twice (/two), one that
    // never answers (/silent) and a plain one after them (/a).
    QByteArray routeRefusedHeads()
    {
        const QByteArray big(4 * 1024 * 1024, 'b');
        m_server->route(QStringLiteral("/big"), 200, big);
        FakeResponse twoLengths;
        twoLengths.raw = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 9\r\nConnection: close\r\n\r\nhello";
        m_server->route(QStringLiteral("/two"), twoLengths);
        m_server->route(QStringLiteral("/silent"), FakeResponse::silent());
        m_server->route(QStringLiteral("/a"), 200, "a");
        return big;
    }

private slots:
    void init()
    {
        modUsefulFunctions::forgetProxyDemands(); // a proxy of an earlier test may have had the same port
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modUsefulFunctions::setSecretStoreEnabled(false);
        m_dialogs = std::make_unique<testsupport::DialogRecorder>();
        m_server = std::make_unique<FakeHttpServer>();
        setProxyPrefs(QStringLiteral("0"));
    }

    void cleanup()
    {
        closeProxyWindow();
        modUsefulFunctions::setReplyLimit(64LL * 1024 * 1024);
        modUsefulFunctions::setPictureLimit(4LL * 1024 * 1024);
        modUsefulFunctions::setPicturePixels(4096LL * 2048);
        m_server.reset();
        m_dialogs.reset();
        m_folder.reset();
    }

    void redirectChainStopsAfterTen_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("10 absolute") << 10 << false << QStringLiteral("the end");
        QTest::newRow("10 relative") << 10 << true << QStringLiteral("the end");
        QTest::newRow("11") << 11 << false << kTooMany;
    }
    void redirectChainStopsAfterTen()
    {
        QFETCH(int, hops);
        QFETCH(bool, relative);
        QFETCH(QString, expected);
        // /hop/N redirects to /hop/N-1; /hop/0 answers.
        m_server->route(QStringLiteral("/hop/0"), 200, "the end");
        const QString base = m_server->baseUrl();
        m_server->setFallback([base, relative](const FakeRequest& r) {
            const int n = r.path().section(QLatin1Char('/'), 2).toInt();
            const QString next = QStringLiteral("/hop/%1").arg(n - 1);
            static const int kinds[] = {301, 302, 303, 307, 308};
            return FakeResponse::redirect(kinds[n % 5], relative ? next : base + next);
        });
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/hop/%1").arg(hops))), expected);
        QCOMPARE(m_server->requestCount(), 11);
    }

    void redirectToItselfEndsAtOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location"); // %1: the base address
        QTest::newRow("same address") << 301 << "%1/loop";
        QTest::newRow("other letter case") << 301 << "%1/LOOP";
        QTest::newRow("relative") << 301 << "/loop";
        QTest::newRow("303") << 303 << "%1/loop";
        QTest::newRow("307 relative") << 307 << "/loop";
        QTest::newRow("308 other letter case") << 308 << "%1/LOOP";
    }
    void redirectToItselfEndsAtOnce()
    {
        QFETCH(int, status);
        QFETCH(QString, location);
        const QString path = QStringLiteral("/loop");
        if (location.contains(QLatin1String("%1")))
            location = location.arg(m_server->baseUrl());
        m_server->route(path, FakeResponse::redirect(status, location));
        QCOMPARE(getURLSource(m_server->url(path)), kInfinite);
        QCOMPARE(m_server->requestCount(), 1);
    }

    void errorStatusesReturnTheirBodies_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void errorStatusesReturnTheirBodies()
    {
        QFETCH(int, status);
        FakeResponse r(status, "<html>page of status " + QByteArray::number(status) + "</html>");
        r.header("Location", m_server->url(QStringLiteral("/elsewhere")).toUtf8());
        m_server->route(QStringLiteral("/page"), r);
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/page"))),
                 QStringLiteral("<html>page of status %1</html>").arg(status));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void failuresGiveConnectionError_data()
    {
        QTest::addColumn<QString>("address"); // %1: the base address
        QTest::newRow("silent server times out") << "%1/silent";
        QTest::newRow("answer after the time-out") << "%1/late";
        QTest::newRow("dropped connection") << "%1/drop";
        QTest::newRow("nobody listening") << "http://127.0.0.1:1/";
        QTest::newRow("file scheme") << "file:///etc/passwd";
        QTest::newRow("ftp scheme") << "ftp://127.0.0.1/x";
        QTest::newRow("redirect to a file") << "%1/tofile";
        QTest::newRow("307 to a file") << "%1/tofile307";
        QTest::newRow("redirect without Location") << "%1/nowhere";
        QTest::newRow("empty address") << "";
    }
    void failuresGiveConnectionError()
    {
        QFETCH(QString, address);
        m_server->route(QStringLiteral("/silent"), FakeResponse::silent());
        m_server->route(QStringLiteral("/drop"), FakeResponse::dropped());
        m_server->route(QStringLiteral("/late"), FakeResponse::delayed(3000, "late"));
        m_server->route(QStringLiteral("/tofile"), FakeResponse::redirect(302, QStringLiteral("file:///etc/passwd")));
        m_server->route(QStringLiteral("/tofile307"),
                        FakeResponse::redirect(307, QStringLiteral("file:///etc/passwd")));
        m_server->route(QStringLiteral("/nowhere"), 302, "gone");
        QCOMPARE(getURLSource(address.contains(QLatin1String("%1")) ? address.arg(m_server->baseUrl()) : address,
                              nullptr, 0, 1),
                 QStringLiteral("Connection Error"));
    }

    // The result value behind the texts: callers decide on kind and status, never on the text.
    void resultKindsTellReplyFromFailure_data()
    {
        using R = modUsefulFunctions::FetchResult;
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("demandingProxy");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("text");
        QTest::newRow("200 page") << "/ok" << 0 << false << int(R::Body) << 200 << true << true << "fine";
        QTest::newRow("404 page") << "/missing" << 0 << false << int(R::Body) << 404 << true << false << "no such";
        QTest::newRow("no answer") << "/drop" << 0 << false << int(R::Failed) << 0 << false << false
                                   << "Connection Error";
        QTest::newRow("cut short") << "/cut" << 0 << false << int(R::Cut) << 0 << false << false << "Connection Error";
        QTest::newRow("redirect followed") << "/moved" << 0 << false << int(R::Body) << 200 << true << true << "fine";
        QTest::newRow("redirect to itself")
            << "/self" << 0 << false << int(R::SelfRedirect) << 302 << true << false << kInfinite;
        QTest::newRow("one redirect too many")
            << "/moved" << 10 << false << int(R::TooDeep) << 301 << true << false << kTooMany;
        QTest::newRow("proxy wants credentials")
            << "/ok" << 0 << true << int(R::ProxyAuth) << 407 << true << false << kAuthRequired;
    }
    void resultKindsTellReplyFromFailure()
    {
        QFETCH(QString, path);
        QFETCH(int, depth);
        QFETCH(bool, demandingProxy);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, replied);
        QFETCH(bool, succeeded);
        QFETCH(QString, text);
        m_server->route(QStringLiteral("/ok"), 200, "fine");
        m_server->route(QStringLiteral("/missing"), 404, "no such");
        m_server->route(QStringLiteral("/drop"), FakeResponse::dropped());
        m_server->route(QStringLiteral("/cut"), FakeResponse::cutShort("half", 100));
        m_server->route(QStringLiteral("/self"), FakeResponse::redirect(302, m_server->url(QStringLiteral("/self"))));
        m_server->route(QStringLiteral("/moved"), FakeResponse::redirect(301, QStringLiteral("/ok")));
        std::unique_ptr<FakeProxy> proxy;
        if (demandingProxy) {
            proxy = std::make_unique<FakeProxy>();
            proxy->alwaysDemandAuth();
            setProxyPrefs(QStringLiteral("3"), proxy->host(), QString::number(proxy->port()));
        }
        const modUsefulFunctions::FetchResult r = modUsefulFunctions::fetch(m_server->url(path), nullptr, depth, 5);
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.status, status);
        QCOMPARE(r.replied(), replied);
        QCOMPARE(r.succeeded(), succeeded);
        QCOMPARE(r.text, text);
        // The text wrappers give the same text and status.
        int wrapped = -1;
        QCOMPARE(modUsefulFunctions::getURLSourceWithStatus(m_server->url(path), &wrapped, nullptr, depth, 5), text);
        QCOMPARE(wrapped, status);
        // So do fetches side by side (which start at depth 0).
        if (depth == 0) {
            const modUsefulFunctions::FetchResult side = groupFetch(m_server->url(path), 5);
            QCOMPARE(int(side.kind), kind);
            QCOMPARE(side.status, status);
            QCOMPARE(side.text, text);
        }
    }

    // A time-out is told apart from a refusal or a break: the server kept silent.
    void timeOutIsToldApart_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("silent") << "/silent" << true;
        QTest::newRow("connection dropped") << "/drop" << false;
        QTest::newRow("nobody listening") << "http://127.0.0.1:1/" << false;
        QTest::newRow("answered") << "/ok" << false;
    }
    void timeOutIsToldApart()
    {
        QFETCH(QString, url);
        QFETCH(bool, timedOut);
        m_server->route(QStringLiteral("/silent"), FakeResponse::silent());
        m_server->route(QStringLiteral("/drop"), FakeResponse::dropped());
        m_server->route(QStringLiteral("/ok"), 200, "fine");
        const QString address = url.startsWith(QLatin1Char('/')) ? m_server->url(url) : url;
        QCOMPARE(modUsefulFunctions::fetch(address, nullptr, 0, 1).timedOut, timedOut);
        QCOMPARE(groupFetch(address, 1).timedOut, timedOut);
    }

    // Every request of a group is on its way at once with its own clock: silent requests to a host
    // keep no other request of that host waiting.
    void groupAsksEveryRequestAtOnce()
    {
        m_server->route(QStringLiteral("/silent"), FakeResponse::silent());
        m_server->route(QStringLiteral("/pic"), 200, pngBytes(4, 4));
        modUsefulFunctions::FetchGroup group;
        int silentEnded = 0;
        QImage picture;
        for (int i = 0; i < 20; ++i)
            group.start(m_server->url(QStringLiteral("/silent")), 60,
                        [&](const modUsefulFunctions::FetchResult&) { ++silentEnded; });
        group.start(m_server->url(QStringLiteral("/pic")), 60,
                    [&](const modUsefulFunctions::FetchResult& r) { picture = modUsefulFunctions::pictureOf(r); });
        QVERIFY(m_server->waitForRequests(21, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(picture.size(), QSize(4, 4), 20000);
        QCOMPARE(group.underWay(), 20);
        // Ended by their owner, the silent ones tell nobody, and go at once.
        group.abortAll();
        QCOMPARE(group.underWay(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(silentEnded, 0);
    }

    void blanksAreSentEscaped()
    {
        m_server->route(QStringLiteral("/a%20b"), 200, "ok");
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/a b"))), QStringLiteral("ok"));
        const FakeRequest r = m_server->requests().first();
        QCOMPARE(r.requestLine, QByteArray("GET /a%20b HTTP/1.1"));
        QCOMPARE(r.header("Accept"), QByteArray("*/*"));
        QCOMPARE(r.header("Accept-Language"), QByteArray("en"));
        QCOMPARE(r.header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(!r.hasHeader("Cookie"));
    }

    // The cap holds however the body is framed: by its length, in chunks, until the close, or
    // packed small.
    void bodyBeyondTheLimitIsRefused_data()
    {
        QTest::addColumn<FakeResponse>("small");
        QTest::addColumn<FakeResponse>("big");
        auto untilClose = [](const QByteArray& body) {
            FakeResponse r;
            r.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
            return r;
        };
        auto gzip = [](const QByteArray& body) {
            return FakeResponse(200, testsupport::gzipped(body)).header("Content-Encoding", "gzip");
        };
        QTest::newRow("Content-Length") << FakeResponse(200, QByteArray(1000, 'a'))
                                        << FakeResponse(200, QByteArray(1001, 'a'));
        QTest::newRow("chunked") << FakeResponse::streamed(1000) << FakeResponse::streamed(1001);
        QTest::newRow("until the close") << untilClose(QByteArray(1000, 'a')) << untilClose(QByteArray(1001, 'a'));
        QTest::newRow("gzip unpacking beyond it") << gzip(QByteArray(1000, 'a')) << gzip(QByteArray(1001, 'a'));
    }
    void bodyBeyondTheLimitIsRefused()
    {
        QFETCH(FakeResponse, small);
        QFETCH(FakeResponse, big);
        modUsefulFunctions::setReplyLimit(1000);
        m_server->route(QStringLiteral("/small"), small);
        m_server->route(QStringLiteral("/big"), big);
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/small")), nullptr, 0, 5).size(), 1000);
        QCOMPARE(modUsefulFunctions::fetch(m_server->url(QStringLiteral("/big")), nullptr, 0, 5).kind,
                 modUsefulFunctions::FetchResult::Failed);
    }

    // The client takes no more of a body than it can hold: while the window's thread is busy
    // elsewhere, the server cannot push a huge body into memory ahead of the cap.
    void hugeBodyIsNotReadAheadOfTheCap()
    {
        modUsefulFunctions::setReplyLimit(1024 * 1024);
        FakeResponse endless = FakeResponse::streamed(1024LL * 1024 * 1024);
        endless.delayMs = 100;
        m_server->route(QStringLiteral("/huge"), endless);
        QTimer::singleShot(20, [] { QThread::msleep(600); });
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/huge")), nullptr, 0, 30),
                 QStringLiteral("Connection Error"));
        QVERIFY2(m_server->bytesStreamed() < 32 * 1024 * 1024, QByteArray::number(m_server->bytesStreamed()));
    }

    void bodyThatBreaksOffIsAConnectionError_data()
    {
        const QByteArray page = "<html>" + QByteArray(3000, 'x') + "</html>";
        QByteArray gzipHead("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
        // A third of a packed page still unpacks to the page's first part.
        const QByteArray lines = testsupport::numberedLines(3000);
        const QByteArray gzip = testsupport::gzipped(lines);
        const QByteArray deflate = testsupport::deflated(lines);
        const testsupport::RawHeaders gzipped{{"Content-Encoding", "gzip"}};
        const testsupport::RawHeaders deflated{{"Content-Encoding", "deflate"}};
        FakeResponse gzipUntilClose;
        gzipUntilClose.raw =
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n" + gzip.left(gzip.size() / 3);
        QTest::addColumn<FakeResponse>("response");
        QTest::newRow("a third of Content-Length") << FakeResponse::cutShort(page.left(1000), page.size());
        QTest::newRow("404 page cut") << FakeResponse::cutShort(page.left(1000), page.size(), 404);
        QTest::newRow("reset mid-body") << FakeResponse::resetMidBody(page.left(1000), page.size());
        QTest::newRow("gzip that does not unpack")
            << FakeResponse(200, gzipHead + QByteArray(200, '\xff')).header("Content-Encoding", "gzip");
        QTest::newRow("gzip cut, close") << FakeResponse::cutShort(gzip.left(gzip.size() / 3), gzip.size(), 200,
                                                                   gzipped);
        QTest::newRow("gzip cut, reset") << FakeResponse::resetMidBody(gzip.left(gzip.size() / 3), gzip.size(), 200,
                                                                       gzipped);
        QTest::newRow("deflate cut, close")
            << FakeResponse::cutShort(deflate.left(deflate.size() / 3), deflate.size(), 200, deflated);
        QTest::newRow("deflate cut, reset")
            << FakeResponse::resetMidBody(deflate.left(deflate.size() / 3), deflate.size(), 200, deflated);
        // No length to fall short of: only the stream itself shows it did not end.
        QTest::newRow("gzip cut, read until the close") << gzipUntilClose;
        QTest::newRow("an encoding we cannot unpack")
            << FakeResponse(200, QByteArray(200, '\x5b')).header("Content-Encoding", "br");
    }
    void bodyThatBreaksOffIsAConnectionError()
    {
        QFETCH(FakeResponse, response);
        m_server->route(QStringLiteral("/page"), response);
        int status = -1;
        QCOMPARE(
            modUsefulFunctions::getURLSourceWithStatus(m_server->url(QStringLiteral("/page")), &status, nullptr, 0, 5),
            QStringLiteral("Connection Error"));
        QCOMPARE(status, 0);
        QVERIFY(getPictureSource(m_server->url(QStringLiteral("/page")), nullptr, 0, 5).isNull());
    }

    // Content-Length headers that leave the body's end unknown make a broken reply, whatever the
    // client made of them; the same length named twice is fine.
    void contradictoryLengthIsABrokenReply_data()
    {
        QTest::addColumn<QByteArray>("lengthHeaders");
        QTest::addColumn<bool>("whole");
        QTest::newRow("two that differ") << QByteArray("Content-Length: 5\r\nContent-Length: 9\r\n") << false;
        QTest::newRow("two that differ, the longer first")
            << QByteArray("Content-Length: 9\r\nContent-Length: 5\r\n") << false;
        QTest::newRow("a list that differs") << QByteArray("Content-Length: 5, 9\r\n") << false;
        QTest::newRow("negative") << QByteArray("Content-Length: -5\r\n") << false;
        QTest::newRow("no number") << QByteArray("Content-Length: five\r\n") << false;
        QTest::newRow("the same twice") << QByteArray("Content-Length: 5\r\nContent-Length: 5\r\n") << true;
        QTest::newRow("one") << QByteArray("Content-Length: 5\r\n") << true;
    }
    void contradictoryLengthIsABrokenReply()
    {
        QFETCH(QByteArray, lengthHeaders);
        QFETCH(bool, whole);
        FakeResponse r;
        r.raw = "HTTP/1.1 200 OK\r\n" + lengthHeaders + "Connection: close\r\n\r\nhello";
        m_server->route(QStringLiteral("/page"), r);
        const auto got = modUsefulFunctions::fetch(m_server->url(QStringLiteral("/page")), nullptr, 0, 5);
        QCOMPARE(got.kind, whole ? modUsefulFunctions::FetchResult::Body : modUsefulFunctions::FetchResult::Cut);
        QCOMPARE(got.text, whole ? QStringLiteral("hello") : QStringLiteral("Connection Error"));
        QCOMPARE(got.status, whole ? 200 : 0);
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QCOMPARE(modUsefulFunctions::fetchToDevice(m_server->url(QStringLiteral("/page")), &device, 100, nullptr, 0, 5)
                     .succeeded(),
                 whole);
    }

    // A body written to a device has its own cap instead of the one for bodies held in memory;
    // only the final reply's body reaches the device, unpacked, and a broken one is still broken.
    void bodyIntoADevice()
    {
        modUsefulFunctions::setReplyLimit(1000);
        const QByteArray lines = testsupport::numberedLines(2000);
        QVERIFY(lines.size() > 5000);
        m_server->route(QStringLiteral("/plain"), 200, lines);
        m_server->route(QStringLiteral("/gzip"),
                        FakeResponse(200, testsupport::gzipped(lines)).header("Content-Encoding", "gzip"));
        FakeResponse movedWithBody = FakeResponse::redirect(302, QStringLiteral("/plain"));
        movedWithBody.body = "the redirect's own page";
        m_server->route(QStringLiteral("/moved"), movedWithBody);
        m_server->route(QStringLiteral("/streamed"), FakeResponse::streamed(lines.size() + 1));
        const QByteArray gzip = testsupport::gzipped(lines);
        m_server->route(QStringLiteral("/cut"), FakeResponse::cutShort(gzip.left(gzip.size() / 3), gzip.size(), 200,
                                                                       {{"Content-Encoding", "gzip"}}));
        m_server->route(QStringLiteral("/missing"), 404, "no such page");

        const struct {
            const char* path;
            modUsefulFunctions::FetchResult::Kind kind;
            int status;
            QByteArray held;
        } cases[] = {
            {"/plain", modUsefulFunctions::FetchResult::Body, 200, lines},
            {"/gzip", modUsefulFunctions::FetchResult::Body, 200, lines},
            {"/moved", modUsefulFunctions::FetchResult::Body, 200, lines},
            {"/streamed", modUsefulFunctions::FetchResult::Failed, 0, QByteArray()},
            {"/cut", modUsefulFunctions::FetchResult::Cut, 0, QByteArray()},
            {"/missing", modUsefulFunctions::FetchResult::Body, 404, "no such page"},
        };
        for (const auto& c : cases) {
            QBuffer device;
            device.open(QIODevice::WriteOnly);
            const auto got = modUsefulFunctions::fetchToDevice(m_server->url(QLatin1String(c.path)), &device,
                                                               lines.size(), nullptr, 0, 5);
            QCOMPARE(got.kind, c.kind);
            QCOMPARE(got.status, c.status);
            QVERIFY(got.body.isEmpty());
            QVERIFY(!got.deviceFailed);
            if (c.kind == modUsefulFunctions::FetchResult::Body)
                QCOMPARE(device.data(), c.held);
        }
        // The cap for memory is untouched by it.
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/plain")), nullptr, 0, 5),
                 QStringLiteral("Connection Error"));
    }

    // A compressed block a few kilobytes long can unpack to many megabytes: it reaches the device in
    // small pieces, never held whole in memory first.
    void packedBodyReachesTheDeviceInPieces()
    {
        class LargestWrite : public QIODevice {
        public:
            qint64 largest = 0;
            qint64 total = 0;

        protected:
            qint64 readData(char*, qint64) override { return -1; }
            qint64 writeData(const char*, qint64 size) override
            {
                largest = qMax(largest, size);
                total += size;
                return size;
            }
        };
        const qint64 unpacked = 64 << 20;
        const QByteArray packed = testsupport::gzipped(QByteArray(unpacked, '\0'));
        QVERIFY(packed.size() < 1 << 20); // arrives as one read of the reply
        m_server->route(QStringLiteral("/bomb"), FakeResponse(200, packed).header("Content-Encoding", "gzip"));
        LargestWrite device;
        device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const auto got =
            modUsefulFunctions::fetchToDevice(m_server->url(QStringLiteral("/bomb")), &device, unpacked, nullptr, 0, 5);
        QCOMPARE(got.kind, modUsefulFunctions::FetchResult::Body);
        QCOMPARE(device.total, unpacked);
        QVERIFY2(device.largest <= 64 * 1024, QByteArray::number(device.largest));
    }

    void deviceThatRefusesWritesEndsTheFetch()
    {
        m_server->route(QStringLiteral("/plain"), 200, testsupport::numberedLines(2000));
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("no /dev/full here");
        const auto got =
            modUsefulFunctions::fetchToDevice(m_server->url(QStringLiteral("/plain")), &full, 1 << 20, nullptr, 0, 5);
        QCOMPARE(got.kind, modUsefulFunctions::FetchResult::Failed);
        QVERIFY(got.deviceFailed);
        QCOMPARE(got.text, QStringLiteral("Connection Error"));
    }

    void wholeBodiesWithoutLengthOrCompressedArrive()
    {
        // Read until the server closes: complete by definition, as is a chunked body that ends.
        FakeResponse untilClose;
        untilClose.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it";
        FakeResponse chunked;
        chunked.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nall \r\n5\r\nof it\r\n0\r\n\r\n";
        // Packed although we asked for the body as it is: unpacked here.
        const QByteArray text("all of it");
        m_server->route(QStringLiteral("/close"), untilClose);
        m_server->route(QStringLiteral("/chunked"), chunked);
        m_server->route(QStringLiteral("/deflate"),
                        FakeResponse(200, testsupport::deflated(text)).header("Content-Encoding", "deflate"));
        m_server->route(QStringLiteral("/bare-deflate"),
                        FakeResponse(200, testsupport::deflated(text, true)).header("Content-Encoding", "deflate"));
        m_server->route(QStringLiteral("/gzip"),
                        FakeResponse(200, testsupport::gzipped("all ") + testsupport::gzipped("of it"))
                            .header("Content-Encoding", "gzip"));
        for (const char* path : {"/close", "/chunked", "/deflate", "/bare-deflate", "/gzip"})
            QCOMPARE(getURLSource(m_server->url(QLatin1String(path)), nullptr, 0, 5), QStringLiteral("all of it"));
    }

    // A whole gzip member is the body whatever a server puts after it (zeros, text), as gzip itself
    // reads it; only bytes that begin another member are unpacked, and a member cut short is still
    // a reply that broke off.
    void gzipMemberWithTrailingBytes_data()
    {
        const QByteArray lines = testsupport::numberedLines(300);
        const QByteArray member = testsupport::gzipped(lines);
        const QByteArray next = testsupport::gzipped("and more");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("text"); // empty: a reply that broke off
        QTest::newRow("trailing zeros") << member + QByteArray(512, '\0') << lines;
        QTest::newRow("trailing text") << member + "\r\n<!-- served in 3 ms -->\r\n" << lines;
        QTest::newRow("a lone magic byte") << member + "\x1f" << lines;
        QTest::newRow("magic byte, then text") << member + "\x1fxyz" << lines;
        QTest::newRow("a second member") << member + next << lines + "and more";
        QTest::newRow("member cut") << member.left(member.size() - 6) << QByteArray();
        QTest::newRow("second member cut") << member + next.left(next.size() / 2) << QByteArray();
    }
    void gzipMemberWithTrailingBytes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, text);
        m_server->route(QStringLiteral("/gzip"), FakeResponse(200, body).header("Content-Encoding", "gzip"));
        const auto got = modUsefulFunctions::fetch(m_server->url(QStringLiteral("/gzip")), nullptr, 0, 5);
        QCOMPARE(got.kind,
                 text.isEmpty() ? modUsefulFunctions::FetchResult::Cut : modUsefulFunctions::FetchResult::Body);
        if (!text.isEmpty())
            QCOMPARE(got.body, text);
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        const auto written =
            modUsefulFunctions::fetchToDevice(m_server->url(QStringLiteral("/gzip")), &device, 1 << 20, nullptr, 0, 5);
        QCOMPARE(written.kind, got.kind);
        QCOMPARE(written.received, qint64(body.size())); // as on the wire
        if (!text.isEmpty())
            QCOMPARE(device.data(), text);
    }

    void bodyKeepsItsCharacters()
    {
        m_server->route(QStringLiteral("/utf8"), 200, "caf\xc3\xa9\r\nline");
        m_server->route(QStringLiteral("/latin1"), 200, "caf\xe9");
        m_server->route(QStringLiteral("/named"),
                        FakeResponse(200, "caf\xe9").header("Content-Type", "text/html; charset=ISO-8859-1"));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/utf8"))), QStringLiteral("caf\u00e9\r\nline"));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/latin1"))), QStringLiteral("caf\u00e9"));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/named"))), QStringLiteral("caf\u00e9"));
    }

    void logShowsProxyLinesAndResult()
    {
        QPlainTextEdit log;
        m_server->route(QStringLiteral("/x"), 200, "body");
        getURLSource(m_server->url(QStringLiteral("/x")), &log);
        QCOMPARE(log.toPlainText(), QStringLiteral("Proxy: None\n\n\nbody\n"));

        // A followed redirect writes the nested fetch's lines first; the result stands once per level.
        log.clear();
        m_server->route(QStringLiteral("/r"), FakeResponse::redirect(302, QStringLiteral("/x")));
        getURLSource(m_server->url(QStringLiteral("/r")), &log);
        QCOMPARE(log.toPlainText(), QStringLiteral("Proxy: None\nProxy: None\n\n\nbody\n\n\nbody\n"));
    }

    void manualProxyCarriesCredentialsToTheProxyOnly_data()
    {
        QTest::addColumn<bool>("inJob");
        QTest::newRow("GUI thread") << false;
        QTest::newRow("background job") << true;
    }
    void manualProxyCarriesCredentialsToTheProxyOnly()
    {
        QFETCH(bool, inJob);
        FakeProxy proxy;
        proxy.requireAuth(QStringLiteral("joe"), QStringLiteral("s3cr\u00e9t:x"));
        setProxyPrefs(QStringLiteral("3"), proxy.host(), QString::number(proxy.port()), true, QStringLiteral("joe"),
                      QStringLiteral("s3cr\u00e9t:x"));
        m_server->route(QStringLiteral("/x"), 200, "through the proxy");
        QPlainTextEdit log;
        const QString url = m_server->url(QStringLiteral("/x"));
        QString result;
        if (inJob) {
            modUsefulFunctions::setSecretStoreEnabled(false); // forget the copy: the worker reads the store
            platform::Job job;
            QSignalSpy done(&job, &platform::Job::finished);
            job.start([&](platform::JobContext& ctx) {
                const QString text = getURLSource(url, &log);
                ctx.post([&, text] { result = text; });
            });
            QVERIFY(done.wait(10000));
        } else {
            result = getURLSource(url, &log);
        }
        QCOMPARE(result, QStringLiteral("through the proxy"));

        const QByteArray expected = "Basic " + QStringLiteral("joe:s3cr\u00e9t:x").toUtf8().toBase64();
        QVERIFY(proxy.requestCount() >= 1);
        const FakeRequest last = proxy.requests().last(); // a copy: the list is a temporary
        int sent = 0;
        for (const auto& h : last.headers)
            sent += h.first.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0 ? 1 : 0;
        QCOMPARE(sent, 1);
        QCOMPARE(last.header("Proxy-Authorization"), expected);
        QVERIFY(last.target.startsWith("http://127.0.0.1:"));
        QCOMPARE(proxy.authDemands(), 0); // sent with the first request
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(!m_server->requests().first().hasHeader("Proxy-Authorization"));
        // The log names the proxy but never the credentials.
        const QString text = log.toPlainText();
        QVERIFY(
            text.startsWith(QStringLiteral("Proxy Server: 127.0.0.1\nProxy Port: %1\nProxy Authorization: Basic ****\n")
                                .arg(proxy.port())));
        QVERIFY(!text.contains(QString::fromLatin1(expected.mid(6))));
        QVERIFY(!text.contains(QStringLiteral("s3cr")));
    }

    void proxyDemandSaysWhetherCredentialsWereRefused_data()
    {
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("told");
        QTest::newRow("wrong password") << true << "joe" << kRejectedMessage;
        QTest::newRow("no credentials set") << false << "" << kAuthMessage;
        QTest::newRow("authentication on, no user") << true << "" << kAuthMessage;
    }
    void proxyDemandSaysWhetherCredentialsWereRefused()
    {
        QFETCH(bool, auth);
        QFETCH(QString, user);
        QFETCH(QString, told);
        FakeProxy proxy;
        proxy.requireAuth(QStringLiteral("joe"), QStringLiteral("right"));
        setProxyPrefs(QStringLiteral("3"), proxy.host(), QString::number(proxy.port()), auth, user,
                      QStringLiteral("wrong"));
        m_server->route(QStringLiteral("/x"), 200, "never seen");
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/x")), nullptr, 0, 5), kAuthRequired);
        QCOMPARE(m_dialogs->texts(), QStringList{told});
        // A picture over TLS meets the same demand when the proxy will not open its tunnel: told
        // already.
        const modUsefulFunctions::FetchResult tunnel =
            groupFetch(QStringLiteral("https://127.0.0.1:%1/x").arg(m_server->port()), 5);
        QCOMPARE(tunnel.kind, modUsefulFunctions::FetchResult::ProxyAuth);
        QCOMPARE(tunnel.credentialsRejected, told == kRejectedMessage);
        QCOMPARE(m_dialogs->texts(), QStringList{told});
        QCOMPARE(m_server->requestCount(), 0);
    }

    // Without a proxy a 407 can only be the web server's own error page: no proxy prompt.
    void serverSending407WithoutAProxyIsAnErrorPage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("challenge");
        QTest::newRow("no proxy") << "0" << false;
        QTest::newRow("no proxy, with a challenge") << "0" << true;
        QTest::newRow("automatic, none for this machine") << "1" << true;
    }
    void serverSending407WithoutAProxyIsAnErrorPage()
    {
        QFETCH(QString, mode);
        QFETCH(bool, challenge);
        setProxyPrefs(mode);
        FakeResponse page(407, "<html>the server's own page</html>");
        if (challenge)
            page.header("Proxy-Authenticate", "Basic realm=\"x\"");
        m_server->route(QStringLiteral("/x"), page);
        const modUsefulFunctions::FetchResult r =
            modUsefulFunctions::fetch(m_server->url(QStringLiteral("/x")), nullptr, 0, 5);
        QCOMPARE(int(r.kind), int(modUsefulFunctions::FetchResult::Body));
        QCOMPARE(r.status, 407);
        QCOMPARE(r.text, QStringLiteral("<html>the server's own page</html>"));
        QCoreApplication::processEvents();
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(!frmProxy::exists());
    }

    void routesMatchTargetBeforePath()
    {
        m_server->route(QStringLiteral("/q?x=1"), 200, "exact");
        m_server->route(QStringLiteral("/q"), FakeResponse::delayed(50, "any query"));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/q?x=1"))), QStringLiteral("exact"));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/q?x=2"))), QStringLiteral("any query"));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/other"))),
                 QStringLiteral("<html><body>Not Found</body></html>"));
        QCOMPARE(m_server->requestCount(QStringLiteral("/q")), 2);
    }

    void credentialsStayHomeWithoutAProxy_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("server");
        QTest::newRow("manual without server") << "3"
                                               << "";
        QTest::newRow("none") << "0"
                              << "127.0.0.1";
        QTest::newRow("automatic") << "1"
                                   << "127.0.0.1";
        QTest::newRow("unknown mode") << "2"
                                      << "127.0.0.1";
    }
    void credentialsStayHomeWithoutAProxy()
    {
        QFETCH(QString, mode);
        QFETCH(QString, server);
        FakeProxy proxy;
        setProxyPrefs(mode, server, QString::number(proxy.port()), true, QStringLiteral("joe"), QStringLiteral("pw"));
        m_server->route(QStringLiteral("/x"), 200, "direct");
        QPlainTextEdit log;
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/x")), &log), QStringLiteral("direct"));
        QCOMPARE(proxy.requestCount(), 0);
        QVERIFY(!m_server->requests().first().hasHeader("Proxy-Authorization"));
        QVERIFY(!m_server->requests().first().hasHeader("Authorization"));
        QVERIFY(log.toPlainText().startsWith(QStringLiteral("Proxy: None\n")));
    }

    void automaticModeUsesTheDesktopProxyButNotForThisMachine()
    {
        FakeProxy proxy;
        proxy.setUpstream(QStringLiteral("127.0.0.1"), m_server->port());
        const QByteArray old = qgetenv("http_proxy");
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toLatin1());
        setProxyPrefs(QStringLiteral("1"), QString(), QString(), true, QStringLiteral("joe"), QStringLiteral("pw"));
        m_server->route(QStringLiteral("/x"), 200, "served");
        QPlainTextEdit log;
        const QString remote = getURLSource(QStringLiteral("http://remote.invalid/x"), &log, 0, 5);
        const QString local = getURLSource(m_server->url(QStringLiteral("/x")));
        if (old.isNull())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", old);

        QCOMPARE(proxy.requestLines(), QList<QByteArray>{"GET http://remote.invalid/x HTTP/1.1"});
        QVERIFY(!proxy.requests().first().hasHeader("Proxy-Authorization")); // the manual proxy's credentials
        QCOMPARE(remote, QStringLiteral("served"));
        QCOMPARE(m_server->requests().first().header("Host"), QByteArray("remote.invalid"));
        QVERIFY(log.toPlainText().startsWith(QStringLiteral("Proxy Server: 127.0.0.1\n")));
        QCOMPARE(local, QStringLiteral("served"));
    }

    void proxyDemandOnGuiThreadTellsAndOpensTheWindow()
    {
        FakeProxy proxy;
        proxy.alwaysDemandAuth();
        setProxyPrefs(QStringLiteral("3"), proxy.host(), QString::number(proxy.port()));
        m_server->route(QStringLiteral("/x"), 200, "never seen");

        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/x"))), kAuthRequired);
        QCOMPARE(m_dialogs->texts(), QStringList{kAuthMessage});
        QVERIFY(frmProxy::exists());
        QVERIFY(frmProxy::instance()->isVisible());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // Each demand of the proxy (the proxy refusing one set of settings) is told in one box, however
    // many fetches meet it and whenever: a job's loop of fetches and pictures meets it one after
    // the other. Other settings refused are another demand; a demand whose settings the user has
    // replaced before it could be told (typing a password while fetches still run) tells nothing.
    void eachProxyDemandIsToldOnce()
    {
        FakeProxy proxy;
        proxy.requireAuth(QStringLiteral("joe"), QStringLiteral("right"));
        setProxyPrefs(QStringLiteral("3"), proxy.host(), QString::number(proxy.port()));
        m_server->route(QStringLiteral("/pic"), 200, pngBytes(4, 4));
        m_server->route(QStringLiteral("/page"), 200, "through");
        // Fetches on a thread of their own, the GUI thread waiting for them without turning: what
        // they tell comes afterwards, in the order of the settings changed meanwhile.
        const auto inBackground = [&](int fetches) {
            QStringList texts;
            std::unique_ptr<QThread> worker(QThread::create([&] {
                for (int i = 0; i < fetches; ++i)
                    texts << getURLSource(m_server->url(QStringLiteral("/pic")), nullptr, 0, 5);
                for (int i = 0; i < fetches; ++i)
                    texts << (getPictureSource(m_server->url(QStringLiteral("/pic")), nullptr, 0, 5).isNull()
                                  ? kAuthRequired
                                  : QStringLiteral("a picture"));
            }));
            worker->start();
            worker->wait();
            return texts;
        };

        QCOMPARE(inBackground(3), QStringList(6, kAuthRequired));
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->texts(), QStringList{kAuthMessage});
        QVERIFY(frmProxy::exists() && frmProxy::instance()->isVisible());
        QCOMPARE(inBackground(1), QStringList(2, kAuthRequired)); // the same demand, told already
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->texts(), QStringList{kAuthMessage});
        // The user put Connection Settings away: the demand met afterwards is told again.
        frmProxy::instance()->close();
        QCOMPARE(inBackground(1), QStringList(2, kAuthRequired));
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->texts(), QStringList(2, kAuthMessage));
        QVERIFY(frmProxy::exists() && frmProxy::instance()->isVisible());

        // A wrong password is another demand, told once, as refused credentials.
        setProxyPrefs(QStringLiteral("3"), proxy.host(), QString::number(proxy.port()), true, QStringLiteral("joe"),
                      QStringLiteral("wrong"));
        QCOMPARE(inBackground(2), QStringList(4, kAuthRequired));
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->texts(), QStringList({kAuthMessage, kAuthMessage, kRejectedMessage}));

        // Refused while the user was still typing: by the time it could be told, the password is
        // another, and the one refused is asked of no one.
        setProxyPrefs(QStringLiteral("3"), proxy.host(), QString::number(proxy.port()), true, QStringLiteral("joe"),
                      QStringLiteral("ri"));
        QCOMPARE(inBackground(1), QStringList(2, kAuthRequired));
        modUsefulFunctions::saveProxyPassword(QStringLiteral("right"));
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->messages.size(), 3);
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/page")), nullptr, 0, 5), QStringLiteral("through"));

        // The refused settings in force again: refused again, and told, as they were not before.
        modUsefulFunctions::saveProxyPassword(QStringLiteral("ri"));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/page")), nullptr, 0, 5), kAuthRequired);
        QCOMPARE(m_dialogs->texts(), QStringList({kAuthMessage, kAuthMessage, kRejectedMessage, kRejectedMessage}));
    }

    void killedJobAbandonsItsDownload()
    {
        m_server->route(QStringLiteral("/silent"), FakeResponse::silent());
        platform::Job job;
        QString result;
        job.start([&](platform::JobContext&) {
            result = getURLSource(m_server->url(QStringLiteral("/silent")), nullptr, 0, 60);
        });
        QVERIFY(m_server->waitForRequests(1));
        job.kill();
        // Far below the 60-second time-out: the fetch noticed the cancel.
        QVERIFY(job.wait(10000));
        QCOMPARE(result, QStringLiteral("Connection Error"));
    }

    // A worker's fetch that we abort (refused at the reply's head for a length beyond the cap or one
    // that leaves the end unknown, or timed out) frees its request and the worker's manager at once,
    // while the thread still takes what they leave; the worker's next fetch gets a manager anew.
    void workerFetchRefusedAtItsHead()
    {
        const QByteArray big = routeRefusedHeads();
        platform::Job job;
        QList<int> kinds;
        QString after;
        QSignalSpy done(&job, &platform::Job::finished);
        job.start([&](platform::JobContext& ctx) {
            QBuffer device;
            device.open(QIODevice::WriteOnly);
            const QList<int> k{
                modUsefulFunctions::fetchToDevice(m_server->url(QStringLiteral("/big")), &device, big.size() / 4,
                                                  nullptr, 0, 5)
                    .kind,
                modUsefulFunctions::fetch(m_server->url(QStringLiteral("/two")), nullptr, 0, 5).kind,
                modUsefulFunctions::fetch(m_server->url(QStringLiteral("/silent")), nullptr, 0, 1).kind,
            };
            const QString next = getURLSource(m_server->url(QStringLiteral("/a")));
            ctx.post([&, k, next] {
                kinds = k;
                after = next;
            });
        });
        QVERIFY(done.wait(20000));
        using modUsefulFunctions::FetchResult;
        QCOMPARE(kinds, (QList<int>{FetchResult::Failed, FetchResult::Cut, FetchResult::Failed}));
        QCOMPARE(after, QStringLiteral("a"));
    }

    // The same on the window's thread: what each aborted request made is freed there too (the
    // sanitizer build reports it at the program's end otherwise).
    void windowFetchRefusedAtItsHead()
    {
        const QByteArray big = routeRefusedHeads();
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        const QList<int> kinds{
            modUsefulFunctions::fetchToDevice(m_server->url(QStringLiteral("/big")), &device, big.size() / 4, nullptr,
                                              0, 5)
                .kind,
            modUsefulFunctions::fetch(m_server->url(QStringLiteral("/two")), nullptr, 0, 5).kind,
            modUsefulFunctions::fetch(m_server->url(QStringLiteral("/silent")), nullptr, 0, 1).kind,
        };
        using modUsefulFunctions::FetchResult;
        QCOMPARE(kinds, (QList<int>{FetchResult::Failed, FetchResult::Cut, FetchResult::Failed}));
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/a"))), QStringLiteral("a"));
    }

    // A fetch made on the window's thread while another one there waits, and aborted, leaves the
    // waiting one its request.
    void fetchAbortedWhileAnotherWaitsOnTheWindowThread()
    {
        m_server->route(QStringLiteral("/late"), FakeResponse::delayed(3000, "late"));
        m_server->route(QStringLiteral("/silent"), FakeResponse::silent());
        QString inner;
        QTimer::singleShot(50, [&] { inner = getURLSource(m_server->url(QStringLiteral("/silent")), nullptr, 0, 1); });
        QCOMPARE(getURLSource(m_server->url(QStringLiteral("/late")), nullptr, 0, 10), QStringLiteral("late"));
        QCOMPARE(inner, QStringLiteral("Connection Error"));
    }

    void workerReusesItsConnection()
    {
        m_server->route(QStringLiteral("/a"), 200, "a");
        platform::Job job;
        QStringList got;
        QSignalSpy done(&job, &platform::Job::finished);
        job.start([&](platform::JobContext& ctx) {
            QStringList texts;
            for (int i = 0; i < 3; ++i)
                texts << getURLSource(m_server->url(QStringLiteral("/a")));
            ctx.post([&, texts] { got = texts; });
        });
        QVERIFY(done.wait(10000));
        QCOMPARE(got, QStringList(3, QStringLiteral("a")));
        QCOMPARE(m_server->requestCount(), 3);
        QCOMPARE(m_server->connectionCount(), 1);
    }

    void pictureFollowsRedirectsAndRejectsText()
    {
        m_server->route(QStringLiteral("/img.png"), 200, pngBytes(40, 30));
        m_server->route(QStringLiteral("/moved"), FakeResponse::redirect(301, QStringLiteral("/img.png")));
        m_server->route(QStringLiteral("/text"), 200, "not a picture");
        const QImage picture = getPictureSource(m_server->url(QStringLiteral("/moved")));
        QCOMPARE(picture.size(), QSize(40, 30));
        QVERIFY(getPictureSource(m_server->url(QStringLiteral("/text"))).isNull());
        QVERIFY(getPictureSource(QStringLiteral("http://127.0.0.1:1/x.png"), nullptr, 0, 1).isNull());
    }

    // Every picture download reads a reply up to a picture's size, however the body is framed:
    // beyond it there is no picture (never a part of one), while a text fetch of the same body
    // still gets it whole.
    void pictureIsReadUpToAPicturesSize_data()
    {
        QTest::addColumn<QByteArray>("framing");
        QTest::newRow("Content-Length") << QByteArray("length");
        QTest::newRow("chunked") << QByteArray("chunked");
        QTest::newRow("until the close") << QByteArray("close");
        QTest::newRow("gzip unpacking beyond it") << QByteArray("gzip");
    }
    void pictureIsReadUpToAPicturesSize()
    {
        QFETCH(QByteArray, framing);
        const QByteArray picture = pngBytes(40, 30);
        // Still a picture when read whole; packed, far smaller than what it unpacks to.
        const QByteArray beyond = picture + QByteArray(4096, '\0');
        auto framed = [&](const QByteArray& body) {
            FakeResponse r;
            if (framing == "length") {
                r = FakeResponse(200, body);
            } else if (framing == "chunked") {
                r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) +
                        "\r\n" + body + "\r\n0\r\n\r\n";
            } else if (framing == "close") {
                r.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
            } else {
                r = FakeResponse(200, testsupport::gzipped(body)).header("Content-Encoding", "gzip");
            }
            return r;
        };
        m_server->route(QStringLiteral("/fits"), framed(picture));
        m_server->route(QStringLiteral("/beyond"), framed(beyond));
        const QString fits = m_server->url(QStringLiteral("/fits"));
        const QString tooBig = m_server->url(QStringLiteral("/beyond"));
        QVERIFY(!modUsefulFunctions::pictureOf(modUsefulFunctions::fetch(tooBig)).isNull());

        modUsefulFunctions::setPictureLimit(picture.size() + 64); // room for gzip's own bytes
        QCOMPARE(getPictureSource(fits, nullptr, 0, 5).size(), QSize(40, 30));
        QCOMPARE(modUsefulFunctions::pictureOf(groupFetch(fits, 5)).size(), QSize(40, 30));
        QVERIFY(getPictureSource(tooBig, nullptr, 0, 5).isNull());
        const modUsefulFunctions::FetchResult group = groupFetch(tooBig, 5);
        QCOMPARE(group.kind, modUsefulFunctions::FetchResult::Failed);
        QVERIFY(group.body.isEmpty());
        QVERIFY(modUsefulFunctions::pictureOf(group).isNull());
        // The text fetch keeps the general limit; its body is still no picture of a picture's size.
        const modUsefulFunctions::FetchResult text = modUsefulFunctions::fetch(tooBig, nullptr, 0, 5);
        QCOMPARE(text.body, beyond);
        QVERIFY(modUsefulFunctions::pictureOf(text).isNull());
    }

    // A picture comes out at most at the pixels allowed, whatever size it names: within them as it
    // is, beyond them scaled down to fit, keeping its shape (a JPEG as its decoder reads it, by
    // 1/2 to 1/8, the others once decoded). An icon file's directory names a size of its own, so
    // the PNG inside it is what counts.
    void pictureIsDecodedWithinItsPixels_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("pixels");
        QTest::addColumn<QSize>("expected"); // invalid: scaled down to fit, keeping its shape
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QByteArray jpeg;
        QBuffer out(&jpeg);
        QVERIFY(out.open(QIODevice::WriteOnly) && photo.save(&out, "JPEG"));
        // An icon file whose directory says 16 x 16, holding a 40 x 30 PNG.
        const QByteArray png = pngBytes(40, 30, Qt::darkGreen);
        QByteArray icon("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
        for (const quint32 n : {quint32(png.size()), quint32(6 + 16)}) {
            const quint32 little = qToLittleEndian(n);
            icon += QByteArray(reinterpret_cast<const char*>(&little), 4);
        }
        icon += png;
        QTest::newRow("PNG at the bound") << png << qint64(40 * 30) << QSize(40, 30);
        QTest::newRow("PNG beyond the bound") << png << qint64(40 * 30 / 4) << QSize();
        QTest::newRow("icon holding a PNG at the bound") << icon << qint64(40 * 30) << QSize(40, 30);
        QTest::newRow("icon holding a PNG beyond the bound") << icon << qint64(40 * 30 / 4) << QSize();
        QTest::newRow("JPEG at the bound") << jpeg << qint64(400 * 300) << QSize(400, 300);
        QTest::newRow("JPEG beyond the bound") << jpeg << qint64(400 * 300 / 10) << QSize();
        QTest::newRow("JPEG beyond 1/8 of the bound") << jpeg << qint64(400 * 300 / 100) << QSize();
    }
    void pictureIsDecodedWithinItsPixels()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, pixels);
        QFETCH(QSize, expected);
        m_server->route(QStringLiteral("/pic"), 200, file);
        const QString address = m_server->url(QStringLiteral("/pic"));
        modUsefulFunctions::setPicturePixels(pixels);
        const QImage viaGroup = modUsefulFunctions::pictureOf(groupFetch(address, 5));
        const QImage alone = getPictureSource(address, nullptr, 0, 5);
        for (const QImage& picture : {viaGroup, alone}) {
            if (expected.isValid()) {
                QCOMPARE(picture.size(), expected);
                continue;
            }
            QVERIFY(!picture.isNull());
            QVERIFY(qint64(picture.width()) * picture.height() <= pixels);
            QVERIFY(qAbs(picture.width() * 3 - picture.height() * 4) <= 4); // its shape, within a pixel
            QVERIFY(picture.pixelColor(picture.width() / 2, picture.height() / 2).green() > 80);
        }
    }

    // The picture reader reads what it needs of any framing a host may send, and no more: a head
    // beyond its bound fails at once (not by its clock), and a body that broke off is no picture.
    void pictureReaderFollowsTheFraming_data()
    {
        using R = modUsefulFunctions::FetchResult;
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<int>("kind");
        const QByteArray picture = pngBytes(40, 30);
        auto raw = [](const QByteArray& bytes) {
            FakeResponse r;
            r.raw = bytes;
            return r;
        };
        // A head of exactly size bytes, the picture after it.
        auto headOf = [&](qsizetype size) {
            const QByteArray start =
                "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(picture.size()) + "\r\nX-Pad: ";
            return raw(start + QByteArray(size - start.size() - 4, 'p') + "\r\n\r\n" + picture);
        };
        QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        const int sizes[] = {1, 3, 31, 250};
        for (qsizetype at = 0, i = 0; at < picture.size(); ++i) {
            const qsizetype n = qMin<qsizetype>(sizes[i % 4], picture.size() - at);
            chunked += "00" + QByteArray::number(n, 16).toUpper() + (i % 2 ? ";name=\"a;b\"" : " ;x") + "\r\n" +
                       picture.mid(at, n) + "\r\n";
            at += n;
        }
        FakeResponse endlessHead = FakeResponse::streamed(1LL << 40, false);
        endlessHead.streamInHead = true;
        const qsizetype bound = modUsefulFunctions::PictureHttp::kHeadLimit;
        QTest::newRow("endless head") << endlessHead << int(R::Failed);
        QTest::newRow("head just under the bound") << headOf(bound) << int(R::Body);
        QTest::newRow("head just over the bound") << headOf(bound + 1) << int(R::Failed);
        QTest::newRow("chunked, odd sizes, extensions, a trailer")
            << raw(chunked + "0;end\r\nX-Trailer: 1\r\n\r\n") << int(R::Body);
        QTest::newRow("chunked, no last chunk") << raw(chunked) << int(R::Cut);
        QTest::newRow("gzip") << FakeResponse(200, testsupport::gzipped(picture)).header("Content-Encoding", "gzip")
                              << int(R::Body);
        QTest::newRow("gzip cut short")
            << raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n" +
                   testsupport::gzipped(picture).chopped(8))
            << int(R::Cut);
        QTest::newRow("until the close") << raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + picture)
                                         << int(R::Body);
        QTest::newRow("Content-Length, body cut short")
            << FakeResponse::cutShort(picture.left(100), picture.size()) << int(R::Cut);
        QTest::newRow("a 100 Continue first, bare line feeds")
            << raw("HTTP/1.1 100 Continue\n\nHTTP/1.1 200 OK\nContent-Length: " + QByteArray::number(picture.size()) +
                   "\n\n" + picture)
            << int(R::Body);
        QTest::newRow("no HTTP reply") << raw("hello\r\n\r\n" + picture) << int(R::Failed);
        QTest::newRow("a Location folded onto a second line")
            << raw("HTTP/1.1 301 Moved\r\nLocation:\r\n\t/folded-target\r\nContent-Length: 0\r\n\r\n") << int(R::Body);
    }
    void pictureReaderFollowsTheFraming()
    {
        QFETCH(FakeResponse, response);
        QFETCH(int, kind);
        m_server->route(QStringLiteral("/pic"), response);
        m_server->route(QStringLiteral("/folded-target"), 200, pngBytes(40, 30));
        const QString address = m_server->url(QStringLiteral("/pic"));
        const modUsefulFunctions::FetchResult r = groupFetch(address, 20);
        QCOMPARE(int(r.kind), kind);
        QVERIFY(!r.timedOut);
        const QSize expected = kind == int(modUsefulFunctions::FetchResult::Body) ? QSize(40, 30) : QSize(0, 0);
        QCOMPARE(modUsefulFunctions::pictureOf(r).size(), expected);
        QCOMPARE(getPictureSource(address, nullptr, 0, 20).size(), expected);
        // The general fetch's headers, and the connection ends with the reply.
        const FakeRequest sent = m_server->requests().first();
        QCOMPARE(sent.requestLine, QByteArray("GET /pic HTTP/1.1"));
        QCOMPARE(sent.header("Host"), QStringLiteral("127.0.0.1:%1").arg(m_server->port()).toUtf8());
        QCOMPARE(sent.header("Accept-Encoding"), QByteArray("identity"));
        QCOMPARE(sent.header("Connection"), QByteArray("close"));
    }

    // Pictures under way share a bounded number of bytes. One that finds them used up waits and is
    // given them, whichever thread gives them back; one that could never fit fails at once;
    // pictures that each hold a part while they wait for more never wait on each other for good;
    // what comes back goes first to the host that holds least (not to whoever asked first); and
    // what stalled pictures hold gives way to one that waits, the one stalled longest first and no
    // more of them than it needs, while one that resumed keeps what it holds. A picture's wait for
    // them is never its host's time.
    void picturesWaitForTheBytesTheyShare()
    {
        using modUsefulFunctions::PictureShare;
        constexpr qint64 MB = 1024 * 1024;
        const QString host = QStringLiteral("a:80");
        const auto share = [](const QString& group, std::function<void()> release = nullptr) {
            return std::make_unique<PictureShare>(group, std::move(release));
        };
        QCOMPARE(PictureShare::heldInAll(), 0);
        QCOMPARE(share(host)->ask(PictureShare::kMost + 1, [] {}), PictureShare::Asked::Never);
        std::vector<std::unique_ptr<PictureShare>> full;
        for (int i = 0; i < 3; ++i) {
            full.push_back(share(host));
            QCOMPARE(full.back()->ask(PictureShare::kMost, [] {}), PictureShare::Asked::Granted);
        }
        auto next = share(host);
        std::atomic<int> woken{0};
        QCOMPARE(next->ask(4 * MB, [&] { ++woken; }), PictureShare::Asked::Waiting);
        std::unique_ptr<QThread> giver(QThread::create([&] { full.front().reset(); }));
        giver->start();
        QVERIFY(giver->wait(10000));
        QCOMPARE(woken.load(), 1);
        QCOMPARE(next->ask(4 * MB, [] {}), PictureShare::Asked::Granted);
        QCOMPARE(PictureShare::heldInAll(), 2 * PictureShare::kMost + 4 * MB);
        full.clear();
        next.reset();

        // Seven pictures of 16 MB that grow 4 MB at a time: were every ask that fits granted, six
        // would hold 8 MB each and all wait for good.
        constexpr int kShares = 7;
        std::vector<std::unique_ptr<PictureShare>> shares;
        std::vector<qint64> held(kShares, 0);
        for (int i = 0; i < kShares; ++i)
            shares.push_back(share(host));
        for (int done = 0; done < kShares;) {
            bool moved = false;
            for (int i = 0; i < kShares; ++i) {
                if (!shares[i] || shares[i]->ask(held[i] + 4 * MB, [] {}) != PictureShare::Asked::Granted)
                    continue;
                moved = true;
                if ((held[i] += 4 * MB) == 16 * MB) {
                    shares[i].reset();
                    ++done;
                }
            }
            QVERIFY2(moved, "every picture waits on the others");
        }
        QCOMPARE(PictureShare::heldInAll(), 0);

        // Host a holds 40 MB in four pictures; then a fifth of a's and one of b's wait for 12 MB.
        {
            std::vector<std::unique_ptr<PictureShare>> aHeld;
            for (int i = 0; i < 4; ++i) {
                aHeld.push_back(share(QStringLiteral("a:80")));
                QCOMPARE(aHeld.back()->ask(10 * MB, [] {}), PictureShare::Asked::Granted);
            }
            QStringList order;
            const auto aNext = share(QStringLiteral("a:80"));
            const auto bFirst = share(QStringLiteral("b:80"));
            QCOMPARE(aNext->ask(12 * MB, [&] { order << "a"; }), PictureShare::Asked::Waiting);
            QCOMPARE(bFirst->ask(12 * MB, [&] { order << "b"; }), PictureShare::Asked::Waiting);
            aHeld.front().reset(); // 18 MB free: room for one of the two
            QCOMPARE(order, QStringList{"b"});
            aHeld.erase(aHeld.begin(), aHeld.begin() + 3); // and now for a's too
            QCOMPARE(order, (QStringList{"b", "a"}));
        }
        QCOMPARE(PictureShare::heldInAll(), 0);

        // Four pictures of host a hold 40 MB; three of them stall, the second of those resumes.
        {
            QList<int> released;
            std::vector<std::unique_ptr<PictureShare>> aHeld;
            for (int i = 0; i < 4; ++i) {
                aHeld.push_back(share(QStringLiteral("a:80"), [&released, i] { released << i; }));
                QCOMPARE(aHeld.back()->ask(10 * MB, [] {}), PictureShare::Asked::Granted);
            }
            aHeld[2]->setStalled(true);
            aHeld[0]->setStalled(true);
            aHeld[1]->setStalled(true);
            aHeld[1]->setStalled(false);
            QVERIFY(released.isEmpty()); // nobody wants their bytes yet
            int photoWoken = 0;
            const auto photo = share(QStringLiteral("b:80"));
            QCOMPARE(photo->ask(4 * MB, [&] { ++photoWoken; }), PictureShare::Asked::Waiting);
            QCOMPARE(released, QList<int>{2});            // stalled first; its 10 MB are enough
            QCOMPARE(PictureShare::heldInAll(), 40 * MB); // given to the photo as they come back
            aHeld[2].reset();
            QCOMPARE(photoWoken, 1);
            QCOMPARE(photo->ask(4 * MB, [] {}), PictureShare::Asked::Granted);
            // Those that resumed keep what they hold: the photo waits for bytes to come back.
            aHeld[0]->setStalled(false);
            QCOMPARE(photo->ask(PictureShare::kMost, [&] { ++photoWoken; }), PictureShare::Asked::Waiting);
            QCOMPARE(released, QList<int>{2});
            aHeld[0].reset();
            QCOMPARE(photoWoken, 2);
        }
        QCOMPARE(PictureShare::heldInAll(), 0);

        // A picture waiting for them, its host's bytes all sent and waiting with us (none left in
        // the socket), waits three times its own time and still comes: the wait is ours, not the
        // host's. The pictures holding them receive all along, so none gives way.
        {
            std::vector<std::unique_ptr<PictureShare>> receiving;
            for (int i = 0; i < 3; ++i) {
                receiving.push_back(share(QStringLiteral("a:80")));
                QCOMPARE(receiving.back()->ask(PictureShare::kMost, [] {}), PictureShare::Asked::Granted);
            }
            // Read in whole pieces, its room grows past its first 256 KB with its last piece. Read
            // in smaller ones (its host, in this process, slowed by a busy machine) its room may
            // hold it all before that, and it comes without waiting, whole and in its time: such a
            // try shows nothing, and is made again.
            const QByteArray picture(200 * 1024, 'p');
            FakeResponse untilClose;
            untilClose.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + picture;
            m_server->route(QStringLiteral("/waits"), untilClose);
            std::unique_ptr<modUsefulFunctions::FetchGroup> group;
            std::optional<modUsefulFunctions::FetchResult> got;
            bool waited = false;
            for (int tries = 0; tries < 20 && !waited; ++tries) {
                got.reset();
                group = std::make_unique<modUsefulFunctions::FetchGroup>();
                group->start(m_server->url(QStringLiteral("/waits")), 1,
                             [&](const modUsefulFunctions::FetchResult& r) { got = r; });
                waited = !QTest::qWaitFor([&] { return got.has_value(); }, 3000);
                if (!waited)
                    QVERIFY2(!got->timedOut && got->kind == modUsefulFunctions::FetchResult::Body &&
                                 got->body == picture,
                             qPrintable(QStringLiteral("it ended while it waited (%1, %2 of %3 bytes)")
                                            .arg(got->timedOut ? "timed out" : "not timed out")
                                            .arg(got->received)
                                            .arg(picture.size())));
            }
            QVERIFY2(waited, "in twenty tries its last piece never needed the shared bytes");
            receiving.clear();
            QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
            QVERIFY(!got->timedOut);
            QCOMPARE(got->body, picture);
        }
        QCOMPARE(PictureShare::heldInAll(), 0);
    }

    // A picture draws what its body has received, not what its head announces, and a whole body
    // draws nothing more once it is read (its decode is its listing's to bound).
    void picturesDrawWhatTheyReceive()
    {
        using modUsefulFunctions::PictureShare;
        constexpr qint64 MB = 1024 * 1024;
        // Announced, not received: a picture of 9.8 MB that comes at 128 KB/s draws nothing while
        // its first 256 KB come, where its head alone once drew it all.
        modUsefulFunctions::setPictureLimit(16 * MB);
        QByteArray slow(9800 * 1024, 'x');
        m_server->route(QStringLiteral("/paced"), FakeResponse::paced(slow, 128 * 1024));
        modUsefulFunctions::FetchGroup group;
        bool ended = false;
        m_server->clearLog();
        group.start(m_server->url(QStringLiteral("/paced")), 30,
                    [&](const modUsefulFunctions::FetchResult&) { ended = true; });
        QVERIFY(m_server->waitForRequests(1, 10000));
        QTest::qWait(1000);
        QVERIFY(!ended);
        QCOMPARE(PictureShare::heldInAll(), 0);
        group.abortAll();
        QCOMPARE(PictureShare::heldInAll(), 0);

        // A whole body gives back what it drew as it is handed on.
        const QByteArray photo = testsupport::photoJpeg(1200, 800, 95);
        QVERIFY(photo.size() > 512 * 1024);
        m_server->route(QStringLiteral("/photo"), 200, photo);
        const modUsefulFunctions::FetchResult r = groupFetch(m_server->url(QStringLiteral("/photo")), 5);
        QCOMPARE(r.body, photo);
        QCOMPARE(PictureShare::heldInAll(), 0);
    }

    // No host's pictures keep another's from reading, and a picture that receives never waits on
    // one whose host has stopped sending: eight pictures of one host that hold most of the shared
    // bytes and then stall (their host sends nothing more; they have the photos' time, or no time
    // limit at all) give way to twelve photos of two other hosts, which all come; what all of them
    // hold stays within its bound throughout.
    void picturesShareTheBytesFairlyBetweenHosts_data()
    {
        QTest::addColumn<int>("holdersTimeout"); // seconds, 0: none
        QTest::addColumn<QByteArray>("framing"); // of the photos, which have no length
        QTest::newRow("beside pictures that stall near their end, chunked photos") << 3 << QByteArray("chunked");
        QTest::newRow("beside pictures that stall near their end, photos until the close") << 3 << QByteArray("close");
        QTest::newRow("beside pictures that stall near their end and have no time limit, chunked photos")
            << 0 << QByteArray("chunked");
    }
    void picturesShareTheBytesFairlyBetweenHosts()
    {
        QFETCH(int, holdersTimeout);
        QFETCH(QByteArray, framing);
        using modUsefulFunctions::FetchResult;
        using modUsefulFunctions::PictureShare;
        constexpr qint64 MB = 1024 * 1024;
        constexpr int kHolders = 8, kPhotosEach = 6;
        modUsefulFunctions::setPictureLimit(16 * MB);
        constexpr qint64 kHolder = 5200 * 1024; // all but its last 4 KB come, with its length
        FakeResponse holder;
        holder.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kHolder) + "\r\n\r\n" +
                     QByteArray(kHolder - 4096, 'h');
        holder.holdAfterRaw = true;
        const QByteArray photo(3900 * 1024, 'p');
        FakeResponse photoResponse = FakeResponse::chunked(photo);
        if (framing == "close")
            photoResponse.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + photo;
        // Hosts of their own, as real hosts are: the reads here do not slow them.
        const testsupport::FakeHostProcess holders({{QStringLiteral("/hold"), holder}});
        const testsupport::FakeHostProcess first({{QStringLiteral("/photo"), photoResponse}});
        const testsupport::FakeHostProcess second({{QStringLiteral("/photo"), photoResponse}});
        for (const testsupport::FakeHostProcess* host : {&holders, &first, &second})
            QVERIFY2(host->started(), qPrintable(host->error()));

        qint64 mostHeld = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch,
                         [&] { mostHeld = qMax(mostHeld, PictureShare::heldInAll()); });
        watch.start(1);
        modUsefulFunctions::FetchGroup group;
        for (int i = 0; i < kHolders; ++i)
            group.start(holders.url(QStringLiteral("/hold?n=%1").arg(i)), holdersTimeout, {});
        // The photos come once the holders hold what they can.
        QTRY_VERIFY_WITH_TIMEOUT(PictureShare::heldInAll() >= 30 * MB, 20000);
        QList<FetchResult> photos;
        for (const testsupport::FakeHostProcess* host : {&first, &second})
            for (int i = 0; i < kPhotosEach; ++i)
                group.start(host->url(QStringLiteral("/photo?n=%1").arg(i)), 3,
                            [&](const FetchResult& r) { photos << r; });
        QTRY_VERIFY_WITH_TIMEOUT(photos.size() == 2 * kPhotosEach, 60000);
        for (const FetchResult& r : std::as_const(photos)) {
            QVERIFY2(r.kind == FetchResult::Body, qPrintable(QStringLiteral("a photo %1after %2 of its %3 bytes")
                                                                 .arg(r.timedOut ? "timed out " : "failed ")
                                                                 .arg(r.received)
                                                                 .arg(photo.size())));
            QCOMPARE(r.body.size(), photo.size());
        }
        group.abortAll();
        QVERIFY2(mostHeld <= PictureShare::kWhole, qPrintable(QStringLiteral("%1 held").arg(mostHeld)));
        QCOMPARE(PictureShare::heldInAll(), 0);
    }

    // A host that sends as fast as it can waits for this program while our reads come late (a busy
    // machine, or a reading thread kept from the processor for many times the picture's own time):
    // its picture still comes, later. A host that stops sending is timed out however late we read,
    // and one that dribbles when the whole reply has not come within its time.
    void ourLateReadsAreNotTheHostsTime_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<int>("timeout");   // the picture's own, in seconds
        QTest::addColumn<int>("lateMs");    // each time the reading thread is kept from its reads
        QTest::addColumn<int>("lateForMs"); // ...until it was kept that long in all
        QTest::addColumn<bool>("comes");
        const FakeResponse atOnce(200, QByteArray(4 << 20, 'x'));
        FakeResponse stops;
        stops.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + QByteArray(32 * 1024, 'x');
        stops.holdAfterRaw = true;
        QTest::newRow("host sends all at once, reader late beyond its time") << atOnce << 2 << 2500 << 2500 << true;
        QTest::newRow("host sends all at once, reader kept from the processor for six times its time")
            << atOnce << 1 << 250 << 6000 << true;
        QTest::newRow("host stops after a little") << stops << 2 << 2500 << 2500 << false;
        QTest::newRow("host dribbles beyond its time")
            << FakeResponse::paced(QByteArray(1 << 20, 'x'), 64 * 1024) << 2 << 0 << 0 << false;
        QTest::newRow("host stops after a little, reader kept late for six times its time")
            << stops << 1 << 250 << 6000 << false;
    }
    void ourLateReadsAreNotTheHostsTime()
    {
        QFETCH(FakeResponse, response);
        QFETCH(int, timeout);
        QFETCH(int, lateMs);
        QFETCH(int, lateForMs);
        QFETCH(bool, comes);
        modUsefulFunctions::setPictureLimit(16 << 20);
        m_server->route(QStringLiteral("/late"), response);
        modUsefulFunctions::FetchGroup group;
        modUsefulFunctions::FetchResult got;
        bool ended = false;
        QEventLoop loop;
        const quint64 id =
            group.start(m_server->url(QStringLiteral("/late")), timeout, [&](const modUsefulFunctions::FetchResult& r) {
                got = r;
                ended = true;
                loop.quit();
            });
        // Once its first bytes came, the reader's thread (this one) is kept from its reads, a
        // little at a time or at once, while what is left to read waits in the socket.
        int late = 0;
        QTimer busy;
        QObject::connect(&busy, &QTimer::timeout, &loop, [&] {
            if (group.heard(id) == 0)
                return;
            QThread::msleep(lateMs);
            if ((late += lateMs) >= lateForMs)
                busy.stop();
        });
        busy.start(1);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!ended)
            loop.exec();
        QVERIFY(ended);
        QCOMPARE(got.timedOut, !comes);
        if (comes) {
            QCOMPARE(late, lateForMs); // it came after all that
            QCOMPARE(got.body.size(), 4 << 20);
        }
        QCOMPARE(modUsefulFunctions::PictureShare::heldInAll(), 0);
    }

    // A proxy that will not open a tunnel without credentials is the proxy's demand, as its 407
    // to a plain request is; an https picture from a host that answers without TLS is no picture.
    void pictureOverTlsMeetsItsProxyAndHost()
    {
        QTcpServer noTls;
        QVERIFY(noTls.listen(QHostAddress::LocalHost));
        QObject::connect(&noTls, &QTcpServer::newConnection, &noTls, [&noTls] {
            QTcpSocket* s = noTls.nextPendingConnection();
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
            s->disconnectFromHost();
        });
        const QString secure = QStringLiteral("https://127.0.0.1:%1/pic").arg(noTls.serverPort());
        const modUsefulFunctions::FetchResult plain = groupFetch(secure, 5);
        QCOMPARE(plain.kind, modUsefulFunctions::FetchResult::Failed);
        QVERIFY(!plain.timedOut);

        FakeProxy proxy;
        proxy.alwaysDemandAuth();
        setProxyPrefs(QStringLiteral("3"), proxy.host(), QString::number(proxy.port()));
        const modUsefulFunctions::FetchResult r = groupFetch(secure, 5);
        QCOMPARE(r.kind, modUsefulFunctions::FetchResult::ProxyAuth);
        QCOMPARE(r.status, 407);
        QVERIFY(proxy.requestLines().first().startsWith("CONNECT 127.0.0.1:"));
        QTRY_VERIFY(frmProxy::exists());
    }

    void nothingIsLeftInTheProgramFolder()
    {
        m_server->route(QStringLiteral("/x"), 200, "x");
        getURLSource(m_server->url(QStringLiteral("/x")));
        getURLSource(QStringLiteral("http://127.0.0.1:1/"), nullptr, 0, 1);
        getPictureSource(m_server->url(QStringLiteral("/x")));
        const QStringList left = QDir(m_folder->programFolder()).entryList(QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("prefs.rsd")});
    }

    void proxySettingsFollowTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<bool>("useProxy");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<bool>("useAuth");
        QTest::newRow("manual") << "3"
                                << "8080"
                                << "true" << true << 8080 << true;
        QTest::newRow("manual, -1 is true") << "3"
                                            << "x"
                                            << "-1" << true << 0 << true;
        QTest::newRow("manual, yes is false") << "3"
                                              << "81"
                                              << "yes" << true << 81 << false;
        QTest::newRow("none") << "0"
                              << "8080"
                              << "True" << false << 0 << true;
        QTest::newRow("automatic") << "1"
                                   << "8080"
                                   << "1" << false << 0 << false;
        QTest::newRow("unknown") << ""
                                 << "8080"
                                 << "False" << false << 0 << false;
    }
    void proxySettingsFollowTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, port);
        QFETCH(QString, auth);
        QFETCH(bool, useProxy);
        QFETCH(int, expectedPort);
        QFETCH(bool, useAuth);
        setProxyPrefs(mode, QStringLiteral("proxy.example"), port, false, QStringLiteral("u"), QStringLiteral("p"));
        modTessaly::savePrefsData(QStringLiteral("bProxyAuth"), auth);
        bool gotProxy = false, gotAuth = false;
        QString server, user, password;
        int gotPort = -5;
        modUsefulFunctions::getProxySettings(gotProxy, server, gotPort, gotAuth, user, password);
        QCOMPARE(gotProxy, useProxy);
        QCOMPARE(server, useProxy ? QStringLiteral("proxy.example") : QString());
        QCOMPARE(gotPort, expectedPort);
        QCOMPARE(gotAuth, useAuth);
        QCOMPARE(user, QStringLiteral("u"));
        QCOMPARE(password, QStringLiteral("p"));
    }

    void passwordFallsBackToTheOwnerOnlyStore()
    {
        modUsefulFunctions::saveProxyPassword(QStringLiteral("hunter2"));
        QCOMPARE(modUsefulFunctions::getProxyPassword(), QStringLiteral("hunter2"));
        // Read afresh from the store, not from memory.
        modUsefulFunctions::setSecretStoreEnabled(false);
        QCOMPARE(modUsefulFunctions::getProxyPassword(), QStringLiteral("hunter2"));
        QCOMPARE(QFile::permissions(modTessaly::DBPrefs) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
};

CORVANE_TEST(tst_Fetch)
#include "tst_Fetch.moc"

// The blocking fetch: one GET per call on the calling thread, through the proxy of the
// preferences, redirects followed here (not by the network manager) so that the depth limit,
// the self-redirect test and the scheme check apply to every hop.
#include "modUsefulFunctions.h"

#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "net/frmProxy.h"
#include "platform/Dialogs.h"
#include "platform/Job.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <atomic>
#include <memory>

namespace modUsefulFunctions {

namespace {

constexpr int kMaxRedirectDepth = 10;
std::atomic<qint64> g_replyLimit{64LL * 1024 * 1024};

// The error texts are looked up in the user's language; the English text stands in when the
// lookup finds nothing, so an error never comes back as an empty text.
QString caption(const char* key, const char* english)
{
    const QString text = modLanguages::getCaption(QLatin1String(key));
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

QString connectionError()
{
    return QStringLiteral("Connection Error");
}

bool onGuiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// One manager per thread, so a worker's requests reuse their connections (keep-alive) and no
// manager is ever touched from two threads.
QNetworkAccessManager* threadManager()
{
    auto configure = [](QNetworkAccessManager* nam) {
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        nam->setAutoDeleteReplies(false);
        return nam;
    };
    if (onGuiThread()) {
        static QPointer<QNetworkAccessManager> gui;
        if (!gui)
            gui = configure(new QNetworkAccessManager(qApp));
        return gui;
    }
    static QThreadStorage<QNetworkAccessManager*> perThread; // deleted as its thread ends
    if (!perThread.hasLocalData())
        perThread.setLocalData(configure(new QNetworkAccessManager));
    return perThread.localData();
}

struct ProxyChoice {
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    QStringList logLines;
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

enum class Outcome { Reply, NoReply };

struct RawReply {
    Outcome outcome = Outcome::NoReply;
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray contentType;
    bool proxyAuth = false; // the proxy refused us (407)
};

RawReply fetchOnce(const QUrl& url, const QNetworkProxy& proxy, int timeoutSec)
{
    RawReply out;
    QNetworkAccessManager* nam = threadManager();
    nam->setProxy(proxy);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Accept-Language", "en");
    // Sent with the first request to a plain-HTTP proxy, so an authenticating proxy needs no
    // extra round trip; through a tunnel (https) the manager answers the proxy's challenge itself
    // and the header never reaches the origin.
    if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.user().isEmpty() &&
        url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        request.setRawHeader("Proxy-Authorization",
                             "Basic " + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64());

    std::unique_ptr<QNetworkReply> reply(nam->get(request));
    const qint64 limit = g_replyLimit.load();
    bool failed = false; // time-out, cancel or a body beyond the limit

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        failed = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        out.body += reply->readAll();
        if (out.body.size() > limit) {
            failed = true;
            reply->abort();
        }
    });
    // The connection must be made within the time-out, and the whole reply arrive within the
    // time-out again once the request is on its way.
    if (timeoutSec > 0) {
        deadline.start(timeoutSec * 1000);
        QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, [&] { deadline.start(timeoutSec * 1000); });
    }
    // A killed job's download is abandoned at once.
    QTimer cancelPoll;
    if (const platform::JobContext* job = platform::currentJob()) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&, job] {
            if (job->cancelled()) {
                failed = true;
                reply->abort();
            }
        });
        cancelPoll.start(50);
    }

    if (!reply->isFinished())
        loop.exec(onGuiThread() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    deadline.stop();
    cancelPoll.stop();

    if (!failed)
        out.body += reply->readAll();
    if (out.body.size() > limit)
        failed = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.proxyAuth = reply->error() == QNetworkReply::ProxyAuthenticationRequiredError;
    if (failed || (!status.isValid() && !out.proxyAuth)) {
        out.outcome = Outcome::NoReply;
        if (failed)
            out.body.clear();
        return out;
    }
    out.outcome = Outcome::Reply;
    out.status = out.proxyAuth ? 407 : status.toInt();
    out.location = reply->rawHeader("Location");
    out.contentType = reply->rawHeader("Content-Type");
    return out;
}

// The body as text: the charset the server names, else UTF-8 when the bytes are UTF-8, else
// Latin-1, which keeps every byte.
QString bodyText(const QByteArray& body, const QByteArray& contentType)
{
    const int at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8).trimmed();
        const int end = name.indexOf(';');
        if (end >= 0)
            name = name.left(end);
        name.replace('"', "").replace('\'', "");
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

void promptForProxySettings(bool fromBackground)
{
    // A background fetch does not interrupt a user who already has the window open.
    if (!(fromBackground && frmProxy::exists() && frmProxy::instance()->isVisible()))
        platform::msgBox(
            caption("MSG_CONNECTION03",
                    "Your proxy requires authentication.  Please configure your proxy settings and try again."));
    frmProxy* window = frmProxy::instance();
    window->show();
    window->raise();
    window->activateWindow();
    g_promptPending = false;
}

void proxyAuthenticationRequired()
{
    if (!qApp || g_promptPending.exchange(true))
        return;
    if (onGuiThread())
        promptForProxySettings(false);
    else
        QMetaObject::invokeMethod(
            qApp, [] { promptForProxySettings(true); }, Qt::QueuedConnection);
}

enum class Hop { Body, Failed, SelfRedirect, TooDeep, Follow, ProxyAuth };

struct HopResult {
    Hop kind = Hop::Failed;
    QString text;    // the error text, or the body as text
    QByteArray body; // the body as received
    QString next;    // the address to follow
    int status = 0;  // HTTP status of the reply, 0 when none arrived
};

bool fetchableScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// One request and what it means; the callers decide what a redirect becomes.
HopResult hop(const QString& address, QPlainTextEdit* log, int depth, int timeout)
{
    HopResult out;
    const QUrl url = QUrl(address, QUrl::TolerantMode);
    const ProxyChoice proxy = chooseProxy(url);
    for (const QString& line : proxy.logLines)
        outputToTextarea(line, log);

    if (!url.isValid() || !fetchableScheme(url)) {
        out.text = connectionError();
        return out;
    }
    const RawReply reply = fetchOnce(url, proxy.proxy, timeout);
    out.body = reply.body;
    out.status = reply.outcome == Outcome::Reply ? reply.status : 0;
    if (reply.outcome == Outcome::NoReply) {
        out.text = connectionError();
        return out;
    }
    if (reply.status == 301 || reply.status == 302) {
        const QString location = QString::fromUtf8(reply.location).trimmed();
        // A relative address counts from the request's address.
        const QString target = location.isEmpty()
                                   ? QString()
                                   : url.resolved(QUrl(location, QUrl::TolerantMode)).toString(QUrl::FullyEncoded);
        if (!location.isEmpty() && (location.compare(address, Qt::CaseInsensitive) == 0 ||
                                    target.compare(url.toString(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0)) {
            out.kind = Hop::SelfRedirect;
            out.text = caption("MSG_CONNECTION02", "Connection Error - Infinite redirects");
        } else if (depth < kMaxRedirectDepth) {
            out.kind = Hop::Follow;
            out.next = target;
        } else {
            out.kind = Hop::TooDeep;
            out.text = caption("MSG_CONNECTION01", "Connection Error - Too many redirects");
        }
        return out;
    }
    if (reply.status == 407) {
        out.kind = Hop::ProxyAuth;
        out.text = caption("MSG_CONNECTION04", "Authentication Required");
        proxyAuthenticationRequired();
        return out;
    }
    out.kind = Hop::Body;
    out.text = bodyText(reply.body, reply.contentType);
    return out;
}

void closingLog(const QString& result, QPlainTextEdit* log)
{
    outputToTextarea(QString(), log);
    outputToTextarea(QString(), log);
    outputToTextarea(result, log);
}

} // namespace

qint64 replyLimit()
{
    return g_replyLimit.load();
}

void setReplyLimit(qint64 bytes)
{
    g_replyLimit = bytes;
}

void outputToTextarea(const QString& text, QPlainTextEdit* area)
{
    if (!area)
        return;
    auto append = [text](QPlainTextEdit* a) {
        QTextCursor cursor = a->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text + QLatin1Char('\n'));
    };
    if (QThread::currentThread() == area->thread()) {
        append(area);
    } else {
        QPointer<QPlainTextEdit> guard(area);
        QMetaObject::invokeMethod(
            area,
            [guard, append] {
                if (guard)
                    append(guard);
            },
            Qt::QueuedConnection);
    }
}

void getProxySettings(bool& useProxy, QString& server, int& port, bool& useAuth, QString& user, QString& password)
{
    useAuth = modTessaly::getPrefsData(QStringLiteral("bProxyAuth"), QStringLiteral("False"))
                  .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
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

QString getURLSourceWithStatus(const QString& url, int* status, QPlainTextEdit* log, int depth, int timeout)
{
    QString address = url;
    address.replace(QLatin1Char(' '), QLatin1String("%20"));
    const HopResult r = hop(address, log, depth, timeout);
    QString result;
    if (r.kind == Hop::Follow) {
        result = getURLSourceWithStatus(r.next, status, log, depth + 1, timeout);
    } else {
        result = r.text;
        if (status)
            *status = r.status;
    }
    closingLog(result, log);
    return result;
}

QString getURLSource(const QString& url, QPlainTextEdit* log, int depth, int timeout)
{
    return getURLSourceWithStatus(url, nullptr, log, depth, timeout);
}

QImage getPictureSource(const QString& url, QPlainTextEdit* log, int depth, int timeout)
{
    const HopResult r = hop(url, log, depth, timeout);
    if (r.kind == Hop::Follow) {
        const QImage picture = getPictureSource(r.next, log, depth + 1, timeout);
        closingLog(QString(), log);
        return picture;
    }
    closingLog(r.text, log);
    return r.body.isEmpty() ? QImage() : QImage::fromData(r.body);
}

} // namespace modUsefulFunctions

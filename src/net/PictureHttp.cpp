#include "net/PictureHttp.h"

#include "net/modUsefulFunctions.h"

#include <QMutex>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <map>
#include <sys/ioctl.h>
#include <tuple>
#include <vector>

namespace modUsefulFunctions {

namespace {

// What is taken from the socket at a time, and all it reads ahead of us: a fast host gets no
// further than this before we look at what it sent.
constexpr qint64 kPiece = 64 * 1024;
// A chunk's size line (with its extensions) or a trailer line longer than this breaks the body.
constexpr qsizetype kLineLimit = 4096;

// Beyond its first kPictureAllowance bytes, a picture under way draws on what all pictures under
// way may hold together, so a listing's many pictures cannot hold many limits at once whatever
// their hosts send. 48 MB: three pictures of the largest size (16 MB) read at once, or a dozen
// photos of 4 MB; with 256 connections at most of a listing, each with its allowance (64 MB), the
// bytes of pictures under way stay near 112 MB whatever the hosts send. A picture draws what its
// body has grown to, not what its head announces, and gives it all back once its body is whole:
// a body waiting for its decode is its listing's to bound, not the reads'.
constexpr qint64 kPictureAllowance = 256 * 1024;
// A body packed by its host is unpacked a kilobyte at a time, room for the most that unpacks to
// (deflate's ratio is at most 1032 to 1) held first.
constexpr qsizetype kPackedStep = 1024;
constexpr qint64 kMostUnpackedPerByte = 1032;

// The picture's clock ticks this often; a host that has kept it waiting this long has stalled.
constexpr int kTickMs = 100;
constexpr qint64 kStalledAfterMs = 1000;

} // namespace

// The shared bytes: every share that holds some or waits for some, in the order they first asked,
// each of a group (its host). The first of them may always grow to the most a picture may draw;
// the others are given what fits beside that, so pictures that hold a part and wait for more never
// wait on each other for good (whenever the first ends, the next is first). Among the waiting, the
// group that holds least goes first (and within it the share that asked first), and a group beyond
// its even part of the whole (the whole by the groups under way) is given more only where no other
// group's share fits: so no host's pictures keep another's from reading, however many and however
// slow they are. What fits nowhere is made room for from stalled shares (their hosts keep them
// waiting), the one stalled longest first, so a picture that receives never waits on one that
// does not. Each is woken or released on its own thread.
struct PictureShare::Shared {
    struct Entry {
        PictureShare* share;
        QString group;
        qint64 held = 0;
        qint64 wanted = -1; // waiting for this much in all, else -1
        std::function<void()> wake;
        quint64 stalled = 0;    // the order it stalled in, else 0
        bool releasing = false; // told to give all back
    };
    QMutex mutex;
    std::map<quint64, Entry> entries; // by the order of their first ask
    qint64 total = 0;
    quint64 serial = 0;
    quint64 stallSerial = 0;

    static Shared& instance()
    {
        static Shared shared;
        return shared;
    }

    // Whether entry at may hold amount, were the entries of gone to give theirs back: within the
    // whole, with room left for the first of those that stay to grow to the most.
    bool fits(quint64 at, qint64 amount, const std::vector<quint64>& gone = {}) const
    {
        const auto isGone = [&gone](quint64 key) { return std::find(gone.cbegin(), gone.cend(), key) != gone.cend(); };
        qint64 after = total - entries.at(at).held + amount;
        for (const quint64 key : gone)
            after -= entries.at(key).held;
        if (after > kWhole)
            return false;
        for (const auto& [key, e] : entries) {
            if (isGone(key))
                continue;
            return key == at || kWhole - after >= kMost - e.held;
        }
        return true;
    }

    // Gives waiting shares what they wait for, as long as some fit: first the groups within their
    // even part, the least holding first, then the others; within a group, the picture that asked
    // first, so pictures end one after another rather than all grow together. except is not woken:
    // it is the asker, and learns it at once.
    void grantWaiting(const Entry* except = nullptr)
    {
        for (;;) {
            std::map<QString, qint64> groups; // what each group under way holds
            for (const auto& [key, e] : entries)
                groups[e.group] += e.held;
            const qint64 even = kWhole / qMax<qsizetype>(1, groups.size());
            std::vector<std::tuple<bool, qint64, quint64>> waiting; // by rank
            for (const auto& [key, e] : entries) {
                const qint64 groupHeld = groups[e.group];
                if (e.wanted >= 0)
                    waiting.emplace_back(groupHeld + e.wanted - e.held > even, groupHeld, key);
            }
            std::sort(waiting.begin(), waiting.end());
            const auto first = std::find_if(waiting.cbegin(), waiting.cend(), [this](const auto& w) {
                return fits(std::get<2>(w), entries.at(std::get<2>(w)).wanted);
            });
            if (first == waiting.cend()) {
                makeRoom(waiting);
                return;
            }
            Entry& best = entries.at(std::get<2>(*first));
            total += best.wanted - best.held;
            best.held = best.wanted;
            best.wanted = -1;
            if (best.wake && &best != except)
                best.wake(); // only posts: the share's reader takes it on its own thread
            best.wake = nullptr;
        }
    }

    // None of the waiting fits: the first (by rank) that what stalled shares hold would make room
    // for has them released, the one stalled longest first and no more than it needs; it is given
    // the bytes as they come back. Where what is being given back already makes room, it waits.
    void makeRoom(const std::vector<std::tuple<bool, qint64, quint64>>& waiting)
    {
        for (const auto& w : waiting) {
            const quint64 at = std::get<2>(w);
            const qint64 wanted = entries.at(at).wanted;
            std::vector<quint64> gone;
            std::vector<std::pair<quint64, quint64>> stalled; // (order it stalled in, key)
            for (const auto& [key, e] : entries) {
                if (e.releasing)
                    gone.push_back(key);
                else if (e.stalled && e.wanted < 0 && e.held > 0 && key != at)
                    stalled.emplace_back(e.stalled, key);
            }
            if (fits(at, wanted, gone))
                return;
            std::sort(stalled.begin(), stalled.end());
            const size_t coming = gone.size();
            for (const auto& [order, key] : stalled) {
                gone.push_back(key);
                if (!fits(at, wanted, gone))
                    continue;
                for (size_t i = coming; i < gone.size(); ++i) {
                    Entry& e = entries.at(gone[i]);
                    e.releasing = true;
                    if (e.share->m_release)
                        e.share->m_release(); // only posts: its reader ends on its own thread
                }
                return;
            }
        }
    }
};

PictureShare::PictureShare(const QString& group, std::function<void()> release)
    : m_group(group), m_release(std::move(release))
{
}

PictureShare::~PictureShare()
{
    giveBack();
}

PictureShare::Asked PictureShare::ask(qint64 amount, std::function<void()> wake)
{
    if (amount > kMost)
        return Asked::Never;
    Shared& s = Shared::instance();
    QMutexLocker lock(&s.mutex);
    if (!m_entered) {
        m_key = ++s.serial;
        s.entries.emplace(m_key, Shared::Entry{this, m_group, 0, -1, {}, 0, false});
        m_entered = true;
    }
    Shared::Entry& e = s.entries.at(m_key);
    if (amount <= e.held) { // given meanwhile, as it waited
        e.wanted = -1;
        e.wake = nullptr;
        return Asked::Granted;
    }
    e.wanted = amount;
    e.wake = std::move(wake);
    s.grantWaiting(&e);
    return e.wanted < 0 ? Asked::Granted : Asked::Waiting;
}

void PictureShare::setStalled(bool stalled)
{
    if (!m_entered)
        return;
    Shared& s = Shared::instance();
    QMutexLocker lock(&s.mutex);
    Shared::Entry& e = s.entries.at(m_key);
    if (stalled == (e.stalled != 0))
        return;
    e.stalled = stalled ? ++s.stallSerial : 0;
    if (stalled)
        s.grantWaiting(); // what it holds may make room for one that waits
}

void PictureShare::giveBack()
{
    if (!m_entered)
        return;
    Shared& s = Shared::instance();
    QMutexLocker lock(&s.mutex);
    const auto found = s.entries.find(m_key);
    s.total -= found->second.held;
    s.entries.erase(found);
    m_entered = false;
    s.grantWaiting();
}

qint64 PictureShare::heldInAll()
{
    Shared& s = Shared::instance();
    QMutexLocker lock(&s.mutex);
    return s.total;
}

namespace {

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The unit whose pictures share the bytes evenly with the others': a picture's host and port.
QString hostOf(const QUrl& url)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(isHttps(url) ? 443 : 80));
}

// Where a head ends (just past its empty line), or -1 while it has not; bare line feeds count too.
// The search starts at from: a head that comes a byte at a time is not searched again from its start.
qsizetype headEnd(const QByteArray& data, qsizetype from)
{
    for (;;) {
        const qsizetype nl = data.indexOf('\n', from);
        if (nl < 0)
            return -1;
        if (nl + 1 < data.size() && data.at(nl + 1) == '\n')
            return nl + 2;
        if (nl + 2 < data.size() && data.at(nl + 1) == '\r' && data.at(nl + 2) == '\n')
            return nl + 3;
        from = nl + 1;
    }
}

// "HTTP/1.x 200 ...": the status, or -1 for anything else.
int statusOf(const QByteArray& line)
{
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return -1;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return -1;
        status = status * 10 + (line.at(i) - '0');
    }
    return line.size() == 12 || line.at(12) == ' ' || line.at(12) == '\r' ? status : -1;
}

// A chunk's size (hex, extensions after ';' left aside), or -1 when the line is no size.
qint64 chunkSizeOf(QByteArray line)
{
    const qsizetype semicolon = line.indexOf(';');
    if (semicolon >= 0)
        line.truncate(semicolon);
    line = line.trimmed();
    qsizetype zeros = 0;
    while (zeros + 1 < line.size() && line.at(zeros) == '0')
        ++zeros;
    line.remove(0, zeros);
    if (line.isEmpty() || line.size() > 15)
        return -1;
    qint64 size = 0;
    for (const char c : std::as_const(line)) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        size = size * 16 + digit;
    }
    return size;
}

} // namespace

bool PictureGate::admit(const void* key, std::function<void()> wake)
{
    QMutexLocker lock(&m_mutex);
    if (m_open) {
        m_waiting.erase(key);
        return true;
    }
    m_waiting[key] = std::move(wake);
    return false;
}

void PictureGate::forget(const void* key)
{
    QMutexLocker lock(&m_mutex);
    m_waiting.erase(key);
}

void PictureGate::setOpen(bool open)
{
    QMutexLocker lock(&m_mutex);
    if (m_open == open)
        return;
    m_open = open;
    if (!open)
        return;
    for (auto& [key, wake] : m_waiting)
        wake(); // only posts: each reader takes it on its own thread
    m_waiting.clear();
}

PictureHttp::PictureHttp(const QUrl& url, const QNetworkProxy& proxy, int timeoutSec, std::function<void()> onEnd,
                         std::shared_ptr<PictureGate> gate)
    : m_url(url), m_proxy(proxy), m_forwardProxy(proxy.type() == QNetworkProxy::HttpProxy && !isHttps(url)),
      m_limit(pictureLimit()), m_timeoutMs(timeoutSec > 0 ? timeoutSec * 1000 : 0),
      m_needsLookup(needsLookup(url, proxy)), m_onEnd(std::move(onEnd)), m_gate(std::move(gate))
{
    const bool secure = isHttps(url);
    QTcpSocket* socket = secure ? new QSslSocket : new QTcpSocket;
    m_socket.reset(socket);
    socket->setReadBufferSize(kPiece);
    // A plain address through an HTTP proxy is asked of the proxy itself, as a browser does (and
    // with the credentials at once); anything else goes through the socket's own proxy support
    // (a tunnel for https), or straight out, whatever the application's proxy.
    socket->setProxy(m_forwardProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);

    QObject::connect(&m_clock, &QTimer::timeout, &m_clock, [this] { tick(); });
    QObject::connect(socket, &QAbstractSocket::connected, socket, [this] { m_connected = true; });
    QObject::connect(socket, &QIODevice::readyRead, socket, [this] { readSocket(); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError error) { closed(error); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket,
                     [this] { closed(QAbstractSocket::RemoteHostClosedError); });
    // The connection must be made within the time-out, and the whole reply arrive within the
    // time-out again once the request is on its way: the host's time, as tick() counts it.
    m_clock.start(kTickMs);

    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (secure) {
        auto* tls = static_cast<QSslSocket*>(socket);
        QObject::connect(tls, &QSslSocket::encrypted, tls, [this] { sendRequest(); });
        tls->connectToHostEncrypted(url.host(QUrl::FullyEncoded), port);
    } else {
        QObject::connect(socket, &QAbstractSocket::connected, socket, [this] { sendRequest(); });
        if (m_forwardProxy)
            socket->connectToHost(proxy.hostName(), proxy.port());
        else
            socket->connectToHost(url.host(QUrl::FullyEncoded), port);
    }
}

PictureHttp::~PictureHttp()
{
    m_ended = true; // whatever the socket says as it goes is not heard
    m_socket->abort();
    m_share.reset(); // no wake comes after this, and what it held goes back
    if (m_gate)
        m_gate->forget(this);
}

void PictureHttp::cancel()
{
    m_cancelled = true;
    giveUp();
}

// The headers the general fetch sends, and the connection closed after this one reply.
QByteArray PictureHttp::request() const
{
    QUrl address = m_url;
    if (address.path().isEmpty())
        address.setPath(QStringLiteral("/"));
    const QByteArray target =
        m_forwardProxy ? address.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                       : address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    QByteArray host = m_url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = isHttps(m_url) ? 443 : 80;
    if (m_url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(m_url.port());
    QByteArray out = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                     "\r\nAccept: */*\r\nAccept-Language: en\r\n"
                     // As the general fetch asks: a body packed anyway is unpacked by BodyDecoder,
                     // and counts only when its stream reached its end.
                     "Accept-Encoding: identity\r\nUser-Agent: Mozilla/5.0\r\nConnection: close\r\n";
    if (m_forwardProxy && !m_proxy.user().isEmpty())
        out += "Proxy-Authorization: Basic " +
               (m_proxy.user() + QLatin1Char(':') + m_proxy.password()).toUtf8().toBase64() + "\r\n";
    return out + "\r\n";
}

void PictureHttp::sendRequest()
{
    if (m_ended)
        return;
    m_socket->write(request());
    m_hostTimeMs = 0; // the reply's time begins now, whatever the connection's was
    m_silentMs = 0;
}

// The picture's clock: a tick counts its period only where the host keeps us waiting, that is where
// nothing of the host's waits to be read by us and we hold nothing back (for shared bytes, or its
// listing's gate). So a tick that comes late on a busy machine counts no more than one on time,
// bytes a host sent never run out its time however late we read them, and a host that sends
// nothing, or dribbles, still ends at its time. A host that kept us waiting a while has stalled:
// what it holds of the shared bytes gives way to pictures that receive.
void PictureHttp::tick()
{
    if (m_ended || m_waiting || bytesWaiting())
        return;
    m_hostTimeMs += kTickMs;
    m_silentMs += kTickMs;
    if (!m_stalled && m_silentMs >= kStalledAfterMs && m_share) {
        m_stalled = true;
        m_share->setStalled(true);
    }
    if (m_timeoutMs > 0 && m_hostTimeMs >= m_timeoutMs) {
        m_timedOut = true;
        giveUp();
    }
}

void PictureHttp::heardFromHost()
{
    m_silentMs = 0;
    if (m_stalled) {
        m_stalled = false;
        if (m_share)
            m_share->setStalled(false);
    }
}

// It stalled, and a picture that receives wants what it holds: it ends, as its host kept it waiting.
void PictureHttp::giveWay()
{
    if (m_ended)
        return;
    m_timedOut = true;
    giveUp();
}

// Bytes of the host's that we have not read: in the socket's own buffer, or still in the system's.
bool PictureHttp::bytesWaiting() const
{
    if (m_socket->bytesAvailable() > 0)
        return true;
    if (const auto* tls = qobject_cast<const QSslSocket*>(m_socket.get()); tls && tls->encryptedBytesAvailable() > 0)
        return true;
    int pending = 0;
    const qintptr fd = m_socket->socketDescriptor();
    return fd >= 0 && ::ioctl(int(fd), FIONREAD, &pending) == 0 && pending > 0;
}

// A piece at a time, each taken before the next is read: the socket holds no more than a piece.
void PictureHttp::readSocket()
{
    while (!m_ended && !m_waiting && m_socket->bytesAvailable() > 0) {
        // Read in behind what is pending, into room it keeps: a piece needs no buffer of its own.
        const qsizetype had = m_pending.size();
        m_pending.resize(had + kPiece);
        const qint64 got = m_socket->read(m_pending.data() + had, kPiece);
        m_pending.resize(had + qMax<qint64>(0, got));
        if (got > 0)
            heardFromHost();
        if (got <= 0 || !advance())
            return;
    }
}

// Takes what m_pending holds as far as it goes; false once the reply ended.
bool PictureHttp::advance()
{
    while (!m_ended) {
        switch (m_stage) {
        case Stage::Head: {
            const qsizetype at = headEnd(m_pending, m_headSearched);
            if (m_headBytes + (at < 0 ? m_pending.size() : at) > kHeadLimit) {
                giveUp();
                return false;
            }
            if (at < 0) {
                m_headSearched = qMax<qsizetype>(0, m_pending.size() - 2); // an end may begin there
                return true;
            }
            m_headSearched = 0;
            m_headBytes += at;
            const QByteArray head = m_pending.left(at);
            m_pending.remove(0, at);
            if (!readHead(head))
                return false;
            break;
        }
        case Stage::Length:
        case Stage::ChunkData:
        case Stage::UntilClose: {
            if (m_pending.isEmpty())
                return true;
            qsizetype n =
                m_stage == Stage::UntilClose ? m_pending.size() : qsizetype(qMin<qint64>(m_left, m_pending.size()));
            if (m_packed)
                n = qMin(n, kPackedStep);
            switch (roomFor(n)) {
            case Room::Go:
                break;
            case Room::Wait:
                m_waiting = true; // what it read stays in m_pending, and the socket is not read
                return true;
            case Room::Fail:
                giveUp();
                return false;
            }
            // The body copies what it takes, so a plain body's bytes go to it from where they were
            // read; a packed one's unpacking may keep some of them, so it has a copy of its own.
            const QByteArray data = m_packed ? m_pending.left(n) : QByteArray::fromRawData(m_pending.constData(), n);
            m_left -= n;
            if (!takeBody(data))
                return false;
            m_pending.remove(0, n);
            if (m_left == 0 && m_stage == Stage::Length) {
                complete();
                return false;
            }
            if (m_left == 0 && m_stage == Stage::ChunkData)
                m_stage = Stage::ChunkEnd;
            break;
        }
        case Stage::Chunk:
        case Stage::ChunkEnd:
        case Stage::Trailer: {
            const qsizetype nl = m_pending.indexOf('\n');
            if (nl < 0 && m_pending.size() <= kLineLimit)
                return true;
            if (nl < 0 || nl > kLineLimit) {
                end(); // a framing we cannot follow: the body broke off
                return false;
            }
            const QByteArray line = m_pending.left(nl).trimmed();
            m_pending.remove(0, nl + 1);
            if (m_stage == Stage::Chunk) {
                m_left = chunkSizeOf(line);
                if (m_left < 0) {
                    end();
                    return false;
                }
                m_stage = m_left == 0 ? Stage::Trailer : Stage::ChunkData;
            } else if (m_stage == Stage::ChunkEnd) {
                if (!line.isEmpty()) {
                    end();
                    return false;
                }
                m_stage = Stage::Chunk;
            } else if (line.isEmpty()) {
                complete();
                return false;
            } else if ((m_headBytes += nl + 1) > kHeadLimit) {
                giveUp(); // trailers count as head
                return false;
            }
            break;
        }
        case Stage::Done:
            return false;
        }
    }
    return false;
}

// The head of a reply: a 1xx head is passed over (the real one follows); false once it ended.
bool PictureHttp::readHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const int status = statusOf(lines.first().trimmed());
    if (status < 0 || status == 101) {
        end(); // no HTTP reply we can read: nothing usable
        return false;
    }
    if (status >= 100 && status < 200)
        return true;
    // A line that begins with a blank carries on the header before it (the old line folding),
    // as the general fetch reads it.
    QList<QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t')) {
            if (!headers.isEmpty())
                headers.last() += ' ' + line.trimmed();
        } else if (!line.isEmpty()) {
            headers.append(line);
        }
    }
    QList<QByteArray> lengths;
    QByteArray transfer, encoding;
    bool hasEncoding = false, hasType = false, hasLocation = false;
    for (const QByteArray& line : std::as_const(headers)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            lengths += value.split(',');
        } else if (name == "transfer-encoding") {
            transfer = value.toLower();
        } else if (name == "content-encoding" && !hasEncoding) {
            hasEncoding = true;
            encoding = value;
        } else if (name == "content-type" && !hasType) {
            hasType = true;
            m_out.contentType = value;
        } else if (name == "location" && !hasLocation) {
            hasLocation = true;
            m_out.location = value;
        }
    }
    m_out.status = status;
    m_decoder.setEncoding(encoding);
    const QByteArray packing = encoding.trimmed().toLower();
    m_packed = !packing.isEmpty() && packing != "identity";
    // Only a proxy in between says 407 for itself; a server's 407 is an error page like any other.
    if (status == 407 && m_forwardProxy) {
        m_out.proxyAuth = true;
        complete();
        return false;
    }
    if (!lengthValuesSound(lengths)) {
        m_badLength = true;
        end();
        return false;
    }
    if (status == 204 || status == 304) {
        complete();
        return false;
    }
    if (transfer.split(',').last().trimmed() == "chunked") {
        m_stage = Stage::Chunk;
    } else if (!lengths.isEmpty()) {
        m_left = lengths.first().trimmed().toLongLong();
        if (m_left > m_limit) {
            giveUp();
            return false;
        }
        m_stage = Stage::Length;
        if (!m_packed)
            m_known = m_left;
        if (m_left == 0) {
            complete();
            return false;
        }
    } else {
        m_stage = Stage::UntilClose;
    }
    return true;
}

// Bytes of the body as they came: never past the picture's size, as they came or unpacked, nor
// past what the pictures under way may hold; false once it ended.
bool PictureHttp::takeBody(const QByteArray& data)
{
    m_received += data.size();
    if (m_received > m_limit) {
        giveUp();
        return false;
    }
    const BodyDecoder::Fed fed = m_decoder.feed(data, m_out.body, m_limit);
    if (fed == BodyDecoder::Fed::TooBig) {
        giveUp();
        return false;
    }
    if (fed == BodyDecoder::Fed::Broken) {
        end();
        return false;
    }
    return true;
}

void PictureHttp::closed(int socketError)
{
    if (m_ended)
        return;
    if (socketError == QAbstractSocket::RemoteHostClosedError) {
        if (m_waiting) {
            m_peerClosed = true; // what came before the close is still to be read
            return;
        }
        readSocket(); // what came with the close
        if (m_waiting) {
            m_peerClosed = true;
            return;
        }
        if (m_ended)
            return;
        if (m_stage == Stage::UntilClose) {
            complete();
            return;
        }
    }
    // A proxy that refused us (or our credentials) on the way to the tunnel: as its 407.
    if (socketError == QAbstractSocket::ProxyAuthenticationRequiredError && m_proxy.type() != QNetworkProxy::NoProxy) {
        m_out.proxyAuth = true;
        complete();
        return;
    }
    end(); // before the head: no reply; within the body: broken off
}

void PictureHttp::complete()
{
    m_stage = Stage::Done;
    end();
}

void PictureHttp::giveUp()
{
    if (m_ended)
        return;
    m_failed = true;
    // A name being looked up runs on in the resolver until it answers, whatever we abort.
    if (m_needsLookup && !m_connected)
        noteLookupAbandoned();
    m_out.body = QByteArray(); // a failed reply's bytes are never used: they go now
    m_share.reset();
    end();
}

void PictureHttp::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_clock.stop();
    m_pending = QByteArray();
    m_socket->abort(); // at once: nothing more is read, and the connection goes
    if (m_onEnd)
        m_onEnd();
}

// Room in the body for what inputBytes more of it unpack to. The room beyond the allowance is
// drawn from the pictures' shared bytes before the body grows into it, half as much again each
// time (never beyond a length its head names): a picture holds about what it has received,
// whatever its head announces. Fail: it could never fit.
PictureHttp::Room PictureHttp::roomFor(qsizetype inputBytes)
{
    QByteArray& body = m_out.body;
    const qint64 unpacked = m_packed ? qint64(inputBytes) * kMostUnpackedPerByte : qint64(inputBytes);
    const qint64 needed = qMin(m_limit, body.size() + unpacked);
    const qint64 end = m_known >= 0 ? qMin(m_known, m_limit) : m_limit;
    if (needed > m_room) {
        const qint64 room = qMin(qMax(needed, end), qMax(needed, qMax<qint64>(kPiece, m_room * 3 / 2)));
        const qint64 draw = room - kPictureAllowance;
        if (draw > 0) {
            // Taken up on the reader's thread, unless the reader went meanwhile (its socket with it).
            const auto onReader = [socket = m_socket.get()](std::function<void()> fn) {
                QMetaObject::invokeMethod(socket, std::move(fn), Qt::QueuedConnection);
            };
            if (!m_share)
                m_share = std::make_shared<PictureShare>(hostOf(m_url),
                                                         [onReader, this] { onReader([this] { giveWay(); }); });
            const auto wake = [onReader, this] { onReader([this] { resume(); }); };
            if (m_gate && !m_gate->admit(this, wake))
                return Room::Wait;
            switch (m_share->ask(draw, wake)) {
            case PictureShare::Asked::Granted:
                break;
            case PictureShare::Asked::Waiting:
                return Room::Wait;
            case PictureShare::Asked::Never:
                return Room::Fail;
            }
        }
        m_room = room;
    }
    // The memory itself: a length its head names is reserved at once, its pages taken only as the
    // bytes come, so the body is never copied as it grows; any other grows with its room.
    if (needed > body.capacity())
        body.reserve(m_known >= 0 ? qMax(needed, end) : m_room);
    return Room::Go;
}

// Shared bytes came back for it: it reads on, from what waited for them.
void PictureHttp::resume()
{
    if (m_ended || !m_waiting)
        return;
    m_waiting = false;
    if (!advance())
        return;
    readSocket();
    if (!m_ended && !m_waiting && m_peerClosed)
        closed(QAbstractSocket::RemoteHostClosedError);
}

RawReply PictureHttp::finish(bool cancelledMeanwhile)
{
    RawReply out = reply(cancelledMeanwhile);
    // Whole or not, the reads are done with it: what it drew goes back to the others now.
    out.body.squeeze();
    m_share.reset();
    return out;
}

RawReply PictureHttp::reply(bool cancelledMeanwhile)
{
    m_clock.stop();
    m_waiting = false;
    m_out.received = m_received;
    if (m_cancelled || cancelledMeanwhile) {
        m_out.cancelled = true;
        m_out.aborted = true;
        m_out.body.clear();
        return std::move(m_out);
    }
    if (m_failed || m_badLength || (m_stage == Stage::Head && !m_out.proxyAuth)) {
        // A head whose lengths disagree leaves the body's end unknown: broken off.
        m_out.outcome = m_badLength && !m_failed ? Outcome::Cut : Outcome::NoReply;
        m_out.status = 0;
        m_out.body.clear();
        m_out.aborted = m_failed || m_badLength;
        m_out.timedOut = m_timedOut;
        return std::move(m_out);
    }
    if (m_out.proxyAuth) {
        m_out.status = 407;
        m_out.outcome = Outcome::Reply;
        return std::move(m_out);
    }
    m_out.outcome = m_stage == Stage::Done && m_decoder.complete() ? Outcome::Reply : Outcome::Cut;
    return std::move(m_out);
}

} // namespace modUsefulFunctions

#pragma once
// What one request of a fetch brought back, and the request itself as the fetch sees it: the same
// for Qt's client (the general fetch) and our picture reader, so redirects, results and the log
// are decided in one place for both.
#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <memory>

class QNetworkProxy;
class QUrl;

namespace modUsefulFunctions {

// Reply: the whole reply arrived (any status). Cut: the head arrived but the body broke off
// (connection closed or reset early, a chunked body that stopped, a compressed body that stopped
// before its end or would not unpack). NoReply: nothing usable (no connection, time-out, cancel, a
// body beyond the limit).
enum class Outcome { Reply, Cut, NoReply };

struct RawReply {
    Outcome outcome = Outcome::NoReply;
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray contentType;
    bool proxyAuth = false;    // the proxy refused us (407)
    bool deviceFailed = false; // the body's device refused a write
    bool cancelled = false;    // the wait was ended before the reply (NoReply)
    bool timedOut = false;     // its time ran out before the reply was whole (NoReply)
    bool aborted = false;      // ended by us (or its asker was cancelled): what it made goes at once
    qint64 received = 0;       // body bytes as they came on the wire, whatever the outcome
};

// One request on the wire and the reading of its reply. It goes out at once and ends (its owner's
// end callback, called once) when the reply has finished or was given up: by its clock, a body
// beyond the limit, an end that is unknown, or a cancel. It lives on the thread that made it.
class Hop {
public:
    virtual ~Hop() = default;
    virtual bool ended() const = 0;
    // Ended by the user, a killed job, the program's end or the owner of a group.
    virtual void cancel() = 0;
    // What the reply came to, once it ended; cancelledMeanwhile: the asker was cancelled since.
    virtual RawReply finish(bool cancelledMeanwhile) = 0;
};

bool isRedirect(int status);
// Every Content-Length a reply names must be the same whole number. Two that differ, or one that
// is negative or no number, leave the body's end unknown: such a reply is broken.
bool lengthValuesSound(const QList<QByteArray>& values);
// The host whose name is looked up before connecting: none when it is given as an address.
bool needsLookup(const QUrl& url, const QNetworkProxy& proxy);
// A request was given up while its host's name was being looked up (see hostLookupAbandoned).
void noteLookupAbandoned();

} // namespace modUsefulFunctions

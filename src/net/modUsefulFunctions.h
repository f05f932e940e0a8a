#pragma once
// Fetching, conversions, folders and the HTML/URL text helpers.
#include "net/PictureDecoder.h"
#include "net/modUsefulFunctions_html.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;
class QImageReader;
class QObject;
class QUrl;
class QPlainTextEdit;
class QWidget;

namespace modUsefulFunctions {

class PictureGate;

// ---- fetch ----

// What a fetch came to, redirects followed.
struct FetchResult {
    enum Kind {
        Body,         // a whole reply of any status that is not a redirect or 407
        Failed,       // no usable reply: no connection, time-out, cancel, too big, a scheme we do not fetch
        Cut,          // the reply broke off before its body was complete
        SelfRedirect, // a redirect to the address itself
        TooDeep,      // one redirect too many
        ProxyAuth,    // the proxy wants credentials (or refused ours)
    };
    Kind kind = Failed;
    int status = 0;                   // HTTP status of the last reply; 0 unless it arrived whole (Failed, Cut)
    QByteArray body;                  // the last reply's body as received (Body only)
    QByteArray contentType;           // its Content-Type
    QString text;                     // the body decoded (Body), else the error text getURLSource gives
    int levels = 1;                   // requests in the chain
    bool credentialsRejected = false; // ProxyAuth: credentials were sent and refused
    QByteArray proxySettings;         // ProxyAuth: the settings refused (net/ProxyDemand.h)
    bool deviceFailed = false;        // fetchToDevice: the device refused a write (Failed)
    qint64 received = 0; // the last reply's body bytes as they came on the wire (packed), whatever the kind
    // Failed because the wait was ended before the reply: Escape, the close of the window that
    // asked, the program's end, a killed job. Not the service's doing: the caller tells nothing
    // (or that it was cancelled) and asks nothing further.
    bool cancelled = false;
    // Failed because a request's time ran out before its reply was whole: the server kept silent,
    // or too slow, rather than refusing or breaking off.
    bool timedOut = false;

    // A whole reply arrived with an HTTP status (any), rather than a failure of the fetch.
    bool replied() const { return kind != Failed && kind != Cut; }
    // A whole 2xx reply: the server's answer to what was asked.
    bool succeeded() const { return kind == Body && status >= 200 && status < 300; }
};

// The one fetch behind getURLSource and its siblings: blocking GET of url (blanks escaped) on the
// calling thread, through the proxy of the preferences; the same log lines and proxy prompt as
// getURLSource. The wrappers below keep the program's texts; callers that must tell a failure from
// a reply decide on kind and status, never on the text. On the window's thread the wait shows
// itself and ends early (cancelled) on Escape, on the close of the window that asked and at the
// program's end; a fetch asked for once the program is ending is cancelled without a request.
FetchResult fetch(const QString& url, QPlainTextEdit* log = nullptr, int depth = 0, int timeout = 30);

// As fetch, for a body too large to hold in memory: the final reply's body, unpacked, is written to
// device as it arrives, up to limit bytes (in place of replyLimit()); a redirect's body is not.
// For a Body, body and text stay empty and the device holds the bytes; the caller decodes them by
// charsetOf(contentType). A write the device refuses ends the fetch (Failed, deviceFailed). While
// bytes keep coming the download may take longer than timeout, which then bounds the connection
// and every silence. received, when given, hears the final reply's body bytes received so far (as
// on the wire, before unpacking) while they arrive.
FetchResult fetchToDevice(const QString& url, QIODevice* device, qint64 limit, QPlainTextEdit* log = nullptr,
                          int depth = 0, int timeout = 30, const std::function<void(qint64)>& received = {});
// The charset a Content-Type names ("text/html; charset=UTF-8" gives "UTF-8"), or nothing. A body
// is decoded by it when it names one the platform knows, else as UTF-8 when it is valid UTF-8,
// else as Latin-1.
QByteArray charsetOf(const QByteArray& contentType);

// Blocking HTTP GET on the calling thread, through the proxy of the preferences. Returns the body
// as text whatever the status, or an error text: "Connection Error" (no reply, time-out, a body
// beyond replyLimit(), a body that broke off before it was complete, Content-Length headers that
// disagree or are no whole number, a scheme other than http/https, a cancelled job), the texts of
// MSG_CONNECTION01/02 (too many / infinite redirects) or MSG_CONNECTION04 (proxy authentication;
// the user is then told once and the connection settings are shown, on the GUI thread).
// Redirects (301, 302, 303, 307, 308) are followed.
// log (GUI thread's widget, or null) receives the progress lines. timeout is in seconds (< 1: none).
QString getURLSource(const QString& url, QPlainTextEdit* log = nullptr, int depth = 0, int timeout = 30);
// As getURLSource, and the HTTP status of the final reply in *status (0 when none arrived whole).
QString getURLSourceWithStatus(const QString& url, int* status, QPlainTextEdit* log = nullptr, int depth = 0,
                               int timeout = 30);
// The same request (blanks not escaped), read by our own picture reader (a head up to 64 KB, a
// body up to pictureLimit()); the body decoded as a picture in the decoding helper and fitted into
// fit (invalid: the whole picture within picturePixels()), or a null image (also for a body that
// broke off or went beyond a bound).
QImage getPictureSource(const QString& url, QPlainTextEdit* log = nullptr, int depth = 0, int timeout = 30,
                        const QSize& fit = QSize());

// Fetches side by side on the calling thread's event loop, each as the picture fetch runs one: the
// same request (the address as given), replies read up to a picture's size, the proxy of the
// preferences read afresh for every request, redirects, time-out, results and 407 prompt; no log,
// and no wait shows on screen. Each request has a connection of its own, so every request it starts
// is on its way at once and its time is its own. Made, used and deleted on one thread, whose event
// loop runs while fetches are under way.
class FetchGroup {
public:
    using Done = std::function<void(const FetchResult& result)>;
    FetchGroup();
    // Aborts what is still under way; every request it made and its connection go there and then.
    ~FetchGroup();
    FetchGroup(const FetchGroup&) = delete;
    FetchGroup& operator=(const FetchGroup&) = delete;

    // Starts a fetch of url with a time-out of timeout seconds (each request of its chain). done
    // gets the result once the chain has ended, from the event loop, never within this call.
    // Returns the fetch's id.
    quint64 start(const QString& url, int timeout, Done done);
    // The bytes fetch id's request under way has heard from its host so far (its head and body,
    // as they came); 0 once it ended.
    qint64 heard(quint64 id) const;
    // Ends every fetch under way now, as a cancel; their done is not called. Their requests go at once.
    void abortAll();
    // The gate that bounds the group's pictures with each other (those started from now on).
    void setGate(std::shared_ptr<PictureGate> gate);
    int underWay() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
// The picture a fetch brought: the body of a whole reply decoded (decodePicture), else none.
QImage pictureOf(const FetchResult& result, const QSize& fit = QSize(), const std::function<bool()>& stop = {});

// The six proxy values of the preferences. useProxy is true only for the manual mode ("3").
void getProxySettings(bool& useProxy, QString& server, int& port, bool& useAuth, QString& user, QString& password);
// Appends text and a line end to area (nothing when area is null); safe from any thread.
void outputToTextarea(const QString& text, QPlainTextEdit* area);
// The window side's part of a fetch: the log widget's writer and the proxy prompt after a 407.
// It lends them at start-up (installFetchWindowSide); until then logs stay empty and no prompt shows.
using LogWriter = std::function<void(const QString& text, QPlainTextEdit* area)>;
// The prompt tells one demand of the proxy (net/ProxyDemand.h decides which are told).
using ProxyPrompt = std::function<void(bool credentialsRejected)>;

struct FetchWindowSide {
    LogWriter log;
    // The log area as an object, so a fetch notices an area that went with its window meanwhile.
    std::function<QObject*(QPlainTextEdit*)> logObject;
    ProxyPrompt prompt;
};
void setFetchWindowSide(FetchWindowSide side);
// True once a request was given up while its host's address was still being looked up. Such a
// lookup cannot be called off and holds the program's end until the resolver answers.
bool hostLookupAbandoned();
void installFetchWindowSide(); // window side (modUsefulFunctions_window.cpp)

// The proxy password lives in the desktop's secret store; where none answers, in the preferences
// store (an owner-only file). Both are called from the GUI thread; reads elsewhere use a copy.
// saveProxyPassword is false when neither store took the password (the user is told by the
// preferences store); the password then in use is the stored one.
QString getProxyPassword();
bool saveProxyPassword(const QString& password);
// Tests switch the secret store off, so they never touch the user's own keychain.
void setSecretStoreEnabled(bool enabled);

// Largest reply body accepted, in bytes; a longer one gives "Connection Error".
qint64 replyLimit();
void setReplyLimit(qint64 bytes);
// Largest picture accepted, in bytes (16 MB, as it comes and unpacked): every picture download
// (getPictureSource, a FetchGroup) stops reading a reply beyond it and gives no picture, and no
// body or file beyond it is decoded. Besides, all pictures under way together hold at most a fixed
// amount beyond their first 256 KB each; a picture that finds it used up waits until some is given
// back (within its own time), and one that could never fit in it fails.
qint64 pictureLimit();
void setPictureLimit(qint64 bytes);
// Most pixels a whole picture from outside comes out at (8 M: 32 MB as 32-bit colour); every
// picture is decoded in the decoding helper (net/PictureDecoder.h).
qint64 picturePixels();
void setPicturePixels(qint64 pixels);

// ---- conversions ----

// Text to 32-bit integer: the value of the leading number (fraction dropped), 0 when there is none.
int cInt(const QString& text);
// True for "true" (any letter case), "1" and "-1"; false for everything else.
bool cBool(const QString& text);
// A date in the user's locale forms, else as cDate2 reads it.
QDateTime cDate(const QString& text);
// "Never" (any case) and unreadable texts give the current date and time; YYYY-MM-DD with "-",
// "/" or "." gives that day.
QDateTime cDate2(const QString& text);
// "YYYY-MM-DD HH:MM:SS"; an invalid QDateTime for any other text.
QDateTime sqlDate(const QString& text);
QDateTime Now();
// text with "0" put in front until it is length characters long.
QString PadZero(const QString& text, int length);

// ---- folders ----

// The user's application-data folder (parent of the program folder); getPreferences is the same.
QString getApplicationData();
QString getPreferences();
// The program folder, created when missing.
QString getProgramFolder();

// ---- pictures and windows ----

// A new 32-bit picture of picture scaled to width x height; with keepAspect a landscape picture
// gets exactly width and any other exactly height. Maxima of 1 or more shrink it further. Made
// smaller, each pixel is the average of those it stands for, in any format, without a full-size
// copy (pictures::resizeImage). Null when it cannot be made: the caller has no picture.
QImage resizeImage(const QImage& picture, int width, int height, bool keepAspect, int maxWidth = 0, int maxHeight = 0);
// A hook every window calls when it opens; nothing to adjust on this platform.
void AdjustButtons(QWidget* window);

} // namespace modUsefulFunctions

// The player dispatcher: every play passes through launchFeed.
#include "PlaybackHost.h"
#include "app/showWindow.h"
#include "frmPlayerVideoQT.h"
#include "frmPlayerWeb.h"
#include "localization/modLanguages.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QPointer>
#include <QUrl>
#include <initializer_list>
#include <optional>
#include <utility>

namespace modTV {
namespace muf = modUsefulFunctions;

namespace {

bool containsAny(const QString& text, std::initializer_list<const char16_t*> markers)
{
    for (const char16_t* marker : markers)
        if (muf::containsText(text, QStringView(marker)))
            return true;
    return false;
}

int s_playTimeoutMs = 30000;

// The play cannot open: the user is told why, and nothing counts as watched.
void refusePlay(const QString& text, const clsFeed& feed)
{
    playFailed(OpenedIn::Web);
    platform::msgBox(text, feed.Name); // the box shows a bounded title
}

void loadInWebWindow(const clsFeedPtr& feed)
{
    // The web window shows web pages only; a local file or another scheme would leave it black.
    if (HTMLViewer::webAddress(feed->URL).isEmpty()) {
        // The address as far as the box holds it: it is copied from there.
        const QString text =
            modLanguages::captionOr(QStringLiteral("MSG_PLAY05"),
                                    QStringLiteral("This address cannot be played here. Only web and "
                                                   "stream addresses (http, https, rtsp, rtmp, mms) are "
                                                   "opened.")) +
            QStringLiteral("\n\n");
        refusePlay(text + platform::fittedInBox(text, {feed->URL}).constFirst(), *feed);
        return;
    }
    frmPlayerWeb* window = frmPlayerWeb::instance();
    window->setWindowTitle(platform::shownTitle(feed->Name));
    window->tempFeed = feed;
    // An open window that the viewer left behind the main window plays the page in front.
    showWindow(window);
    window->HTMLViewer1->LoadURL(feed->URL);
}

// A media file the web engine cannot play (no plug-ins, no patented codecs): shown there it is a
// black page that says nothing, while the movie window plays it or tells why it cannot.
bool isMovieFile(const QString& address)
{
    static const QStringList endings{
        QStringLiteral(".avi"),  QStringLiteral(".divx"), QStringLiteral(".mkv"), QStringLiteral(".flv"),
        QStringLiteral(".f4v"),  QStringLiteral(".m4v"),  QStringLiteral(".mpg"), QStringLiteral(".mpeg"),
        QStringLiteral(".ts"),   QStringLiteral(".3gp"),  QStringLiteral(".vob"), QStringLiteral(".rm"),
        QStringLiteral(".rmvb"), QStringLiteral(".wma"),  QStringLiteral(".m4a"), QStringLiteral(".aac")};
    const QString path = QUrl(address.trimmed(), QUrl::TolerantMode).path();
    for (const QString& ending : endings)
        if (path.endsWith(ending, Qt::CaseInsensitive))
            return true;
    return false;
}

// The play waiting for its player's word.
struct PendingPlay {
    quint64 serial = 0;
    OpenedIn player = OpenedIn::Web;
    QDeadlineTimer deadline; // the play's one bound, from its launch
    QString channelId;       // empty: no channel was selected at launch, or a test play
    QString feedId;
    QString feedName;
    QString userStore;           // the user's who asked for the play: a switch of user meanwhile keeps it
    std::function<void()> ended; // told once the play has opened, failed, been called off or left open
};
std::optional<PendingPlay>& waitingPlay()
{
    static std::optional<PendingPlay> pending;
    return pending;
}

// What a play is launched with besides its source.
struct PlayRequest {
    QWidget* origin = nullptr;
    bool report = true; // a play that counts: "View" goes out once it opens
    std::function<void()> ended;
};

// The pending play has come to an end: opened (then reported and marked), or not.
void endPendingPlay(bool opened)
{
    std::optional<PendingPlay>& pending = waitingPlay();
    if (!pending)
        return;
    const PendingPlay play = std::move(*pending);
    pending.reset();
    if (opened) {
        playback::Host& host = playback::host();
        if (!play.channelId.isEmpty())
            host.sendData(play.channelId, play.feedId, QStringLiteral("View"), QString());
        host.saveTVUserData(play.userStore, play.feedName, QStringLiteral("1"));
    }
    if (play.ended)
        play.ended();
}

void expectOpened(OpenedIn player, const clsFeed& feed, const QDeadlineTimer& deadline, PlayRequest& request)
{
    static quint64 serial = 0;
    PendingPlay play;
    play.serial = ++serial;
    play.player = player;
    play.deadline = deadline;
    if (request.report)
        if (const clsVideoPtr cam = playback::host().currentCam())
            play.channelId = QString::number(cam->id);
    play.feedId = QString::number(feed.id);
    play.feedName = feed.Name;
    play.userStore = playback::host().userStore();
    play.ended = std::move(request.ended);
    waitingPlay() = std::move(play);
}

PlayHandler& playHandler()
{
    static PlayHandler handler;
    return handler;
}

void playMovie(const clsFeed& feed)
{
    frmPlayerVideoQT* window = frmPlayerVideoQT::instance();
    window->MoviePlayer1->setMovie(feed.URL);
    showWindow(window);
    window->setWindowTitle(platform::shownTitle(feed.Name));
    playback::host().setPlayerVideoQTOpen(true);
}

} // namespace

Player choosePlayer(const clsFeed& feed)
{
    if (feed.Video) {
        if (containsAny(feed.URL, {u".mov", u".mp4", u"rtsp://", u".pls", u".m3u"}))
            return Player::Movie;
        if (containsAny(feed.URL, {u"mms://", u".asf", u"asx", u".wmv"}))
            return Player::WindowsMedia;
        if (isMovieFile(feed.URL))
            return Player::Movie;
        return Player::WebAddress;
    }
    if (feed.Web) {
        if (feed.holdsEmbedHtml())
            return Player::EmbedPage;
        if (feed.NoEmbed)
            return Player::WebAddress;
        return Player::FindObject;
    }
    return Player::None;
}

void setPlayHandler(PlayHandler handler)
{
    playHandler() = std::move(handler);
}

int playTimeout()
{
    return s_playTimeoutMs;
}

void setPlayTimeout(int ms)
{
    s_playTimeoutMs = ms;
}

QString pageNotOpened(const QUrl& address, const QString& detail)
{
    QString text = modLanguages::captionOr(
        QStringLiteral("MSG_PLAY04"),
        QStringLiteral("This page could not be opened. The address may be wrong or the server may not answer."));
    // The address comes from the catalogue or a page and the detail from the engine: the address is
    // shown as far as the box holds it (it is copied from there), the detail in a few lines.
    text += QStringLiteral("\n\n");
    const QStringList shown = platform::fittedInBox(text + QLatin1Char('\n'),
                                                    {platform::shownAddress(address), platform::shownReply(detail)});
    text += shown[0];
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + shown[1];
    return text;
}

namespace {

void play(const clsFeedPtr& feed, PlayRequest request)
{
    if (const PlayHandler& handler = playHandler()) {
        handler(feed);
        if (request.ended)
            request.ended();
        return;
    }
    if (!feed) {
        if (request.ended)
            request.ended();
        return;
    }
    // A search still waiting for its page would be entered again: it is called off, and this play
    // comes once the handler that searched has returned.
    if (deferWhileSearching([feed, request, origin = QPointer<QWidget>(request.origin)]() mutable {
            // The window it was asked from closed meanwhile: the play is called off.
            if (request.origin && (!origin || !origin->isVisible())) {
                if (request.ended)
                    request.ended();
                return;
            }
            play(feed, std::move(request));
        }))
        return;
    endPendingPlay(false); // a play still waiting is replaced by this one
    const QDeadlineTimer deadline(s_playTimeoutMs);
    switch (choosePlayer(*feed)) {
    case Player::Movie:
    case Player::WindowsMedia: // the web engine has no Windows Media plug-in: FFmpeg plays these streams
        expectOpened(OpenedIn::Movie, *feed, deadline, request);
        playMovie(*feed);
        break;
    case Player::EmbedPage:
        expectOpened(OpenedIn::Web, *feed, deadline, request);
        // The viewer asked for it to play: a video or sound that would wait for a click on its own
        // play button (no autoplay, preload none) would never load, and its play would be told as
        // failed once its time is up, however well its host answers.
        CreateAndLoadPage(playByItself(feed->URL), false, feed->Name, false);
        break;
    case Player::WebAddress:
        expectOpened(OpenedIn::Web, *feed, deadline, request);
        loadInWebWindow(feed);
        break;
    case Player::FindObject:
        expectOpened(OpenedIn::Web, *feed, deadline, request);
        switch (findObject(feed->URL, feed->Name, deadline, request.origin)) {
        case FindOutcome::Played:
            break;
        case FindOutcome::NothingFound:
            loadInWebWindow(feed);
            break;
        case FindOutcome::Cancelled:
            endPendingPlay(false); // the viewer called the play off: nothing was watched
            return;
        case FindOutcome::TimedOut:
            // Its time is up: a window opened now would only wait again and show nothing.
            refusePlay(pageNotOpened(QUrl(feed->URL), QString()), *feed);
            return;
        }
        break;
    case Player::None:
        // Stored without either kind, the source names no player: saying nothing would look like a
        // play that broke.
        platform::msgBox(modLanguages::captionOr(QStringLiteral("MSG_NOPLAYER01"),
                                                 QStringLiteral("This source cannot be played: it is marked neither "
                                                                "as a video nor as a web page.")),
                         feed->Name);
        if (request.ended)
            request.ended();
        break;
    }
}

} // namespace

void launchFeed(const clsFeedPtr& feed, QWidget* origin)
{
    PlayRequest request;
    request.origin = origin;
    play(feed, std::move(request));
}

void testFeed(const clsFeedPtr& feed, QWidget* origin, std::function<void()> ended)
{
    PlayRequest request;
    request.origin = origin;
    request.report = false;
    request.ended = std::move(ended);
    play(feed, std::move(request));
}

void playOpened(OpenedIn player)
{
    const std::optional<PendingPlay>& pending = waitingPlay();
    if (pending && pending->player == player)
        endPendingPlay(true);
}

void playFailed(OpenedIn player)
{
    const std::optional<PendingPlay>& pending = waitingPlay();
    if (pending && pending->player == player)
        endPendingPlay(false);
}

quint64 pendingPlay(OpenedIn player)
{
    const std::optional<PendingPlay>& pending = waitingPlay();
    return pending && pending->player == player ? pending->serial : 0;
}

void playOpened(OpenedIn player, quint64 play)
{
    if (play != 0 && pendingPlay(player) == play)
        endPendingPlay(true);
}

void playFailed(OpenedIn player, quint64 play)
{
    if (play != 0 && pendingPlay(player) == play)
        endPendingPlay(false);
}

void playLeftOpen(OpenedIn player, quint64 play)
{
    if (play == 0 || pendingPlay(player) != play)
        return;
    // The wait is over for whoever waits on it; the play itself stays pending, so its player's later
    // word still counts it, unless a newer play or the player's close drops it first.
    if (std::function<void()> ended = std::exchange(waitingPlay()->ended, nullptr))
        ended();
}

QDeadlineTimer playDeadline(OpenedIn player)
{
    const std::optional<PendingPlay>& pending = waitingPlay();
    if (pending && pending->player == player)
        return pending->deadline;
    return QDeadlineTimer(QDeadlineTimer::Forever);
}

} // namespace modTV

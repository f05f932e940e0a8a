// The player dispatcher: every play passes through launchFeed.
#include "PlaybackHost.h"
#include "app/showWindow.h"
#include "frmPlayerVideoQT.h"
#include "frmPlayerWeb.h"
#include "modTV_play.h"
#include "net/modUsefulFunctions.h"

#include <QUrl>
#include <initializer_list>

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

void loadInWebWindow(const clsFeedPtr& feed)
{
    frmPlayerWeb* window = frmPlayerWeb::instance();
    window->setWindowTitle(feed->Name);
    window->tempFeed = feed;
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
    window->setWindowTitle(feed.Name);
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
        if (feed.Embed)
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

void launchFeed(const clsFeedPtr& feed)
{
    if (const PlayHandler& handler = playHandler()) {
        handler(feed);
        return;
    }
    if (!feed)
        return;
    switch (choosePlayer(*feed)) {
    case Player::Movie:
        playMovie(*feed);
        break;
    case Player::WindowsMedia:
        // The web engine has no Windows Media plug-in: FFmpeg plays these streams.
        playMovie(*feed);
        break;
    case Player::EmbedPage:
        CreateAndLoadPage(feed->URL, false, feed->Name, false);
        break;
    case Player::WebAddress:
        loadInWebWindow(feed);
        break;
    case Player::FindObject:
        switch (findObject(feed->URL, feed->Name)) {
        case FindOutcome::Played:
            break;
        case FindOutcome::NothingFound:
            loadInWebWindow(feed);
            break;
        case FindOutcome::Cancelled:
            return; // the viewer called the play off: nothing was watched
        }
        break;
    case Player::None:
        break;
    }

    playback::Host& host = playback::host();
    if (const clsVideoPtr cam = host.currentCam())
        host.sendData(QString::number(cam->id), QString::number(feed->id), QStringLiteral("View"), QString());
    host.saveTVUserData(feed->Name, QStringLiteral("1"));
}

} // namespace modTV

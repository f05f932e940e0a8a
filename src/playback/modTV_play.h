#pragma once
// Playing a source: the choice of player, the Embedded Media page, the media tag rules and the
// search for a page's media object.
#include "channeldb/clsFeed.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <functional>

class QUrl;
class QWidget;

namespace modTV {

// ---- player choice ----

enum class Player {
    None,         // neither Video nor Web: nothing opens
    Movie,        // the movie window
    WindowsMedia, // a Windows Media stream or list: the movie window, through FFmpeg
    WebAddress,   // the web window loads the address
    EmbedPage,    // an Embedded Media page around the source's embed HTML
    FindObject,   // look for the page's media object; the web window when there is none
};
Player choosePlayer(const clsFeed& feed);

// Plays the source in the chosen player. The play is reported ("View" for the channel selected at
// launch) and the source marked as seen only once that player says it opened the play (playOpened);
// a play that shows nothing is neither reported nor marked. A null source does nothing. origin is
// the window the play was asked from (null: the main window): a play still looking for its video
// when that window closes is called off, and nothing opens for it.
void launchFeed(const clsFeedPtr& feed, QWidget* origin = nullptr);

// Plays the source as Add Content's Test First tries it: like launchFeed, but reported to nobody
// (the seen marker is still written once it opens). ended is called once the play has opened,
// failed, been called off (Escape, the player's close, the close of origin, a newer play) or been
// left open to the viewer at its bound, also at once when nothing was opened for it.
void testFeed(const clsFeedPtr& feed, QWidget* origin, std::function<void()> ended);

// The longest a play may take, from launchFeed until its player shows it or the user is told why
// not: the search for its video, its page and its media all count against this one time.
int playTimeout();
void setPlayTimeout(int ms);

// The players' word on the play launchFeed handed them last. A player calls playOpened once what it
// was given opened (the movie's media loaded, the page or Embedded Media page loaded); the first such
// call for the pending play reports it, later ones and calls of the other player do nothing.
// playFailed drops the pending play of that player (the player has told the user why).
enum class OpenedIn { Movie, Web };
void playOpened(OpenedIn player);
void playFailed(OpenedIn player);
// The play handed to player and still waiting for its word (0: none). A player that shows pages of
// several plays one after another (the web window) keeps the number of the play each page belongs
// to and gives its word with it: the word on an older play's page (while a newer play looks for
// its video) then neither counts nor ends the newer one.
quint64 pendingPlay(OpenedIn player);
void playOpened(OpenedIn player, quint64 play);
void playFailed(OpenedIn player, quint64 play);
// The play's time is up and its player cannot tell whether it plays: its window stays with the
// viewer, nothing is told, and whoever waits on the play (Test First) is told that the wait is over.
// The play stays the player's: playOpened still counts it once something of it is known to play,
// until playFailed (its window closed) or a newer play drops it.
void playLeftOpen(OpenedIn player, quint64 play);
// What is left of the play's time for the play that player was handed last and has not given its
// word on yet; forever when there is none.
QDeadlineTimer playDeadline(OpenedIn player);
// The text of a page that could not be opened (MSG_PLAY04), with its address and what went wrong.
QString pageNotOpened(const QUrl& address, const QString& detail = QString());

// Test seam for every play: while a handler is set, launchFeed hands it the source (null included)
// instead of opening a player or reporting the play. An empty handler restores the players.
using PlayHandler = std::function<void(const clsFeedPtr&)>;
void setPlayHandler(PlayHandler handler);

// ---- Embedded Media page ----

QString flashTemplate(const QString& movieUrl);
QString windowsMediaTemplate(const QString& mediaUrl);
// Size attributes become the window-size placeholders (the full-screen preference's effect).
QString fitToWindow(const QString& content);
// The placeholders replaced by the size that fills a viewer viewerHeight pixels high at 4:3.
QString sizeContent(const QString& content, int viewerHeight);
// The whole page around the content.
QString embeddedMediaPage(const QString& content);
// temp.html of the program folder.
QString embedPagePath();
// Writes the page to embedPagePath() in one step; false when it could not be written.
bool writeEmbedPage(const QString& page);
// Shows content (embed HTML, or a Windows Media link with windowsMedia) in the web window. pageUrl
// is the web page the content was cut from: the page is shown as part of it, and shown whole when
// the content's media cannot play.
void CreateAndLoadPage(const QString& content, bool flash, const QString& title, bool windowsMedia,
                       const QString& pageUrl = QString());

// ---- media tag rules ----
// badList is the channel database's "BADFLASH" value; the overloads without it read it anew.

void guessFlashVideo(QStringList& tags, const QString& badList);
void guessFlashVideo(QStringList& tags);
bool valFlashVideo(const QString& tag, const QString& badList);
bool valFlashVideo(const QString& tag);
QString correctFlashVideo(const QString& tag, const QString& base);
// Every media address of the tag (src, data, poster, the address parameters of an object) made
// absolute against the page the tag came from; addresses that are absolute already, or that do not
// resolve to a web address, stay as they are.
QString absoluteMediaAddresses(const QString& tag, const QString& pageUrl);
// Every video and audio element of the tag starts by itself and shows its controls: cut out of its
// page, nothing else would ever start it.
QString playByItself(const QString& tag);
// True for a video or audio element that names no address of its own (no src, no source with one):
// a player page's script gives it its stream, and cut out of the page it never gets one.
bool hasNoSource(const QString& tag);
// True for a tag that only a browser plug-in could play (Flash, Windows Media, ActiveX objects):
// the web engine shows nothing for it.
bool needsPlugin(const QString& tag);

// ---- object finder ----

// The host-name fragment of the outside video site that is played through its own embed frame.
inline constexpr char kVideoSiteHostWord[] = "vidhost";
QString videoSiteIframe(const QString& pageUrl);

// What a search of a page text decided.
struct ObjectSearch {
    enum Outcome { Nothing, Play, Render } outcome = Nothing;
    QString tag; // the tag to play, already repaired
};
// The search of the downloaded text: Render when it holds no media tag and the site is not the
// outside video site.
ObjectSearch searchStaticPage(const QString& text, const QString& pageUrl, const QString& badList);
// The search of the text the hidden renderer delivered (never Render).
ObjectSearch searchRenderedPage(const QString& text, const QString& pageUrl, const QString& badList);

// Looks for the page's media object and plays it. The search waits for the download and the hidden
// renderer with the window responsive, at most until deadline; Escape, the program's end and the
// close of origin (when given) end it and nothing is played. TimedOut: the deadline passed before
// the page could be had or searched, and nothing was shown.
enum class FindOutcome { Played, NothingFound, Cancelled, TimedOut };
FindOutcome findObject(const QString& url, const QString& title,
                       const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                       QWidget* origin = nullptr);
// A play asked for while a search waits would enter that search again: the search is called off
// (the newest play wins) and play is called once the handler that searched has returned. False,
// and nothing done, when no search waits.
bool deferWhileSearching(std::function<void()> play);
// findObject's answer as the system asks it: false when nothing was played.
bool TryToLoadObject(const QString& url, const QString& title);
// Longest wait for the hidden renderer, in milliseconds.
int objectWaitTimeout();
void setObjectWaitTimeout(int ms);

} // namespace modTV

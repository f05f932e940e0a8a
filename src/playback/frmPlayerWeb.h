#pragma once
// The web player window: one HTML viewer filling the window. Pages and the Embedded Media page
// play here.
#include "HTMLViewer.h"
#include "channeldb/clsFeed.h"
#include "platform/SingleWindow.h"

#include <QHash>
#include <QMainWindow>

class QLabel;
class QTimer;
class QWebEngineLoadingInfo;

class frmPlayerWeb : public QMainWindow, public platform::SingleWindow<frmPlayerWeb> {
    Q_OBJECT
public:
    frmPlayerWeb();
    ~frmPlayerWeb() override;

    HTMLViewer* HTMLViewer1;
    QTimer* timLoad; // one reload with escaped blanks, a second after creation

    // The source whose address was loaded directly; null while the Embedded Media page shows.
    clsFeedPtr tempFeed;

    void Event_Open();
    void timLoad_Action();

    // Lets the window system give a new window its final size before anything is sized to it.
    void waitForFinalSize();
    // How long a page, or the media of the Embedded Media page, may take to come before the window
    // says it could not be opened (or played) and closes; a play's own time cuts it shorter.
    static int pageTimeout();
    static void setPageTimeout(int ms);
    // Test seam: while set, what the scripts of each page shown say to the window is held until the
    // page's time has first run out, as on a machine too busy for the engine to make the page
    // within it.
    static void holdPageWordsUntilTimeUp(bool hold);
    // Shows the Embedded Media page html, the text of file. With the address of the page its
    // media was cut from, the page is shown as part of that page, and the page itself is shown
    // instead when the media turns out not to play.
    void showEmbedPage(const QString& file, const QString& html, const QString& pageUrl);
    // The page shown instead of the Embedded Media page when its media cannot play; empty when
    // there is none or it has been used.
    QString embedFallback() const { return m_fallback; }

signals:
    // The Embedded Media page's media could not play and the whole page was loaded instead.
    void fellBackToPage(const QString& address);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks the page shown, every half second until its play has settled, what shows in it (the
    // recorder's one judgement); whatShows takes the answer: on the Embedded Media page it decides
    // the play, on a page by address it only ends the waiting line.
    void checkWhatShows(quint64 serial);
    void whatShows(quint64 serial, const QString& state);
    // A web page whose load stopped may be a media document: it opened once its media has data.
    void checkStoppedPage(quint64 serial, const QUrl& address);
    // A line of the page's console: the recorder's word on the frames of the page shown, when it
    // carries the window's token, or the word that media of the play plays.
    void consoleMessage(const QString& message);
    // Media plays in the window (any frame, any element or none, or the engine hears it): the play
    // shown counts, once, when the document it plays in is one of that play's.
    void mediaPlays();
    // A frame says that something of it plays (a frame inside a shadow root is none of the top
    // document's frames, so only it can say so).
    void framePlays();
    void forgetFrames();
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void pageTimedOut();
    // The Embedded Media page's time is up: what the last check saw decides.
    void endOfTime();
    // Whether what the page shows failing tells that the play failed: not where the embed HTML
    // hides media from every script of ours, unless the page has since gone on to another.
    bool failureIsEvidence() const;
    // The time a page made only after its own time had run out gets from its making.
    static int lateStartTime();
    // Starts the clock of the page just asked for: pageTimeout(), cut to what is left of the play's
    // own time.
    void startPageClock();
    // What became of the play shown: opened, or not (told to the user where the page does not
    // speak for itself).
    void settle(bool opened, const QString& failure = QString());
    // Says over the viewer that the play waits for address (empty: for the page's media) and that
    // Escape stops it, until the play has settled.
    void showWaiting(const QUrl& address);
    void placeStatusLine();

    QString m_fallback;
    // Counts pages shown, so an answer about an old page leaves a new one alone.
    quint64 m_pageSerial = 0;
    // The Embedded Media page: whether its last answer was "failed" (also for the media document of
    // a web page).
    bool m_failedOnce = false;
    // A web page: its load has started (the one asked for, not an older one still settling).
    bool m_pageStarted = false;
    // Known to the recorder, which runs in the program's own script world, and to no page.
    QString m_token;
    // The word of the script that notes media that plays, in the page's own world.
    QString m_playsToken;
    // The document the view holds is the play's: its first one (the Embedded Media page created at
    // its mark, a page by address once its load began) or one the page went on to by itself.
    bool m_playDocs = false;
    // The play's document is one the Embedded Media page went on to (a script's navigation, a meta
    // refresh), whose media the program may not see; and what the last check said of it.
    bool m_movedOn = false;
    QString m_lastState;
    // The embed HTML writes a shadow root in its markup: what plays in it no script of ours sees.
    bool m_embedHidesMedia = false;
    // What each frame of the document shown said of itself, by its place among the frames, and the
    // recorder's name for that document (words belong to the last document that said its name).
    QString m_framesOf;
    QHash<int, QString> m_frameWords;
    // Whether the page shown has had its outcome told to the play, and whether its time is up (its
    // next answer decides).
    bool m_settled = true;
    bool m_timeUp = false;
    // The Embedded Media page's time ran out before the engine made it: its time starts once made.
    bool m_madeLate = false;
    // A document of the play has answered since the newest one said its name (m_lastState holds it).
    bool m_answered = false;
    // What the page's scripts said while holdPageWordsUntilTimeUp holds it.
    bool m_holdingWords = false;
    QStringList m_heldWords;
    // The play's time is up and the program could not tell (nothing failed, nothing known to play):
    // the window is the viewer's, nothing more is told, and the play counts once something of it
    // plays while the window still shows it.
    bool m_leftOpen = false;
    // The play the page shown belongs to (0: none): the one waiting when the page was handed over.
    // The window's own loads (the whole page instead of its media, the reload with escaped blanks)
    // stay with it.
    quint64 m_play = 0;
    bool m_ownLoad = false;
    QTimer* m_pageClock;  // a page (or its media) that does not come in its time
    QTimer* m_lateCheck;  // the next look at a page left open at its bound
    int m_clockLeft = -1; // what it had left when the page's own box opened (-1: none open)
    QLabel* m_statusLine;
};

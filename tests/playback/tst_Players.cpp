/*
 * Exercises the play dispatcher modTV::launchFeed and its two windows: frmPlayerVideoQT for movies
 * and frmPlayerWeb for pages. Media comes from a local FakeHttpServer or from ports nobody answers
 * on. A fresh PlayerScene per test records message boxes, and a HostRecorder records the open
 * flags, view reports and seen markers that a play leaves. Tests start a play, then poll window
 * state, player position and status, and the recorded messages; some step the movie frame by frame
 * through the window's own buttons. Others check that outside text stays bounded in boxes, status
 * lines and titles, and which addresses the web window accepts.
 */
#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "ShownBounds.h"
#include "TestMovie.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "platform/OutsideText.h"
#include "playback/modTV_play.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QScopeGuard>
#include <QSlider>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The dispatcher and the two player windows, offscreen, with media from the local test server.
class tst_Players : public QObject {
    Q_OBJECT

    std::unique_ptr<PlayerScene> m_scene;

private slots:
    void init() { m_scene = std::make_unique<PlayerScene>(); }
    void cleanup() { m_scene.reset(); }

    void movieOpensTitledAndReported()
    {
        const AmplePlayTime time; // the movie opens however long a loaded machine takes
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // The .MP4 ending, in capitals, picks the movie window; the content type names a different
        // format, so the choice rests on the address.
        server.route("/clip.MP4", 200, makeTestMovie(250), {{"Content-Type", "video/x-msvideo"}});
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        modTV::launchFeed(makeFeed(true, false, server.url("/clip.MP4")));
        QVERIFY(frmPlayerVideoQT::exists());
        // QPointer turns null if the window is deleted, which lets the checks below tell a closed
        // player from one still playing.
        const QPointer<frmPlayerVideoQT> window = frmPlayerVideoQT::instance();
        QCOMPARE(window->windowTitle(), QString("Chan"));
        QVERIFY(window->isVisible());
        // With no full-screen preference, the movie window opens maximized.
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        QCOMPARE(window->MoviePlayer1->movie(), QUrl(server.url("/clip.MP4")));
        // videoOpen records each change of the movie window's open flag; so far there is a single
        // true.
        QCOMPARE(host.videoOpen, QList<bool>{true});
        // Counted once the movie opened, not when it was asked for.
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
        // The report comes only once the movie has opened, so it is polled for up to 20 s. The 7
        // in it is host.cam->id.
        QTRY_COMPARE_WITH_TIMEOUT(host.reports, QStringList{"7|3|View|"}, 20000);
        // The marker is the feed's title followed by =1. Chan is the title makeFeed gives when
        // none is passed, as the window title above shows.
        QCOMPARE(host.markers, QStringList{"Chan=1"});
        // Stops early if the window vanished, so the next line can say so instead of timing out.
        QTRY_VERIFY_WITH_TIMEOUT(!window || window->MoviePlayer1->position() > 0, 20000);
        QVERIFY2(window, "the player went while its movie played");

        // A second movie plays in the same window, which is not opened again.
        window->showNormal();
        // The ?2 query makes a different address for the same file, so the player has a new source
        // to load.
        modTV::launchFeed(makeFeed(true, false, server.url("/clip.MP4?2"), "Other"));
        QCOMPARE(frmPlayerVideoQT::instance(), window);
        QCOMPARE(window->windowTitle(), QString("Other"));
        // Reusing the window keeps the normal state it was given above instead of maximizing it
        // again.
        QVERIFY(!(window->windowState() & Qt::WindowMaximized));
        QVERIFY(m_scene->dialogs.messages.isEmpty());

        window->close();
        // The second launch set the flag to true again while the window was open, and closing
        // added false: three entries.
        QCOMPARE(host.videoOpen, (QList<bool>{true, true, false}));
    }

    void reportAndMarkerRules()
    {
        HostRecorder host;
        // A null feed is ignored, leaving neither a report nor a marker.
        modTV::launchFeed(nullptr);
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());

        // Neither flag: nothing opens, and nothing was watched.
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 9;
        modTV::launchFeed(makeFeed(false, false, "rtsp://h/x", "Quiet", 0));
        QVERIFY(!frmPlayerWeb::exists() && !frmPlayerVideoQT::exists());
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());

        // No channel selected: a movie that opened gets its marker, without a report.
        host.cam.reset();
        testsupport::FakeHttpServer server;
        server.route("/clip.mov", 200, makeTestMovie(25), {{"Content-Type", "video/x-msvideo"}});
        modTV::launchFeed(makeFeed(true, false, server.url("/clip.mov"), "Quiet"));
        // Only a movie that opened gets its marker, so the marker is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(host.markers, QStringList{"Quiet=1"}, 20000);
        QVERIFY(host.reports.isEmpty());
    }

    void webAddressesReuseOneWindow()
    {
        HostRecorder host;
        // Port 1 on the local host: nothing answers there, and the test is only about which window
        // is used.
        auto first = makeFeed(false, true, "http://127.0.0.1:1/first", "One");
        // NoEmbed makes this web feed a direct address, as in the "noembed" row of
        // tst_PlayerChoice.
        first->NoEmbed = true;
        modTV::launchFeed(first);
        frmPlayerWeb* window = frmPlayerWeb::instance();
        // tempFeed holds the very feed that was passed, compared as a pointer.
        QCOMPARE(window->tempFeed, first);
        QVERIFY(window->windowState() & Qt::WindowMaximized);

        // A video feed whose address has no movie marker also lands in the web window.
        auto second = makeFeed(true, false, "http://127.0.0.1:1/second", "Two");
        modTV::launchFeed(second);
        QCOMPARE(frmPlayerWeb::instance(), window);
        QCOMPARE(window->windowTitle(), QString("Two"));
        QCOMPARE(window->tempFeed, second);
        QCOMPARE(window->HTMLViewer1->requestedUrl(), QUrl("http://127.0.0.1:1/second"));
        // Direct loads leave the open flag alone; closing clears it all the same.
        QVERIFY(host.webOpen.isEmpty());
        window->close();
        // Closing records a single false, even though nothing was recorded on opening.
        QCOMPARE(host.webOpen, QList<bool>{false});
    }

    void windowsMediaLinkPlaysInTheMovieWindow()
    {
        HostRecorder host;
        modTV::launchFeed(makeFeed(true, false, "mms://127.0.0.1:1/live", "WM"));
        QVERIFY(!frmPlayerWeb::exists());
        QVERIFY(frmPlayerVideoQT::exists());
        // The mms scheme reaches the player as mmsh, and the web window is never opened.
        QCOMPARE(frmPlayerVideoQT::instance()->MoviePlayer1->movie(), QUrl("mmsh://127.0.0.1:1/live"));
        QCOMPARE(host.videoOpen, QList<bool>{true});
    }

    void movieFromTheServerPlaysToItsEnd()
    {
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/clip.mov", 200, makeTestMovie(100), {{"Content-Type", "video/x-msvideo"}});
        modTV::launchFeed(makeFeed(true, false, server.url("/clip.mov"), "Movie"));
        MoviePlayer* movie = frmPlayerVideoQT::instance()->MoviePlayer1;
        QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0, 20000);
        // 40 ms a frame; the step checks below move by exactly this much.
        QCOMPARE(movie->frameDuration(), 40);

        // Paused, then dragged to a frame of its own.
        auto* play = movie->findChild<QToolButton*>("play");
        // The play button toggles; here it pauses a movie that is playing.
        play->click();
        QCOMPARE(movie->playbackState(), QMediaPlayer::PausedState);
        auto* slider = movie->findChild<QSlider*>("position");
        // Setting the position between down and up imitates a drag by the user. 1000 ms is a whole
        // frame (25 × 40).
        slider->setSliderDown(true);
        slider->setSliderPosition(1000);
        slider->setSliderDown(false);
        QTRY_COMPARE_WITH_TIMEOUT(movie->position(), 1000, 5000);

        // A step moves by one frame, either way; quick clicks each count, and the window ends on
        // the frame asked for, however the backend's seeks overlap.
        auto* forward = movie->findChild<QToolButton*>("stepForward");
        auto* back = movie->findChild<QToolButton*>("stepBack");
        QVERIFY(forward->isEnabled() && back->isEnabled());
        forward->click();
        QTRY_COMPARE_WITH_TIMEOUT(movie->position(), 1040, 5000);
        // Each round steps twice back from 1040, to 960 (1040 − 2 × 40), then twice forward again.
        // The second click of each pair comes before the first seek has been waited for.
        for (int round = 0; round < 5; ++round) {
            back->click();
            back->click();
            QTRY_COMPARE_WITH_TIMEOUT(movie->position(), 960, 5000);
            forward->click();
            forward->click();
            QTRY_COMPARE_WITH_TIMEOUT(movie->position(), 1040, 5000);
        }
        QCOMPARE(movie->playbackState(), QMediaPlayer::PausedState);

        // From playing, a step pauses first.
        play->click();
        // Play runs past 1100 ms, beyond the last stepped frame, before the step is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 1100, 5000);
        forward->click();
        QCOMPARE(movie->playbackState(), QMediaPlayer::PausedState);

        play->click();
        QTRY_COMPARE_WITH_TIMEOUT(movie->mediaStatus(), QMediaPlayer::EndOfMedia, 20000);
        QVERIFY(m_scene->dialogs.messages.isEmpty());
        // The movie may have been fetched more than once.
        QVERIFY(server.requestCount("/clip.mov") >= 1);
    }

    // A host that never answers, or answers late, holds only the movie's own player: the window
    // paints all along, Escape closes it at once, and the wait ends with a message that names the
    // address whole, as far as the box holds it (a signed media address runs to hundreds of
    // characters, and is copied from the box).
    void waitingForTheHostLeavesTheWindowAnswering_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ending"); // "escape", "timeout" or "plays"
        QTest::newRow("silent host, Escape") << "/silent.mp4"
                                             << "escape";
        QTest::newRow("silent host, the wait ends") << "/silent.mp4"
                                                    << "timeout";
        QTest::newRow("silent playlist entry, the wait ends") << "/silent.pls"
                                                              << "timeout";
        // The signature repeats a 16-character piece 19 times (304 characters), which, with the
        // rest of the path and the host, makes about 400 characters.
        QTest::newRow("silent host at a signed address of 400 characters, the wait ends")
            << "/silent.mp4?Expires=1767225600&Key-Pair-Id=K2JCJMDEHXQW5F&Signature=" +
                   QStringLiteral("Zm9vYmFyYmF6cXV4").repeated(19) + "&quality=hd"
            << "timeout";
        QTest::newRow("slow host") << "/slow.mp4"
                                   << "plays";
    }
    void waitingForTheHostLeavesTheWindowAnswering()
    {
        QFETCH(QString, path);
        QFETCH(QString, ending);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        // Three routes: one that gives no answer, a playlist whose only entry is that route, and
        // one that answers after 1500 ms.
        server.route("/silent.mp4", testsupport::FakeResponse::silent());
        server.route("/silent.pls", 200, "[playlist]\nFile1=/silent.mp4\n");
        server.route(
            "/slow.mp4",
            testsupport::FakeResponse::delayed(1500, makeTestMovie(25)).header("Content-Type", "video/x-msvideo"));
        // The open limit is cut to 2 s only for rows that wait for it to run out. The scope guard
        // puts the old limit back even when a check fails and the test returns early.
        const int oldTimeout = MoviePlayer::openTimeout();
        MoviePlayer::setOpenTimeout(ending == "timeout" ? 2000 : 20000);
        auto restore = qScopeGuard([oldTimeout] { MoviePlayer::setOpenTimeout(oldTimeout); });

        modTV::launchFeed(makeFeed(true, false, server.url(path), "Chan"));
        QPointer<frmPlayerVideoQT> window = frmPlayerVideoQT::instance();

        // Turns of the window's thread while it waits on the host. An open that held the thread would
        // let none through until the open ended, and by then its message is told.
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(10);
        // ticker is declared after turns, so it is destroyed first, before the counter its lambda
        // writes to.
        connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start();
        QCOMPARE(window->windowTitle(), QString("Chan"));
        auto* status = window->findChild<QLabel*>("lblStatus");
        QVERIFY(status->isVisible());
        QVERIFY(status->text().startsWith(modLanguages::captionOr("MSG_MOVIE02", "")));
        // For the playlist row, the request waited for is its entry. Other rows drop the query, so
        // a signed address is counted by its path.
        QTRY_VERIFY_WITH_TIMEOUT(
            server.requestCount(path.endsWith(".pls") ? "/silent.mp4" : path.section('?', 0, 0)) >= 1, 10000);
        QTest::qWait(300); // the player is inside its open now

        if (ending == "escape") {
            // The host never answers and the open's own limit is far off: the thread keeps turning
            // while the wait shows itself.
            const int turnsAtRequest = turns;
            // Three more ticks, at least 30 ms of timer time, show the loop still turns while the
            // request hangs.
            QTRY_VERIFY_WITH_TIMEOUT(turns >= turnsAtRequest + 3, 10000);
            QVERIFY(window && status->isVisible());
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            // Escape must hide the window at once, which the next line checks without waiting.
            QTest::keyPress(window.data(), Qt::Key_Escape);
            QVERIFY(!window || !window->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!frmPlayerVideoQT::exists(), 1000);
            // Gives a late failure message time to arrive; after Escape there must be none.
            QTest::qWait(100);
            QVERIFY(m_scene->dialogs.messages.isEmpty());
            QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
        } else if (ending == "timeout") {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 10000);
            QVERIFY2(m_scene->dialogs.messages[0].text.startsWith(modLanguages::getCaption("MSG_MOVIE01")),
                     qPrintable(m_scene->dialogs.messages[0].text));
            QCOMPARE(m_scene->dialogs.messages[0].title, QString("Chan"));
            // The message must carry the whole address as QUrl displays it, after a blank line.
            const QString address = QUrl(server.url(path)).toDisplayString();
            QVERIFY2(m_scene->dialogs.messages[0].text.contains(QStringLiteral("\n\n") + address),
                     qPrintable(m_scene->dialogs.messages[0].text));
            QTRY_VERIFY_WITH_TIMEOUT(!frmPlayerVideoQT::exists(), 1000);
            QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
        } else {
            // The 1.5 s delay is well inside the 20 s limit set above, so the movie opens and the
            // waiting line is hidden.
            QTRY_VERIFY_WITH_TIMEOUT(window->MoviePlayer1->isOpened(), 20000);
            QVERIFY(!status->isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(host.reports, QStringList{"7|3|View|"}, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(window->MoviePlayer1->position() > 0, 20000);
            QVERIFY(m_scene->dialogs.messages.isEmpty());
        }
    }

    void playlistEntryIsPlayed()
    {
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/radio.pls", 200, "[playlist]\nNumberOfEntries=1\nFile1=/stream/live.avi\n");
        server.route("/stream/live.avi", 200, makeTestMovie(10));
        modTV::launchFeed(makeFeed(true, false, server.url("/radio.pls"), "Radio"));
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/stream/live.avi") >= 1, 20000);
        MoviePlayer* movie = frmPlayerVideoQT::instance()->MoviePlayer1;
        // movie() is the entry being played, while requestedMovie() keeps the playlist address
        // that was asked for.
        QCOMPARE(movie->movie(), QUrl(server.url("/stream/live.avi")));
        QCOMPARE(movie->requestedMovie(), QUrl(server.url("/radio.pls")));
    }

    void failedPlayIsTold_data()
    {
        QTest::addColumn<QString>("path"); // on the test server; empty: a port nobody listens on
        QTest::addColumn<QString>("messageKey");
        QTest::newRow("404") << "/gone.mp4"
                             << "MSG_PLAY01";
        QTest::newRow("no movie in it") << "/text.mp4"
                                        << "MSG_PLAY01";
        // An empty path stands for port 1 on the local host, where the connection is refused;
        // "long" builds a path of 20000 characters there.
        QTest::newRow("host refuses") << ""
                                      << "MSG_PLAY01";
        QTest::newRow("host refuses a page-long address") << "long"
                                                          << "MSG_PLAY01";
        QTest::newRow("playlist 404") << "/gone.pls"
                                      << "MSG_PLAY02";
        QTest::newRow("playlist without entry") << "/empty.pls"
                                                << "MSG_PLAY03";
    }
    void failedPlayIsTold()
    {
        QFETCH(QString, path);
        QFETCH(QString, messageKey);
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/text.mp4", 200, "this is not a movie");
        server.route("/empty.pls", 200, "[playlist]\n");
        // Empty and "long" both go to port 1; any other path is on the test server.
        const QString address = path.isEmpty()   ? QString("http://127.0.0.1:1/clip.mp4")
                                : path == "long" ? "http://127.0.0.1:1/" + QString(20000, 'x') + ".mp4"
                                                 : server.url(path);
        modTV::launchFeed(makeFeed(true, false, address, "Chan"));
        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
        const QString told = m_scene->dialogs.texts().first();
        QVERIFY2(told.startsWith(modLanguages::getCaption(messageKey)), qPrintable(told));
        // The address is told, as a bounded part of it when it is long.
        if (path == "long")
            QVERIFY(told.contains(address.left(100)));
        else
            QVERIFY(told.contains(address));
        // A long address is told only as a bounded part: its first 100 characters must appear, and
        // the whole message stays under 1000 characters.
        QVERIFY(told.size() < 1000);
        // After 200 ms there is still one message: the failure is told only once.
        QTest::qWait(200);
        QCOMPARE(m_scene->dialogs.messages.size(), 1);
    }

    // Every place a play shows outside text shows a bounded part of it, and nothing laid out asks
    // for more than the screen, however long the address or the name: the refusal box, the movie's
    // failure box, both players' waiting lines and their titles.
    void playsShowABoundedPartOfOutsideText_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("size");
        // Each of the five members is tried with 20 KB and 2 MB of text, so there are 10 rows.
        for (const char* member :
             {"refusal box", "movie failure box", "web waiting line", "movie waiting line", "player title"})
            for (const int size : {20 * 1024, 2 * 1024 * 1024})
                QTest::addRow("%s, %s", member, size < 1024 * 1024 ? "20 KB" : "2 MB") << QString(member) << size;
    }
    void playsShowABoundedPartOfOutsideText()
    {
        QFETCH(QString, member);
        QFETCH(int, size);
        HostRecorder host;
        // The address lies on port 1, where nothing answers, so the plays below keep waiting or
        // fail.
        const QString address = testsupport::hugeWord(size, "http://127.0.0.1:1/");
        QString why;
        if (member.endsWith("box")) {
            const bool refused = member == "refusal box";
            // The refusal comes from a web feed with a file: address; the failure comes from a
            // movie that cannot be reached.
            auto feed = refused ? makeFeed(false, true, testsupport::hugeWord(size, "file:///"))
                                : makeFeed(true, false, address + ".mp4");
            feed->NoEmbed = true;
            modTV::launchFeed(feed);
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
            const platform::MsgRequest& shown = m_scene->dialogs.messages.first();
            QVERIFY(shown.text.startsWith(modLanguages::captionOr(refused ? "MSG_PLAY05" : "MSG_PLAY01", "")));
            // An empty result means the box fits; otherwise it holds a reason, which the final
            // QVERIFY2 shows.
            why = testsupport::boxDoesNotFit(shown);
        } else if (member.endsWith("waiting line")) {
            const bool web = member.startsWith("web");
            auto feed = web ? makeFeed(false, true, address) : makeFeed(true, false, address + ".mp4");
            feed->NoEmbed = true;
            modTV::launchFeed(feed);
            QWidget* window = web ? static_cast<QWidget*>(frmPlayerWeb::instance()) : frmPlayerVideoQT::instance();
            auto* line = window->findChild<QLabel*>("lblStatus");
            QVERIFY(line->isVisible());
            // The line shows the address after a line break; only its first 50 characters are
            // compared.
            QVERIFY2(line->text().contains('\n' + address.left(50)), qPrintable(line->text().left(120)));
            why = testsupport::labelDoesNotFit(line) + testsupport::windowDoesNotFit(window);
        } else {
            auto feed = makeFeed(false, true, "http://127.0.0.1:1/page", testsupport::hugeWord(size, "Channel "));
            feed->NoEmbed = true;
            modTV::launchFeed(feed);
            const QString title = frmPlayerWeb::instance()->windowTitle();
            QVERIFY(title.startsWith("Channel xxx"));
            // A title is accepted up to kTitleChars + 1 characters.
            if (title.size() > platform::kTitleChars + 1)
                why = QString("a title of %1 characters").arg(title.size());
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void unreachablePageIsTold()
    {
        HostRecorder host;
        QTcpServer closed; // a port that was free a moment ago: nobody answers there
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // Closing right after listen leaves the port free and unanswered, so the page load fails
        // and MSG_PLAY04 is told under the feed's title.
        closed.close();
        auto feed = makeFeed(false, true, QString("http://127.0.0.1:%1/page").arg(port), "Page");
        feed->NoEmbed = true;
        modTV::launchFeed(feed);
        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
        QVERIFY(m_scene->dialogs.messages[0].text.startsWith(modLanguages::getCaption("MSG_PLAY04")));
        QCOMPARE(m_scene->dialogs.messages[0].title, QString("Page"));
    }

    void pageWithoutObjectEndsInWebWindow()
    {
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // A page with no media element: the web window keeps the address it was given and the
        // feed's title.
        server.route("/page", 200, "<html><body>just text</body></html>");
        modTV::launchFeed(makeFeed(false, true, server.url("/page"), "Page"));
        QVERIFY(frmPlayerWeb::exists());
        QCOMPARE(frmPlayerWeb::instance()->HTMLViewer1->requestedUrl(), QUrl(server.url("/page")));
        QCOMPARE(frmPlayerWeb::instance()->windowTitle(), QString("Page"));
    }

    void fullScreenPreference_data()
    {
        QTest::addColumn<QString>("pref");
        QTest::addColumn<bool>("fullScreen");
        // The "missing" row writes nothing, so the default is read. The "true" row shows that case
        // does not matter.
        QTest::newRow("missing") << "" << false;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("true") << "true" << true;
    }
    void fullScreenPreference()
    {
        QFETCH(QString, pref);
        QFETCH(bool, fullScreen);
        HostRecorder host;
        if (!pref.isEmpty())
            modTessaly::savePrefsData("chkFullScreen2", pref);
        // instance() runs after the preference is saved, so both windows read it when they are
        // created.
        QCOMPARE(bool(frmPlayerWeb::instance()->windowState() & Qt::WindowFullScreen), fullScreen);
        QCOMPARE(bool(frmPlayerVideoQT::instance()->windowState() & Qt::WindowFullScreen), fullScreen);
    }

    void escapeInAnyWindowClosesEveryPlayer()
    {
        HostRecorder host;
        frmPlayerWeb::instance();
        frmPlayerVideoQT::instance();
        QWidget other;
        other.show();
        // Escape goes to an ordinary widget, not a player, and still closes both players.
        QTest::keyPress(&other, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!frmPlayerWeb::exists() && !frmPlayerVideoQT::exists(), 5000);
        // The release ends the press; the lines below check that a player made after it stays
        // open.
        QTest::keyRelease(&other, Qt::Key_Escape);
        QCOMPARE(host.webOpen, QList<bool>{false});
        QCOMPARE(host.videoOpen, QList<bool>{false});
        // Released: a new player stays open.
        frmPlayerWeb* again = frmPlayerWeb::instance();
        QTest::qWait(50);
        QVERIFY(frmPlayerWeb::exists() && frmPlayerWeb::instance() == again);
    }

    void addressWithBlanksIsLoadedAgainEscaped()
    {
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // Both routes forbid caching, so the reload must go to the server again.
        server.route("/a%20b", testsupport::FakeResponse(200, "<html>x</html>").header("Cache-Control", "no-store"));
        server.route("/plain", testsupport::FakeResponse(200, "<html>x</html>").header("Cache-Control", "no-store"));
        // The address holds a blank; the window is expected to load it escaped as %20, then reload
        // it.
        auto feed = makeFeed(false, true, server.url("/a b"));
        feed->NoEmbed = true;
        modTV::launchFeed(feed);
        // The loads are counted where the window asks for them: the reload may come before the
        // first request has reached the server (a busy machine), and then takes its place there.
        const QPointer<frmPlayerWeb> window = frmPlayerWeb::instance();
        HTMLViewer* viewer = window->HTMLViewer1;
        // Starts with the load already asked for, then appends each later request from the viewer.
        QList<QByteArray> loads{viewer->requestedUrl().toEncoded()};
        connect(viewer, &HTMLViewer::LoadRequested, this, [&] { loads << viewer->requestedUrl().toEncoded(); });
        // Waits for timLoad to stop, or for the window to vanish, which the next line reports.
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->timLoad->isActive(), 5000);
        QVERIFY2(window, "the player went before its reload");
        const QByteArray escaped = server.url("/a%20b").toUtf8();
        // Both loads use the escaped form: the first request, then the reload.
        QCOMPARE(loads, (QList<QByteArray>{escaped, escaped}));
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/a%20b") >= 1, 5000);
    }

    void onlyWebAddressesAreLoaded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loaded");
        // Only http or https in any case, or an address without a scheme, give a non-empty web
        // address; file and javascript give an empty one.
        QTest::newRow("http") << "http://h.example/a" << true;
        QTest::newRow("HTTPS") << "HTTPS://h.example/a" << true;
        QTest::newRow("no scheme") << "www.h.example/a" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
    }
    void onlyWebAddressesAreLoaded()
    {
        QFETCH(QString, address);
        QFETCH(bool, loaded);
        QCOMPARE(!HTMLViewer::webAddress(address).isEmpty(), loaded);
    }
};

CORVANE_TEST(tst_Players)
#include "tst_Players.moc"

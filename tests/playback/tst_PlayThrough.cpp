/*
 * End-to-end playback checks. Each test gets a fresh PlayerScene in init, which cleanup drops.
 * Each test serves media from a local FakeHttpServer, starts a play through modTV::launchFeed,
 * then waits with QTRY macros on the player windows, on the messages the scene's dialogs recorded
 * and on what a HostRecorder saw. The movie and sound tests branch on whether QMediaDevices lists
 * any audio output, so their expectations hold with or without a sound device. Web-window tests
 * read the page's state back through askPage. The tag rewrite of modTV::playByItself is checked on
 * its own, with no window at all.
 */
#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "ReadOnlyFolder.h"
#include "TestMovie.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "playback/modTV_play.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSlider>
#include <QTest>
#include <QWebEnginePage>
#include <memory>

namespace {

// What a script in the web window's page answers, or an invalid value when none came.
QVariant askPage(QWebEnginePage* page, const QString& script)
{
    // The answer and the flag live on the heap and are shared with the callback. A callback that
    // fires after the wait has given up therefore still writes to live memory, not into a finished
    // stack frame.
    auto answer = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(script, [answer, done](const QVariant& v) {
        *answer = v;
        *done = true;
    });
    // qWaitFor spins the event loop, which is what lets runJavaScript's callback run at all. After
    // 5000 ms without an answer, the caller gets an invalid QVariant, which reads as 0.0, false or
    // an empty string.
    return QTest::qWaitFor([done] { return *done; }, 5000) ? *answer : QVariant();
}

} // namespace

// Plays that must go all the way: a movie with sound on a machine without an audio device, a
// media tag found in a page, and the plays that fail, which leave no empty window behind.
class tst_PlayThrough : public QObject {
    Q_OBJECT

    std::unique_ptr<PlayerScene> m_scene;

private slots:
    // Each test gets its own scene, so its recorded dialogs start empty.
    void init() { m_scene = std::make_unique<PlayerScene>(); }
    void cleanup() { m_scene.reset(); }

    void movieWithSoundPlaysToItsEnd_data()
    {
        QTest::addColumn<QString>("path"); // what the source names on the test server
        QTest::newRow("movie") << "/clip.avi";
        // The playlist row must end the same way: its single File1 entry resolves to /clip.avi on
        // the same server.
        QTest::newRow("playlist entry") << "/radio.pls";
    }
    void movieWithSoundPlaysToItsEnd()
    {
        QFETCH(QString, path);
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // The 50 given here comes back below as a duration of 2000 ms.
        server.route("/clip.avi", 200, makeTestMovie(50), {{"Content-Type", "video/x-msvideo"}});
        server.route("/radio.pls", 200, "[playlist]\nNumberOfEntries=1\nFile1=/clip.avi\n");
        QElapsedTimer clock;
        // The clock starts before the launch, so the elapsed time covers the opening as well as
        // the play.
        clock.start();
        modTV::launchFeed(makeFeed(true, false, server.url(path), "Movie"));
        MoviePlayer* movie = frmPlayerVideoQT::instance()->MoviePlayer1;
        // Sound goes out only where there is somewhere to play it; the picture plays either way.
        const bool device = !QMediaDevices::audioOutputs().isEmpty();
        // Both the audio output and the volume slider follow the machine, and must be both present
        // or both absent.
        QCOMPARE(movie->hasAudioOutput(), device);
        QCOMPARE(movie->findChild<QSlider*>("volume")->isEnabled(), device);

        // Up to 30 s is allowed for a 2 s movie to reach its end, leaving room for a loaded
        // machine.
        QTRY_COMPARE_WITH_TIMEOUT(movie->mediaStatus(), QMediaPlayer::EndOfMedia, 30000);
        QVERIFY(movie->hasAudio());
        // Against this 2000 ms length, the 1600 ms floor that follows leaves 400 ms of slack.
        QCOMPARE(movie->duration(), 2000);
        // Played at its own pace, not raced through for want of a sound clock.
        QVERIFY2(clock.elapsed() >= 1600, qPrintable(QString::number(clock.elapsed())));
        // A play that reached its end told the user nothing and left its window open.
        QVERIFY(m_scene->dialogs.messages.isEmpty());
        QVERIFY(frmPlayerVideoQT::exists());
    }

    void failedMovieIsToldAndLeavesNoWindow_data()
    {
        QTest::addColumn<QString>("address"); // "/..." lies on the test server
        QTest::addColumn<QString>("messageKey");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("fetched"); // whether the movie player asked for it at all
        // The full-screen row differs from the plain 404 only in the preference, so a failed
        // window must also go away from full screen.
        QTest::newRow("404") << "/gone.mp4"
                             << "MSG_PLAY01" << false << true;
        QTest::newRow("404, full screen") << "/gone.mp4"
                                          << "MSG_PLAY01" << true << true;
        QTest::newRow("a video file the web engine cannot play") << "/gone.avi"
                                                                 << "MSG_PLAY01" << false << true;
        // These last three rows never reach the server: fetched is false, so each address is used
        // as written and refused with MSG_PLAY05.
        QTest::newRow("local file") << "file:///etc/hostname.mp4"
                                    << "MSG_PLAY05" << false << false;
        QTest::newRow("local path") << "/etc/hostname.mov"
                                    << "MSG_PLAY05" << false << false;
        QTest::newRow("the decoder's own protocol") << "concat:/etc/a.mp4|/etc/b.mp4"
                                                    << "MSG_PLAY05" << false << false;
    }
    void failedMovieIsToldAndLeavesNoWindow()
    {
        QFETCH(QString, address);
        QFETCH(QString, messageKey);
        QFETCH(bool, fullScreen);
        QFETCH(bool, fetched);
        HostRecorder host;
        // A selected channel with an id, so a report made by mistake would have somewhere to go
        // and would show up.
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        // The preference is saved before the launch, so the window that opens reads it.
        if (fullScreen)
            modTessaly::savePrefsData("chkFullScreen2", "True");
        // Fetched rows become addresses on the test server; the rest go to launchFeed exactly as
        // written.
        const QString url = fetched ? server.url(address) : address;
        modTV::launchFeed(makeFeed(true, false, url, "Chan"));
        // Waits until one message has been recorded; the checks below read it at index 0.
        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
        // startsWith lets the message go on past the caption.
        QVERIFY2(m_scene->dialogs.messages[0].text.startsWith(modLanguages::getCaption(messageKey)),
                 qPrintable(m_scene->dialogs.messages[0].text));
        QCOMPARE(m_scene->dialogs.messages[0].title, QString("Chan"));
        // Polled rather than checked once, since the window may close after the message is
        // recorded.
        QTRY_VERIFY_WITH_TIMEOUT(!frmPlayerVideoQT::exists(), 5000);
        // The movie window was marked open once, then closed: exactly these two values, in this
        // order.
        QCOMPARE(host.videoOpen, (QList<bool>{true, false}));
        QVERIFY(!frmPlayerWeb::exists());
        // Refused addresses make no request at all; fetched ones make at least one.
        QCOMPARE(server.requestCount() > 0, fetched);
        // Nothing was watched: no "View", no seen marker.
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
    }

    // Sound alone without a sound output would "play" without getting anywhere: the user is told.
    void soundOnlyPlaysOrIsTold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("sound file") << "/tone.wav";
        QTest::newRow("playlist of a sound file") << "/radio.pls";
    }
    void soundOnlyPlaysOrIsTold()
    {
        QFETCH(QString, path);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        server.route("/tone.wav", 200, makeTestSound(1500), {{"Content-Type", "audio/wav"}});
        server.route("/radio.pls", 200, "[playlist]\nNumberOfEntries=1\nFile1=/tone.wav\n");
        // ".mov" sends the source to the movie window whatever its entry is.
        modTV::launchFeed(makeFeed(true, false, server.url(path + "?.mov"), "Radio"));
        // Which branch runs depends on the machine. Without an audio output, the sound-only source
        // is refused with MSG_MOVIE03. With one, it plays to its end and is reported for channel
        // 7.
        if (QMediaDevices::audioOutputs().isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
            QVERIFY2(m_scene->dialogs.messages[0].text.startsWith(modLanguages::getCaption("MSG_MOVIE03")),
                     qPrintable(m_scene->dialogs.messages[0].text));
            QTRY_VERIFY_WITH_TIMEOUT(!frmPlayerVideoQT::exists(), 5000);
            QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
        } else {
            MoviePlayer* movie = frmPlayerVideoQT::instance()->MoviePlayer1;
            QTRY_COMPARE_WITH_TIMEOUT(movie->mediaStatus(), QMediaPlayer::EndOfMedia, 20000);
            QCOMPARE(host.reports, QStringList{"7|3|View|"});
        }
    }

    // The served tag has neither autoplay nor controls, so the test passes only if the tag is
    // rewritten before it plays.
    void foundVideoPlaysByItself()
    {
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // The web engine here has no patented codecs; PCM sound it plays in any media element.
        server.route("/shows/clip.wav", 200, makeTestSound(4000), {{"Content-Type", "audio/wav"}});
        server.route("/shows/page.html", 200,
                     "<html><body><h1>Show</h1><video src='clip.wav' width='640' height='360'></video></body></html>");
        // A web-only feed on an ordinary page, like the "web page" row of tst_PlayerChoice, so the
        // page is searched for a media element.
        modTV::launchFeed(makeFeed(false, true, server.url("/shows/page.html"), "Show"));
        QVERIFY(frmPlayerWeb::exists());
        QWebEnginePage* page = frmPlayerWeb::instance()->HTMLViewer1->page();
        // Gives -1 while the page has no video element, which the > 0.5 test below treats as not
        // started.
        const QString time = "(function(){var v=document.querySelector('video');return v?v.currentTime:-1;})()";
        // Half a second of media time shows that playback moved on, not just that the element
        // loaded.
        QTRY_VERIFY_WITH_TIMEOUT(askPage(page, time).toDouble() > 0.5, 30000);
        // True only if the rewrite added controls, since the served tag lacks it.
        QCOMPARE(askPage(page, "document.querySelector('video').controls").toBool(), true);
        QVERIFY(m_scene->dialogs.messages.isEmpty());
    }

    void mediaTagStartsByItself_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("video") << "<video src='a.webm' width='640' height='360'></video>"
                               << "<video autoplay controls src='a.webm' width='640' height='360'></video>";
        // Tag names match in any case, and a self-closed tag still gets both attributes after its
        // name.
        QTest::newRow("audio in capitals, self-closed") << "<AUDIO src=a.ogg/>"
                                                        << "<AUDIO autoplay controls src=a.ogg/>";
        // An attribute already present in any case is kept as it is; only the missing autoplay is
        // inserted.
        QTest::newRow("what it has is kept") << "<video Controls src='a'><source src='b'></video>"
                                             << "<video autoplay Controls src='a'><source src='b'></video>";
        // Only attribute names count: the words inside title's value and the data-autoplay name do
        // not stop both from being added.
        QTest::newRow("a value holding the word is no attribute")
            << "<video title='autoplay controls' data-autoplay='1'>"
            << "<video autoplay controls title='autoplay controls' data-autoplay='1'>";
        QTest::newRow("inside an object") << "<object data='x'><video src='v'></video></object>"
                                          << "<object data='x'><video autoplay controls src='v'></video></object>";
        // Only video and audio tags are rewritten; embed is left unchanged whatever it carries.
        QTest::newRow("no media element") << "<embed src='a.swf' autoplay>"
                                          << "<embed src='a.swf' autoplay>";
        // The tag name must end where the word ends, so videos is left alone.
        QTest::newRow("not a video tag") << "<videos src='a'>"
                                         << "<videos src='a'>";
    }
    void mediaTagStartsByItself()
    {
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        // A pure string rewrite, needing no window or server.
        QCOMPARE(modTV::playByItself(tag), expected);
    }

    // Once the embed page file can no longer be written, the next load must still show its own
    // content, not the page from the play before.
    void unwritableEmbedPageShowsNoOlderPage()
    {
        HostRecorder host;
        const QString text = "(function(){var p=document.getElementById('media');return p?p.textContent:'';})()";
        modTV::CreateAndLoadPage("<p id='media'>first</p>", false, "First", false);
        QWebEnginePage* page = frmPlayerWeb::instance()->HTMLViewer1->page();
        // The first page must be showing before permissions change, so "second" can only come from
        // the new load.
        QTRY_COMPARE_WITH_TIMEOUT(askPage(page, text).toString(), QString("first"), 20000);

        // ReadOnlyFolder makes the program folder unwritable for the rest of this test; active()
        // is false where permissions have no effect.
        testsupport::ReadOnlyFolder readOnly(m_scene->folder.programFolder());
        if (!readOnly.active())
            QSKIP("file permissions cannot be made to count here");
        // Confirms the write really fails, so the load below takes the failing path.
        QVERIFY(!modTV::writeEmbedPage("x"));
        modTV::CreateAndLoadPage("<p id='media'>second</p>", false, "Second", false);
        // The same page object is asked again: the window was reused and now shows the new text.
        QTRY_COMPARE_WITH_TIMEOUT(askPage(page, text).toString(), QString("second"), 20000);
        QCOMPARE(frmPlayerWeb::instance()->windowTitle(), QString("Second"));
    }
};

CORVANE_TEST(tst_PlayThrough)
#include "tst_PlayThrough.moc"

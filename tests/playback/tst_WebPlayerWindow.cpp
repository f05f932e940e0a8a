#include "FakeHttpServer.h"
#include "HostRecorder.h"
#include "PlayerScene.h"
#include "ShownBounds.h"
#include "TestMovie.h"
#include "TestRegistry.h"
#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "playback/frmHTMLViewer.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWindow>
#include <cmath>
#include <memory>

namespace {

clsFeedPtr webFeed(const QString& url, const QString& name = "Chan")
{
    auto feed = std::make_shared<clsFeed>();
    feed->Web = true;
    feed->URL = url;
    feed->Name = name;
    feed->id = 5;
    return feed;
}

// A short tap: press and release reach the window's focus widget in one go, as the window system
// hands over a quick tap, with no timer running in between.
void tapEscape(QWidget* window)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::sendPostedEvents(target);
}

// The web player once its page has been drawn: the page's own focus widget exists then. Held by a
// QPointer, as every player window here: a player closes itself when its play fails.
QPointer<frmPlayerWeb> loadedWebPlayer()
{
    if (!frmPlayerWeb::exists())
        return nullptr;
    const QPointer<frmPlayerWeb> window = frmPlayerWeb::instance();
    if (!QTest::qWaitFor([window] { return !window || window->HTMLViewer1->focusProxy() != nullptr; }, 20000))
        return nullptr;
    return window;
}

// The title of the page a player shows, or what became of the player.
QString pageTitle(const QPointer<frmPlayerWeb>& window)
{
    return window ? window->HTMLViewer1->title() : QStringLiteral("(the player went)");
}

// Counts the window system windows made for web player windows while it lives.
class WindowSystemWindows : public QObject {
public:
    WindowSystemWindows() { qApp->installEventFilter(this); }
    ~WindowSystemWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange && qobject_cast<frmPlayerWeb*>(watched) &&
            static_cast<QWidget*>(watched)->internalWinId())
            ++count;
        return false;
    }
};

// The longest stretch between ticks of a 10 ms timer on the GUI thread while it lives.
class GuiTicks : public QObject {
public:
    GuiTicks()
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { m_longest = qMax(m_longest, m_clock.restart()); });
        m_timer.start(10);
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace

// The web player window around its waits: the finder's search on a slow page, Escape wherever the
// focus is, windows opened and closed in quick turns, and the full-screen preference.
class tst_WebPlayerWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<PlayerScene> m_scene;

private slots:
    void init() { m_scene = std::make_unique<PlayerScene>(); }
    void cleanup()
    {
        QTRY_VERIFY(!frmHTMLViewer::exists());
        m_scene.reset();
        modTV::setPlayTimeout(30000);
    }

    void escapeEndsTheSearchOfASilentPage()
    {
        HostRecorder host;
        QString status = "Ready";
        QStringList shown;
        playback::host().statusText = [&status] { return status; };
        playback::host().setStatusText = [&status, &shown](const QString& text) {
            status = text;
            shown << text;
        };
        testsupport::FakeHttpServer server;
        server.route("/episode", testsupport::FakeResponse::silent());
        QWidget mainWindow; // where the viewer clicked play
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        QElapsedTimer clock;
        qint64 escapeAt = -1;
        QString statusDuringWait;
        // Pressed a second into the search, once its request has reached the server (a busy
        // machine may take longer to send it).
        QTimer escape;
        connect(&escape, &QTimer::timeout, &mainWindow, [&] {
            if (clock.elapsed() < 1000 || server.requestCount("/episode") < 1)
                return;
            escape.stop();
            statusDuringWait = status;
            escapeAt = clock.elapsed();
            tapEscape(&mainWindow);
        });
        escape.start(10);
        GuiTicks ticks;
        clock.start();
        modTV::launchFeed(webFeed(server.url("/episode")));
        const qint64 ended = clock.elapsed();

        QVERIFY(escapeAt >= 0);
        // The budget is well under a second and 100 ms; the margins absorb a loaded machine.
        QVERIFY2(ended - escapeAt < 2000, qPrintable(QString::number(ended - escapeAt)));
        QVERIFY2(ticks.longest() < 500, qPrintable(QString::number(ticks.longest())));
        QCOMPARE(statusDuringWait, modLanguages::getCaption("MSG_FIND01"));
        QCOMPARE(status, QString("Ready"));
        QCOMPARE(shown.size(), 2);
        // Called off: nothing plays, nothing counts as watched, the page is not asked for again.
        QVERIFY(!frmPlayerWeb::exists());
        QVERIFY(!frmHTMLViewer::exists());
        QVERIFY(host.reports.isEmpty() && host.markers.isEmpty());
        QCOMPARE(server.requestCount("/episode"), 1);
    }

    void searchLeavesNewerStatusAlone()
    {
        HostRecorder host;
        QString status = "Ready";
        playback::host().statusText = [&status] { return status; };
        playback::host().setStatusText = [&status](const QString& text) { status = text; };
        testsupport::FakeHttpServer server;
        server.route("/episode", testsupport::FakeResponse::delayed(300, "<html><video src='v.mp4'></video></html>"));
        // The episode list finishes loading while the search waits.
        QTimer::singleShot(100, [&status] { status = "12 videos"; });
        modTV::launchFeed(webFeed(server.url("/episode")));
        QVERIFY(frmPlayerWeb::exists());
        QCOMPARE(status, QString("12 videos"));
    }

    void escapeClosesThePlayerWhereverItsFocusIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("page, focus in the page") << "page";
        QTest::newRow("embed page, focus in the page") << "embed";
        QTest::newRow("movie window") << "movie";
    }
    void escapeClosesThePlayerWhereverItsFocusIs()
    {
        QFETCH(QString, kind);
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/page", 200, "<html><body><input id=field autofocus></body></html>");
        const AmplePlayTime time;
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
        if (kind == "movie") {
            server.route("/clip.mov", 200, makeTestMovie(50), {{"Content-Type", "video/x-yuv4mpegpipe"}});
            auto feed = webFeed(server.url("/clip.mov"));
            feed->Web = false;
            feed->Video = true;
            modTV::launchFeed(feed);
            window = frmPlayerVideoQT::instance();
        } else {
            auto feed = webFeed(kind == "page" ? server.url("/page") : "<iframe src='about:blank'></iframe>");
            feed->NoEmbed = kind == "page";
            feed->Embed = kind == "embed";
            modTV::launchFeed(feed);
            const QPointer<frmPlayerWeb> web = loadedWebPlayer();
            QVERIFY(web);
            window = web;
            focus = web->HTMLViewer1->focusProxy();
        }
        QVERIFY2(window, "the player went before it was used");
        window->activateWindow();
        if (focus) {
            focus->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), focus);
        }

        QVERIFY2(window, "the player went before Escape");
        tapEscape(window);
        QVERIFY(!window || !window->isVisible());
        QTRY_VERIFY(!frmPlayerWeb::exists() && !frmPlayerVideoQT::exists());
    }

    void quickOpenAndEscapeRounds()
    {
        HostRecorder host;
        testsupport::FakeHttpServer server;
        // An episode page whose video is missing: the embed page plays it, then falls back to the
        // whole page, so each round may close a window while either page still loads.
        server.route("/episode", 200, "<html><body><video src='clip.mp4' autoplay></video></body></html>");
        server.route("/blank", 200, "<html><body>no video here</body></html>");
        QWidget mainWindow;
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        // How long after the play Escape comes (negative: a timer taps it while the play still
        // runs), and how long the next play waits after it.
        const QList<int> escapeAfter{-1, 0, 20, -30, 120, 400, -5, 60, 1000};
        const QList<int> reopenAfter{0, 30, 0, 250, 0, 1000, 10};
        for (int round = 0; round < 27; ++round) {
            const int escape = escapeAfter[round % escapeAfter.size()];
            const QString path = round % 5 == 3 ? "/blank" : "/episode";
            if (escape < 0)
                QTimer::singleShot(-escape, &mainWindow, [&mainWindow] { tapEscape(&mainWindow); });
            modTV::launchFeed(webFeed(server.url(path), QString("Episode %1").arg(round)));
            if (escape >= 0) {
                QTest::qWait(escape);
                // The page's focus widget when there is one by now, else the stand-in main window.
                QWidget* target = frmPlayerWeb::exists() && frmPlayerWeb::instance()->HTMLViewer1->focusProxy()
                                      ? static_cast<QWidget*>(frmPlayerWeb::instance())
                                      : &mainWindow;
                if (target != &mainWindow)
                    frmPlayerWeb::instance()->HTMLViewer1->setFocus();
                tapEscape(target);
                QVERIFY(!frmPlayerWeb::exists() || !frmPlayerWeb::instance()->isVisible());
            }
            QTest::qWait(reopenAfter[round % reopenAfter.size()]);
        }

        // After all that, a play still shows its episode, and Escape still closes it.
        QTest::qWait(300);
        modTV::launchFeed(webFeed(server.url("/episode"), "Last"));
        const QPointer<frmPlayerWeb> window = loadedWebPlayer();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Last"));
        QVERIFY(window->HTMLViewer1->showsLocalPage() ||
                window->HTMLViewer1->requestedUrl() == QUrl(server.url("/episode")));
        tapEscape(window);
        QTRY_VERIFY(!frmPlayerWeb::exists());
    }

    void pageIsShownOnItsOwnBackground_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("background"); // what the page is drawn on
        QTest::newRow("a page that sets none: white, as in any browser") << "page" << QColor(Qt::white);
        QTest::newRow("the server's own 404 page") << "missing" << QColor(Qt::white);
        QTest::newRow("a page of its own colour") << "own" << QColor(0x11, 0x22, 0x33);
        QTest::newRow("the Embedded Media page: black") << "embed" << QColor(Qt::black);
    }
    void pageIsShownOnItsOwnBackground()
    {
        QFETCH(QString, kind);
        QFETCH(QColor, background);
        const AmplePlayTime time; // the page without media stays for as long as it is looked at
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/page", 200, "<html><body><p>Some text</p></body></html>");
        server.route("/missing", 404, "<html><body><h1>Not Found</h1></body></html>");
        server.route("/own", 200, "<html><body style='background:#123'><p>Some text</p></body></html>");
        auto feed = webFeed(kind == "embed" ? QString("<iframe src='about:blank' width='1' height='1'></iframe>")
                                            : server.url("/" + kind));
        feed->NoEmbed = kind != "embed";
        feed->Embed = kind == "embed";
        modTV::launchFeed(feed);
        const QPointer<frmPlayerWeb> window = loadedWebPlayer();
        QVERIFY(window);
        // The corner of the page, away from its text: what a reader sees the text on.
        auto corner = [window] {
            if (!window)
                return QColor();
            const QImage shot = window->HTMLViewer1->grab().toImage();
            return shot.isNull() ? QColor() : shot.pixelColor(shot.width() - 5, shot.height() - 5);
        };
        QTRY_COMPARE_WITH_TIMEOUT(corner(), background, 20000);
    }

    // Embed HTML of text (a note that the show is off the air, a link to it) reads on the Embedded
    // Media page's black: its text and links have light colours of their own.
    void embeddedMediaPageTextReadsOnBlack_data()
    {
        QTest::addColumn<QString>("element");
        QTest::newRow("text") << "p";
        QTest::newRow("a link") << "a";
    }
    void embeddedMediaPageTextReadsOnBlack()
    {
        QFETCH(QString, element);
        const AmplePlayTime time;
        HostRecorder host;
        auto feed = webFeed("<p>Off the air until Monday.</p><a href='#'>The schedule</a>");
        feed->Embed = true;
        modTV::launchFeed(feed);
        const QPointer<frmPlayerWeb> window = loadedWebPlayer();
        QVERIFY(window);
        // Contrast with black as the web's accessibility guidelines reckon it: 1 for black itself, 21
        // for white; 7 reads as body text.
        auto contrast = [window, element] {
            auto answer = std::make_shared<QString>();
            if (!window)
                return 0.0;
            window->HTMLViewer1->page()->runJavaScript(
                QString("(function () { var e = document.querySelector('%1'); return e ? getComputedStyle(e).color "
                        ": ''; })()")
                    .arg(element),
                QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) { *answer = v.toString(); });
            if (!QTest::qWaitFor([answer] { return !answer->isEmpty(); }, 2000))
                return 0.0;
            const QRegularExpressionMatch rgb = QRegularExpression(R"(rgba?\((\d+), (\d+), (\d+))").match(*answer);
            if (!rgb.hasMatch())
                return 0.0;
            double luminance = 0;
            const double weights[] = {0.2126, 0.7152, 0.0722};
            for (int i = 0; i < 3; ++i) {
                const double c = rgb.captured(i + 1).toInt() / 255.0;
                luminance += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
            }
            return (luminance + 0.05) / 0.05;
        };
        QTRY_VERIFY_WITH_TIMEOUT(contrast() >= 7, 20000);
    }

    // Every page the program holds asks its own questions (alert, confirm, prompt) through the
    // program's boxes only, bounded as every box is, or not at all: the page played by address, the
    // Embedded Media page, a frame of it, and the hidden page the video search renders, which asks
    // nothing over the user's work. A page that asks in a loop, or reloads itself to ask again, gets
    // a few boxes and then its answers without any. Each page tells what it was answered in its
    // title (the search's in the document it hands over).
    void pagesAskThroughTheProgramsBoxesOrNotAtAll_data()
    {
        QTest::addColumn<QString>("viewer"); // page, embed, frame, search
        QTest::addColumn<QString>("script"); // pushes what the page was answered onto r
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QString>("answers"); // what the page was answered; empty: not read
        const QString words = "'Now ' + 'x'.repeat(10240)";
        const struct {
            const char* name;
            QString script;
            int boxes;
            const char* shownAnswers;
            const char* hiddenAnswers;
        } asks[] = {
            {"alert of 10,000 characters", "alert(" + words + "); r.push('a');", 1, "a", "a"},
            {"confirm of 10,000 characters", "r.push(confirm(" + words + "));", 1, "true", "false"},
            {"prompt of 10,000 characters", "r.push(String(prompt(" + words + ", 'x'.repeat(10000))));", 0, "null",
             "null"},
            {"alerts in a loop", "for (var i = 0; i < 10; ++i) alert(" + words + "); r.push('a');",
             HTMLViewer::kPageDialogs, "a", "a"},
            {"confirms in a loop", "for (var i = 0; i < 5; ++i) r.push(confirm(" + words + "));",
             HTMLViewer::kPageDialogs, "true,true,true,false,false", "false,false,false,false,false"},
        };
        for (const auto& ask : asks) {
            for (const char* viewer : {"page", "embed", "frame", "search"}) {
                const bool hidden = viewer == QLatin1String("search");
                QTest::addRow("%s, %s", viewer, ask.name) << QString(viewer) << ask.script << (hidden ? 0 : ask.boxes)
                                                          << QString(viewer == QLatin1String("frame") ? ""
                                                                     : hidden ? ask.hiddenAnswers
                                                                              : ask.shownAnswers);
            }
        }
        QTest::newRow("page, asks again after reloading itself")
            << "page"
            << "var n = +(sessionStorage.n || 0); sessionStorage.n = n + 1;"
               "if (n < 8) { alert('Now ' + n); location.reload(); } r.push(n);"
            << HTMLViewer::kPageDialogs << "8";
    }
    void pagesAskThroughTheProgramsBoxesOrNotAtAll()
    {
        QFETCH(QString, viewer);
        QFETCH(QString, script);
        QFETCH(int, boxes);
        QFETCH(QString, answers);
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/clip.wav", 200, makeTestSound(4000), {{"Content-Type", "audio/wav"}});
        // The page's video exists only once its script has run: the search renders it.
        const QString page = "<html><head><title>Asking</title></head><body><script>var r = [];" + script +
                             "document.title = 'done ' + r.join(',');"
                             "document.write('<vi' + 'deo src=\\'" +
                             server.url("/clip.wav") + "\\' autoplay></vi' + 'deo>');</script></body></html>";
        server.route("/ask", 200, page.toUtf8(), {{"Content-Type", "text/html"}});
        clsFeedPtr feed = webFeed(server.url("/ask"));
        if (viewer == "page") {
            feed->NoEmbed = true;
        } else if (viewer == "embed") {
            feed->URL = page;
            feed->Embed = true;
        } else if (viewer == "frame") {
            feed->URL = "<iframe src='" + server.url("/ask") + "'></iframe>";
            feed->Embed = true;
        }
        modTV::launchFeed(feed);
        if (viewer == "search") {
            // Found in the page the search rendered, whose questions no one saw.
            QVERIFY2(host.slot.contains("<title>done " + answers + "</title>"), qPrintable(host.slot.left(300)));
            QVERIFY(frmPlayerWeb::exists());
            QVERIFY(frmPlayerWeb::instance()->HTMLViewer1->showsLocalPage());
        } else if (!answers.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(frmPlayerWeb::instance()->HTMLViewer1->title(), "done " + answers, 20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), boxes, 20000);
        }
        QTest::qWait(300); // nothing more comes
        QCOMPARE(m_scene->dialogs.messages.size(), boxes);
        const QString origin = viewer == "embed" ? QString("Chan") : QUrl(server.url("/")).host();
        for (const platform::MsgRequest& box : std::as_const(m_scene->dialogs.messages)) {
            QVERIFY2(box.text.startsWith("Now "), qPrintable(box.text.left(100)));
            QCOMPARE(box.title, origin);
            const QString why = testsupport::boxDoesNotFit(box);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
    }

    // A page that wants the user asked before it is left (and has had a click) is left without a
    // question when the next play comes: the user asked for it.
    void pageIsLeftWithoutItsQuestion()
    {
        const AmplePlayTime time;
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/stay", 200,
                     "<html><head><title>stay</title></head><body>stay<script>onbeforeunload = function (e) {"
                     " e.preventDefault(); e.returnValue = 'Stay?'; return 'Stay?'; };</script></body></html>");
        server.route("/next", 200, "<html><head><title>next</title></head><body>next</body></html>");
        auto feed = webFeed(server.url("/stay"));
        feed->NoEmbed = true;
        modTV::launchFeed(feed);
        const QPointer<frmPlayerWeb> window = loadedWebPlayer();
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(pageTitle(window), QString("stay"), 20000);
        QVERIFY2(window, "the player went before the click");
        QTest::mouseClick(window->HTMLViewer1->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::qWait(200);
        feed = webFeed(server.url("/next"));
        feed->NoEmbed = true;
        modTV::launchFeed(feed);
        QTRY_COMPARE_WITH_TIMEOUT(pageTitle(window), QString("next"), 20000);
        QVERIFY(m_scene->dialogs.messages.isEmpty());
    }

    // A player closed while its page's box is open (Escape closes every player, also from the box)
    // goes once the box has closed: the engine's call that asked for it is still running under it.
    // Meanwhile the time the user takes to answer is not the page's: its media, which plays once the
    // box has closed, is counted, not told as not played.
    void pagesOwnBoxHoldsThePlayersClockAndItsEnd_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("answered after the page's time") << false;
        QTest::newRow("Escape in the box") << true;
    }
    void pagesOwnBoxHoldsThePlayersClockAndItsEnd()
    {
        QFETCH(bool, escape);
        HostRecorder host;
        host.cam = std::make_shared<clsVideo>();
        host.cam->id = 7;
        testsupport::FakeHttpServer server;
        server.route("/clip.wav", 200, makeTestSound(4000), {{"Content-Type", "audio/wav"}});
        // Long enough that a loaded machine brings the page's video within it; the box outlasts it.
        constexpr int kPlayTime = 12000;
        modTV::setPlayTimeout(kPlayTime);
        bool shownMeanwhile = true;
        m_scene->dialogs.onMessage = [&](const platform::MsgRequest&) {
            if (escape) {
                tapEscape(frmPlayerWeb::instance());
                QTest::qWait(300);
                shownMeanwhile = frmPlayerWeb::exists() && frmPlayerWeb::instance()->isVisible();
                QVERIFY(frmPlayerWeb::exists());
            } else {
                QTest::qWait(kPlayTime + 1000);
            }
        };
        auto feed =
            webFeed("<video src='" + server.url("/clip.wav") + "' autoplay></video><script>alert('Now');</script>");
        feed->Embed = true;
        modTV::launchFeed(feed);
        QTRY_COMPARE_WITH_TIMEOUT(m_scene->dialogs.messages.size(), 1, 20000);
        if (escape) {
            QVERIFY(!shownMeanwhile);
            QTRY_VERIFY(!frmPlayerWeb::exists());
            QVERIFY(host.reports.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(host.reports, QStringList{"7|5|View|"}, 20000);
            QVERIFY(frmPlayerWeb::exists());
        }
        QCOMPARE(m_scene->dialogs.messages.size(), 1);
    }

    void fullScreenOptionAppliesToTheWebPlayer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("page") << "page";
        QTest::newRow("embed page") << "embed";
        QTest::newRow("found video") << "found";
    }
    void fullScreenOptionAppliesToTheWebPlayer()
    {
        QFETCH(QString, kind);
        const AmplePlayTime time;
        HostRecorder host;
        testsupport::FakeHttpServer server;
        server.route("/page", 200, "<html><body style='background:#123'>a page</body></html>");
        server.route("/episode", 200, "<html><video src='clip.mp4'></video></html>");
        modTessaly::savePrefsData("chkFullScreen2", "True");

        clsFeedPtr feed;
        if (kind == "page") {
            feed = webFeed(server.url("/page"));
            feed->NoEmbed = true;
        } else if (kind == "embed") {
            feed = webFeed("<iframe src='about:blank' width='10' height='10'></iframe>");
            feed->Embed = true;
        } else {
            feed = webFeed(server.url("/episode"));
        }
        WindowSystemWindows made;
        modTV::launchFeed(feed);
        const QPointer<frmPlayerWeb> window = loadedWebPlayer();
        QVERIFY(window);
        // Drawn pages have come and gone: the window keeps the whole screen.
        QTest::qWait(700);
        QVERIFY2(window, "the player went");
        QVERIFY(window->isFullScreen());
        // Made once: a window made anew after it was shown loses its state under a window manager.
        QCOMPARE(made.count, 1);
        const QRect screen = window->screen()->geometry();
        QCOMPARE(window->frameGeometry().size(), screen.size());
        QCOMPARE(window->HTMLViewer1->height(), window->height());
    }
};

CORVANE_TEST(tst_WebPlayerWindow)
#include "tst_WebPlayerWindow.moc"

#include "../playback/HostRecorder.h"
#include "../playback/PlayerScene.h"
#include "../playback/TestMovie.h"
#include "Desktop.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "FakeProxy.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"

#include "app/modTessaly.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "localization/LangText.h"
#include "localization/frmHelp.h"
#include "localization/frmLangs.h"
#include "localization/modLanguages.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/frmMain.h"
#include "net/ProxyDemand.h"
#include "net/frmProxy.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Job.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"
#include "playback/modTV_play.h"
#include "settings/frmAdd.h"
#include "settings/frmSetup.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

using testsupport::FakeHttpServer;

// A wait of the desktop's: empty when what it waited for came, else what came instead.
#define WAITED(wait)                                                                                                   \
    do {                                                                                                               \
        const QString why = (wait);                                                                                    \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                                      \
    } while (false)

// The program's main window, on screen and active, in a program folder of its own; a local server
// with a movie, a page and a page that holds a video.
struct Scene {
    AmplePlayTime time; // a play that ran out of its time would close the very window looked at
    testsupport::TempProgramFolder folder;
    testsupport::DialogRecorder dialogs;
    HostRecorder host; // plays are reported to it, not to the service
    FakeHttpServer server;
    QPointer<frmMain> main;

    Scene()
    {
        modUsefulFunctions::forgetProxyDemands(); // a proxy of an earlier row may have had the same port
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("0"));
        server.route("/clip.avi", 200, makeTestMovie(400), {{"Content-Type", "video/x-msvideo"}});
        server.route("/sound.wav", 200, makeTestSound(4000), {{"Content-Type", "audio/wav"}});
        server.route("/page.html", 200, "<html><body><h1>A page</h1></body></html>");
        server.route("/shows/page.html", 200,
                     "<html><body><h1>Show</h1><video src='../sound.wav' width='640' height='360'></video>"
                     "</body></html>");
        main = frmMain::instance();
        main->timStart->stop();
        for (platform::Job* job : {&main->threadLoad, &main->threadLoadLoading, &main->ThreadFeed}) {
            job->kill();
            job->wait();
        }
    }
    ~Scene()
    {
        // Hidden first, as a close would: what a window does when it loses the focus it does whole.
        const auto drop = [](auto exists, auto instance) {
            if (exists()) {
                instance()->hide();
                delete instance();
            }
        };
        drop(frmPlayerWeb::exists, frmPlayerWeb::instance);
        drop(frmPlayerVideoQT::exists, frmPlayerVideoQT::instance);
        drop(frmAdd::exists, frmAdd::instance);
        drop(frmProxy::exists, frmProxy::instance);
        drop(frmAbout::exists, frmAbout::instance);
        drop(frmHelp::exists, frmHelp::instance);
        drop(frmLangs::exists, frmLangs::instance);
        drop(frmSetup::exists, frmSetup::instance);
        channeldb::UpdateRunner::instance().waitForFinished();
        channeldb::UpdateRunner::instance().setFetcher({});
        drop(frmUpdate::exists, frmUpdate::instance);
        drop(frmMain::exists, frmMain::instance);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString embedHtml() const
    {
        return QStringLiteral("<video src='%1' width='425' height='344'></video>").arg(server.url("/sound.wav"));
    }
};

// The window a road opened, looked for once its handler has returned.
using Opened = std::function<QWidget*()>;

template <class W> Opened windowOf()
{
    return [] { return W::exists() ? static_cast<QWidget*>(W::instance()) : nullptr; };
}

// Test First in the add-content window: the kind, the name and the address typed, the button clicked.
void testFirst(int kind, const QString& address)
{
    frmAdd* add = frmAdd::instance();
    add->rbObject[kind]->click();
    add->txtName->setText(QStringLiteral("Tested"));
    add->txtURL->setText(address);
    add->txtDescr->setText(QStringLiteral("A channel"));
    add->txtLangs->setText(QStringLiteral("English"));
    add->txtCats->setText(QStringLiteral("News"));
    QTest::keyClick(add->txtCats, Qt::Key_End); // its release asks whether the test can go
    QVERIFY(add->cmdTest->isEnabled());
    QTest::mouseClick(add->cmdTest, Qt::LeftButton);
}

QString stackingText()
{
    QStringList names;
    for (unsigned window : desktop::stacking())
        names.prepend(desktop::describe(window));
    return names.join(QStringLiteral(", "));
}

// Looks at every message box as the window system shows it, then answers it: whether it came on
// top, active, on the desktop the user is on. The real box, not a recorder's stand-in.
class BoxWatcher : public QObject {
public:
    struct Seen {
        QString text;
        QString problem; // empty when the box was in front of the user
    };
    QList<Seen> seen;

    BoxWatcher() { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box && box->isWindow() && !m_looked.contains(box)) {
            m_looked << box;
            // Looked at from the box's own loop, once its showing is done.
            QTimer::singleShot(0, this, [this, guard = QPointer<QMessageBox>(box)] { look(guard); });
        }
        return false;
    }

private:
    void look(const QPointer<QMessageBox>& box)
    {
        Seen s{box ? box->text() : QString(), QString()};
        s.problem = desktop::waitUntilShown(box);
        if (s.problem.isEmpty())
            s.problem = desktop::waitUntilActive(box);
        if (s.problem.isEmpty()) {
            desktop::settleUntilStill();
            if (!box)
                s.problem = QStringLiteral("the box went before it was answered");
            else if (desktop::topWindow() != desktop::windowOf(box))
                s.problem = QStringLiteral("not on top: ") + stackingText();
            else if (desktop::desktopOf(desktop::windowOf(box)) != desktop::currentDesktop())
                s.problem = QStringLiteral("on desktop %1, the user on %2")
                                .arg(desktop::desktopOf(desktop::windowOf(box)))
                                .arg(desktop::currentDesktop());
        }
        seen << s;
        if (box)
            box->done(QMessageBox::Ok);
    }

    QList<QObject*> m_looked;
};

} // namespace

// Under a window manager: every window the program opens for the user ends on top and stays there.
class tst_WindowsInFront : public QObject {
    Q_OBJECT

private slots:
    void theWindowOpenedIsInFrontAndStays_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("maximised");
        const char* roads[] = {
            "movie file",
            "page by address",
            "embed source",
            "page whose video the search finds",
            "Test First: movie file",
            "Test First: page by address",
            "Test First: embed source",
            "Test First: page whose video the search finds",
            "proxy prompt",
            "proxy prompt, Connection Settings minimised",
            "menu: Connection Settings",
            "menu: Preferences",
            "menu: Change Language",
            "menu: About",
            "menu: Help",
            "toolbar: Add Content",
            "toolbar: Update",
        };
        for (const char* road : roads) {
            QTest::addRow("%s, from the active main window", road) << QString::fromLatin1(road) << false;
            QTest::addRow("%s, from a maximised main window", road) << QString::fromLatin1(road) << true;
        }
    }
    void theWindowOpenedIsInFrontAndStays()
    {
        QFETCH(QString, road);
        QFETCH(bool, maximised);
        Scene s;
        testsupport::FakeProxy proxy;
        if (maximised)
            s.main->showMaximized();
        else
            s.main->showNormal();
        s.main->activateWindow();
        WAITED(desktop::waitUntilActive(s.main));
        desktop::settle();
        QCOMPARE(desktop::topWindow(), desktop::windowOf(s.main));

        // The window the road is to bring up; a road through Test First starts from the add-content
        // window, opened from the main window.
        Opened opened;
        const bool tested = road.startsWith(QLatin1String("Test First"));
        if (tested) {
            s.main->showAddWindow();
            WAITED(desktop::waitUntilActive(frmAdd::instance()));
        }
        const auto play = [&](const clsFeedPtr& feed) { modTV::launchFeed(feed, s.main); };
        if (road.endsWith(QLatin1String("movie file"))) {
            opened = windowOf<frmPlayerVideoQT>();
            if (tested)
                testFirst(1, s.server.url("/clip.avi"));
            else
                play(makeFeed(true, false, s.server.url("/clip.avi"), QStringLiteral("Movie")));
        } else if (road.endsWith(QLatin1String("page by address"))) {
            opened = windowOf<frmPlayerWeb>();
            if (tested) {
                testFirst(4, s.server.url("/page.html")); // a video kind whose address names no movie
            } else {
                clsFeedPtr feed = makeFeed(false, true, s.server.url("/page.html"), QStringLiteral("Page"));
                feed->NoEmbed = true;
                play(feed);
            }
        } else if (road.endsWith(QLatin1String("embed source"))) {
            opened = windowOf<frmPlayerWeb>();
            if (tested) {
                testFirst(3, s.embedHtml());
            } else {
                clsFeedPtr feed = makeFeed(false, true, s.embedHtml(), QStringLiteral("Embedded"));
                feed->Embed = true;
                play(feed);
            }
        } else if (road.endsWith(QLatin1String("page whose video the search finds"))) {
            opened = windowOf<frmPlayerWeb>();
            if (tested)
                testFirst(0, s.server.url("/shows/page.html"));
            else
                play(makeFeed(false, true, s.server.url("/shows/page.html"), QStringLiteral("Show")));
        } else if (road.startsWith(QLatin1String("proxy prompt"))) {
            opened = windowOf<frmProxy>();
            if (road.endsWith(QLatin1String("minimised"))) {
                const QPointer<frmProxy> settings = frmProxy::instance();
                settings->show();
                WAITED(desktop::waitUntilShown(settings));
                settings->showMinimized();
                QVERIFY(desktop::waitUntil([&] { return !settings || desktop::iconic(desktop::windowOf(settings)); }));
                QVERIFY2(settings, "Connection Settings went while it was minimised");
                s.main->activateWindow();
                WAITED(desktop::waitUntilActive(s.main));
            }
            proxy.alwaysDemandAuth();
            modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("3"));
            modTessaly::savePrefsData(QStringLiteral("sProxyServer"), proxy.host());
            modTessaly::savePrefsData(QStringLiteral("iProxyPort"), QString::number(proxy.port()));
            // A handler that fetches twice, as a list of pictures does: the second fetch waits while
            // the window the first one's box pointed to comes up.
            QCOMPARE(modUsefulFunctions::getURLSource(s.server.url("/page.html")),
                     QStringLiteral("Authentication Required"));
            QCOMPARE(modUsefulFunctions::getURLSource(s.server.url("/page.html")),
                     QStringLiteral("Authentication Required"));
            QVERIFY(!s.dialogs.messages.isEmpty());
        } else if (road.startsWith(QLatin1String("menu: "))) {
            const std::pair<const char*, std::pair<const char*, Opened>> items[] = {
                {"Connection Settings", {"mnuProxy", windowOf<frmProxy>()}},
                {"Preferences", {"mnuSetup", windowOf<frmSetup>()}},
                {"Change Language", {"mnuChangeLanguages", windowOf<frmLangs>()}},
                {"About", {"mnuAboutThis", windowOf<frmAbout>()}},
                {"Help", {"mnuViewHelp", windowOf<frmHelp>()}},
            };
            for (const auto& [caption, item] : items)
                if (road.endsWith(QLatin1String(caption))) {
                    QAction* action = s.main->menuItem(QLatin1String(item.first));
                    QVERIFY(action);
                    action->trigger();
                    opened = item.second;
                }
        } else if (road.startsWith(QLatin1String("toolbar: "))) {
            const bool update = road.endsWith(QLatin1String("Update"));
            if (update)
                channeldb::UpdateRunner::instance().setFetcher([](const QString&) {
                    return channeldb::FetchReply{true, QStringLiteral("DATE^x"), {}};
                });
            QAction* action =
                s.main->findChild<QAction*>(update ? QStringLiteral("tiUpdate") : QStringLiteral("tiAdd"));
            QVERIFY(action);
            action->setEnabled(true); // the start-up list load, stopped here, would switch it on
            action->trigger();
            opened = update ? windowOf<frmUpdate>() : windowOf<frmAdd>();
        }
        QVERIFY(opened);

        // The handler has returned: the window is up, not minimised, and on top once the window
        // system has shown it and the window manager has handled all the program asked of it. The
        // window is held by a QPointer: a player closes itself when its play fails.
        const QPointer<QWidget> window = opened();
        QVERIFY2(window, "no window opened");
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
        WAITED(desktop::waitUntilShown(window));
        const unsigned expected = desktop::windowOf(window);
        desktop::settle();
        QVERIFY2(window, "the window went before the window manager had it on top");
        QVERIFY2(desktop::topWindow() == expected, qPrintable(stackingText()));
        // ... and stays there once the program has handled what it did on that (a raise of the window
        // that asked would come then) and the window manager has handled what that asked of it.
        desktop::settleUntilStill();
        QVERIFY2(window, "the window went after it was shown");
        QVERIFY2(desktop::topWindow() == expected, qPrintable(stackingText()));
        QVERIFY(opened() == window && window->isVisible() && !window->isMinimized());
    }

    // A proxy's demand met in the background is told in one box in front of the user, whatever
    // became of Connection Settings (a window that may look in view is no reason to keep it back),
    // and the window it points to comes to the desktop the user is on, on top and active.
    void proxyDemandIsToldInFrontOfTheUser_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("road");
        for (const char* settings : {"closed", "minimised", "covered by the maximised main window",
                                     "on another desktop", "in front"})
            for (const char* road : {"channel picture", "listing", "update"})
                QTest::addRow("Connection Settings %s, %s", settings, road)
                    << QString::fromLatin1(settings) << QString::fromLatin1(road);
    }
    void proxyDemandIsToldInFrontOfTheUser()
    {
        QFETCH(QString, settings);
        QFETCH(QString, road);
        Scene s;
        testsupport::FakeProxy proxy;
        proxy.alwaysDemandAuth();
        s.server.route("/pic", 200, testsupport::pngBytes(4, 4));
        const bool covered = settings.startsWith(QLatin1String("covered"));
        if (covered)
            s.main->showMaximized();
        else
            s.main->showNormal();
        s.main->activateWindow();
        WAITED(desktop::waitUntilActive(s.main));
        const unsigned usersDesktop = desktop::currentDesktop();
        QVERIFY(desktop::desktopCount() >= 2);

        if (settings != QLatin1String("closed")) {
            const QPointer<frmProxy> window = frmProxy::instance();
            window->show();
            WAITED(desktop::waitUntilShown(window));
            const unsigned id = desktop::windowOf(window);
            if (settings == QLatin1String("minimised")) {
                window->showMinimized();
                QVERIFY(desktop::waitUntil([&] { return !window || desktop::iconic(id); }));
            } else if (settings == QLatin1String("on another desktop")) {
                const unsigned elsewhere = (usersDesktop + 1) % desktop::desktopCount();
                desktop::moveToDesktop(id, elsewhere);
                QVERIFY(desktop::waitUntil([&] { return desktop::desktopOf(id) == elsewhere; }));
                QVERIFY(window->isVisible() && !window->isMinimized()); // what the program sees of it
            }
            QWidget* front = settings == QLatin1String("in front") ? static_cast<QWidget*>(window) : s.main.data();
            front->raise();
            front->activateWindow();
            WAITED(desktop::waitUntilActive(front));
            desktop::settleUntilStill();
            QVERIFY2(window, "Connection Settings went before the demand");
            if (covered)
                QVERIFY2(desktop::topWindow() == desktop::windowOf(s.main), qPrintable(stackingText()));
        }

        modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("3"));
        modTessaly::savePrefsData(QStringLiteral("sProxyServer"), proxy.host());
        modTessaly::savePrefsData(QStringLiteral("iProxyPort"), QString::number(proxy.port()));
        BoxWatcher boxes;
        platform::setMsgHandler({}); // the real box from here
        platform::Job job;
        job.start([&](platform::JobContext&) {
            if (road == QLatin1String("channel picture")) {
                modUsefulFunctions::getPictureSource(s.server.url("/pic"), nullptr, 0, 5);
            } else if (road == QLatin1String("listing")) {
                modUsefulFunctions::FetchGroup group;
                QEventLoop loop;
                int left = 6;
                for (int i = 0; i < 6; ++i)
                    group.start(s.server.url(QStringLiteral("/pic?%1").arg(i)), 5,
                                [&](const modUsefulFunctions::FetchResult&) {
                                    if (--left == 0)
                                        loop.quit();
                                });
                loop.exec();
            } else {
                channeldb::fetchUpdateReply(s.server.url("/asp/getupdate2.asp"),
                                            modUsefulFunctions::getProgramFolder());
            }
        });
        // The demand is told from the window's event loop: the box, then the window.
        QVERIFY(desktop::waitUntil([&] {
            return !job.isRunning() && !boxes.seen.isEmpty() && frmProxy::exists() && frmProxy::instance()->isVisible();
        }));
        const QPointer<frmProxy> window = frmProxy::instance();
        WAITED(desktop::waitUntilShown(window));
        WAITED(desktop::waitUntilActive(window));
        desktop::settleUntilStill();
        QVERIFY2(window, "Connection Settings went after it was shown");

        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text,
                 QStringLiteral("Your proxy requires authentication.  Please configure your proxy settings and try again."));
        QVERIFY2(boxes.seen.first().problem.isEmpty(), qPrintable(boxes.seen.first().problem));
        const unsigned id = desktop::windowOf(window);
        QCOMPARE(desktop::currentDesktop(), usersDesktop); // the window came to the user, not the other way
        QCOMPARE(desktop::desktopOf(id), usersDesktop);
        QVERIFY(!desktop::iconic(id) && !window->isMinimized());
        QVERIFY2(desktop::topWindow() == id, qPrintable(stackingText()));
        QCOMPARE(desktop::activeWindow(), id);
        QVERIFY(proxy.authDemands() >= 1);
    }
};

CORVANE_TEST(tst_WindowsInFront)
#include "tst_WindowsInFront.moc"

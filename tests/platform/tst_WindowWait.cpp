#include "../feeds/FeedPaneFixture.h"
#include "StoreLock.h"
#include "TestRegistry.h"
#include "app/StoreCheck.h"
#include "app/showWindow.h"

#include "browse/StoreWait.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "net/modUsefulFunctions.h"
#include "platform/WindowWait.h"
#include "playback/PlayerWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace {

// A window of the program with two buttons that count their clicks (they take no focus, so the
// keys stay in the field), a field and a list whose double clicks are noted.
struct Window {
    QPointer<QWidget> widget;
    QPushButton* a = nullptr;
    QPushButton* b = nullptr;
    QLineEdit* field = nullptr;
    QListWidget* list = nullptr;
    QComboBox* combo = nullptr;
    int clicksA = 0;
    int clicksB = 0;
    QStringList doubled;

    explicit Window(const QPoint& at)
    {
        widget = new QWidget;
        widget->setGeometry(QRect(at, QSize(320, 200)));
        a = new QPushButton(QStringLiteral("A"), widget);
        a->setGeometry(10, 10, 60, 24);
        b = new QPushButton(QStringLiteral("B"), widget);
        b->setGeometry(90, 10, 60, 24);
        for (QPushButton* button : {a, b})
            button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(a, &QPushButton::clicked, [this] { ++clicksA; });
        QObject::connect(b, &QPushButton::clicked, [this] { ++clicksB; });
        field = new QLineEdit(widget);
        field->setGeometry(10, 44, 200, 24);
        list = new QListWidget(widget);
        list->setGeometry(10, 80, 200, 100);
        list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        QObject::connect(list, &QListWidget::itemDoubleClicked,
                         [this](QListWidgetItem* item) { doubled << item->text(); });
        combo = new QComboBox(widget);
        combo->setGeometry(220, 44, 90, 24);
        combo->addItems({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
        widget->show();
    }
    ~Window() { delete widget.data(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    QWindow* handle() const { return widget->windowHandle(); }
    bool activate()
    {
        widget->activateWindow();
        return QTest::qWaitForWindowActive(widget);
    }
    // As the window system gives them: to the platform window, at a point of it.
    void click(QWidget* target) const { QTest::mouseClick(handle(), Qt::LeftButton, {}, point(target)); }
    void press(QWidget* target) const { QTest::mousePress(handle(), Qt::LeftButton, {}, point(target)); }
    void release(QWidget* target) const { QTest::mouseRelease(handle(), Qt::LeftButton, {}, point(target)); }
    void type(const QString& text) const
    {
        for (const QChar c : text)
            QTest::keyClick(handle(), c.toLatin1());
    }
    QPoint point(QWidget* target) const { return target->mapTo(widget, target->rect().center()); }
    QPoint itemPoint(int row) const { return list->visualItemRect(list->item(row)).center(); }
};

// A wait of the test function until act has run in it.
void waitWhile(const std::function<void()>& act)
{
    platform::WindowWait wait;
    bool done = false;
    QTimer::singleShot(0, &wait, [&] {
        act();
        done = true;
        wait.wake();
    });
    wait.waitUntil([&done] { return done; }, QDeadlineTimer(30000));
}

// The offscreen platform cannot raise a window and says so at every raise of the asking window:
// what it says is kept quiet and counted.
class QuietRaises {
public:
    QuietRaises()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(filter);
    }
    ~QuietRaises() { qInstallMessageHandler(s_previous); }
    static int count() { return s_count; }
    static void reset() { s_count = 0; }

private:
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.contains(QLatin1String("does not support raise()")))
            ++s_count;
        else
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_count = 0;
};

} // namespace

// The one wait of the window's thread: what becomes of the user's input while it runs.
class tst_WindowWait : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Input held while a handler waits is given once it has returned, every event where it was
    // made: a release at its own press's place, keys where the click before them put the focus.
    void heldInputLandsWhereItWasMade_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("two clicks on two buttons") << "clicks";
        QTest::newRow("a click then keys into a field") << "click and keys";
        QTest::newRow("a double click") << "double click";
        QTest::newRow("a pick from a list a held click opened") << "pick";
        QTest::newRow("more than the held limit") << "beyond the limit";
    }
    void heldInputLandsWhereItWasMade()
    {
        QFETCH(QString, input);
        const QuietRaises quiet;
        Window other(QPoint(400, 0));
        Window asker(QPoint(0, 0));
        QVERIFY(asker.activate());
        // The field has the other window's focus, but for the row whose click puts it there.
        (input == "click and keys" ? static_cast<QWidget*>(other.list) : other.field)->setFocus();
        // Where the combo box's list shows its last row once a click has opened it.
        QPoint blue;
        if (input == "pick") {
            other.combo->showPopup();
            QAbstractItemView* view = other.combo->view();
            QTRY_VERIFY(view->isVisible());
            blue = other.widget->mapFromGlobal(
                view->viewport()->mapToGlobal(view->visualRect(view->model()->index(2, 0)).center()));
            other.combo->hidePopup();
            QTRY_VERIFY(!view->isVisible());
        }
        int clicksDuring = -1;
        QString fieldDuring;
        waitWhile([&] {
            if (input == "clicks") {
                other.click(other.a);
                other.click(other.b);
            } else if (input == "click and keys") {
                other.click(other.a);
                other.click(other.field);
                other.type("xy");
            } else if (input == "double click") {
                other.click(other.b);
                QTest::mouseDClick(other.handle(), Qt::LeftButton, {},
                                   other.list->viewport()->mapTo(other.widget, other.itemPoint(1)));
            } else if (input == "pick") {
                other.click(other.combo);
                QTest::mouseClick(other.handle(), Qt::LeftButton, {}, blue);
            } else {
                // 9,998 events of clicks on A, then a click on B around a key: its press is the
                // last event within the limit, its release and the key's come beyond it and are kept
                // with their presses. The click on A and the key after them are not kept, whole.
                for (int i = 0; i < platform::WindowWait::kHeldLimit / 2 - 1; ++i)
                    other.click(other.a);
                other.press(other.b);
                QTest::keyPress(other.handle(), Qt::Key_K);
                other.release(other.b);
                QTest::keyRelease(other.handle(), Qt::Key_K);
                other.click(other.a);
                other.type("z");
            }
            clicksDuring = other.clicksA + other.clicksB + int(other.doubled.size());
            fieldDuring = other.field->text();
        });
        QCOMPARE(clicksDuring, 0);
        QCOMPARE(fieldDuring, QString());
        if (input == "clicks") {
            QTRY_COMPARE(other.clicksB, 1);
            QCOMPARE(other.clicksA, 1);
        } else if (input == "click and keys") {
            QTRY_COMPARE(other.field->text(), QStringLiteral("xy"));
            QCOMPARE(other.clicksA, 1);
        } else if (input == "double click") {
            QTRY_COMPARE(other.doubled, QStringList{"two"});
            QCOMPARE(other.clicksB, 1);
        } else if (input == "pick") {
            QTRY_COMPARE(other.combo->currentText(), QStringLiteral("blue"));
            QVERIFY(!other.combo->view()->isVisible());
        } else {
            // Ten thousand clicks take their time to be given (several seconds under the
            // sanitizers): what counts is what arrived once all was given.
            QTRY_VERIFY_WITH_TIMEOUT(!platform::WindowWait::inputToGive(), 120000);
            QCOMPARE(other.field->text(), QStringLiteral("k"));
            QCOMPARE(other.clicksA, platform::WindowWait::kHeldLimit / 2 - 1);
            QCOMPARE(other.clicksB, 1);
            QVERIFY(!other.a->isDown() && !other.b->isDown());
            QTest::qWait(50);
            QCOMPARE(other.field->text(), QStringLiteral("k"));
        }
        QCOMPARE(asker.clicksA + asker.clicksB, 0);
    }

    // Every wait of the window's thread, and what it does with keys typed into another window and a
    // click on that window's button: the search lets them act at once, the others give them once
    // the handler that waited has returned. None is lost.
    void everyWaitKeepsTheOtherWindowsInput_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("told"); // the start of what the other window's status line says
        QTest::newRow("fetch") << "fetch" << false << "Waiting for 127.0.0.1";
        QTest::newRow("store's write turn") << "store" << false << "Waiting to save";
        QTest::newRow("video search") << "search" << true << QString();
        QTest::newRow("player window settling") << "settle" << false << QString();
        QTest::newRow("synchronous episode listing") << "listing" << false << QString();
        QTest::newRow("all-videos list") << "all videos" << false << QString();
        QTest::newRow("thumbnails on the window's thread") << "thumbnails" << false << "Waiting for 127.0.0.1";
        QTest::newRow("update run's end") << "update" << false << QString();
    }
    void everyWaitKeepsTheOtherWindowsInput()
    {
        QFETCH(QString, member);
        QFETCH(bool, goesOn);
        QFETCH(QString, told);
        const QuietRaises quiet;
        feedstest::Fixture f;
        modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("0"));
        f.server.route(QStringLiteral("/hang"), testsupport::FakeResponse::silent());
        Window other(QPoint(400, 0));
        Window asker(QPoint(0, 0));
        QVERIFY(asker.activate());
        other.field->setFocus();

        // Once the member waits: two keys for the other window, a click on its button, then the end
        // of the wait where it does not end by itself.
        std::function<void()> end = [&asker] { QTest::keyClick(asker.handle(), Qt::Key_Escape); };
        std::unique_ptr<testsupport::StoreLock> lock;
        std::atomic_bool released = false;
        if (member == "store") {
            QVERIFY(storeCheck::useWal(f.db->dbTVUSER()));
            lock = std::make_unique<testsupport::StoreLock>(f.db->dbTVUSER(), testsupport::StoreLock::Writer);
            QVERIFY(lock->held());
        } else if (member == "settle" || member == "listing" || member == "all videos") {
            end = {};
        } else if (member == "update") {
            end = [&released] { released = true; };
        }
        QString fieldDuring = QStringLiteral("<no wait>");
        QString toldDuring;
        int clicksDuring = -1;
        bool acted = false;
        const auto act = [&] {
            if (acted)
                return;
            acted = true;
            for (QLabel* line : other.widget->findChildren<QLabel*>())
                if (!line->text().isEmpty())
                    toldDuring = line->text();
            other.type("ab");
            other.click(other.a);
            fieldDuring = other.field->text();
            clicksDuring = other.clicksA;
            if (end)
                end();
        };
        // Armed just before the member's call: runs in its first pass of events, which is its wait.
        const auto arm = [&act] { QTimer::singleShot(0, act); };

        if (member == "fetch") {
            arm();
            QCOMPARE(modUsefulFunctions::getURLSource(f.server.url("/hang")), QStringLiteral("Connection Error"));
        } else if (member == "store") {
            arm();
            const browse::WriteTurn turn(asker.widget, nullptr, f.db->dbTVUSER());
            QCOMPARE(turn.outcome(), browse::WriteTurn::Stopped);
        } else if (member == "search") {
            arm();
            QCOMPARE(modTV::findObject(f.server.url("/hang"), "Chan"), modTV::FindOutcome::Cancelled);
        } else if (member == "settle") {
            QWidget unshown; // never on screen: it waits its whole time
            arm();
            playback::waitForFinalSize(&unshown, 500);
        } else if (member == "listing") {
            f.server.route(QStringLiteral("/page"), testsupport::FakeResponse::delayed(500, "<n>One</n><u>/1</u>"));
            f.selectChannel();
            f.w->ThreadFeed.kill();
            f.w->ThreadFeed.wait();
            f.w->mFeedi = 0;
            arm();
            f.w->loadFeedNoThread();
            QCOMPARE(f.names(), QStringList{"One"});
        } else if (member == "all videos") {
            auto cam = std::make_shared<clsVideo>();
            cam->Type = QStringLiteral("Video");
            cam->Feeds = {std::make_shared<clsFeed>()};
            f.w->objCurrentCam = cam;
            f.w->aCams = QList<clsVideoPtr>(3, cam);
            arm();
            f.w->displayAllVideoFeeds();
            QCOMPARE(f.w->lstCamShowsModel->rowCount(), 3);
        } else if (member == "thumbnails") {
            auto source = std::make_shared<clsFeed>();
            source->ImageURLs = {f.server.url("/hang")};
            source->Images = {QImage()};
            arm();
            f.w->getFeedImages(source);
        } else if (member == "update") {
            channeldb::UpdateRunner& runner = channeldb::UpdateRunner::instance();
            runner.setFetcher([&released](const QString&) {
                QDeadlineTimer bound(30000);
                while (!released && !bound.hasExpired())
                    QThread::msleep(5);
                return channeldb::FetchReply{false, QString(), QStringLiteral("no service here")};
            });
            channeldb::UpdateHooks hooks;
            hooks.dbTV = f.db->dbTV();
            hooks.dbTVUSER = f.db->dbTVUSER();
            QVERIFY(channeldb::UpdateNow(hooks));
            arm();
            QVERIFY(runner.waitForFinished());
            runner.setFetcher({});
            if (frmUpdate::exists())
                frmUpdate::instance()->close();
        }

        QVERIFY(acted);
        if (told.isEmpty())
            QCOMPARE(toldDuring, QString());
        else
            QVERIFY2(toldDuring.startsWith(told), qPrintable(toldDuring));
        if (goesOn) {
            QCOMPARE(fieldDuring, QStringLiteral("ab"));
            QCOMPARE(clicksDuring, 1);
        } else {
            QCOMPARE(fieldDuring, QString());
            QCOMPARE(clicksDuring, 0);
        }
        QTRY_COMPARE(other.field->text(), QStringLiteral("ab"));
        QTRY_COMPARE(other.clicksA, 1);
        QTest::qWait(20);
        QCOMPARE(other.clicksA, 1);
        QCOMPARE(other.field->text(), QStringLiteral("ab"));
    }

    // A window that comes forward while a wait holds the input is raised over by the asking window,
    // which says how to stop the wait, when the user brought it forward; a window the waiting
    // handler opened for the user (a player, the window its box points to) stays in front.
    void aWindowComingForwardIsCoveredOnlyWhenTheUserBroughtIt_data()
    {
        QTest::addColumn<QString>("comes");
        QTest::addColumn<bool>("askerRaised");
        QTest::newRow("another window, activated by the user") << "other activated" << true;
        QTest::newRow("another window, clicked by the user") << "other clicked" << true;
        QTest::newRow("opened by the handler before its wait") << "opened before" << false;
        QTest::newRow("opened by the handler during its wait") << "opened during" << false;
        QTest::newRow("opened by the handler, then clicked") << "opened then clicked" << false;
        QTest::newRow("opened by an earlier handler, activated by the user") << "opened earlier" << true;
    }
    void aWindowComingForwardIsCoveredOnlyWhenTheUserBroughtIt()
    {
        QFETCH(QString, comes);
        QFETCH(bool, askerRaised);
        const QuietRaises raises;
        Window asker(QPoint(0, 0));
        Window other(QPoint(400, 0));
        other.widget->hide();
        if (comes.startsWith(QLatin1String("other")))
            other.widget->show();
        if (comes == QLatin1String("opened earlier")) {
            showWindow(other.widget);
            QVERIFY(QTest::qWaitForWindowExposed(other.widget));
        }
        QVERIFY(asker.activate());
        if (comes == QLatin1String("opened before"))
            showWindow(other.widget);

        bool raisedDuring = false;
        waitWhile([&] {
            QuietRaises::reset();
            if (comes == QLatin1String("opened during") || comes == QLatin1String("opened then clicked"))
                showWindow(other.widget);
            QVERIFY(QTest::qWaitForWindowExposed(other.widget));
            if (comes.endsWith(QLatin1String("clicked"))) {
                QTest::mouseClick(other.handle(), Qt::LeftButton, {}, other.point(other.field));
            } else {
                other.widget->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(other.widget));
            }
            QTest::qWait(20); // the raise is posted: it comes in the wait's next turn
            raisedDuring = QuietRaises::count() > 0;
        });
        QCOMPARE(raisedDuring, askerRaised);
    }

    // A list that finishes loading while a wait runs writes its own status line: the wait says again
    // what the program waits for, a wait begun inside it says its own line meanwhile without the
    // outer one taking it back, and the loader's line is what remains once the waits are over.
    void aWaitsLineOutlastsALoadersLine_data()
    {
        QTest::addColumn<QString>("member");
        QTest::newRow("fetch") << "fetch";
        QTest::newRow("video search") << "search";
        QTest::newRow("a fetch within the video search") << "fetch within search";
    }
    void aWaitsLineOutlastsALoadersLine()
    {
        QFETCH(QString, member);
        const QuietRaises quiet;
        feedstest::Fixture f;
        modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("0"));
        f.server.route(QStringLiteral("/hang"), testsupport::FakeResponse::silent());
        f.server.route(QStringLiteral("/hang2"), testsupport::FakeResponse::silent());
        f.w->show();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        QLabel* line = f.w->txtStatus;
        line->setText(QStringLiteral("Ready"));
        const QString fetching = QStringLiteral("Waiting for 127.0.0.1... Press Esc to stop.");
        const QString searching = modLanguages::getCaption(QStringLiteral("MSG_FIND01"));
        const QString loaded = QStringLiteral("Loaded 7 Channels");

        // Samples of the line from a moment after the loader wrote it until Escape.
        QStringList seen, seenOuter;
        const auto whileWaiting = [&](QStringList& samples, int afterRequests, std::function<void()> then) {
            auto* clock = new QTimer(f.w);
            int ticks = 0;
            QObject::connect(clock, &QTimer::timeout, f.w, [&, clock, afterRequests, then, ticks]() mutable {
                if (f.server.requestCount() < afterRequests)
                    return;
                if (ticks == 0)
                    line->setText(loaded);
                else if (ticks >= 15)
                    samples << line->text();
                if (++ticks < 25)
                    return;
                clock->deleteLater();
                clock->stop();
                then();
            });
            clock->start(20);
        };
        const auto escape = [f = f.w] { QTest::keyClick(f->windowHandle(), Qt::Key_Escape); };

        if (member == "fetch") {
            whileWaiting(seen, 1, escape);
            QCOMPARE(modUsefulFunctions::getURLSource(f.server.url("/hang")), QStringLiteral("Connection Error"));
        } else if (member == "search") {
            whileWaiting(seen, 1, escape);
            QCOMPARE(modTV::findObject(f.server.url("/hang"), "Chan"), modTV::FindOutcome::Cancelled);
        } else {
            // The search's page is asked for; then a fetch begins within the search, as a click
            // would start it while the search lets input go on.
            QTimer::singleShot(0, f.w, [&] {
                QTRY_COMPARE(f.server.requestCount(), 1);
                whileWaiting(seen, 2, [&] {
                    escape();
                    whileWaiting(seenOuter, 2, escape);
                });
                QCOMPARE(modUsefulFunctions::getURLSource(f.server.url("/hang2")), QStringLiteral("Connection Error"));
            });
            QCOMPARE(modTV::findObject(f.server.url("/hang"), "Chan"), modTV::FindOutcome::Cancelled);
        }
        QVERIFY(!seen.isEmpty());
        const QString expected = member == QLatin1String("search") ? searching : fetching;
        QCOMPARE(seen, QStringList(seen.size(), expected));
        if (member == QLatin1String("fetch within search")) {
            QVERIFY(!seenOuter.isEmpty());
            QCOMPARE(seenOuter, QStringList(seenOuter.size(), searching));
        }
        QCOMPARE(line->text(), loaded);
    }
};

CORVANE_TEST(tst_WindowWait)
#include "tst_WindowWait.moc"

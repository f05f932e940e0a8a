#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "FakeProxy.h"
#include "ShownBounds.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/WindowWait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

using modUsefulFunctions::FetchResult;
using testsupport::FakeHttpServer;
using testsupport::FakeResponse;

namespace {

const QString kWaiting = QStringLiteral("Waiting for 127.0.0.1... Press Esc to stop.");

// A window of the program: a button that counts its clicks, a field, and a status line if asked.
struct Window {
    QPointer<QWidget> widget;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    QLabel* status = nullptr;
    int clicks = 0;

    explicit Window(bool withStatus, const QPoint& at)
    {
        widget = new QWidget;
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->setGeometry(QRect(at, QSize(300, 120)));
        button = new QPushButton(QStringLiteral("Go"), widget);
        button->setGeometry(10, 10, 80, 24);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        field = new QLineEdit(widget);
        field->setGeometry(10, 40, 200, 24);
        if (withStatus) {
            status = new QLabel(QStringLiteral("Ready"), widget);
            status->setObjectName(QStringLiteral("txtStatus"));
            status->setGeometry(10, 80, 280, 20);
        }
        widget->show();
    }
    ~Window() { delete widget.data(); }
    bool activate()
    {
        widget->activateWindow();
        return QTest::qWaitForWindowActive(widget);
    }
};

// Runs act once the server has seen the request, that is while the fetch waits for its answer.
void whileWaiting(const FakeHttpServer& server, QObject* context, std::function<void()> act)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, &server, act] {
        if (server.requestCount() < 1)
            return;
        poll->deleteLater();
        poll->stop();
        act();
    });
    poll->start(10);
}

} // namespace

// A fetch on the window's thread: the wait shows itself, holds the user's input for after it and ends early
// on Escape, on the close of the window that asked and at the program's end.
class tst_FetchWait : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::DialogRecorder> m_dialogs;
    std::unique_ptr<FakeHttpServer> m_server;

    QString hang() const { return m_server->url(QStringLiteral("/hang")); }

private slots:
    void initTestCase() { modLanguages::setMessages(); }

    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("0"));
        m_dialogs = std::make_unique<testsupport::DialogRecorder>();
        m_server = std::make_unique<FakeHttpServer>();
        m_server->route(QStringLiteral("/hang"), FakeResponse::silent());
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
        m_dialogs.reset();
        m_folder.reset();
    }

    void waitShowsItselfHoldsInputAndEndsOnEscape_data()
    {
        QTest::addColumn<bool>("ownStatusLine");
        QTest::newRow("the window's status line") << true;
        QTest::newRow("a line of the wait's own") << false;
    }
    void waitShowsItselfHoldsInputAndEndsOnEscape()
    {
        QFETCH(bool, ownStatusLine);
        Window other(true, QPoint(400, 0));
        Window quiet(false, QPoint(400, 200)); // a window without a status line of its own
        Window asker(ownStatusLine, QPoint(0, 0));
        QVERIFY(asker.activate());
        const int labels = asker.widget->findChildren<QLabel*>().size();
        const int quietLabels = quiet.widget->findChildren<QLabel*>().size();
        int shortcuts = 0, escapes = 0;
        new QShortcut(
            QKeySequence(Qt::CTRL | Qt::Key_K), other.widget, [&shortcuts] { ++shortcuts; }, Qt::ApplicationShortcut);
        new QShortcut(QKeySequence(Qt::Key_Escape), other.widget, [&escapes] { ++escapes; });
        QTest::keyClick(other.field, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(shortcuts, 1);
        QString fieldAtClick;
        QObject::connect(other.button, &QPushButton::clicked, [&] { fieldAtClick = other.field->text(); });

        bool busy = false, disabled = false, otherShows = false, quietShows = false;
        int clicksDuring = -1, shortcutsDuring = -1;
        QString shown, fieldDuring;
        whileWaiting(*m_server, this, [&] {
            busy = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
            disabled = !asker.button->isEnabled() && !asker.field->isEnabled();
            for (QLabel* l : asker.widget->findChildren<QLabel*>())
                if (l->text() == kWaiting)
                    shown = l->text();
            otherShows = other.status->text() == kWaiting;
            for (QLabel* l : quiet.widget->findChildren<QLabel*>())
                quietShows = quietShows || l->text() == kWaiting;
            // Input for the other windows is kept for them; the asking window's goes nowhere.
            QTest::keyClicks(other.field, QStringLiteral("ab"));
            QTest::mouseClick(other.button, Qt::LeftButton);
            QTest::keyClicks(other.field, QStringLiteral("cd"));
            QTest::keyClick(other.field, Qt::Key_K, Qt::ControlModifier);
            QTest::mouseClick(asker.button, Qt::LeftButton);
            QTest::keyClicks(asker.field, QStringLiteral("lost"));
            clicksDuring = other.clicks;
            fieldDuring = other.field->text();
            shortcutsDuring = shortcuts;
            QTest::keyClick(other.field, Qt::Key_Escape);
        });
        QElapsedTimer clock;
        clock.start();
        const FetchResult r = modUsefulFunctions::fetch(hang(), nullptr, 0, 120);

        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(r.cancelled);
        QVERIFY(!r.succeeded() && !r.replied());
        QVERIFY(busy);
        QVERIFY(disabled);
        QCOMPARE(shown, kWaiting);
        QVERIFY(otherShows);
        QVERIFY(quietShows);
        QCOMPARE(clicksDuring, 0);
        QCOMPARE(fieldDuring, QString());
        QCOMPARE(shortcutsDuring, 1);
        // Given once the wait is over, in the order it came; Escape only ended the wait.
        QTRY_COMPARE(other.field->text(), QStringLiteral("abcd"));
        QCOMPARE(other.clicks, 1);
        QCOMPARE(fieldAtClick, QStringLiteral("ab"));
        QTRY_COMPARE(shortcuts, 2);
        QCOMPARE(escapes, 0);
        QCOMPARE(asker.clicks, 0);
        QCOMPARE(asker.field->text(), QString());
        // Everything else is as it was before the wait.
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(asker.button->isEnabled() && asker.field->isEnabled());
        QCOMPARE(asker.widget->findChildren<QLabel*>().size(), labels);
        QCOMPARE(quiet.widget->findChildren<QLabel*>().size(), quietLabels);
        if (ownStatusLine)
            QCOMPARE(asker.status->text(), QStringLiteral("Ready"));
        QCOMPARE(other.status->text(), QStringLiteral("Ready"));
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());

        // The next fetch waits as any other: Escape ended only its own wait.
        m_server->route(QStringLiteral("/ok"), 200, "fine");
        QCOMPARE(modUsefulFunctions::getURLSource(m_server->url(QStringLiteral("/ok"))), QStringLiteral("fine"));
    }

    // The wait names the host it waits for, which comes from outside and can run to megabytes: the
    // status line shows a bounded part of it.
    void waitShowsABoundedHost_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("20 KB") << 20 * 1024;
        QTest::newRow("2 MB") << 2 * 1024 * 1024;
    }
    void waitShowsABoundedHost()
    {
        QFETCH(int, size);
        // Through a proxy, which takes any name and hands the request to the test server.
        testsupport::FakeProxy proxy;
        proxy.setUpstream(QStringLiteral("127.0.0.1"), m_server->port());
        modTessaly::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("3"));
        modTessaly::savePrefsData(QStringLiteral("sProxyServer"), proxy.host());
        modTessaly::savePrefsData(QStringLiteral("iProxyPort"), QString::number(proxy.port()));
        const QString host = QStringLiteral("a.").repeated(size / 2) + QStringLiteral("invalid");
        Window asker(true, QPoint(0, 0));
        QVERIFY(asker.activate());
        QString shown, why;
        whileWaiting(*m_server, this, [&] {
            shown = asker.status->text();
            why = testsupport::labelDoesNotFit(asker.status);
            QTest::keyClick(asker.widget->windowHandle(), Qt::Key_Escape);
        });
        const FetchResult r =
            modUsefulFunctions::fetch(QStringLiteral("http://") + host + QStringLiteral("/hang"), nullptr, 0, 120);
        QVERIFY(r.cancelled);
        QVERIFY2(shown.startsWith(QStringLiteral("Waiting for a.a.a.")), qPrintable(shown.left(100)));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Keys typed into a window after a click that moves its focus go where that click put the
    // focus, as they would have without the wait.
    void keysFollowTheFocusOfAHeldClick()
    {
        Window other(false, QPoint(400, 0));
        auto* second = new QLineEdit(other.widget);
        second->setGeometry(10, 70, 200, 24);
        second->show();
        Window asker(false, QPoint(0, 0));
        QVERIFY(other.activate());
        other.field->setFocus();
        QCOMPARE(other.widget->focusWidget(), other.field);
        QVERIFY(asker.activate());
        QWindow* window = other.widget->windowHandle();
        whileWaiting(*m_server, this, [&] {
            QTest::mouseClick(window, Qt::LeftButton, {}, second->geometry().center());
            QTest::keyClick(window, Qt::Key_X);
            QTest::keyClick(window, Qt::Key_Y);
            QTest::keyClick(asker.widget->windowHandle(), Qt::Key_Escape);
        });
        const FetchResult r = modUsefulFunctions::fetch(hang(), nullptr, 0, 120);
        QVERIFY(r.cancelled);
        QTRY_COMPARE(second->text(), QStringLiteral("xy"));
        QCOMPARE(other.field->text(), QString());
    }

    // Held input waits for a message box that the ended wait's handler shows, which would refuse it.
    void heldInputWaitsForAMessageBox()
    {
        Window other(false, QPoint(400, 0));
        Window asker(false, QPoint(0, 0));
        QVERIFY(asker.activate());
        whileWaiting(*m_server, this, [&] {
            QTest::keyClicks(other.field, QStringLiteral("x"));
            QTest::keyClick(asker.widget, Qt::Key_Escape);
        });
        QVERIFY(modUsefulFunctions::fetch(hang(), nullptr, 0, 120).cancelled);
        // The handler that waited tells its result.
        QString duringTheBox = QStringLiteral("<not shown>");
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("told"));
        QTimer::singleShot(200, &box, [&] {
            duringTheBox = other.field->text();
            box.accept();
        });
        box.exec();
        QTRY_COMPARE(other.field->text(), QStringLiteral("x"));
        QCOMPARE(duringTheBox, QString());
    }

    // A handler with two requests: the window that asked stays the asker for both, also when the
    // user turns to another window during the first; what the user did meanwhile comes once the
    // handler has returned, not between its requests (a message box between them runs a loop of
    // its own).
    void aHandlersRequestsKeepItsAsker_data()
    {
        QTest::addColumn<bool>("boxBetween");
        QTest::newRow("one after the other") << false;
        QTest::newRow("a message box between") << true;
    }
    void aHandlersRequestsKeepItsAsker()
    {
        QFETCH(bool, boxBetween);
        std::atomic_bool answer = false;
        m_server->handler(QStringLiteral("/first"), [&answer](const testsupport::FakeRequest&) {
            const QDeadlineTimer bound(30000);
            while (!answer && !bound.hasExpired())
                QThread::msleep(5);
            return FakeResponse(200, "first");
        });
        Window other(false, QPoint(400, 0));
        Window asker(false, QPoint(0, 0));
        QVERIFY(asker.activate());
        bool turned = false, askerDisabled = false, otherEnabled = false;
        const QWidget* askerDuring = asker.widget;
        whileWaiting(*m_server, this, [&] {
            // The user turns to the other window and types into it; then the reply comes.
            turned = other.activate();
            QTest::mouseClick(other.widget->windowHandle(), Qt::LeftButton, {}, other.field->geometry().center());
            QTest::keyClick(other.widget->windowHandle(), Qt::Key_A);
            QTest::keyClick(other.widget->windowHandle(), Qt::Key_B);
            answer = true;
        });
        QCOMPARE(modUsefulFunctions::getURLSource(m_server->url(QStringLiteral("/first"))), QStringLiteral("first"));
        QString between = other.field->text();
        // What the handler tells now comes over the window it was asked from.
        const QWidget* boxOverBetween = platform::boxParent();
        if (boxBetween) {
            QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("first done"));
            QTimer::singleShot(100, &box, [&] {
                between += other.field->text();
                box.accept();
            });
            box.exec();
        }
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (m_server->requestCount() < 2)
                return;
            poll->deleteLater();
            poll->stop();
            askerDisabled = !asker.button->isEnabled();
            otherEnabled = other.field->isEnabled();
            askerDuring = platform::runAsker();
            QTest::keyClick(other.widget->windowHandle(), Qt::Key_C);
            QTest::mouseClick(asker.widget->windowHandle(), Qt::LeftButton, {}, asker.button->geometry().center());
            QTest::keyClick(other.widget->windowHandle(), Qt::Key_Escape);
        });
        poll->start(10);
        QVERIFY(modUsefulFunctions::fetch(hang(), nullptr, 0, 120).cancelled);

        QVERIFY(turned);
        QCOMPARE(between, QString());
        QCOMPARE(boxOverBetween, asker.widget.data());
        // A box that comes while a wait runs (a job's) shows over the window the user is in.
        QCOMPARE(askerDuring, nullptr);
        QVERIFY(askerDisabled);
        QVERIFY(otherEnabled);
        QTRY_COMPARE(other.field->text(), QStringLiteral("abc"));
        QCOMPARE(asker.clicks, 0);
        QTest::qWait(50);
        QCOMPARE(asker.clicks, 0);
        QCOMPARE(m_server->requestCount(), 2);
    }

    // Another window may close meanwhile; the close of the window that asked ends the wait, and
    // that window goes only once the code that waited no longer runs in it.
    void closeOfTheAskingWindowEndsTheWait()
    {
        auto* other = new Window(false, QPoint(400, 0));
        Window asker(false, QPoint(0, 0));
        QVERIFY(asker.activate());
        const QPointer<QWidget> otherWidget = other->widget;
        bool stillWaiting = false;
        whileWaiting(*m_server, this, [&] {
            otherWidget->close();
            QTimer::singleShot(100, asker.widget, [&] {
                stillWaiting = asker.widget && !asker.button->isEnabled();
                asker.widget->close();
            });
        });
        const FetchResult r = modUsefulFunctions::fetch(hang(), nullptr, 0, 120);
        QVERIFY(r.cancelled);
        QVERIFY(stillWaiting);
        QVERIFY(asker.widget);
        QVERIFY(!asker.widget->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!asker.widget);
        QVERIFY(!otherWidget);
        delete other;
    }

    // The program's end ends the wait at once, and a fetch asked for after it sends nothing.
    void quittingEndsTheWaitAndSendsNothingMore()
    {
        // The program's end runs once per process: a process of its own quits.
        if (!qEnvironmentVariableIsSet("CORVANE_QUIT_DURING_FETCH")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("CORVANE_QUIT_DURING_FETCH", "1");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {"tst_FetchWait", "--", "quittingEndsTheWaitAndSendsNothingMore"});
            QVERIFY(child.waitForFinished(120000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
            return;
        }
        Window asker(true, QPoint(0, 0));
        QVERIFY(asker.activate());
        FetchResult first, second;
        QElapsedTimer clock;
        QTimer::singleShot(0, [&] {
            first = modUsefulFunctions::fetch(hang(), nullptr, 0, 120);
            second = modUsefulFunctions::fetch(hang(), nullptr, 0, 120);
        });
        whileWaiting(*m_server, this, [&clock] {
            clock.start();
            QCoreApplication::quit();
        });
        QTimer stuck; // the wait did not end
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        stuck.start(90000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(first.cancelled);
        QVERIFY(second.cancelled);
        QCOMPARE(m_server->connectionCount(), 1);
        QVERIFY(!QGuiApplication::overrideCursor());
        // The request had its connection: no lookup of it runs on, so the end takes its usual course.
        QVERIFY(!modUsefulFunctions::hostLookupAbandoned());
    }
};

CORVANE_TEST(tst_FetchWait)
#include "tst_FetchWait.moc"

#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "app/modTessaly.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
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

// A fetch on the window's thread: the wait shows itself, holds the user's input off and ends early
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

    void waitShowsItselfDropsInputAndEndsOnEscape_data()
    {
        QTest::addColumn<bool>("ownStatusLine");
        QTest::newRow("the window's status line") << true;
        QTest::newRow("a line of the wait's own") << false;
    }
    void waitShowsItselfDropsInputAndEndsOnEscape()
    {
        QFETCH(bool, ownStatusLine);
        Window other(true, QPoint(400, 0));
        Window asker(ownStatusLine, QPoint(0, 0));
        QVERIFY(asker.activate());
        const int labels = asker.widget->findChildren<QLabel*>().size();
        int shortcuts = 0;
        new QShortcut(
            QKeySequence(Qt::CTRL | Qt::Key_K), other.widget, [&shortcuts] { ++shortcuts; }, Qt::ApplicationShortcut);
        QTest::keyClick(other.field, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(shortcuts, 1);

        bool busy = false, disabled = false;
        QString shown;
        whileWaiting(*m_server, this, [&] {
            busy = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
            disabled = !asker.button->isEnabled() && !asker.field->isEnabled();
            for (QLabel* l : asker.widget->findChildren<QLabel*>())
                if (l->text() == kWaiting)
                    shown = l->text();
            // Input meant for the program as it looked before the wait goes nowhere, not later.
            QTest::mouseClick(other.button, Qt::LeftButton);
            QTest::keyClicks(other.field, QStringLiteral("typed"));
            QTest::keyClick(other.field, Qt::Key_K, Qt::ControlModifier);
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
        QTest::qWait(50);
        QCOMPARE(other.clicks, 0);
        QCOMPARE(other.field->text(), QString());
        QCOMPARE(shortcuts, 1);
        // Everything is as it was before the wait.
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(asker.button->isEnabled() && asker.field->isEnabled());
        QCOMPARE(asker.widget->findChildren<QLabel*>().size(), labels);
        if (ownStatusLine)
            QCOMPARE(asker.status->text(), QStringLiteral("Ready"));
        QCOMPARE(other.status->text(), QStringLiteral("Ready"));
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());

        // The next fetch waits as any other: Escape ended only its own wait.
        m_server->route(QStringLiteral("/ok"), 200, "fine");
        QCOMPARE(modUsefulFunctions::getURLSource(m_server->url(QStringLiteral("/ok"))), QStringLiteral("fine"));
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
    }
};

CORVANE_TEST(tst_FetchWait)
#include "tst_FetchWait.moc"

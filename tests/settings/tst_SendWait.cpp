/*
 * Checks that a pending Send or Save in Add Content ignores repeated presses of its own button,
 * while input aimed at another window is held and then delivered. init points both service paths
 * at a local FakeHttpServer whose routes the test relies on never answering, and swaps in that
 * server's address. cleanup closes the window, flushes deferred deletes and restores the address.
 * The test arms a 10 ms poll before pressing the button. The poll fires inside the wait once the
 * server has logged a request, and only then sends the extra presses, the other window's input and
 * Escape.
 */
#include "ChannelDbBuilder.h"
#include "FakeHttpServer.h"
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "app/modHalvern.h"
#include "settings/frmAdd.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace settingstest;

// While Add Content waits for the service, presses of its own buttons send nothing more, and what
// the user does in another window meanwhile reaches that window once the wait is over.
class tst_SendWait : public QObject {
    Q_OBJECT

    std::unique_ptr<Environment> m_env;
    // Serves both service paths for the whole test; reset in cleanup only after the window is
    // closed, so no request can outlive the server.
    std::unique_ptr<testsupport::FakeHttpServer> m_server;
    // The service address in force before init, put back by cleanup so later tests see the address
    // they started with.
    QString m_oldService;

private slots:
    void init()
    {
        m_env = std::make_unique<Environment>();
        m_server = std::make_unique<testsupport::FakeHttpServer>();
        // Both routes stay silent, so the request stays pending until Escape ends the wait and the
        // poll has time to act inside it.
        m_server->route(QStringLiteral("/asp/sendSuggestion.asp"), testsupport::FakeResponse::silent());
        m_server->route(QStringLiteral("/asp/sendChannelsUser.asp"), testsupport::FakeResponse::silent());
        m_oldService = modHalvern::hvChannelDBURL;
        modHalvern::hvChannelDBURL = m_server->baseUrl();
    }

    void cleanup()
    {
        if (frmAdd::exists())
            frmAdd::instance()->close();
        // Runs the deletion scheduled by close, so the window is gone before the service address
        // it used is restored.
        flushDeletes();
        modHalvern::hvChannelDBURL = m_oldService;
        m_server.reset();
        m_env.reset();
    }

    void secondPressSendsNothingAndOtherInputArrivesAfter_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("send") << "cmdSend";
        QTest::newRow("save") << "cmdSave";
    }
    void secondPressSendsNothingAndOtherInputArrivesAfter()
    {
        QFETCH(QString, button);
        testsupport::ChannelDbBuilder db;
        // Gives the settings code the builder's two databases, so a Save that did go through would
        // write only into them.
        settingsLinks::standInDatabases().dbTV = db.dbTV();
        settingsLinks::standInDatabases().dbTVUSER = db.dbTVUSER();

        // Another window of the program, as the main window with its search field.
        QWidget other;
        // Placed at its own screen position so clicks and keys sent to its widgets go to this
        // window, not to Add Content.
        other.setGeometry(600, 0, 300, 100);
        auto* search = new QLineEdit(&other);
        auto* letter = new QPushButton(QStringLiteral("A"), &other);
        letter->setGeometry(0, 40, 40, 24);
        int letters = 0;
        // Counts clicks that actually reach the button; the check after the wait expects exactly
        // one, so a click that is lost or delivered twice fails.
        connect(letter, &QPushButton::clicked, this, [&letters] { ++letters; });
        other.show();

        frmAdd* w = frmAdd::instance();
        w->show();
        w->activateWindow();
        // The window must be active before the wait starts, since the wait and its Escape are
        // bound to it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClicks(w->txtURLSend, QStringLiteral("http://a.example/"));
        QTest::keyClicks(w->taDesc, QStringLiteral("d"));
        QTest::mouseClick(w->rbObject[1], Qt::LeftButton, {}, QPoint(5, 10));
        // Fills the suggestion pair and the five required fields of kind 1, so Send, Test and,
        // after the test, Save are all enabled.
        for (QLineEdit* f : {w->txtName, w->txtURL, w->txtCats, w->txtDescr, w->txtLangs})
            QTest::keyClicks(f, QStringLiteral("x"));
        // Save only comes on after Test First; Send does not need the test, but one setup serves
        // both data rows.
        click(w->cmdTest);
        QPushButton* pressed = w->findChild<QPushButton*>(button);
        QVERIFY(pressed->isEnabled());

        QTimer poll;
        // Called from the event processing that runs during the button's wait. A logged request
        // means the wait has begun, so the stray presses, the other window's input and Escape are
        // all sent while it is in progress.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (m_server->requestCount() < 1)
                return;
            poll.stop();
            QTest::mouseClick(pressed, Qt::LeftButton);
            QTest::mouseDClick(pressed, Qt::LeftButton);
            // A click, a double click and Space cover three ways of pressing the button; none of
            // them may produce a second request.
            QTest::keyClick(pressed, Qt::Key_Space);
            QTest::keyClicks(search, QStringLiteral("news"));
            QTest::mouseClick(letter, Qt::LeftButton);
            // Escape ends the wait without a reply, so the test needs no answer from the server.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        poll.start(10);
        click(pressed);

        // The other window's input comes after the wait, all of it at once; the presses do not.
        QTRY_COMPARE(letters, 1);
        QCOMPARE(search->text(), QStringLiteral("news"));
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(m_env->dialogs.messages.isEmpty());
        QVERIFY(pressed->isEnabled());
    }
};

CORVANE_TEST(tst_SendWait)
#include "tst_SendWait.moc"

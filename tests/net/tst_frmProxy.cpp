/*
 * Widget tests drive the Connection Settings window, frmProxy, through its controls and check what
 * reaches the preference store, the proxy password, the log area, the page viewer, temp.html and
 * the message boxes. Each test gets a fresh temporary program folder, a new database and a
 * DialogRecorder from init; cleanup closes the one window, flushes deferred deletes so the next
 * test opens a new instance, and only then drops the recorder and the folder. The stored mode is
 * the string 0, 1 or 3 under iProxy, and rbProxy uses the same index. Fake HTTP servers and
 * proxies, a filling disk and a save fault produce network and storage failures.
 */
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "FakeProxy.h"
#include "FullDisk.h"
#include "ShownBounds.h"
#include "TempProgramFolder.h"
#include "TestPictures.h"
#include "TestRegistry.h"

#include "app/modTessaly.h"
#include "channeldb/UpdateRunner.h"
#include "localization/modLanguages.h"
#include "net/ProxyDemand.h"
#include "net/frmProxy.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>

namespace {

// <missing> marks a key with no row, so a test can tell an absent value from an empty one.
QString pref(const char* key)
{
    return modTessaly::getPrefsData(QLatin1String(key), QStringLiteral("<missing>"));
}

void save(const char* key, const QString& value)
{
    modTessaly::savePrefsData(QLatin1String(key), value);
}

} // namespace

class tst_frmProxy : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    // Collects the texts of the message boxes shown during a test; reset in cleanup only after the
    // window has been closed and deleted.
    std::unique_ptr<testsupport::DialogRecorder> m_dialogs;

    // The tests expect the returned window to be visible already, and repeated calls to return the
    // same window until it is closed.
    frmProxy* open() { return frmProxy::instance(); }

    // Five entries in a fixed order: server, port, checked or empty for the auth box, user,
    // password; the expected lists below follow it.
    static QStringList fields(frmProxy* w)
    {
        return {w->txtServer->text(), w->txtPort->text(),
                w->chkAuth->isChecked() ? QStringLiteral("checked") : QString(), w->txtUser->text(),
                w->txtPass->text()};
    }

private slots:
    // Loads the message texts that the window title, status line and box texts are compared
    // against.
    void initTestCase() { modLanguages::setMessages(); }

    void init()
    {
        // The existing note covers the reason; it must run before the new folder and database are
        // built.
        modUsefulFunctions::forgetProxyDemands(); // a proxy of an earlier test may have had the same port
        // setDBPaths depends on the new folder and createDatabase on those paths, so the order of
        // these calls matters; the password store switch is set before any test reads or writes
        // the password.
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modUsefulFunctions::setSecretStoreEnabled(false);
        m_dialogs = std::make_unique<testsupport::DialogRecorder>();
    }

    void cleanup()
    {
        if (frmProxy::exists())
            frmProxy::instance()->close();
        // close() leaves the window to deleteLater, so deferred deletes are flushed before
        // exists() is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmProxy::exists());
        m_dialogs.reset();
        m_folder.reset();
    }

    void openingShowsTheStoredMode_data()
    {
        // The existing notes explain the empty stored value and -1; a first opening selects mode 1
        // and stores 1.
        QTest::addColumn<QString>("stored"); // empty: no row
        QTest::addColumn<int>("selected");   // -1: none
        QTest::addColumn<bool>("manualEnabled");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("storedAfter");
        const QStringList empty{QString(), QString(), QString(), QString(), QString()};
        QTest::newRow("first opening") << "" << 1 << false << "Auto Detect: Desktop proxy settings" << empty << "1";
        QTest::newRow("none") << "0" << 0 << false << "Proxy Disabled" << empty << "0";
        // In manual mode with nothing else stored, only the port shows a value, 80.
        QTest::newRow("manual, nothing else stored")
            << "3" << 3 << true << "Manual: Proxy Enabled"
            << QStringList{QString(), "80", QString(), QString(), QString()} << "3";
        // Mode 2 has no button, so none is checked and the status line shows its plain heading.
        QTest::newRow("unknown mode") << "2" << -1 << false << "Proxy Status" << empty << "2";
    }
    void openingShowsTheStoredMode()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);
        QFETCH(bool, manualEnabled);
        QFETCH(QString, status);
        QFETCH(QStringList, fields);
        QFETCH(QString, storedAfter);
        if (!stored.isEmpty())
            save("iProxy", stored);
        frmProxy* w = open();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Connection Settings"));
        // Only indices 0, 1 and 3 are checked.
        for (int index : {0, 1, 3})
            QCOMPARE(w->rbProxy[index]->isChecked(), index == selected);
        QCOMPARE(w->grpManual->isEnabled(), manualEnabled);
        QCOMPARE(w->txtServer->isEnabled(), manualEnabled);
        QCOMPARE(w->txtStatus->text(), status);
        QCOMPARE(tst_frmProxy::fields(w), fields);
        QCOMPARE(pref("iProxy"), storedAfter);
        QCOMPARE(w->txtPass->echoMode(), QLineEdit::Password);
    }

    void switchingModesStoresAndRestoresTheManualFields()
    {
        save("iProxy", "3");
        save("sProxyServer", "proxy.lan");
        save("iProxyPort", "3128");
        save("bProxyAuth", "True");
        save("sProxyUser", "joe");
        // The password goes through its own save and get calls rather than the preference table.
        modUsefulFunctions::saveProxyPassword(QStringLiteral("pw"));
        const QStringList stored{"proxy.lan", "3128", "checked", "joe", "pw"};
        frmProxy* w = open();
        QCOMPARE(fields(w), stored);

        // Leaving manual mode empties the five fields on screen but keeps them in the store, as
        // the check on bProxyAuth shows.
        w->rbProxy[1]->click();
        QCOMPARE(pref("iProxy"), QStringLiteral("1"));
        QVERIFY(!w->grpManual->isEnabled());
        QCOMPARE(fields(w), (QStringList{QString(), QString(), QString(), QString(), QString()}));
        QCOMPARE(pref("bProxyAuth"), QStringLiteral("True")); // emptied on screen, kept in store

        w->rbProxy[3]->click();
        QCOMPARE(pref("iProxy"), QStringLiteral("3"));
        QVERIFY(w->grpManual->isEnabled());
        QCOMPARE(fields(w), stored);

        // Mode 0 shows the stored fields again but disabled, unlike mode 1, which shows them
        // empty.
        w->rbProxy[0]->click();
        QCOMPARE(pref("iProxy"), QStringLiteral("0"));
        QVERIFY(!w->grpManual->isEnabled());
        QVERIFY(!w->txtUser->isEnabled());
        QCOMPARE(fields(w), stored);
        QCOMPARE(w->txtStatus->text(), QStringLiteral("Proxy Disabled"));
    }

    void typingStoresEachKey()
    {
        save("iProxy", "3");
        frmProxy* w = open();
        w->txtPort->clear();
        QStringList seen;
        // Each key press is stored at once, and the port accepts letters, so the stored values go
        // 8, 80, 80a.
        for (char c : {'8', '0', 'a'}) {
            QTest::keyClick(w->txtPort, c);
            seen << pref("iProxyPort");
        }
        QCOMPARE(seen, (QStringList{"8", "80", "80a"}));

        QTest::keyClicks(w->txtServer, QStringLiteral("proxy.lan"));
        QTest::keyClicks(w->txtUser, QStringLiteral("joe"));
        QTest::keyClicks(w->txtPass, QStringLiteral("pw"));
        // A mouse press near the box's left edge sets it to True; click() then clears it, storing
        // False.
        QTest::mouseClick(w->chkAuth, Qt::LeftButton, {}, QPoint(5, w->chkAuth->height() / 2));
        QCOMPARE(pref("sProxyServer"), QStringLiteral("proxy.lan"));
        QCOMPARE(pref("sProxyUser"), QStringLiteral("joe"));
        QCOMPARE(modUsefulFunctions::getProxyPassword(), QStringLiteral("pw"));
        QCOMPARE(pref("bProxyAuth"), QStringLiteral("True"));
        w->chkAuth->click();
        QCOMPARE(pref("bProxyAuth"), QStringLiteral("False"));
    }

    // What the store refuses does not stay on screen: each control shows the stored value again,
    // and the user is told once, not once per key.
    void refusedChangesShowTheStoredValues()
    {
        // On systems where a small disk cannot be set up the test is skipped with the reason
        // given.
        testsupport::FullDisk disk(m_folder->programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        modTessaly::createDatabase(); // the store on the small disk
        save("iProxy", "3");
        save("sProxyServer", "old.lan");
        save("iProxyPort", "8080");
        frmProxy* w = open();
        const QStringList stored{"old.lan", "8080", QString(), QString(), QString()};
        QCOMPARE(fields(w), stored);
        // From here on every write to the store fails.
        QVERIFY(disk.fill());

        QTest::keyClicks(w->txtServer, QStringLiteral("new"));
        QTest::keyClicks(w->txtUser, QStringLiteral("joe"));
        QTest::keyClicks(w->txtPass, QStringLiteral("pw"));
        QTest::mouseClick(w->chkAuth, Qt::LeftButton, {}, QPoint(5, w->chkAuth->height() / 2));
        // Each refused edit, the auth click and the up arrow leave the stored values on screen and
        // no password.
        w->UpDownArrows1_Up();
        QCOMPARE(fields(w), stored);
        QCOMPARE(modUsefulFunctions::getProxyPassword(), QString());
        // A refused mode change leaves manual mode checked and enabled.
        w->rbProxy[0]->click();
        QVERIFY(w->rbProxy[3]->isChecked());
        QVERIFY(w->grpManual->isEnabled());
        QCOMPARE(pref("iProxy"), QStringLiteral("3"));
        // Processing events lets the queued box show; the comparison then requires exactly one box
        // for all the refused changes.
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->texts(),
                 QStringList{"Your change to the settings could not be saved. The disk is full (Error 13)."});
    }

    // Opening the window shows the stored mode without saving it again, and the first opening's
    // default is the mode in force already: on a full disk nobody is told of a change nobody made.
    void openingOnAFullDiskTellsNothing_data()
    {
        // As in the first data slot, an empty stored value means no row, and the first opening
        // selects mode 1.
        QTest::addColumn<QString>("stored"); // empty: no row
        QTest::addColumn<int>("selected");
        QTest::newRow("stored mode") << "0" << 0;
        QTest::newRow("first opening") << "" << 1;
    }
    void openingOnAFullDiskTellsNothing()
    {
        QFETCH(QString, stored);
        QFETCH(int, selected);
        testsupport::FullDisk disk(m_folder->programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        modTessaly::createDatabase();
        if (!stored.isEmpty())
            save("iProxy", stored);
        QVERIFY(disk.fill());
        frmProxy* w = open();
        QVERIFY(w->rbProxy[selected]->isChecked());
        QVERIFY(!w->grpManual->isEnabled());
        // With nothing stored, the first opening still writes nothing, since the store stays
        // <missing>.
        QCOMPARE(pref("iProxy"), stored.isEmpty() ? QStringLiteral("<missing>") : stored);
        QCoreApplication::processEvents();
        QVERIFY2(m_dialogs->texts().isEmpty(), qPrintable(m_dialogs->texts().join('|')));
        // Opened again, it tells nothing again.
        w->close();
        // The deferred delete is flushed so that open() builds a new window and the opening is
        // repeated.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(open()->rbProxy[selected]->isChecked());
        QCoreApplication::processEvents();
        QVERIFY2(m_dialogs->texts().isEmpty(), qPrintable(m_dialogs->texts().join('|')));
    }

    // The arrows step whole numbers with no range limit, so 0 goes to -1 and 65535 to 65536; empty
    // or non-numeric text stays as it is.
    void portArrowsStepNumbersOnly_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up") << "8080" << true << "8081";
        QTest::newRow("below zero") << "0" << false << "-1";
        QTest::newRow("past the port range") << "65535" << true << "65536";
        QTest::newRow("empty stays empty") << "" << true << "";
        QTest::newRow("not a number") << "80a" << false << "80a";
    }
    void portArrowsStepNumbersOnly()
    {
        QFETCH(QString, port);
        QFETCH(bool, up);
        QFETCH(QString, expected);
        save("iProxy", "3");
        frmProxy* w = open();
        w->txtPort->setText(port);
        QTest::mouseClick(up ? w->UpDownArrows1->upButton() : w->UpDownArrows1->downButton(), Qt::LeftButton);
        QCOMPARE(w->txtPort->text(), expected);
        // The store follows the text after every step.
        QCOMPARE(pref("iProxyPort"), expected);
    }

    void connectionTestShowsLogAndPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        // The rows show that the page is wrapped in html and body unless the reply begins with a
        // bare html tag in any case; an html tag with attributes is wrapped like plain text.
        QTest::newRow("plain text is wrapped") << QByteArray("hello") << "<html><body>hello</body></html>"
                                               << "hello";
        QTest::newRow("capital tag kept") << QByteArray("<HTML>hi</HTML>") << "<HTML>hi</HTML>"
                                          << "hi";
        QTest::newRow("tag with attributes wrapped")
            << QByteArray("<html lang=en>hi</html>") << "<html><body><html lang=en>hi</html></body></html>"
            << "hi";
        QTest::newRow("empty") << QByteArray() << "<html><body></body></html>"
                               << "";
        // Laid out, the tables would hold the window for minutes; the page's text shows at once.
        const QByteArray tables =
            QByteArray("<table><tr><td>").repeated(30) + "deep" + QByteArray("</td></tr></table>").repeated(30);
        // 30 levels of tables wrapped exactly like plain text, with deep as the only visible text.
        QTest::newRow("30 nested tables") << tables << "<html><body>" + QString::fromLatin1(tables) + "</body></html>"
                                          << "deep";
    }
    void connectionTestShowsLogAndPage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, page);
        QFETCH(QString, text);
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/"), 200, body);
        save("iProxy", "0");
        frmProxy* w = open();
        w->ta1->setPlainText(QStringLiteral("old log"));
        w->txtURL->setText(server.url(QStringLiteral("/")));
        QTest::mouseClick(w->cmdGO, Qt::LeftButton);

        // The log is the mode line, two blank lines, the reply and a final line end, with the
        // cursor left at the start.
        QCOMPARE(w->ta1->toPlainText(),
                 QStringLiteral("Proxy: None\n\n\n") + QString::fromUtf8(body) + QLatin1Char('\n'));
        QCOMPARE(w->ta1->textCursor().position(), 0);
        // temp.html holds the page as wrapped, not the raw reply.
        QFile file(modUsefulFunctions::getProgramFolder() + QStringLiteral("/temp.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), page);
        QCOMPARE(w->HTMLViewer1->toPlainText(), text);
    }

    // A page of megabytes, however deep its markup or long its words, shows a bounded part of its
    // text in the viewer and of itself in the log, and nothing laid out holds the window: no text
    // document takes the markup apart (minutes for the nested rows), and no line without a break
    // opportunity is longer than a text area's bound (seconds per such line).
    void connectionTestShowsABoundedPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("start");
        // 6 MiB; <div> is 5 characters, so size / 5 copies fill it, and each paragraph line is 36
        // characters, so size / 36 lines do too.
        const qsizetype size = 6 * 1024 * 1024;
        QTest::newRow("6 MB of nested elements") << QByteArray("<div>").repeated(size / 5) + "deep"
                                                 << "deep";
        QTest::newRow("6 MB word") << "<html><body>" + QByteArray(size, 'x') << "xxxx";
        QTest::newRow("6 MB of paragraphs")
            << "<html><body>" + QByteArray("<p>Text of the page <b>here</b></p>\n").repeated(size / 36)
            << "Text of the page here\nText";
        // hugeReply rows of 20 KB and 2 MB must begin with the same denial line in the viewer.
        QTest::newRow("20 KB reply") << testsupport::hugeReply(20 * 1024).toUtf8() << "Denied: record 0 is not yours";
        QTest::newRow("2 MB reply") << testsupport::hugeReply(2 * 1024 * 1024).toUtf8()
                                    << "Denied: record 0 is not yours";
    }
    void connectionTestShowsABoundedPage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, start);
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/"), 200, body);
        save("iProxy", "0");
        frmProxy* w = open();
        w->txtURL->setText(server.url(QStringLiteral("/")));
        QTest::mouseClick(w->cmdGO, Qt::LeftButton);

        const QString page = w->HTMLViewer1->toPlainText();
        QVERIFY2(page.startsWith(start), qPrintable(page.left(100)));
        // Every line of the viewer must fit the text area limits on total characters and on a run
        // without a break.
        QString why = testsupport::areaNotBounded(page, platform::kAreaChars, platform::kAreaRunChars);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString log = w->ta1->toPlainText();
        // The log must start with the mode line and the reply's first 16 characters, taken from
        // its first 1000 bytes.
        QVERIFY(log.startsWith(QStringLiteral("Proxy: None\n\n\n") + QString::fromUtf8(body.left(1000)).left(16)));
        // The log's own lines and the reply's bounded part.
        why = testsupport::areaNotBounded(log, platform::kAreaChars + 100, platform::kAreaRunChars);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The file keeps the whole page.
        QFile file(modUsefulFunctions::getProgramFolder() + QStringLiteral("/temp.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must be at least as large as the reply, because it holds the wrapping as well.
        QVERIFY(file.size() >= body.size());
    }

    // On a full disk the page is shown all the same, from the reply in hand, never an older file;
    // the scratch file nobody asked to keep tells nothing.
    void connectionTestOnAFullDisk()
    {
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/"), 200, "<html>new page</html>");
        save("iProxy", "0");
        // An older temp.html is written first, so the test can show the viewer ignores it and that
        // it survives the failed save.
        const QString path = modUsefulFunctions::getProgramFolder() + QStringLiteral("/temp.html");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<html>old page</html>");
        old.close();
        frmProxy* w = open();
        w->txtURL->setText(server.url(QStringLiteral("/")));
        // Every save fails while GO runs; the fault is cleared before the checks so they can read
        // files.
        platform::setSaveFault([](const QString&) { return true; });
        w->cmdGO->click();
        platform::setSaveFault({});
        QCOMPARE(w->HTMLViewer1->toPlainText(), QStringLiteral("new page"));
        QVERIFY2(m_dialogs->texts().isEmpty(), qPrintable(m_dialogs->texts().join('|')));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("<html>old page</html>"));
    }

    // Only in manual mode does GO store the fields on screen; in mode 1 the server set without key
    // presses stays unstored.
    void connectionTestStoresManualFieldsOnlyInManualMode()
    {
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/"), 200, "<html>ok</html>");
        save("iProxy", "1");
        frmProxy* w = open();
        w->txtURL->setText(server.url(QStringLiteral("/")));
        w->txtServer->setText(QStringLiteral("pasted.example")); // no key release reached the store
        w->cmdGO->click();
        QCOMPARE(pref("sProxyServer"), QStringLiteral("<missing>"));

        w->rbProxy[3]->click();
        // An empty server in manual mode is stored as empty, and the request still reaches the
        // server directly, so the server counts two requests.
        w->txtServer->setText(QString()); // an empty server: the test still goes direct
        w->txtPort->setText(QStringLiteral("1"));
        w->txtUser->setText(QStringLiteral("joe"));
        w->txtPass->setText(QStringLiteral("pasted secret"));
        w->cmdGO->click();
        QCOMPARE(modTessaly::getPrefsData(QStringLiteral("sProxyServer"), QString()), QString());
        QCOMPARE(pref("iProxyPort"), QStringLiteral("1"));
        QCOMPARE(pref("sProxyUser"), QStringLiteral("joe"));
        QCOMPARE(modUsefulFunctions::getProxyPassword(), QStringLiteral("pasted secret"));
        QCOMPARE(server.requestCount(), 2);
        // The password is stored but never written to the log.
        QVERIFY(!w->ta1->toPlainText().contains(QStringLiteral("pasted secret")));
    }

    // Escape or the window's close ends a connection test at once: the log says it was cancelled,
    // the page and temp.html stay as they were, and a closed window goes without waiting.
    void connectionTestEndsOnEscapeAndOnClose_data()
    {
        QTest::addColumn<bool>("closeIt");
        QTest::newRow("Escape") << false;
        QTest::newRow("close") << true;
    }
    void connectionTestEndsOnEscapeAndOnClose()
    {
        QFETCH(bool, closeIt);
        testsupport::FakeHttpServer server;
        // The silent route never answers, so the test stays pending until Escape or close ends it.
        server.route(QStringLiteral("/"), testsupport::FakeResponse::silent());
        save("iProxy", "0");
        frmProxy* w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtURL->setText(server.url(QStringLiteral("/")));
        w->HTMLViewer1->setPlainText(QStringLiteral("earlier page"));
        // A QPointer becomes null if the window is deleted, so it shows the window still exists
        // before the deferred delete is flushed.
        const QPointer<frmProxy> window(w);
        bool goneAtOnce = false;
        QString status;
        QTimer poll;
        // The timer fires while the click is handled; once the server has the request it records
        // the waiting status, then closes the window or presses Escape.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (server.requestCount() < 1)
                return;
            poll.stop();
            status = w->txtStatus->text();
            if (closeIt) {
                w->close();
                goneAtOnce = !w->isVisible();
            } else {
                QTest::keyClick(w->txtURL, Qt::Key_Escape);
            }
        });
        poll.start(10);
        QTest::mouseClick(w->cmdGO, Qt::LeftButton);

        // The status read during the wait names the host and the Escape key.
        QCOMPARE(status, QStringLiteral("Waiting for 127.0.0.1... Press Esc to stop."));
        QVERIFY(window);
        QCOMPARE(w->ta1->toPlainText(), QStringLiteral("Proxy: None\n\n\nCancelled.\n"));
        QCOMPARE(w->HTMLViewer1->toPlainText(), QStringLiteral("earlier page"));
        QVERIFY(!QFile::exists(modUsefulFunctions::getProgramFolder() + QStringLiteral("/temp.html")));
        QVERIFY(m_dialogs->messages.isEmpty());
        if (closeIt) {
            QVERIFY(goneAtOnce);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!frmProxy::exists());
        } else {
            QCOMPARE(w->txtStatus->text(), QStringLiteral("Proxy Disabled"));
            QVERIFY(w->cmdGO->isEnabled());
        }
    }

    // A background fetch that meets the proxy's demand tells it in one box, whatever became of
    // Connection Settings, and brings the window to the front: the box is never guessed away
    // because the window may be in view. The roads here are the channel picture, a listing's
    // pictures (several at once, one demand) and the update; a window covered by another or on
    // another desktop needs a window manager (tests/desktop).
    void proxyDemandInBackgroundIsToldAndBringsTheWindow_data()
    {
        // Nine rows: each state of the window with each fetch path.
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("road");
        for (const char* settings : {"closed", "minimised", "in front"})
            for (const char* road : {"channel picture", "listing", "update"})
                QTest::addRow("Connection Settings %s, %s", settings, road)
                    << QString::fromLatin1(settings) << QString::fromLatin1(road);
    }
    void proxyDemandInBackgroundIsToldAndBringsTheWindow()
    {
        QFETCH(QString, settings);
        QFETCH(QString, road);
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/pic"), 200, testsupport::pngBytes(4, 4));
        server.route(QStringLiteral("/asp/getupdate2.asp"), 200, "DATE^2024-01-01");
        testsupport::FakeProxy proxy;
        // Every request through this proxy gets an authentication demand, and the stored manual
        // settings point at it.
        proxy.alwaysDemandAuth();
        save("iProxy", QStringLiteral("3"));
        save("sProxyServer", proxy.host());
        save("iProxyPort", QString::number(proxy.port()));
        QWidget other; // the window the user works in
        other.show();
        if (settings != QLatin1String("closed")) {
            open()->show();
            if (settings == QLatin1String("minimised"))
                open()->showMinimized();
        }
        // The active window before the fetch is the settings window only when it is in front;
        // otherwise it is the other widget.
        QWidget* front = settings == QLatin1String("in front") ? static_cast<QWidget*>(open()) : &other;
        front->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(front));

        platform::Job job;
        QSignalSpy done(&job, &platform::Job::finished);
        // Counted atomically because the job's code updates it while the test body reads it
        // afterwards.
        std::atomic_int demands{0};
        job.start([&](platform::JobContext&) {
            using Result = modUsefulFunctions::FetchResult;
            if (road == QLatin1String("channel picture")) {
                if (modUsefulFunctions::getPictureSource(server.url(QStringLiteral("/pic")), nullptr, 0, 5).isNull())
                    ++demands;
            } else if (road == QLatin1String("listing")) {
                modUsefulFunctions::FetchGroup group;
                QEventLoop loop;
                // Six picture fetches start together; the loop ends when the last callback has
                // counted its result.
                int left = 6;
                for (int i = 0; i < 6; ++i)
                    group.start(server.url(QStringLiteral("/pic?%1").arg(i)), 5, [&](const Result& r) {
                        demands += r.kind == Result::ProxyAuth ? 1 : 0;
                        if (--left == 0)
                            loop.quit();
                    });
                loop.exec();
            } else {
                const channeldb::FetchReply reply = channeldb::fetchUpdateReply(
                    server.url(QStringLiteral("/asp/getupdate2.asp")), modUsefulFunctions::getProgramFolder());
                demands += reply.ok ? 0 : 1;
            }
        });
        QVERIFY(done.wait(30000));
        // Each listing fetch reports the demand, while the other paths fail once; either way the
        // checks below require a single box.
        QCOMPARE(int(demands), road == QLatin1String("listing") ? 6 : 1);
        QVERIFY(proxy.authDemands() >= 1);
        // The window must appear and become active within 30 seconds, not minimised, whatever
        // state it started in.
        QVERIFY(QTest::qWaitFor([] { return frmProxy::exists() && frmProxy::instance()->isVisible(); }, 30000));
        QVERIFY(QTest::qWaitForWindowActive(open()));
        QCoreApplication::processEvents();
        QCOMPARE(m_dialogs->texts(),
                 QStringList{QStringLiteral(
                     "Your proxy requires authentication.  Please configure your proxy settings and try again.")});
        QVERIFY(!open()->isMinimized());
        // The proxy passes no request on, so the server sees none.
        QCOMPARE(server.requestCount(), 0); // the proxy let nothing through
    }

    void viewerLoadsNothingFromThisMachine()
    {
        frmProxy* w = open();
        QFile file(modUsefulFunctions::getProgramFolder() + QStringLiteral("/secret.png"));
        // A real PNG is written in the program folder so a blocked load cannot be blamed on a
        // missing file.
        QImage(4, 4, QImage::Format_RGB32).save(&file, "PNG");
        const QUrl local = QUrl::fromLocalFile(file.fileName());
        // The viewer must return no image and no page for a local file URL, and must not follow
        // links itself.
        QVERIFY(!w->HTMLViewer1->loadResource(QTextDocument::ImageResource, local).isValid());
        QVERIFY(!w->HTMLViewer1->loadResource(QTextDocument::HtmlResource, local).isValid());
        QVERIFY(!w->HTMLViewer1->openLinks());
    }
};

CORVANE_TEST(tst_frmProxy)
#include "tst_frmProxy.moc"

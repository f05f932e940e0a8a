/*
 * Tests two platform pieces: a widget that inherits platform::SingleWindow, whose instance() makes
 * the one window on first reference and runs its Event_Open, and the dialog functions, which a
 * DialogRecorder captures instead of showing. frmProbe counts its opens in g_opened, and the first
 * test resets that count before it counts. The other tests expect boxes and opened links to be
 * recorded, and a box asked for off the GUI thread to be dropped with a warning and answered
 * false.
 */
#include "DialogRecorder.h"
#include "TestRegistry.h"
#include "platform/Dialogs.h"
#include "platform/SingleWindow.h"

#include <QTest>
#include <QThread>
#include <QWidget>
#include <memory>

namespace {
// Global, so it outlives each window; the first test resets it before counting opens.
int g_opened = 0;
}

class frmProbe : public QWidget, public platform::SingleWindow<frmProbe> {
public:
    void Event_Open()
    {
        ++g_opened;
        // The open handler may already refer to the instance.
        QVERIFY(frmProbe::instance() == this);
    }
};

class tst_SingleWindow : public QObject {
    Q_OBJECT
private slots:
    void firstReferenceCreatesAndOpensOnce()
    {
        g_opened = 0;
        QVERIFY(!frmProbe::exists());
        frmProbe* a = frmProbe::instance();
        frmProbe* b = frmProbe::instance();
        QCOMPARE(a, b);
        QCOMPARE(g_opened, 1);
        QVERIFY(frmProbe::exists());

        a->show();
        a->close(); // closing destroys the window; the next reference makes a new one
        QTest::qWait(0);
        // The window's deletion waits as a posted deferred-delete event, and it is sent here so
        // the window is gone before exists() is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmProbe::exists());
        frmProbe::instance();
        QCOMPARE(g_opened, 2);
        // Deleting it directly leaves no window behind for later tests.
        delete frmProbe::instance();
        QVERIFY(!frmProbe::exists());
    }

    void dialogsGoThroughTheSeam()
    {
        testsupport::DialogRecorder rec;
        // Cancel makes msgBoxOkCancel return false below.
        rec.answer = platform::MsgResult::Cancel;
        platform::msgBox(QStringLiteral("hello"));
        QVERIFY(!platform::msgBoxOkCancel(QStringLiteral("sure?"), QStringLiteral("Yes"), QStringLiteral("No")));
        QVERIFY(platform::openUrl(QUrl(QStringLiteral("http://example.org/"))));
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("hello"), QStringLiteral("sure?")}));
        // Entry 1 is the "sure?" box, the only one with custom buttons.
        QCOMPARE(rec.messages[1].buttons, platform::MsgButtons::OkCancel);
        QCOMPARE(rec.messages[1].okText, QStringLiteral("Yes"));
        QCOMPARE(rec.opened.size(), 1);
    }

    void boxFromAWorkerIsDropped()
    {
        testsupport::DialogRecorder rec;
        // The test fails unless exactly this warning is printed.
        QTest::ignoreMessage(QtWarningMsg, "message box off the GUI thread dropped: from a worker");
        // Starts true, so a false result shows the call returned false rather than never running.
        bool answer = true;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { answer = platform::msgBoxOkCancel(QStringLiteral("from a worker")); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QVERIFY(!answer);
        QVERIFY(rec.messages.isEmpty());
    }
};

CORVANE_TEST(tst_SingleWindow)
#include "tst_SingleWindow.moc"

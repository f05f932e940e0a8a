// The real message box behind the seam: what it is given is shown as text, never run as markup, and
// whatever it is given, a bounded part of it, so the box keeps its button on the screen.
#include "DialogRecorder.h"
#include "ShownBounds.h"
#include "TestRegistry.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class tst_MessageBox : public QObject {
    Q_OBJECT
private slots:
    void showsServerRepliesAsText()
    {
        const QString text = QStringLiteral("Returned: <h1>oops</h1><img src=\"file:///etc/hostname\">");
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        bool seen = false;
        // The box is modal: look at it from inside its own loop, then close it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                seen = true;
                format = box->textFormat();
                shown = box->text();
                box->accept();
            }
        });
        poll.start(10);
        platform::setMsgHandler({}); // the runner's guard stands in for the real box
        platform::msgBox(text);
        testsupport::installDialogGuard();
        QVERIFY(seen);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
    }

    // Whatever a caller passes, the seam hands on a bounded text and title: the recorder of the
    // tests sees what a box shows, and the real box fits a 1280 x 900 screen with its button.
    void everyBoxIsBoundedAtTheSeam_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString note = QStringLiteral("This address cannot be played here.\n\n");
        for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(2 * 1024 * 1024)}) {
            const char* name = size < 1024 * 1024 ? "20 KB" : "2 MB";
            QTest::addRow("address, %s", name) << note + testsupport::hugeWord(size) << QStringLiteral("Chan");
            QTest::addRow("reply, %s", name) << note + testsupport::hugeReply(size) << QStringLiteral("Chan");
            QTest::addRow("words, %s", name) << QStringLiteral("Denied for ever ").repeated(size / 16) << QString();
            QTest::addRow("title, %s", name) << QStringLiteral("Refused.") << testsupport::hugeWord(size, "Channel ");
            QTest::addRow("wide characters, %s", name) << QStringLiteral("W").repeated(size) << QString();
        }
    }
    void everyBoxIsBoundedAtTheSeam()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        {
            testsupport::DialogRecorder recorder;
            QVERIFY(platform::msgBoxOkCancel(text, QString(), QString(), title));
            QCOMPARE(recorder.messages.size(), 1);
            const platform::MsgRequest& shown = recorder.messages.first();
            QCOMPARE(shown.text, platform::shownMessage(text));
            QCOMPARE(shown.title, platform::shownTitle(title));
            const QString why = testsupport::boxDoesNotFit(shown);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }

        // The box the user gets, looked at from inside its own loop.
        QSize size;
        QRect ok;
        QString shown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                size = box->size();
                const QAbstractButton* button = box->button(QMessageBox::Ok);
                ok = QRect(button->mapTo(box, QPoint(0, 0)), button->size());
                shown = box->text();
                box->accept();
            }
        });
        poll.start(10);
        platform::setMsgHandler({});
        platform::msgBox(text, title);
        testsupport::installDialogGuard();
        QCOMPARE(shown, platform::shownMessage(text));
        QVERIFY2(size.width() <= testsupport::kSmallScreen.width() &&
                     size.height() <= testsupport::kSmallScreen.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QVERIFY(QRect(QPoint(0, 0), size).contains(ok));
    }
};

CORVANE_TEST(tst_MessageBox)
#include "tst_MessageBox.moc"

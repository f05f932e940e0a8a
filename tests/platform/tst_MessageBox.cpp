// The real message box behind the seam: what it is given is shown as text, never run as markup.
#include "DialogRecorder.h"
#include "TestRegistry.h"
#include "platform/Dialogs.h"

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
};

CORVANE_TEST(tst_MessageBox)
#include "tst_MessageBox.moc"

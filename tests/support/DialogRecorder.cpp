/*
 * Swaps the platform's message-box and URL-open handlers for lambdas that log each request in the
 * recorder's public lists and reply with its answer. The destructor reinstalls the failing guard,
 * so a recorder covers exactly its own lifetime.
 */
#include "DialogRecorder.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace testsupport {

DialogRecorder::DialogRecorder()
{
    platform::setMsgHandler([this](const platform::MsgRequest& r) {
        messages.append(r);
        if (!takesFocus) {
            if (onMessage)
                onMessage(r);
            return answer;
        }
        // A QPointer, so a window that closes while the box is shown is not reactivated.
        const QPointer<QWidget> behind = QApplication::activeWindow();
        {
            // The box is scoped so it closes before focus goes back. onMessage runs while the box
            // is the active window.
            QWidget box;
            box.setWindowTitle(QStringLiteral("recorded box"));
            box.show();
            box.activateWindow();
            // A timeout only warns; the recorded answer is still returned.
            if (!QTest::qWaitForWindowActive(&box))
                qWarning("the recorded box did not become the active window");
            if (onMessage)
                onMessage(r);
        }
        if (behind) {
            behind->activateWindow();
            if (!QTest::qWaitForWindowActive(behind))
                qWarning("the window behind the recorded box did not become active again");
        }
        return answer;
    });
    platform::setOpenHandler([this](const QUrl& url) {
        opened.append(url);
        return true;
    });
}

DialogRecorder::~DialogRecorder()
{
    installDialogGuard();
}

void installDialogGuard()
{
    platform::setMsgHandler([](const platform::MsgRequest& r) {
        // qFail records the failure, and the Cancel return lets the code go on without blocking.
        QTest::qFail(qPrintable(QStringLiteral("message box without a DialogRecorder: ") + r.text), __FILE__, __LINE__);
        return platform::MsgResult::Cancel;
    });
    platform::setOpenHandler([](const QUrl& url) {
        QTest::qFail(qPrintable(QStringLiteral("desktop launch without a DialogRecorder: ") + url.toString()), __FILE__,
                     __LINE__);
        return false;
    });
}

QStringList DialogRecorder::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

} // namespace testsupport

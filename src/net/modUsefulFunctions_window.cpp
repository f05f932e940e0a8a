#include "modUsefulFunctions.h"

#include "app/showWindow.h"
#include "localization/modLanguages.h"
#include "net/frmProxy.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QThread>

// The fetch's window side: it writes the log widgets and asks for proxy settings after a 407. Its
// waits on the window's thread are the one wait of that thread (platform/WindowWait.h).
namespace modUsefulFunctions {
namespace {

QString caption(const char* key, const char* english)
{
    return modLanguages::captionOr(QLatin1String(key), QString::fromLatin1(english));
}

// Safe from any thread: a worker's line is queued to the widget's own thread.
void appendToLog(const QString& text, QPlainTextEdit* area)
{
    auto append = [text](QPlainTextEdit* a) {
        QTextCursor cursor = a->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text + QLatin1Char('\n'));
    };
    if (QThread::currentThread() == area->thread()) {
        append(area);
    } else {
        QPointer<QPlainTextEdit> guard(area);
        QMetaObject::invokeMethod(
            area,
            [guard, append] {
                if (guard)
                    append(guard);
            },
            Qt::QueuedConnection);
    }
}

// One demand of the proxy (net/ProxyDemand.h tells each once): the box, whatever became of
// Connection Settings (closed, minimised, behind another window, on another desktop, in front),
// then the window it points to, brought to the user's desktop and to the front.
void showProxySettings(bool credentialsRejected)
{
    platform::msgBox(credentialsRejected
                         ? caption("MSG_CONNECTION05",
                                   "Your proxy did not accept the user name and password.  Please check your proxy "
                                   "settings and try again.")
                         : caption("MSG_CONNECTION03", "Your proxy requires authentication.  Please configure your "
                                                       "proxy settings and try again."));
    showWindow(frmProxy::instance());
}

} // namespace

void installFetchWindowSide()
{
    FetchWindowSide side;
    side.log = appendToLog;
    side.logObject = [](QPlainTextEdit* area) -> QObject* { return area; };
    side.prompt = showProxySettings;
    setFetchWindowSide(std::move(side));
}

} // namespace modUsefulFunctions

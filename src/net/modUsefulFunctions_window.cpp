#include "modUsefulFunctions.h"

#include "localization/modLanguages.h"
#include "net/frmProxy.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QThread>
#include <QUrl>

// The fetch's window side: it writes the log widgets, asks for proxy settings after a 407 and
// shows the waits of the window's thread.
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

void showProxySettings(bool fromBackground, bool credentialsRejected)
{
    // A background fetch does not interrupt a user who already has the window open.
    if (!(fromBackground && frmProxy::exists() && frmProxy::instance()->isVisible()))
        platform::msgBox(
            credentialsRejected
                ? caption("MSG_CONNECTION05",
                          "Your proxy did not accept the user name and password.  Please check your proxy settings "
                          "and try again.")
                : caption("MSG_CONNECTION03",
                          "Your proxy requires authentication.  Please configure your proxy settings and try again."));
    frmProxy* window = frmProxy::instance();
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible())
            return w;
    return nullptr;
}

// A fetch's wait on the window's thread. The window that asked (the active one) is disabled, so
// its buttons show that they cannot be pressed now, and keeps painting, resizing and closing; the
// cursor is busy; the status line of that window (a line of the wait's own along its bottom when
// it has none; the main window's when no window of the program is active) says what the program
// waits for. Clicks, keys and wheel turns of every window are dropped, not kept for later: they
// were meant for the program as it looked before. Escape ends the wait, and so does the close of
// the window that asked; that window is deleted only once the wait is over, since the handler
// that waits still runs in it.
class GuiWait final : public QObject, public FetchWait {
public:
    explicit GuiWait(const QUrl& url) : m_asker(QApplication::activeWindow())
    {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        if (m_asker) {
            connect(m_asker, &QObject::destroyed, this, [this] { end(); });
            if (m_asker->isEnabled()) {
                m_focus = m_asker->focusWidget();
                m_asker->setEnabled(false);
                m_disabled = true;
            }
        }
        showStatus(modLanguages::captionOr(QStringLiteral("MSG_WAIT01"),
                                           QStringLiteral("Waiting for %1... Press Esc to stop."))
                       .arg(url.host()));
        qApp->installEventFilter(this);
    }

    ~GuiWait() override
    {
        qApp->removeEventFilter(this);
        // A status line that someone else wrote meanwhile keeps its text.
        if (m_status && m_status->text() == m_shown)
            m_status->setText(m_before);
        delete m_ownStatus.data();
        QGuiApplication::restoreOverrideCursor();
        if (m_asker && m_disabled) {
            m_asker->setEnabled(true);
            if (m_focus && m_asker->isVisible())
                m_focus->setFocus();
        }
        if (m_asker && m_deleteHeld)
            QCoreApplication::postEvent(m_asker, new QDeferredDeleteEvent());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DeferredDelete:
            if (watched == m_asker) {
                m_deleteHeld = true;
                return true;
            }
            return false;
        case QEvent::Close:
            // Told once the close went through: a window may refuse it.
            if (watched == m_asker)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (!m_asker || !m_asker->isVisible())
                            end();
                    },
                    Qt::QueuedConnection);
            return false;
        default:
            break;
        }
        // A message box that opens meanwhile (a proxy's demand, told by a job) still takes its answer.
        if (platform::belongsToModal(watched))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken here, so no shortcut fires and the key press itself comes to the case below.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                end();
            return true;
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    void showStatus(const QString& text)
    {
        QWidget* window = m_asker ? m_asker.data() : mainWindow();
        if (window)
            m_status = window->findChild<QLabel*>(QStringLiteral("txtStatus"));
        if (!m_status && m_asker) {
            auto* line = new QLabel(m_asker);
            line->setTextFormat(Qt::PlainText);
            line->setAutoFillBackground(true);
            line->setIndent(6);
            line->setGeometry(0, m_asker->height() - 22, m_asker->width(), 22);
            line->show();
            line->raise();
            m_ownStatus = line;
            m_status = line;
        }
        if (!m_status)
            return;
        m_before = m_status->text();
        m_shown = text;
        m_status->setText(text);
    }

    QPointer<QWidget> m_asker;
    QPointer<QWidget> m_focus;
    QPointer<QLabel> m_status;
    QPointer<QLabel> m_ownStatus;
    QString m_before;
    QString m_shown;
    bool m_disabled = false;
    bool m_deleteHeld = false;
};

} // namespace

void installFetchWindowSide()
{
    FetchWindowSide side;
    side.log = appendToLog;
    side.logObject = [](QPlainTextEdit* area) -> QObject* { return area; };
    side.prompt = showProxySettings;
    side.wait = [](const QUrl& url) -> std::unique_ptr<FetchWait> { return std::make_unique<GuiWait>(url); };
    setFetchWindowSide(std::move(side));
}

} // namespace modUsefulFunctions

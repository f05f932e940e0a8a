#include "modUsefulFunctions.h"

#include "localization/modLanguages.h"
#include "net/frmProxy.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <vector>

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

// The program's window an event is meant for: the widget's window, or the widget window whose
// platform window received it.
QWidget* windowOf(QObject* target)
{
    if (auto* widget = qobject_cast<QWidget*>(target))
        return widget->window();
    if (auto* window = qobject_cast<QWindow*>(target))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w;
    return nullptr;
}

// A window that should say that the program waits: one the user can see, not a message box, a
// menu or a tip.
bool showsTheWait(const QWidget* w)
{
    if (!w->isVisible() || w->isMinimized() || w->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !w->isModal() && !qobject_cast<const QMessageBox*>(w);
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Input held while the window's thread waited, given to its receivers in the order it came once
// no message box stands in the way (one that the ended wait's handler shows would refuse it).
class HeldInput final : public QObject {
public:
    struct Item {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        // A key goes to the widget that has its window's focus when it is given, not when it was
        // typed: a click held before it may move the focus (into a search field, say).
        bool toFocus = false;
    };

    static void deliverLater(std::vector<Item> items)
    {
        if (items.empty())
            return;
        auto* held = new HeldInput(std::move(items));
        held->m_timer.start(0);
    }

private:
    explicit HeldInput(std::vector<Item> items) : QObject(qApp), m_items(std::move(items))
    {
        // Given one at a time, each once the one before it was handled, so a click's focus change
        // is there for the keys after it; a message box that one of them opens holds the rest
        // until it is closed.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            while (m_next < m_items.size()) {
                if (QApplication::activeModalWidget()) {
                    m_timer.start(50);
                    return;
                }
                Item& item = m_items[m_next++];
                QObject* receiver = item.receiver;
                if (receiver && item.toFocus) {
                    auto* window = static_cast<QWidget*>(receiver);
                    if (QWidget* focus = window->focusWidget())
                        receiver = focus;
                }
                if (receiver)
                    QCoreApplication::sendEvent(receiver, item.event.get());
            }
            deleteLater();
        });
        m_timer.setSingleShot(true);
    }

    std::vector<Item> m_items;
    size_t m_next = 0;
    QTimer m_timer;
};

// A fetch's wait on the window's thread. The window that asked (the active one) is disabled, so
// its buttons show that they cannot be pressed now and a second click sends nothing, and stays
// above the program's other windows; it keeps painting, resizing and closing. The cursor is busy,
// and every window of the program says what the program waits for in its status line (a line of
// the wait's own along its bottom when it has none). What the user types, clicks or turns in the
// other windows meanwhile is held and given to them, in order, once the wait is over; what goes to
// the asking window is not, since it was meant for a window that could take none. Escape ends the
// wait and goes nowhere, and so does the close of the window that asked; that window is deleted
// only once the wait is over, since the handler that waits still runs in it.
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
        const QString text = modLanguages::captionOr(QStringLiteral("MSG_WAIT01"),
                                                     QStringLiteral("Waiting for %1... Press Esc to stop."))
                                 .arg(platform::shownTitle(url.host())); // a host name can run to megabytes
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w == m_asker || (showsTheWait(w) && !platform::belongsToModal(w)))
                showStatus(w, text);
        qApp->installEventFilter(this);
    }

    ~GuiWait() override
    {
        qApp->removeEventFilter(this);
        for (const Status& s : m_statuses) {
            // A status line that someone else wrote meanwhile keeps its text.
            if (s.label && s.label->text() == s.shown)
                s.label->setText(s.before);
            delete s.own.data();
        }
        QGuiApplication::restoreOverrideCursor();
        if (m_asker && m_disabled) {
            m_asker->setEnabled(true);
            if (m_focus && m_asker->isVisible())
                m_focus->setFocus();
        }
        HeldInput::deliverLater(std::move(m_held));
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
        case QEvent::WindowActivate:
            // A click that brings another window forward must not bury the window that says how to
            // stop the wait; the other window keeps the keyboard, its keys are held for it.
            if (m_asker && watched != m_asker && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->isWindow() && !platform::belongsToModal(watched))
                raiseAskerLater();
            return false;
        default:
            break;
        }
        // A message box that opens meanwhile (a proxy's demand, told by a job) still takes its answer.
        if (platform::belongsToModal(watched))
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride) {
            // Taken here, so no shortcut fires now and the key press itself comes to be held; the
            // held press tries the shortcuts again when it is given.
            event->accept();
            return true;
        }
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                if (type == QEvent::KeyPress)
                    end();
                return true;
            }
        }
        if (type == QEvent::Shortcut || type == QEvent::TouchBegin || type == QEvent::TouchUpdate ||
            type == QEvent::TouchEnd || type == QEvent::TouchCancel || type == QEvent::DragEnter ||
            type == QEvent::DragMove || type == QEvent::Drop)
            return true; // a drag's data goes with the drag: nothing to give later
        if (!isInput(type))
            return false;
        QWidget* window = windowOf(watched);
        if (!window || window == m_asker)
            return true;
        // A window manager raises a window that is clicked even when it is already active, so no
        // activation follows: the press itself brings the asking window back to the top.
        if (type == QEvent::MouseButtonPress && m_asker)
            raiseAskerLater();
        if (m_held.size() < kHeldLimit)
            m_held.push_back(held(watched, event));
        return true;
    }

private:
    void raiseAskerLater()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_asker && m_asker->isVisible())
                    m_asker->raise();
            },
            Qt::QueuedConnection);
    }

    static constexpr size_t kHeldLimit = 10000;

    struct Status {
        QPointer<QLabel> label;
        QPointer<QLabel> own;
        QString before;
        QString shown;
    };

    // A key goes as a fresh event, so the shortcuts are tried first as for any key. One typed into
    // a window goes to the widget that has that window's focus when it is given; other input goes
    // where it went, as it came.
    static HeldInput::Item held(QObject* receiver, QEvent* event)
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* k = static_cast<QKeyEvent*>(event);
            const bool typedIntoWindow = qobject_cast<QWindow*>(receiver) != nullptr;
            return {typedIntoWindow ? windowOf(receiver) : receiver,
                    std::make_unique<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                                                k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                                k->isAutoRepeat(), k->count(), k->device()),
                    typedIntoWindow};
        }
        return {receiver, std::unique_ptr<QEvent>(event->clone())};
    }

    void showStatus(QWidget* window, const QString& text)
    {
        Status s;
        s.label = window->findChild<QLabel*>(QStringLiteral("txtStatus"));
        if (!s.label) {
            auto* line = new QLabel(window);
            line->setTextFormat(Qt::PlainText);
            line->setAutoFillBackground(true);
            line->setIndent(6);
            line->setGeometry(0, window->height() - 22, window->width(), 22);
            line->show();
            line->raise();
            s.own = line;
            s.label = line;
        }
        s.before = s.label->text();
        s.shown = text;
        s.label->setText(text);
        m_statuses.push_back(std::move(s));
    }

    QPointer<QWidget> m_asker;
    QPointer<QWidget> m_focus;
    std::vector<Status> m_statuses;
    std::vector<HeldInput::Item> m_held;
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

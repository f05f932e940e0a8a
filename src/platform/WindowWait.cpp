#include "WindowWait.h"

#include "platform/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <limits>
#include <memory>

namespace platform {

namespace {
constexpr int kKeepStatusMs = 100;
} // namespace

// One handler's run (WindowWait.h).
struct WaitRun {
    QPointer<QWidget> asker;
    int base = 0;                   // the loop level of the handler's run
    std::vector<WindowWait*> waits; // alive, innermost last
    bool holds = false;             // one of its waits holds input: so does the run, between its waits too
    bool deleteHeld = false;        // the asker was to be deleted while a wait ran
    // Windows the handler brought to the front for the user (a player, the window a box points
    // to): what the user is to look at, never "another window" that buries the asker.
    std::vector<QPointer<QWidget>> opened;
};

namespace {

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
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

// Input that is kept while a wait holds it.
bool isKept(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Input that cannot be kept. A tablet's comes again as mouse events once refused; a drag's data
// goes with the drag.
bool isRefused(QEvent::Type type)
{
    switch (type) {
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// An event held for later, made afresh when it is given: a copy of the event would share its point
// with the device, which the next event of the mouse moves.
struct Held {
    QPointer<QObject> receiver;
    // A key typed into a window goes to the widget that has that window's focus when it is given:
    // a click held before it may move the focus (into a search field, say).
    bool toFocus = false;
    std::function<std::unique_ptr<QEvent>()> make;
    // Before a press, the move that brought the pointer there: the window system's own comes
    // before every press at a new place and goes on while input is held, and a list that a held
    // click opened meanwhile takes a release only once the pointer has moved on in it.
    std::function<std::unique_ptr<QEvent>()> arrive;
    std::function<void()> call; // a request given after the run instead of an event
};

template <typename Device> Device* deviceOr(const QPointer<QObject>& kept, Device* fallback)
{
    auto* device = qobject_cast<Device*>(kept.data());
    return device ? device : fallback;
}

Held heldCopy(QObject* receiver, QEvent* event)
{
    Held held;
    held.receiver = receiver;
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (qobject_cast<QWindow*>(receiver)) {
            if (QWidget* window = windowOf(receiver)) {
                held.receiver = window;
                held.toFocus = true;
            }
        }
        const QPointer<QObject> device(const_cast<QInputDevice*>(k->device()));
        held.make = [type, key = k->key(), modifiers = k->modifiers(), scan = k->nativeScanCode(),
                     virtualKey = k->nativeVirtualKey(), nativeModifiers = k->nativeModifiers(), text = k->text(),
                     repeat = k->isAutoRepeat(), count = k->count(), time = k->timestamp(), device] {
            auto e = std::make_unique<QKeyEvent>(type, key, modifiers, scan, virtualKey, nativeModifiers, text, repeat,
                                                 count,
                                                 deviceOr<const QInputDevice>(device, QInputDevice::primaryKeyboard()));
            e->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(e));
        };
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* m = static_cast<QMouseEvent*>(event);
        const QPointer<QObject> device(const_cast<QPointingDevice*>(m->pointingDevice()));
        held.make = [type, local = m->position(), scene = m->scenePosition(), global = m->globalPosition(),
                     button = m->button(), buttons = m->buttons(), modifiers = m->modifiers(), time = m->timestamp(),
                     device] {
            auto e = std::make_unique<QMouseEvent>(
                type, local, scene, global, button, buttons, modifiers,
                deviceOr<const QPointingDevice>(device, QPointingDevice::primaryPointingDevice()));
            e->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(e));
        };
        if (type == QEvent::MouseButtonPress)
            held.arrive = [local = m->position(), scene = m->scenePosition(), global = m->globalPosition(),
                           before = m->buttons() & ~m->button(), modifiers = m->modifiers(), time = m->timestamp(),
                           device] {
                auto e = std::make_unique<QMouseEvent>(
                    QEvent::MouseMove, local, scene, global, Qt::NoButton, before, modifiers,
                    deviceOr<const QPointingDevice>(device, QPointingDevice::primaryPointingDevice()));
                e->setTimestamp(time);
                return std::unique_ptr<QEvent>(std::move(e));
            };
        break;
    }
    case QEvent::Wheel: {
        const auto* w = static_cast<QWheelEvent*>(event);
        const QPointer<QObject> device(const_cast<QPointingDevice*>(w->pointingDevice()));
        held.make = [local = w->position(), global = w->globalPosition(), pixels = w->pixelDelta(),
                     angle = w->angleDelta(), buttons = w->buttons(), modifiers = w->modifiers(), phase = w->phase(),
                     inverted = w->inverted(), source = w->source(), time = w->timestamp(), device] {
            auto e = std::make_unique<QWheelEvent>(
                local, global, pixels, angle, buttons, modifiers, phase, inverted, source,
                deviceOr<const QPointingDevice>(device, QPointingDevice::primaryPointingDevice()));
            e->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(e));
        };
        break;
    }
    case QEvent::ContextMenu: {
        const auto* c = static_cast<QContextMenuEvent*>(event);
        held.make = [reason = c->reason(), pos = c->pos(), global = c->globalPos(), modifiers = c->modifiers()] {
            return std::unique_ptr<QEvent>(std::make_unique<QContextMenuEvent>(reason, pos, global, modifiers));
        };
        break;
    }
    case QEvent::InputMethod: {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        held.make = [preedit = im->preeditString(), attributes = im->attributes(), commit = im->commitString(),
                     from = im->replacementStart(), length = im->replacementLength()] {
            auto e = std::make_unique<QInputMethodEvent>(preedit, attributes);
            e->setCommitString(commit, from, length);
            return std::unique_ptr<QEvent>(std::move(e));
        };
        break;
    }
    default:
        break;
    }
    return held;
}

} // namespace

// The runs of the window's thread and the input they hold: one filter over the application's
// events, so every wait follows the same rule.
class WaitRuns final : public QObject {
public:
    static WaitRuns& instance()
    {
        static QPointer<WaitRuns> one;
        if (!one)
            one = new WaitRuns;
        return *one;
    }

    WaitRun* join(WindowWait* wait, const WaitSpec& spec)
    {
        const int level = loopLevel();
        // A run whose loop level has gone: its handler has returned, whatever the dispatcher said.
        while (!m_runs.empty() && m_runs.back()->waits.empty() && m_runs.back()->base > level)
            endRun();
        WaitRun* run = !m_runs.empty() && m_runs.back()->base == level ? m_runs.back().get() : nullptr;
        if (!run) {
            auto made = std::make_unique<WaitRun>();
            made->base = level;
            QWidget* asker = qobject_cast<QWidget*>(spec.asker);
            made->asker = asker ? asker->window() : QApplication::activeWindow();
            // A window on its way out (closed, not yet deleted) asks nothing.
            if (made->asker && !made->asker->isVisible())
                made->asker = nullptr;
            // What the handler opened before its first wait is its own as well: the window
            // system makes it active only a moment later, while the wait runs.
            for (auto it = m_openedBefore.begin(); it != m_openedBefore.end();) {
                if (it->level == level) {
                    made->opened.push_back(it->window);
                    it = m_openedBefore.erase(it);
                } else {
                    ++it;
                }
            }
            run = made.get();
            m_runs.push_back(std::move(made));
        } else if (!run->asker && spec.asker) {
            if (QWidget* asker = qobject_cast<QWidget*>(spec.asker))
                run->asker = asker->window();
        }
        if (wait->holds())
            run->holds = true;
        run->waits.push_back(wait);
        listen();
        return run;
    }

    void leave(WindowWait* wait, WaitRun* run)
    {
        auto& waits = run->waits;
        waits.erase(std::remove(waits.begin(), waits.end(), wait), waits.end());
        // Posted from within the handler, so the deletion comes once it has returned.
        if (waits.empty() && run->deleteHeld && run->asker) {
            run->deleteHeld = false;
            QCoreApplication::postEvent(run->asker, new QDeferredDeleteEvent());
        }
        // The run ends at the dispatcher's next pass at its level (onPass).
    }

    // Runs begun with no event loop running (start-up code before the program's loop) end when
    // that loop begins: nothing else tells, since every pass from then on runs deeper.
    void endRunsOfTheStart()
    {
        m_openedBefore.clear();
        while (!m_runs.empty() && m_runs.back()->waits.empty())
            endRun();
    }

    // The program brought the window forward for the user: it belongs to the run of the handler
    // that runs now, or to the run whose wait that handler runs in (a box told while it waits), or
    // else to the run the handler's first wait begins.
    void openedForUser(QWidget* window)
    {
        const int level = loopLevel();
        for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run)
            if ((*run)->base <= level) {
                (*run)->opened.push_back(window);
                return;
            }
        m_openedBefore.push_back({QPointer<QWidget>(window), level});
    }

    bool inputToGive() const { return !m_held.empty() || m_giving > 0; }

    WindowWait* innermost() const
    {
        return m_runs.empty() || m_runs.back()->waits.empty() ? nullptr : m_runs.back()->waits.back();
    }

    QWidget* runAsker() const
    {
        const int level = loopLevel();
        for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run) {
            if ((*run)->base > level)
                continue; // its handler has returned; the dispatcher has not passed yet
            if (!(*run)->waits.empty())
                return nullptr;
            QWidget* asker = (*run)->asker;
            return asker && asker->isVisible() && asker->isEnabled() ? asker : nullptr;
        }
        return nullptr;
    }

    void giveAfterRun(WaitRun* run, std::function<void()> call)
    {
        Held held;
        held.call = std::move(call);
        m_held.push_back(std::move(held));
        run->holds = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        switch (type) {
        case QEvent::DeferredDelete:
            // The handler that waits still runs in its window.
            for (const auto& run : m_runs)
                if (run->asker && watched == run->asker && !run->waits.empty()) {
                    run->deleteHeld = true;
                    return true;
                }
            return false;
        case QEvent::Close:
            // Told once the close went through: a window may refuse it.
            for (const auto& run : m_runs)
                if (run->asker && watched == run->asker && !run->waits.empty()) {
                    QMetaObject::invokeMethod(
                        this, [this, closing = QPointer<QWidget>(run->asker)] { askerMayBeClosed(closing); },
                        Qt::QueuedConnection);
                    break;
                }
            return false;
        case QEvent::WindowActivate:
            // A click that brings another window forward must not bury the window that says how to
            // stop the wait; the other window keeps the keyboard, its keys are held for it. A window
            // the handler opened for the user is where the user is meant to look: it stays in front.
            if (WindowWait* wait = innermost(); wait && wait->holds() && m_runs.back()->asker &&
                                                watched != m_runs.back()->asker && watched->isWidgetType() &&
                                                static_cast<QWidget*>(watched)->isWindow() &&
                                                !belongsToModal(watched) && !openedByARun(watched))
                raiseAskerLater();
            return false;
        default:
            break;
        }
        // Our own deliveries, and what they send on, go their way.
        if (m_giving > 0 && m_runs.size() <= m_givingRuns)
            return false;
        const bool kept = isKept(type);
        if (!kept && !isRefused(type) && type != QEvent::ShortcutOverride)
            return false;
        // Only what the user did: a key or click that code sends itself (a web view passing a key
        // on to its page) goes its way. The input method's text comes sent by Qt, to a widget.
        if (type == QEvent::InputMethod ? !windowOf(watched) : kept && !event->spontaneous())
            return false;
        // The user's input reaches the loop level a run began at only once its handler has returned
        // (between two requests the handler runs on without a loop, a message box runs deeper).
        endRunsBelow(loopLevel());
        // A message box open now (a proxy's demand, told by a job) takes its own input.
        if (belongsToModal(watched))
            return passed(event);
        if (type == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            return false; // the mouse only moves over the windows

        WaitRun* run = m_runs.empty() ? nullptr : m_runs.back().get();
        WindowWait* wait = innermost();
        const bool holding = wait ? wait->holds() : run && run->holds;
        if (wait && wait->m_spec.escapeEnds &&
            (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Its shortcut override too: a shortcut on Escape would take the press itself.
            if (type != QEvent::KeyRelease)
                wait->stopByUser();
            if (holding) {
                event->accept(); // for the override: no shortcut takes it either
                return true;     // it ended the wait and goes nowhere
            }
        }
        // Input goes on, unless input held earlier is still to come: it keeps its place behind that.
        if (!holding && m_held.empty())
            return passed(event);
        if (type == QEvent::ShortcutOverride) {
            // Taken here, so no shortcut fires now and the key press itself comes to be held; the
            // held press tries the shortcuts again when it is given.
            event->accept();
            return true;
        }
        if (!kept)
            return true;
        // The asking window takes nothing while its wait runs: it is disabled.
        if (holding && wait && run->asker && !run->asker->isEnabled() && windowOf(watched) == run->asker)
            return true;
        // A window manager raises a window that is clicked even when it is already active, so no
        // activation follows: the press itself brings the asking window back to the top.
        if (holding && wait && type == QEvent::MouseButtonPress && run->asker && !openedByARun(windowOf(watched)))
            raiseAskerLater();
        hold(watched, event);
        if (!holding)
            m_give.start(0);
        return true;
    }

private:
    WaitRuns() : QObject(qApp)
    {
        m_give.setSingleShot(true);
        connect(&m_give, &QTimer::timeout, this, &WaitRuns::giveNext);
        // The first pass of the dispatcher at a run's level after its last wait: its handler has
        // returned. A posted marker would not tell, since it fires in any nested loop as well.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WaitRuns::onPass);
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, &WaitRuns::onPass);
        }
    }

    bool holdingRunOpen() const
    {
        for (const auto& run : m_runs)
            if (run->holds)
                return true;
        return false;
    }

    // Placed first among the application's filters, so Escape and the held keys are ours before
    // anyone else (the players' Escape) sees them.
    void listen()
    {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

    void quietWhenIdle()
    {
        if (!m_runs.empty() || !m_held.empty() || m_giving > 0)
            return;
        qApp->removeEventFilter(this);
        m_heldButtons = m_droppedButtons = Qt::NoButton;
        m_droppedKeys.clear();
        m_toldDrop = false;
    }

    void onPass()
    {
        const int level = loopLevel();
        // A handler that opened a window and never waited has returned.
        std::erase_if(m_openedBefore, [level](const Opened& o) { return !o.window || o.level >= level; });
        if (!m_runs.empty())
            endRunsBelow(level);
    }

    bool openedByARun(const QObject* window) const
    {
        if (!window)
            return false;
        for (const auto& run : m_runs)
            for (const QPointer<QWidget>& opened : run->opened)
                if (opened && opened.data() == window)
                    return true;
        return false;
    }

    // Ends the runs whose handlers have returned, seen from something that happens at level.
    void endRunsBelow(int level)
    {
        while (!m_runs.empty() && m_runs.back()->waits.empty() && level <= m_runs.back()->base)
            endRun();
    }

    void endRun()
    {
        std::unique_ptr<WaitRun> run = std::move(m_runs.back());
        m_runs.pop_back();
        if (!holdingRunOpen() && !m_held.empty())
            m_give.start(0);
        quietWhenIdle();
    }

    void askerMayBeClosed(const QPointer<QWidget>& asker)
    {
        if (asker && asker->isVisible())
            return;
        for (const auto& run : m_runs)
            if (run->asker == asker)
                for (WindowWait* wait : std::vector<WindowWait*>(run->waits))
                    wait->askerGone();
    }

    void raiseAskerLater()
    {
        if (m_raising)
            return;
        m_raising = true;
        QMetaObject::invokeMethod(
            this,
            [this, asker = m_runs.back()->asker] {
                m_raising = false;
                if (asker && asker->isVisible())
                    asker->raise();
            },
            Qt::QueuedConnection);
    }

    // What passes is seen go by, so a release finds its press's fate.
    bool passed(QEvent* event)
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            m_heldButtons &= ~button;
            m_droppedButtons &= ~button;
        } else if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            m_droppedKeys.remove(static_cast<QKeyEvent*>(event)->key());
        }
        return false;
    }

    void tellDropped()
    {
        if (m_toldDrop)
            return;
        m_toldDrop = true;
        QApplication::beep();
    }

    // Beyond the limit no press is kept, and with it go its moves, its double click and its
    // release; a release whose press was kept (or came before the wait) is kept all the same.
    void hold(QObject* receiver, QEvent* event)
    {
        const bool full = m_held.size() >= size_t(WindowWait::kHeldLimit);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            const bool drop = event->type() == QEvent::MouseButtonPress ? full : bool(m_droppedButtons & button);
            if (drop) {
                m_droppedButtons |= button;
                tellDropped();
                return;
            }
            m_heldButtons |= button;
            break;
        }
        case QEvent::MouseButtonRelease: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            const bool drop = m_droppedButtons & button;
            m_droppedButtons &= ~button;
            m_heldButtons &= ~button;
            if (drop)
                return;
            break;
        }
        case QEvent::MouseMove: {
            const Qt::MouseButtons buttons = static_cast<QMouseEvent*>(event)->buttons();
            if ((buttons & m_droppedButtons) || (full && !(buttons & m_heldButtons)))
                return;
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* k = static_cast<QKeyEvent*>(event);
            const bool press = event->type() == QEvent::KeyPress;
            if (m_droppedKeys.contains(k->key())) {
                if (!press && !k->isAutoRepeat())
                    m_droppedKeys.remove(k->key());
                return;
            }
            // An auto-repeated press comes with its own release: the two go together.
            if (full && (press || k->isAutoRepeat())) {
                if (press && !k->isAutoRepeat())
                    m_droppedKeys.insert(k->key());
                tellDropped();
                return;
            }
            break;
        }
        default:
            if (full) {
                tellDropped();
                return;
            }
            break;
        }
        Held held = heldCopy(receiver, event);
        if (held.make)
            m_held.push_back(std::move(held));
    }

    // Each held event is given once the one before it was handled, with what that posted (a
    // click's focus change, a box it opens); a long queue a slice at a time, so the windows paint.
    void giveNext()
    {
        QElapsedTimer slice;
        slice.start();
        while (!m_held.empty()) {
            if (holdingRunOpen())
                return; // the run's end starts it again
            if (QApplication::activeModalWidget()) {
                // A message box refuses input for the windows behind it: they get theirs once it closes.
                m_give.start(50);
                return;
            }
            if (slice.elapsed() > kGiveSliceMs) {
                m_give.start(0);
                return;
            }
            giveOne();
        }
        quietWhenIdle();
    }

    void giveOne()
    {
        Held item = std::move(m_held.front());
        m_held.pop_front();
        const size_t runs = m_runs.size();
        const size_t outerGiving = m_givingRuns;
        ++m_giving;
        m_givingRuns = runs;
        if (item.call) {
            item.call();
        } else {
            QObject* receiver = item.receiver;
            if (receiver && item.toFocus)
                if (QWidget* focus = static_cast<QWidget*>(receiver)->focusWidget())
                    receiver = focus;
            if (receiver && item.arrive) {
                const std::unique_ptr<QEvent> move = item.arrive();
                QCoreApplication::sendEvent(receiver, move.get());
                receiver = item.receiver;
            }
            if (receiver) {
                const std::unique_ptr<QEvent> event = item.make();
                QCoreApplication::sendEvent(receiver, event.get());
                QCoreApplication::sendPostedEvents();
            }
        }
        --m_giving;
        m_givingRuns = outerGiving;
        // A run its handler began has ended with it.
        while (m_runs.size() > runs && m_runs.back()->waits.empty())
            endRun();
    }

    static constexpr int kGiveSliceMs = 20;
    std::vector<std::unique_ptr<WaitRun>> m_runs; // innermost last
    std::deque<Held> m_held;
    QTimer m_give;
    int m_giving = 0;
    size_t m_givingRuns = 0; // runs open when the event being given was sent
    Qt::MouseButtons m_heldButtons;
    Qt::MouseButtons m_droppedButtons;
    QSet<int> m_droppedKeys;
    bool m_toldDrop = false;
    bool m_raising = false;
    struct Opened {
        QPointer<QWidget> window;
        int level = 0;
    };
    std::vector<Opened> m_openedBefore; // opened by handlers that have not waited yet
};

WindowWait::WindowWait(const WaitSpec& spec) : m_spec(spec)
{
    m_run = WaitRuns::instance().join(this, spec);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    QWidget* asker = m_run->asker;
    if (asker) {
        connect(asker, &QObject::destroyed, this, [this] { askerGone(); });
        // Its buttons show that they cannot be pressed now, and a second click sends nothing.
        if (holds() && asker->isEnabled()) {
            m_focus = asker->focusWidget();
            asker->setEnabled(false);
            m_disabled = asker;
        }
    }
    if (!spec.status.isEmpty())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w == asker || (showsTheWait(w) && !belongsToModal(w)))
                showStatus(w, spec.status);
    if (!m_statuses.empty()) {
        // A loader that ends meanwhile writes its own line: the wait says what it waits for again,
        // and gives that line back at its end.
        m_keepStatus = new QTimer(this);
        connect(m_keepStatus, &QTimer::timeout, this, &WindowWait::keepStatus);
        m_keepStatus->start(kKeepStatusMs);
    }
}

WindowWait::~WindowWait()
{
    for (const Status& s : m_statuses) {
        // A status line that someone else wrote meanwhile keeps its text.
        if (s.label && s.label->text() == s.shown)
            s.label->setText(s.before);
        delete s.own.data();
    }
    QGuiApplication::restoreOverrideCursor();
    if (m_disabled) {
        m_disabled->setEnabled(true);
        if (m_focus && m_disabled->isVisible())
            m_focus->setFocus();
    }
    WaitRuns::instance().leave(this, m_run);
}

bool WindowWait::innermost() const
{
    return WaitRuns::instance().innermost() == this;
}

void WindowWait::keepStatus()
{
    // A wait begun later says what it waits for itself.
    if (!innermost())
        return;
    for (Status& s : m_statuses)
        if (s.label && s.label->text() != s.shown) {
            s.before = s.label->text();
            s.label->setText(s.shown);
        }
}

void WindowWait::giveAfterRun(std::function<void()> call)
{
    WaitRuns::instance().giveAfterRun(m_run, std::move(call));
}

bool WindowWait::turnLoop(const QDeadlineTimer& deadline)
{
    QTimer clock;
    clock.setSingleShot(true);
    connect(&clock, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    if (!deadline.isForever())
        clock.start(int(qMin<qint64>(qMax<qint64>(deadline.remainingTime(), 0), std::numeric_limits<int>::max())));
    // After the program's quit() every exec() answers -1 at once, without running a single event:
    // a wait that only turned again would spin for ever. The turn that quit() itself ended answers
    // the exit code; the next one tells.
    if (m_loop.exec() < 0) {
        noteQuitting();
        return false;
    }
    return true;
}

bool WindowWait::waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline)
{
    while (!stopped() && !quitting() && !done() && !deadline.hasExpired())
        if (!turnLoop(deadline))
            break;
    return !stopped() && !quitting();
}

bool WindowWait::turn()
{
    if (!stopped() && !quitting())
        turnLoop(QDeadlineTimer(0));
    return !stopped() && !quitting();
}

void WindowWait::wake()
{
    m_loop.quit();
}

void WindowWait::stopByUser()
{
    stop();
    m_loop.quit();
}

void WindowWait::askerGone()
{
    m_askerClosed = true;
    stopByUser();
}

void WindowWait::showStatus(QWidget* window, const QString& text)
{
    Status s;
    s.label = window->findChild<QLabel*>(QStringLiteral("txtStatus"));
    if (!s.label) {
        auto* line = new QLabel(window);
        line->setTextFormat(Qt::PlainText);
        line->setAutoFillBackground(true);
        line->setIndent(6);
        // As high as a line of the window's font needs, what hangs below it included (an
        // underscore's or a descender's ink may reach below the stated descent), as the program's
        // other one-line labels are; at least the 22 pixels the windows leave it.
        const QFontMetrics metrics = line->fontMetrics();
        const int deeper = std::max(0, metrics.boundingRect(QStringLiteral("_gjpqy")).bottom() + 1 - metrics.descent());
        const int height = std::max(22, metrics.height() + 2 * deeper);
        line->setGeometry(0, window->height() - height, window->width(), height);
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

bool WindowWait::inputToGive()
{
    return WaitRuns::instance().inputToGive();
}

void programLoopBegins()
{
    WaitRuns::instance().endRunsOfTheStart();
}

void openedForUser(QWidget* window)
{
    if (window)
        WaitRuns::instance().openedForUser(window->window());
}

QWidget* runAsker()
{
    return WaitRuns::instance().runAsker();
}

void installWindowWait()
{
    setWaitMaker([](const WaitSpec& spec) -> std::unique_ptr<Wait> { return std::make_unique<WindowWait>(spec); });
}

} // namespace platform

#pragma once
// A wait of the window's thread: a handler that must have something before it goes on (a reply, a
// store's lock, a window's size) lets the window's events run meanwhile. Every such wait is one
// platform::WindowWait (WindowWait.h), which decides what becomes of the user's input meanwhile;
// the logic library, which has no windows, gets it lent through beginWait().
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace platform {

// What the user's input does while a wait runs.
enum class WaitInput {
    // Kept, and given where and as it was made once the handler that waits has returned; the
    // asking window takes none meanwhile. For waits whose handler would be entered again.
    Held,
    // Handled at once, as at any other time.
    GoesOn,
};

struct WaitSpec {
    WaitInput input = WaitInput::Held;
    // Said in the status line of every window that can show one while the wait runs; empty: nothing.
    QString status;
    // Escape ends the wait; while input is held the key goes nowhere else.
    bool escapeEnds = true;
    // The window that asked (its close ends the wait). Null: the active window at the first wait of
    // the handler's run. Every later wait of the same run keeps the run's asker.
    QObject* asker = nullptr;
};

class Wait {
public:
    virtual ~Wait() = default;
    // Lets the window's events run until done() holds (looked at again at every wake()), the
    // deadline passes, the user ends the wait or the program ends. False when the user or the
    // program's end ended it.
    virtual bool waitUntil(const std::function<bool()>& done,
                           QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) = 0;
    // Lets the events that are waiting now run once (a long piece of work that keeps the windows
    // painted); false as waitUntil.
    virtual bool turn() = 0;
    // Makes waitUntil look at done() again.
    virtual void wake() = 0;

    // Escape ended the wait, or the close of the window that asked.
    bool stopped() const { return m_stopped; }
    // The program's end ended it: every later event loop of the thread returns at once.
    bool quitting() const { return m_quitting; }
    // Called at once when the user ends the wait (a fetch aborts its request there).
    void onStop(std::function<void()> stop) { m_onStop = std::move(stop); }

protected:
    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        if (m_onStop)
            m_onStop();
    }
    void noteQuitting() { m_quitting = true; }

private:
    std::function<void()> m_onStop;
    bool m_stopped = false;
    bool m_quitting = false;
};

// A wait of the window's thread as the window side makes it. Without one (a program without
// windows) the wait only keeps the user's input in the system's queue until it is over.
std::unique_ptr<Wait> beginWait(const WaitSpec& spec = {});
using WaitMaker = std::function<std::unique_ptr<Wait>(const WaitSpec&)>;
void setWaitMaker(WaitMaker maker);
void installWindowWait(); // window side (WindowWait.cpp)

} // namespace platform

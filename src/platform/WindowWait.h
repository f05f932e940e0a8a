#pragma once
// The one wait of the window's thread (Wait.h). Every wait there is one of these: the fetch's and
// the secret store's (lent to the logic library), the store's write turn, the video search, a new
// player window settling, the synchronous episode listing and its picture loops, the update run's
// end.
//
// A handler's run: from the first wait a handler starts until that handler has returned, which is
// when the thread's event dispatcher begins another pass at the loop level the first wait began at,
// or the user's input reaches that level (a message box between two requests runs a deeper loop,
// which does not count). Every wait of one run shares the asker (the window the run's first wait
// names, else the active one then) and the input held.
//
// Held input: keys, clicks, wheel turns, context-menu requests, input-method text and the drags of
// a held button that the user meant for windows other than the asker are kept, each as a fresh
// event with its own positions, buttons and modifiers, and given in the order they came once no
// run that holds input is open and no modal box stands in the way, each once the one before it was
// handled. The asker is disabled while a wait that holds runs: its clicks and keys go nowhere.
// Beyond kHeldLimit events no press is kept any more (with its release, so nothing is cut between
// the two), which the program tells with a beep. Shortcuts are tried when a held key is given, not
// meanwhile; touches and drag-and-drop are dropped (the drag's data goes with the drag).
#include "platform/Wait.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QLabel;
class QTimer;
class QWidget;

namespace platform {

class WaitRuns;
struct WaitRun;

class WindowWait final : public QObject, public Wait {
public:
    static constexpr int kHeldLimit = 10000;

    explicit WindowWait(const WaitSpec& spec = {});
    ~WindowWait() override;
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    bool waitUntil(const std::function<bool()>& done,
                   QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) override;
    bool turn() override;
    void wake() override;

    // The close of the window that asked ended the wait (stopped() is true as well).
    bool askerClosed() const { return m_askerClosed; }
    // No wait begun after this one runs now: what this one says is what the program waits for.
    bool innermost() const;
    // Called once the handler that waits has returned, after the input held until then: a request
    // that would enter the waiting action again. Input that comes meanwhile is held behind it.
    void giveAfterRun(std::function<void()> call);
    // Input held by a wait that has not all been given yet.
    static bool inputToGive();

private:
    friend class WaitRuns;
    bool holds() const { return m_spec.input == WaitInput::Held; }
    bool turnLoop(const QDeadlineTimer& deadline);
    void stopByUser();
    void askerGone();
    void showStatus(QWidget* window, const QString& text);
    void keepStatus();

    struct Status {
        QPointer<QLabel> label;
        QPointer<QLabel> own; // a line of the wait's own, for a window without txtStatus
        QString before;
        QString shown;
    };

    WaitSpec m_spec;
    WaitRun* m_run = nullptr;
    QEventLoop m_loop;
    QPointer<QWidget> m_disabled; // the asker, disabled by this wait
    QPointer<QWidget> m_focus;
    std::vector<Status> m_statuses;
    QTimer* m_keepStatus = nullptr;
    bool m_askerClosed = false;
};

// The program's own event loop begins: start-up code that waited has returned (its runs began
// with no loop running, so no pass at their level will come).
void programLoopBegins();

// The handler that runs now brings the window to the front for the user (a player, a window a box
// points to, one asked for from a menu). While that handler's run lasts, the window becoming active
// or clicked is no other window that the asker is raised over: it stays in front.
void openedForUser(QWidget* window);

// The window that asked in the innermost handler's run still open, once none of that run's waits
// runs (what the handler tells then belongs to it, whichever window the user turned to meanwhile);
// null otherwise.
QWidget* runAsker();

} // namespace platform

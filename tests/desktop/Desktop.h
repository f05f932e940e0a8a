#pragma once
// The desktop these tests run on: a virtual X display of their own with a window manager, started
// before the application object (Desktop.cpp) and stopped when the executable ends, whichever way
// it ends. The windows are real X windows, stacked and activated by the window manager as a user's
// would be.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace desktop {

// The client windows the window manager manages, bottom first (its own stacking order).
QList<unsigned> stacking();
// The topmost of them, 0 when there is none.
unsigned topWindow();
// Returns once the window manager has handled everything that this program asked of the X server
// until now (a raise, an activation, a new window): what the stacking order says then is its word.
void settle();
// settle() until a round changes neither the stacking order nor the active window: what the
// program did in answer to the window manager (and the window manager to that) has been done.
void settleUntilStill();
// The widget's X window: what the stacking order names.
unsigned windowOf(const QWidget* widget);
// The window title of an X window, for messages.
QString describe(unsigned window);
// The window the window manager names active (_NET_ACTIVE_WINDOW), 0 when none.
unsigned activeWindow();
// Whether the window manager holds an X window minimised (its WM_STATE iconic).
bool iconic(unsigned window);
// The desktops the window manager keeps (_NET_NUMBER_OF_DESKTOPS), the one the user is on
// (_NET_CURRENT_DESKTOP) and the one a window is on (_NET_WM_DESKTOP; kNoDesktop when it names none).
inline constexpr unsigned kNoDesktop = 0xFFFFFFFEu;
unsigned desktopCount();
unsigned currentDesktop();
unsigned desktopOf(unsigned window);
// Moves a window to another desktop, as a pager would (the user is left where they are).
void moveToDesktop(unsigned window, unsigned desktop);

// The waits of these tests end on what the window system says, never on a time: the program's
// events run meanwhile, and done() is asked again each turn. kStateBoundMs only ends a wait for
// something that never comes (a fault), far beyond what a loaded machine takes; false then.
inline constexpr int kStateBoundMs = 240000;
bool waitUntil(const std::function<bool()>& done);
// Until the widget's window is on screen by the window system's word: exposed to the program and
// managed by the window manager (named in its stacking order). Empty when it is, else what came
// instead for the test's message: the window went (it closed itself, or was deleted), or it never
// came. The window is held by a QPointer from the call on: one that closes itself meanwhile is told.
QString waitUntilShown(QWidget* widget);
// Until the window manager names the widget's window active and the program has taken that in.
QString waitUntilActive(QWidget* widget);

} // namespace desktop

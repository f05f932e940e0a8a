#pragma once
// The desktop these tests run on: a virtual X display of their own with a window manager, started
// before the application object (Desktop.cpp) and stopped when the executable ends, whichever way
// it ends. The windows are real X windows, stacked and activated by the window manager as a user's
// would be.
#include <QList>

class QWidget;

namespace desktop {

// The client windows the window manager manages, bottom first (its own stacking order).
QList<unsigned> stacking();
// The topmost of them, 0 when there is none.
unsigned topWindow();
// Returns once the window manager has handled everything that this program asked of the X server
// until now (a raise, an activation, a new window): what the stacking order says then is its word.
void settle();
// The widget's X window: what the stacking order names.
unsigned windowOf(const QWidget* widget);
// The window title of an X window, for messages.
QString describe(unsigned window);

} // namespace desktop

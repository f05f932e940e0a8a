#pragma once
// The desktop the user is on, where a window manager keeps several (virtual desktops, workspaces).
class QWidget;

namespace platform {

// Moves a window of the program to the desktop the user is on now, unless it is there already or
// shown on every desktop: a window the program opens for the user comes to the user, the user is
// not taken to it. Under X11 with a window manager that keeps desktops (the EWMH properties
// _NET_CURRENT_DESKTOP and _NET_WM_DESKTOP); elsewhere, and for a window not yet shown, nothing.
void moveToUsersDesktop(QWidget* window);

} // namespace platform

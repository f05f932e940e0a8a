#pragma once
// What both player windows do: open maximised, or full screen when the preferences ask for it, also
// where no window manager carries that out; close at every press of Escape.

class QLabel;
class QWidget;

namespace playback {

// The preference chkFullScreen2, read now.
bool fullScreenWanted();
// Shows the window maximised, then full screen when wanted. When the window system has not given
// it that size shortly afterwards (no window manager), the window takes the screen's size itself.
void openPlayerWindow(QWidget* window);
// Closes the window whenever Escape is pressed in any of the program's windows.
void closeOnEscape(QWidget* window);
// Whether the window has the size it asked for (or near it: a frame and panels take some).
bool reachedWantedSize(const QWidget* window);
// Lets events run until the window is on screen at the size it will keep, at most maxMs; the embed
// page is sized after this. The user's input waits for the play's handler meanwhile; Escape ends
// the wait and closes the window.
void waitForFinalSize(QWidget* window, int maxMs = 2000);

// Starts what the first web view and the first video widget of a run would otherwise start while
// the viewer waits for a play: the web engine (its default profile) and the media backend's video
// output. Each holds the window's thread a good part of a second, once per run.
void prepareEngines();

// The hidden line, white on black, in which a player says what it waits for (named lblStatus). It
// holds an address, text from outside, so it shows plain text only.
QLabel* makeWaitLine(QWidget* parent);

} // namespace playback

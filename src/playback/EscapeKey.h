#pragma once
// Whether Escape is held down now, in any window of the program. The player windows poll it, so one
// press closes every open player whichever window has the focus.
namespace playback {

// Starts watching the keyboard (once; later calls do nothing).
void watchEscapeKey();
bool escapeKeyDown();

} // namespace playback

#pragma once
// Program-specific hooks of the start-up road and the main window.

namespace modProgramSpecific {

// Program-specific start-up hook, run right after the brand values are set. Nothing to do here.
void doInitProgram();
// Runs when the main window closes: ends the program, unless translation is switched off (the
// translator export opens the main window anew only to read its own, untranslated texts).
void eventFormUnload();

} // namespace modProgramSpecific

#pragma once
// The brand's hooks: setting the brand values, icon overrides, changes to the main window, and
// showing the splash at the end of the start-up checks.

namespace modDoHalvern {

// Sets every brand value of modHalvern, then runs initIcons. First step of the start-up road.
void doHalvern();
// Icon overrides of this brand: none.
void initIcons();
// Changes to the main window after its initialisation: none in this brand.
void doCustomChanges();
// Shows the splash.
void launchFull();

} // namespace modDoHalvern

/*
 * An empty start-up hook, and a main-window close handler that quits unless bNoTrans is set.
 */
#include "modProgramSpecific.h"

#include "app/App.h"
#include "localization/modLanguages.h"

namespace modProgramSpecific {

void doInitProgram() {}

void eventFormUnload()
{
    if (!modLanguages::bNoTrans)
        App::quitProgram();
}

} // namespace modProgramSpecific

// The help page built from the language files.
#include "modLanguages.h"

namespace modLanguages {

void LoadHelp(const QString&) {}

} // namespace modLanguages

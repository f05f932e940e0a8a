#pragma once
// Brand values: set once at start-up by modDoHalvern::doHalvern, read-only afterwards.
#include <QString>

namespace modHalvern {
extern QString hvProgName; // names the program folder and the title
} // namespace modHalvern

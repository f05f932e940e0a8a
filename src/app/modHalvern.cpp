#include "modHalvern.h"

namespace modHalvern {
QString hvProgName = QStringLiteral("Corvane");
} // namespace modHalvern

#pragma once
// HTML tag helpers and URL / text-range helpers used by the scrapers and the player choice.
#include <QString>
#include <QStringList>

namespace modUsefulFunctions {
} // namespace modUsefulFunctions

#pragma once
// Texts of the channel-database code: looked up in the chosen language, with the English text
// standing in until a language file carries the key.
#include "localization/modLanguages.h"

namespace channeldb {
inline QString caption(const QString& key, const QString& english)
{
    return modLanguages::captionOr(key, english);
}
} // namespace channeldb

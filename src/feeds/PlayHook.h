#pragma once
// Where a play from the episode list goes: the playback dispatcher, unless a test puts a recorder
// in its place.
#include "channeldb/clsFeed.h"

#include <functional>

namespace feeds {

using PlayHandler = std::function<void(const clsFeedPtr&)>;
// An empty handler restores the dispatcher.
void setPlayHandler(PlayHandler handler);
void play(const clsFeedPtr& feed);

} // namespace feeds

/*
 * Clears every source of the channel; the argument goes unused.
 */
#include "clsVideo.h"

void clsVideo::deleteAllFeeds(const std::shared_ptr<clsVideo>&)
{
    Feeds.clear();
}

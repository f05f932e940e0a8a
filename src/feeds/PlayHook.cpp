/*
 * Sends each play to the handler stored in a function-local static, or to modTV::launchFeed while
 * that handler is empty.
 */
#include "feeds/PlayHook.h"

#include "playback/modTV_play.h"

namespace feeds {

namespace {
PlayHandler& handler()
{
    static PlayHandler h;
    return h;
}
} // namespace

void setPlayHandler(PlayHandler h)
{
    handler() = std::move(h);
}

void play(const clsFeedPtr& feed)
{
    if (handler()) {
        handler()(feed);
        return;
    }
    modTV::launchFeed(feed);
}

} // namespace feeds

#include "feeds/PlayHook.h"

#if __has_include("playback/modTV_play.h")
#include "playback/modTV_play.h"
#define CORVANE_FEEDS_HAVE_DISPATCHER 1
#endif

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
#ifdef CORVANE_FEEDS_HAVE_DISPATCHER
    modTV::launchFeed(feed);
#else
    (void)feed; // the playback dispatcher is not part of this build yet
#endif
}

} // namespace feeds

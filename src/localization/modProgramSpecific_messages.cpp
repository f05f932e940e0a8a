// The program's built-in English messages, in their fixed order.
#include "modProgramSpecific_lang.h"

namespace modProgramSpecific {

// Both ids are plain mutable globals that start at these values, so any code that includes the
// header may assign them.
int hvLanguageID = 97;
int hvLanguageHelpID = 98;

namespace {
// Each row is a {key, English text} pair, and the rows are emitted in this order. The key becomes
// a bare tag name. The text is copied unescaped, so a '<' or '&' in it would reach the output as
// markup. Both are read through QLatin1String, so they must stay Latin-1. The "%1" in MSG_EXPORT02
// and MSG_WAIT01 stays literal here and is left for the caller's own arg().
const char* const kMessages[][2] = {
    {"MSG_TY01", "Thank you.  We received your suggestion and will try to add it."},
    {"MSG_TY02", "There was a problem communicating with our server.  Please check your internet connection and try again, or wait a few minutes."},
    {"MSG_TY03", "Returned"},
    {"MSG_TY04", "Thank you.  The channel has been added to your Favorites."},
    {"MSG_REPORTED", "Reported"},
    {"MSG_REPORT", "Report Inactive"},
    {"MSG_COL01", "Name"},
    {"MSG_COL02", "Type"},
    {"MSG_COL03", "Category"},
    {"MSG_COL04", "Language"},
    {"MSG_COL05", "Favorites"},
    {"MSG_COL06", "Rating"},
    {"MSG_COL07", "My Rating"},
    {"MSG_COL08", "Details"},
    {"MSG_COL09", "Featured"},
    {"MSG_COL10", "Description"},
    {"MSG_COL11", "Sources"},
    {"MSG_COL12", "Region"},
    {"MSG_COL13", "Image"},
    {"MSG_COL14", "Play"},
    {"MSG_YES", "Yes"},
    {"MSG_NO", "No"},
    {"MSG_CANCEL", "Cancel"},
    {"MSG_CLOSE", "Close"},
    {"MSG_DEFAULT", "Default"},
    {"MSG_LOADING01", "Loading Videos"},
    {"MSG_LOADING02", "Loading Home Videos"},
    {"MSG_LOADING03", "All channels loaded.  To view or search for more shows select a category above."},
    {"MSG_FAV01", "Add to Favorites"},
    {"MSG_FAV02", "Remove Favorite"},
    {"MSG_LOAD01", "Loaded"},
    {"MSG_LOAD02", "Channels"},
    {"MSG_LOAD03", "Skipped"},
    {"MSG_LOAD04", "channels with no feeds"},
    {"MSG_LOAD05", "feeds not available in your region"},
    {"MSG_LOAD06", "videos"},
    {"MSG_TYPE01", "TV"},
    {"MSG_TYPE02", "Stream"},
    {"MSG_TYPE03", "Radio"},
    {"MSG_TYPE04", "Video"},
    {"MSG_DOUBT01", "When in doubt: if it works in Internet Explorer it will work here"},
    {"MSG_DOUBT02", "When in doubt: if it works in Safari it will work here"},
    {"MSG_CAT01", "Action and Adventure"},
    {"MSG_CAT02", "Animation"},
    {"MSG_CAT03", "Cartoon"},
    {"MSG_CAT04", "Children"},
    {"MSG_CAT05", "Comedy"},
    {"MSG_CAT06", "Documentary"},
    {"MSG_CAT07", "Drama"},
    {"MSG_CAT08", "Entertainment"},
    {"MSG_CAT09", "Horror"},
    {"MSG_CAT10", "Fantasy"},
    {"MSG_CAT11", "Game Show"},
    {"MSG_CAT12", "Geek"},
    {"MSG_CAT13", "Home and Garden"},
    {"MSG_CAT14", "Internet"},
    {"MSG_CAT15", "Interviews"},
    {"MSG_CAT16", "Movies"},
    {"MSG_CAT17", "Mini-series"},
    {"MSG_CAT18", "Music"},
    {"MSG_CAT19", "Nature"},
    {"MSG_CAT20", "Reality"},
    {"MSG_CAT21", "Science-Fiction"},
    {"MSG_CAT22", "Shows"},
    {"MSG_CAT23", "Silent"},
    {"MSG_CAT24", "Soap"},
    {"MSG_CAT25", "Special Interest"},
    {"MSG_CAT26", "Sport"},
    {"MSG_CAT27", "Talk Show"},
    {"MSG_CAT28", "Trailers"},
    {"MSG_CAT29", "Technology"},
    {"MSG_CAT30", "Vampire"},
    {"MSG_CAT31", "Video Games"},
    {"MSG_CAT32", "Vintage"},
    {"MSG_SHOWALL", "None - Show All"},
    {"MSG_EPISODES01", "No videos could be loaded.  Check back later or perform an update.  We will monitor this channel and remove it if the videos are removed permanently."},
    {"MSG_EPISODES02", "No videos found"},
    {"MSG_EPISODES03", "The page of this source could not be loaded.  Check your connection and try again later."},
    {"MSG_FIND01", "Looking for the video... Press Esc to stop."},
    {"MSG_PLAY01", "This video could not be played. The address may be wrong, the server may not answer, or the format is not supported."},
    {"MSG_PLAY02", "The playlist could not be loaded."},
    {"MSG_PLAY03", "The playlist holds no address that can be played."},
    {"MSG_PLAY04", "This page could not be opened. The address may be wrong or the server may not answer."},
    {"MSG_PLAY05", "This address cannot be played here. Only web and stream addresses (http, https, rtsp, rtmp, mms) are opened."},
    {"MSG_NOPLAYER01", "This source cannot be played: it is marked neither as a video nor as a web page."},
    {"MSG_MOVIE01", "The video's server did not answer in time. Please try again later."},
    {"MSG_MOVIE02", "Connecting to the video... Press Esc to stop."},
    {"MSG_MOVIE03", "This source has sound only, and this computer has no sound output. Connect speakers or headphones and try again."},
    {"MSG_EXPORT02", "The channel database %1 could not be read, so nothing was exported."},
    {"MSG_WAIT01", "Waiting for %1... Press Esc to stop."},
    {"MSG_WAIT02", "Cancelled."},
};
} // namespace

// Fills "<%1>%2</%1>\n" once per row, with the key as %1 (used twice) and the text as %2. For
// example, {"MSG_YES", "Yes"} gives "<MSG_YES>Yes</MSG_YES>\n". The two-argument arg() replaces
// markers in a single pass, so a "%1" inside a text such as MSG_WAIT01 is not filled again.
QString setMessagesLocal()
{
    QString text;
    // Iterates over the array of pairs directly. An empty table would give an empty string.
    for (const auto& m : kMessages)
        text += QStringLiteral("<%1>%2</%1>\n").arg(QLatin1String(m[0]), QLatin1String(m[1]));
    return text;
}

} // namespace modProgramSpecific

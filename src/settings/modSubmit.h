#pragma once
// The two requests the add-content window sends to the channel-database service: a page
// suggestion and a channel submission, their value escaping and the reply they get.
#include "net/modUsefulFunctions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace channeldb {
struct ChannelRow;
struct FeedRow;
} // namespace channeldb

namespace modSubmit {

// A query value as the service reads it: its bracket codes for the characters that would break
// its own parsing (double quote and apostrophe "[AP]", "?" "[Q]", "&" "[A]", ":" "[C]", "/" "[S]",
// "=" "[E]", "#" "[LB]"), then with lineEndsToBR every line end as "<BR>", then percent-encoded, so
// a blank goes out as "%20" and every other character arrives at the service exactly as typed.
QByteArray escapeValue(const QString& value, bool lineEndsToBR);

// The service's base address joined with "/asp/sendSuggestion.asp?url=…&descr=…".
QString suggestionAddress(const QString& base, const QString& pageUrl, const QString& description);

// A channel kind of the add-content window (index of its radio button 0..4).
struct ChannelKind {
    bool video = false;
    bool web = false;
    bool embed = false;
    QString type; // the channel type text the service and the channel database keep
};
// The kind of a radio index; index -1 (none chosen) gives no flags and an empty type.
ChannelKind channelKind(int index);

struct ChannelSubmission {
    QString name;
    QString type;
    QString language;
    bool video = false;
    bool web = false;
    bool embed = false;
    QString category;
    QString description;
    QString image;
    QString url;
};
// The base address joined with "/asp/sendChannelsUser.asp?" and the thirteen keys from name to url.
QString channelAddress(const QString& base, const ChannelSubmission& channel);

// A submission reply: accepted when it holds "|" and its first field is "success" (any case).
bool isAccepted(const QString& reply);
// The same for a fetch: only a whole 2xx reply can be the service's yes.
bool isAccepted(const modUsefulFunctions::FetchResult& reply);
// What a request that was not accepted tells the user, in their language: the failure line, then the
// fetch's own error text, or the service's answer (the part platform::shownReply keeps). A reply that
// is not the service's answer (an error status, a web page such as a server's error page) is named
// instead of shown. Plain text, for a box that shows it as such.
QString refusalText(const modUsefulFunctions::FetchResult& reply);
// The new channel and feed ids of an accepted channel reply (fields 2 and 3); false when either is
// not a positive whole number.
bool replyIds(const QString& reply, int* channelId, int* feedId);

// Storing an accepted channel locally: the channel and its source go into the channel database
// together (both or neither), then the channel becomes a favourite in the user database.
enum class StoreStep { None, Channel, Source, Favorite };
struct StoreResult {
    StoreStep failed = StoreStep::None; // the first step that was refused; None when all were stored
    QString error;                      // the database's own words, or why a file could not be used
    bool ok() const { return failed == StoreStep::None; }
};
StoreResult storeAcceptedChannel(const QString& dbTV, const QString& dbTVUSER, const channeldb::ChannelRow& channel,
                                 const channeldb::FeedRow& feed);
// The message for a refused step, in the user's language; empty for StoreStep::None.
QString storeFailureText(const StoreResult& result);

} // namespace modSubmit

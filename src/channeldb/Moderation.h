#pragma once
// The moderation requests to the channel-database service (verify or decline a channel or a source,
// feature a channel, change a source's region), the reset of the channel
// database and the export of its key/value table. GUI-free; the main window's moderation panel calls
// these and tells the moderator what came back.
#include "channeldb/clsVideo.h"
#include "platform/SaveFile.h"

#include <QString>
#include <optional>

class QIODevice;

namespace channeldb {

// The moderation password from the marker file: its first line without surrounding blanks, read
// from at most its first kilobyte.
QString moderationPassword(QIODevice& marker);

// Request addresses: service + path + query in the service's order; values percent-encoded.
QString validateChannelUrl(const QString& service, bool valid, int channelId, const QString& pw);
QString validateFeedUrl(const QString& service, bool valid, int feedId, const QString& pw);
QString featureChannelUrl(const QString& service, bool featured, int channelId, const QString& pw);
QString changeRegionUrl(const QString& service, int feedId, const QString& region, const QString& pw);

// The service accepted a request when the reply's first "|"-separated field is "Success" (any case).
bool isAcceptedReply(const QString& reply);

struct ModerationReply {
    bool accepted = false;  // a 2xx reply whose first field is "Success"
    bool cancelled = false; // the wait was ended before the reply (Escape, the program's end)
    QString text;           // the whole reply, or why the request failed in the user's language
};
// Blocking GET (redirect depth 0, 30 s); on the GUI thread the wait shows itself and Escape ends it.
ModerationReply moderationRequest(const QString& url);

// Region code of a row of the country box: its text before the first "-" (all of it without one).
QString regionCode(const QString& comboText);

// The automatic verification takes a channel whose Feeds array has the upper bound 1 and whose first
// source's label is one of the six trusted source names (any case).
bool isAutoVerifiable(const clsVideo& channel);

// tblData of the channel database as lines "name|value" + "\n", in the engine's order (empty for
// an empty table); nullopt when the file is missing or cannot be read as a channel database (why,
// when given, then says so in the user's words; nothing for a missing file).
std::optional<QString> adminExportText(const QString& dbTV, QString* why = nullptr);
// Where the export goes: "tempdata.txt" in the program folder.
QString adminExportPath();
// Writes the export text whole to path (replacing an earlier export). False, with a reason, when
// the file cannot be written; the result also tells a full disk.
platform::SaveResult writeAdminExport(const QString& text, const QString& path, QString* error = nullptr);

// What became of a reset.
struct ResetResult {
    enum Status {
        Done,        // a new, empty channel database is at dbTV
        NotMade,     // the new one could not be made (diskFull: no room); the old one is untouched
        NotReplaced, // it could not take the old one's place; the old one is untouched
    } status = Done;
    bool diskFull = false;
    explicit operator bool() const { return status == Done; }
};
// Makes a new, empty channel database beside dbTV and, once it is whole, puts it in the place of
// the old one (or of none).
ResetResult resetChannelDatabase(const QString& dbTV);

} // namespace channeldb

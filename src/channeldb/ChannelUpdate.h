#pragma once
// The update of the channel database from the channel-database service: the request, the reply
// parser and the applier. GUI-free; the applier runs on a worker with one connection for the run.
#include "channeldb/ChannelRows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace channeldb {

enum class UpdateVariant { Normal, BE, ER };

struct UpdateSettings {
    QString path;     // appended to the service address
    QString stampKey; // tblData key of the variant's stamp
    bool sendsJustDefs = false;
    bool sqlAddDate = true; // the add-date must be "YYYY-MM-DD HH:MM:SS" (else read leniently)
};
UpdateSettings updateSettings(UpdateVariant variant);

// The request: address + "?sUpdateDate=" + stamp (first blank made "-") + "&saleID=" + id
// [+ "&justDefs=" + justDefs]; the values percent-encoded.
QString updateRequestUrl(const QString& address, const QString& stamp, int saleID, UpdateVariant variant,
                         const QString& justDefs = QString());

// One record of the reply: its kind and its "^"-separated fields (field 0 is the tag).
struct UpdateRecord {
    enum Kind { Channel, Feed, Date, BadFlash, BadChars, SiteDefinition };
    Kind kind = Channel;
    QStringList fields;
    // Enough fields to be applied: CHANNEL 14, FEED 25, a site definition 7, the others 2.
    bool complete() const;
};
// A piece between two "<BR>": a record, or nothing (no "^", or a tag of 40 characters or more).
std::optional<UpdateRecord> parseUpdatePiece(const QString& piece);
// The pieces of a reply ("<BR>" matched ignoring letter case).
QStringList splitUpdateReply(const QString& reply);

ChannelRow channelFromRecord(const QStringList& fields, bool sqlAddDate);
FeedRow feedFromRecord(const QStringList& fields);
// The six tblData keys of a site definition, in field order.
QStringList siteDefinitionKeys(const QString& tag);

// Records stored (a DATE record counts when read; its stamp is stored at the end of a complete run).
struct UpdateCounts {
    int channels = 0;
    int feeds = 0;
    int other = 0;
    int downloaded = 0; // twice the length in characters of the service's reply; 0 when none came
};

struct UpdateResult {
    enum Status { Complete, Cancelled, DownloadFailed, DatabaseFailed };
    Status status = Complete;
    UpdateCounts counts;
    int written = 0;         // records stored
    int incomplete = 0;      // records too short to store, skipped
    int refused = 0;         // CHANNEL/FEED records whose ids are not positive whole numbers, skipped
    int failed = 0;          // records the database refused
    QStringList failures;    // the first few refusals, "Error <code>: <message>"
    QString error;           // download or database failure, for the user
    bool stampSaved = false; // the run ended complete and stored the service's new stamp
    QString stamp;           // the DATE record's value, when one was met
};

// Applies a reply to the channel database at dbTV with one connection, prepared statements and
// batched commits. cancelled() is checked after every record; progress() is called now and then
// (force: at the end). The variant's stamp is stored only when the run ends complete with every
// record stored, so the records an interrupted or partial run missed are fetched again next time.
UpdateResult applyUpdateReply(const QString& dbTV, const QString& reply, UpdateVariant variant,
                              const std::function<bool()>& cancelled = {},
                              const std::function<void(const UpdateCounts&)>& progress = {});

} // namespace channeldb

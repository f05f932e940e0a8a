#pragma once
// The update of the channel database from the channel-database service: the request, the reply
// parser and the applier. GUI-free; the applier runs on a worker with one connection for the run.
#include "app/StoreCheck.h"
#include "channeldb/ChannelRows.h"
#include "net/modUsefulFunctions.h"

#include <QList>
#include <QString>

class QIODevice;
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
// The pieces of a reply ("<BR>" matched ignoring letter case), from its first character that is
// neither a blank, a line end nor a byte-order mark.
QStringList splitUpdateReply(const QString& reply);

// Hands out the pieces of a reply one at a time, from a text or from the reply's bytes in a file,
// so that a catalogue of any size is never held in memory whole: what is held is one block of the
// file and the piece in hand. A piece may be no longer than maxRecordLength(): one that is (no
// separator for megabytes, as in a reply that unpacks to gigabytes of one character) ends the
// reading with recordTooLong() instead of filling the memory.
class UpdateReplyReader {
public:
    explicit UpdateReplyReader(const QString& reply);
    // The bytes of device from its start, decoded by charset when the platform knows it and the
    // bytes are valid in it, else as UTF-8 when they are valid UTF-8, else as Latin-1 (as the
    // fetch decodes a body). Reads the device once here to choose and to count.
    UpdateReplyReader(QIODevice* device, const QByteArray& charset);
    ~UpdateReplyReader();
    UpdateReplyReader(const UpdateReplyReader&) = delete;
    UpdateReplyReader& operator=(const UpdateReplyReader&) = delete;

    // The device could not be read; error() says why.
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The reply's length in characters (UTF-16 units, as a QString counts them).
    qint64 length() const { return m_length; }
    // The reply's size in bytes, as it was received (a text reply: its UTF-8 form).
    qint64 bytes() const { return m_bytes; }
    // A piece was longer than any record can be: the reading ended there (failed() is true too).
    bool recordTooLong() const { return m_tooLong; }
    // The most characters held at once, for the bound on memory.
    qsizetype peakHeld() const { return m_peakHeld; }
    // The longest piece taken, in characters: far beyond any real record (a feed record with its
    // scrape rules is a few kilobytes), so only a reply that is no catalogue meets it.
    static qsizetype maxRecordLength();
    static void setMaxRecordLength(qsizetype characters); // tests
    // The reply holds nothing but white space.
    bool blank() const { return m_blank; }
    // Known from the first reading, before anything is applied: the reply begins (after blanks)
    // with markup other than the separator, as an error or other page does; it holds a DATE
    // record somewhere (every update does, wherever the service puts it).
    bool startsWithMarkup() const { return m_markup; }
    bool hasDateRecord() const { return m_dateRecord; }
    // The bytes as they came on the wire, when the reply was unpacked on its way: bytes() then
    // gives these.
    void setBytesReceived(qint64 bytes) { m_bytes = bytes; }
    // The next piece, the pieces being those of splitUpdateReply(); false after the last one (the
    // text after the last "<BR>", possibly empty).
    bool next(QString* piece);

private:
    bool readMore();
    bool refuseLongPiece();

    QString m_text; // the undelivered part (a text reply), or the decoded blocks in hand
    qsizetype m_pos = 0;
    qsizetype m_searchFrom = 0;
    bool m_done = false;
    bool m_begun = false; // past the blanks before the first record
    bool m_end = false; // nothing more to decode
    QIODevice* m_device = nullptr;
    struct Decoder;
    Decoder* m_decoder = nullptr;
    QString m_error;
    qint64 m_length = 0;
    qint64 m_bytes = 0;
    bool m_blank = true;
    bool m_markup = false;
    bool m_dateRecord = false;
    bool m_tooLong = false;
    qsizetype m_peakHeld = 0;
};

ChannelRow channelFromRecord(const QStringList& fields, bool sqlAddDate);
FeedRow feedFromRecord(const QStringList& fields);
// The six tblData keys of a site definition, in field order.
QStringList siteDefinitionKeys(const QString& tag);

// Records stored (a DATE record counts once its stamp is stored, at the end of a complete run).
struct UpdateCounts {
    int channels = 0;
    int feeds = 0;
    int other = 0;
    int downloaded = 0; // bytes of the service's reply as received (packed, when it came packed)
};

// Why a download or a write failed, kept as what happened rather than as words: the progress
// window makes its words when it shows them, and again in a language loaded since.
struct UpdateCause {
    UpdateCause() = default;
    // Words from outside (the system's, a server's), shown as they came.
    UpdateCause(const QString& words) : words(words) {}
    // A fetch that brought no reply ("Connection Error" and the rest), or a reply of another status.
    static UpdateCause ofFetch(const modUsefulFunctions::FetchResult& result);
    static UpdateCause ofStore(const storeCheck::StoreError& error);

    QString words;
    std::optional<int> fetchKind; // modUsefulFunctions::FetchResult::Kind of a failed fetch
    int status = 0;               // the HTTP status of a reply that was no answer
    storeCheck::StoreError store;

    bool isEmpty() const { return words.isEmpty() && !fetchKind && store.isNull(); }
    // In the language loaded now.
    QString text() const;
};

struct UpdateResult {
    enum Status { Complete, Cancelled, DownloadFailed, DatabaseFailed };
    Status status = Complete;
    UpdateCounts counts;
    int written = 0;    // records stored
    int incomplete = 0; // records too short to store, skipped
    int refused = 0;    // CHANNEL/FEED records whose ids are not positive whole numbers, skipped
    int failed = 0;     // records the database refused
    // The first few refusals: the record ("CHANNEL 12") and why the database refused it.
    struct Refusal {
        QString record;
        UpdateCause why;
        QString text() const { return record + QStringLiteral(": ") + why.text(); }
    };
    QList<Refusal> failures;
    UpdateCause error; // download or database failure (see reason)
    // Why it failed, when it is a reason of our own (told in the user's language; error then holds
    // its detail, if any), else Detail: error is what the fetch or the database came to.
    // ReplyTooLarge: past updateReplyLimit(); RecordTooLarge: a piece past the reader's bound;
    // NotAnUpdate: an error or other page, or a reply without a DATE record (nothing applied).
    enum Reason { Detail, NotAnUpdate, NoChannelDatabase, NotKeptOnDisk, ReplyTooLarge, RecordTooLarge };
    Reason reason = Detail;
    bool stampSaved = false; // the run ended complete and stored the service's new stamp
    QString stamp;           // the DATE record's value, when one was met
};

// Applies a reply to the channel database at dbTV with one connection, prepared statements and
// batched commits. A reply that is no update (it begins with markup, or holds no DATE record) is
// refused before anything is written (DownloadFailed, NotAnUpdate). cancelled() is checked after
// every record; progress() is called now and then (force: at the end). The variant's stamp is
// stored only when the run ends complete with every record stored, so the records an interrupted
// or partial run missed are fetched again next time. A write the database file itself refuses
// (read-only, full, locked, damaged) ends the run as DatabaseFailed; a record the database
// refuses for its values is counted and the run goes on.
UpdateResult applyUpdateReply(const QString& dbTV, UpdateReplyReader& reply, UpdateVariant variant,
                              const std::function<bool()>& cancelled = {},
                              const std::function<void(const UpdateCounts&)>& progress = {});
UpdateResult applyUpdateReply(const QString& dbTV, const QString& reply, UpdateVariant variant,
                              const std::function<bool()>& cancelled = {},
                              const std::function<void(const UpdateCounts&)>& progress = {});

} // namespace channeldb

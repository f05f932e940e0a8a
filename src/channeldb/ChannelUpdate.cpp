#include "ChannelUpdate.h"

#include "ChannelRows.h"
#include "TVDatabases.h"
#include "WriteTurns.h"
#include "app/StoreCheck.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/SqlConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUrl>
#include <atomic>
#include <limits>

namespace channeldb {

namespace {

const QString kSeparator = QStringLiteral("<BR>");
const QString kDateStart = QStringLiteral("<BR>DATE^"); // a DATE record where a piece begins
constexpr int kMaxListedFailures = 10;
constexpr int kCommitEveryRecords = 5000;
constexpr qint64 kCommitEveryMs = 250;
constexpr qint64 kProgressEveryMs = 50;
// How long the run holds back at the end of a batch for a click of the window that waits for the
// write lock; the window's wait is bounded too, so this only keeps a stuck waiter from stalling it.
constexpr int kGiveWayMs = 2000;
constexpr qint64 kReadBlock = 1024 * 1024;
std::atomic<qsizetype> g_maxRecordLength{4 * 1024 * 1024};

// Errors of the database file itself rather than of one record: every further write would fail
// the same way (read-only, no room, busy, damaged), so the run stops at the first.
bool fileLevelError(const storeCheck::StoreError& error)
{
    bool known = false;
    const int code = error.code.toInt(&known);
    if (!known || code < 0)
        return false;
    switch (code & 0xff) { // extended codes too
    case 3:                // SQLITE_PERM
    case 5:                // SQLITE_BUSY
    case 6:                // SQLITE_LOCKED
    case 8:                // SQLITE_READONLY
    case 10:               // SQLITE_IOERR
    case 11:               // SQLITE_CORRUPT
    case 13:               // SQLITE_FULL
    case 14:               // SQLITE_CANTOPEN
    case 26:               // SQLITE_NOTADB
        return true;
    default:
        return false;
    }
}

bool isBlank(QStringView text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// Some servers put a line end or blanks (or a byte-order mark) before the reply; the first
// record begins after them.
bool beforeFirstRecord(QChar c)
{
    return c.isSpace() || c == QChar(0xfeff);
}

qsizetype leadingBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && beforeFirstRecord(text.at(i)))
        ++i;
    return i;
}

// What one reading of the reply's text tells before anything is applied, taken block by block:
// its length, whether it is blank, how it begins and whether a DATE record stands anywhere.
class ReplySurvey {
public:
    void take(QStringView text)
    {
        length += text.size();
        blank = blank && isBlank(text);
        if (!m_begun) {
            text = text.mid(leadingBlanks(text));
            if (text.isEmpty())
                return;
            m_begun = true;
        }
        if (m_head.size() < kHead)
            m_head += text.left(kHead - m_head.size());
        if (dateRecord)
            return;
        // A record begins the reply or follows a separator; a block may cut through either.
        const qsizetype keep = kDateStart.size() - 1;
        const QString seam = m_tail + text.left(keep).toString();
        dateRecord = seam.contains(kDateStart, Qt::CaseInsensitive) || text.contains(kDateStart, Qt::CaseInsensitive);
        m_tail = (m_tail + text.right(keep).toString()).right(keep);
    }
    // "<" and a letter, "!", "?" or "/": a tag, a declaration or a comment, but not the separator.
    bool startsWithMarkup() const
    {
        if (m_head.size() < 2 || m_head.at(0) != QLatin1Char('<') || m_head.startsWith(kSeparator, Qt::CaseInsensitive))
            return false;
        const QChar next = m_head.at(1);
        return next.isLetter() || next == QLatin1Char('!') || next == QLatin1Char('?') || next == QLatin1Char('/');
    }

    qint64 length = 0;
    bool blank = true;
    bool dateRecord = false;

private:
    static constexpr qsizetype kHead = 4; // as long as the separator
    bool m_begun = false;                 // past the blanks before the first record
    QString m_head;
    QString m_tail = kSeparator; // the reply's start counts as a separator
};

// The SQL date-time form read without the time-zone machinery of a local QDateTime, which costs a
// file lookup per call; any other text goes through the shared conversion.
QDateTime readSqlAddDate(const QString& text)
{
    auto digits = [&text](int from, int count, int* out) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (!c.isDigit())
                return false;
            v = v * 10 + c.digitValue();
        }
        *out = v;
        return true;
    };
    int y, mo, d, h, mi, s;
    if (text.size() == 19 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
        text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':') &&
        digits(0, 4, &y) && digits(5, 2, &mo) && digits(8, 2, &d) && digits(11, 2, &h) && digits(14, 2, &mi) &&
        digits(17, 2, &s)) {
        const QDate date(y, mo, d);
        const QTime time(h, mi, s);
        return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
    }
    return modUsefulFunctions::sqlDate(text);
}

QString field(const QStringList& f, int i)
{
    return i < f.size() ? f.at(i) : QString();
}

// An id the service sends is a positive whole number; anything else would land on row 0.
bool isRowId(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 10)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const qlonglong v = t.toLongLong();
    return v > 0 && v <= std::numeric_limits<int>::max();
}

} // namespace

UpdateSettings updateSettings(UpdateVariant variant)
{
    switch (variant) {
    case UpdateVariant::BE:
        return {QStringLiteral("/asp/getupdateBE.asp"), QStringLiteral("UpdateDateBE"), true, false};
    case UpdateVariant::ER:
        return {QStringLiteral("/asp/getupdateER.asp"), QStringLiteral("UpdateDateER"), false, false};
    case UpdateVariant::Normal:
        break;
    }
    return {QStringLiteral("/asp/getupdate2.asp"), QStringLiteral("UpdateDate"), false, true};
}

QString updateRequestUrl(const QString& address, const QString& stamp, int saleID, UpdateVariant variant,
                         const QString& justDefs)
{
    QString sent = stamp;
    const qsizetype blank = sent.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        sent[blank] = QLatin1Char('-');
    QString url = address + QStringLiteral("?sUpdateDate=") + QString::fromLatin1(QUrl::toPercentEncoding(sent)) +
                  QStringLiteral("&saleID=") + QString::number(saleID);
    if (updateSettings(variant).sendsJustDefs)
        url += QStringLiteral("&justDefs=") + QString::fromLatin1(QUrl::toPercentEncoding(justDefs));
    return url;
}

bool UpdateRecord::complete() const
{
    switch (kind) {
    case Channel:
        return fields.size() >= 14;
    case Feed:
        return fields.size() >= 25;
    case SiteDefinition:
        return fields.size() >= 7;
    case Date:
    case BadFlash:
    case BadChars:
        break;
    }
    return fields.size() >= 2;
}

std::optional<UpdateRecord> parseUpdatePiece(const QString& piece)
{
    if (!piece.contains(QLatin1Char('^')))
        return std::nullopt;
    UpdateRecord r;
    r.fields = piece.split(QLatin1Char('^'));
    const QString& tag = r.fields.first();
    auto is = [&tag](const char* word) { return tag.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("CHANNEL"))
        r.kind = UpdateRecord::Channel;
    else if (is("FEED"))
        r.kind = UpdateRecord::Feed;
    else if (is("DATE"))
        r.kind = UpdateRecord::Date;
    else if (is("BADFLASH"))
        r.kind = UpdateRecord::BadFlash;
    else if (is("BADCHARS"))
        r.kind = UpdateRecord::BadChars;
    else if (tag.size() < 40)
        r.kind = UpdateRecord::SiteDefinition;
    else
        return std::nullopt;
    return r;
}

QStringList splitUpdateReply(const QString& reply)
{
    return reply.mid(leadingBlanks(reply)).split(kSeparator, Qt::KeepEmptyParts, Qt::CaseInsensitive);
}

// A decoder that can tell whether the bytes so far ended inside a character.
struct UpdateReplyReader::Decoder : QStringDecoder {
    using QStringDecoder::QStringDecoder;
    bool midCharacter() const { return state.remainingChars != 0; }
};

qsizetype UpdateReplyReader::maxRecordLength()
{
    return g_maxRecordLength.load();
}

void UpdateReplyReader::setMaxRecordLength(qsizetype characters)
{
    g_maxRecordLength = characters;
}

UpdateReplyReader::UpdateReplyReader(const QString& reply)
    : m_text(reply), m_end(true), m_length(reply.size()), m_bytes(reply.toUtf8().size()), m_peakHeld(reply.size())
{
    ReplySurvey survey;
    survey.take(reply);
    m_blank = survey.blank;
    m_markup = survey.startsWithMarkup();
    m_dateRecord = survey.dateRecord;
}

UpdateReplyReader::UpdateReplyReader(QIODevice* device, const QByteArray& charset) : m_device(device)
{
    // Which decoding reads the whole reply without an error, and how long it is then.
    QList<QByteArray> names;
    if (!charset.isEmpty())
        names << charset;
    names << QByteArrayLiteral("UTF-8");
    ReplySurvey survey;
    for (const QByteArray& name : names) {
        Decoder decoder(name.constData());
        if (!decoder.isValid() || !device->seek(0))
            continue;
        survey = ReplySurvey();
        bool readFailed = false;
        while (!decoder.hasError()) {
            const QByteArray block = device->read(kReadBlock);
            if (block.isEmpty()) {
                readFailed = !device->atEnd();
                break;
            }
            survey.take(QString(decoder.decode(block)));
        }
        if (readFailed) {
            m_error = device->errorString();
            return;
        }
        if (!decoder.hasError() && !decoder.midCharacter()) {
            m_decoder = new Decoder(name.constData());
            break;
        }
    }
    if (!m_decoder) {
        // Latin-1 keeps every byte: one character each.
        m_decoder = new Decoder(QStringDecoder::Latin1);
        survey = ReplySurvey();
        if (!device->seek(0)) {
            m_error = device->errorString();
            return;
        }
        for (QByteArray block = device->read(kReadBlock); !block.isEmpty(); block = device->read(kReadBlock))
            survey.take(QString::fromLatin1(block));
        if (!device->atEnd()) {
            m_error = device->errorString();
            return;
        }
    }
    m_length = survey.length;
    m_blank = survey.blank;
    m_markup = survey.startsWithMarkup();
    m_dateRecord = survey.dateRecord;
    m_bytes = device->size();
    if (!device->seek(0))
        m_error = device->errorString();
}

UpdateReplyReader::~UpdateReplyReader()
{
    delete m_decoder;
}

bool UpdateReplyReader::readMore()
{
    if (m_end || !m_device)
        return false;
    const QByteArray block = m_device->read(kReadBlock);
    if (block.isEmpty()) {
        m_end = true;
        if (!m_device->atEnd() && m_error.isEmpty())
            m_error = m_device->errorString();
        return false;
    }
    // Keep only what is not handed out yet, so the text in hand stays about one block.
    if (m_pos > 0) {
        m_text.remove(0, m_pos);
        m_searchFrom -= m_pos;
        m_pos = 0;
    }
    m_text += m_decoder->decode(block);
    m_peakHeld = qMax(m_peakHeld, m_text.size());
    return true;
}

bool UpdateReplyReader::refuseLongPiece()
{
    m_tooLong = true;
    m_done = true;
    m_error = QStringLiteral("a record is longer than %1 characters").arg(maxRecordLength());
    m_text.clear();
    m_text.squeeze();
    m_pos = m_searchFrom = 0;
    return false;
}

bool UpdateReplyReader::next(QString* piece)
{
    if (m_done)
        return false;
    if (!m_begun) {
        do
            m_pos += leadingBlanks(QStringView(m_text).mid(m_pos));
        while (m_pos == m_text.size() && readMore());
        m_searchFrom = m_pos;
        m_begun = true;
    }
    for (;;) {
        const qsizetype at = m_text.indexOf(kSeparator, qMax(m_pos, m_searchFrom), Qt::CaseInsensitive);
        if (at >= 0) {
            if (at - m_pos > maxRecordLength())
                return refuseLongPiece();
            *piece = m_text.mid(m_pos, at - m_pos);
            m_pos = at + kSeparator.size();
            m_searchFrom = m_pos;
            return true;
        }
        // No record is this long: stop before the piece in hand fills the memory.
        if (m_text.size() - m_pos > maxRecordLength())
            return refuseLongPiece();
        // A separator may begin in the last few characters and end in the next block.
        m_searchFrom = qMax(m_pos, m_text.size() - (kSeparator.size() - 1));
        if (!readMore())
            break;
    }
    if (m_text.size() - m_pos > maxRecordLength())
        return refuseLongPiece();
    *piece = m_text.mid(m_pos);
    m_text.clear();
    m_pos = m_searchFrom = 0;
    m_done = true;
    return true;
}

ChannelRow channelFromRecord(const QStringList& f, bool sqlAddDate)
{
    using modUsefulFunctions::cInt;
    ChannelRow r;
    r.channel_id = cInt(field(f, 1));
    r.channel_name = field(f, 2);
    r.channel_type = field(f, 3);
    r.channel_language = field(f, 4);
    r.channel_favorites = cInt(field(f, 5));
    r.channel_rating = cInt(field(f, 6));
    r.channel_adddate = sqlAddDate ? readSqlAddDate(field(f, 7)) : modUsefulFunctions::cDate(field(f, 7));
    r.channel_featured = modUsefulFunctions::cBool(field(f, 8));
    r.channel_category = field(f, 9);
    r.channel_notes = field(f, 10);
    r.channel_votes = cInt(field(f, 11));
    r.channel_image = field(f, 12);
    r.channel_offline = modUsefulFunctions::cBool(field(f, 13));
    r.channel_favorite = false; // the user's favourites are copied in after the run
    return r;
}

FeedRow feedFromRecord(const QStringList& f)
{
    using modUsefulFunctions::cInt;
    FeedRow r;
    r.feed_id = cInt(field(f, 1));
    r.channel_id = cInt(field(f, 2));
    r.feed_url = field(f, 3);
    r.feed_source = field(f, 4);
    r.feed_offline = modUsefulFunctions::cBool(field(f, 5));
    r.feed_video = modUsefulFunctions::cBool(field(f, 6));
    r.feed_web = modUsefulFunctions::cBool(field(f, 7));
    r.feed_embed = modUsefulFunctions::cBool(field(f, 8));
    r.feed_list = modUsefulFunctions::cBool(field(f, 9));
    r.feed_list_ident = field(f, 10);
    r.feed_catURL = field(f, 11);
    r.feed_VideoURL = field(f, 12);
    r.feed_searchURL = field(f, 13);
    r.feed_QuerySearch = field(f, 14);
    r.feed_InputCat = modUsefulFunctions::cBool(field(f, 15));
    r.feed_InputSearch = modUsefulFunctions::cBool(field(f, 16));
    r.feed_fileIdent = field(f, 17);
    r.feed_nameIdent = field(f, 18);
    r.feed_catList = field(f, 19);
    r.feed_pagetype = field(f, 20);
    r.feed_descrIdent = field(f, 21);
    r.feed_imageIdent = field(f, 22);
    r.feed_locale = field(f, 23);
    r.feed_noembed = modUsefulFunctions::cBool(field(f, 24));
    return r;
}

QStringList siteDefinitionKeys(const QString& tag)
{
    const QString site = tag.toLower();
    return {site + QStringLiteral("_videoURL"),   site + QStringLiteral("_fileIdent"),
            site + QStringLiteral("_nameIdent"),  site + QStringLiteral("_pageType"),
            site + QStringLiteral("_descrIdent"), site + QStringLiteral("_imageIdent")};
}

UpdateCause UpdateCause::ofFetch(const modUsefulFunctions::FetchResult& result)
{
    UpdateCause cause;
    if (result.kind == modUsefulFunctions::FetchResult::Body)
        cause.status = result.status;
    else
        cause.fetchKind = int(result.kind);
    return cause;
}

UpdateCause UpdateCause::ofStore(const storeCheck::StoreError& error)
{
    UpdateCause cause;
    cause.store = error;
    return cause;
}

QString UpdateCause::text() const
{
    if (!store.isNull())
        return store.text();
    if (fetchKind) {
        modUsefulFunctions::FetchResult failed;
        failed.kind = modUsefulFunctions::FetchResult::Kind(*fetchKind);
        return modLanguages::fetchErrorText(failed);
    }
    if (status != 0)
        return QStringLiteral("HTTP %1").arg(status);
    return words;
}

UpdateResult applyUpdateReply(const QString& dbTV, const QString& reply, UpdateVariant variant,
                              const std::function<bool()>& cancelled,
                              const std::function<void(const UpdateCounts&)>& progress)
{
    UpdateReplyReader reader(reply);
    return applyUpdateReply(dbTV, reader, variant, cancelled, progress);
}

UpdateResult applyUpdateReply(const QString& dbTV, UpdateReplyReader& reply, UpdateVariant variant,
                              const std::function<bool()>& cancelled,
                              const std::function<void(const UpdateCounts&)>& progress)
{
    const UpdateSettings settings = updateSettings(variant);
    UpdateResult result;
    result.counts.downloaded = int(qMin<qint64>(reply.bytes(), std::numeric_limits<int>::max()));

    // An error or other page, or text without the stamp every update carries: known from the first
    // reading, so nothing of it is written (its stray "^" pieces would be taken for records).
    if (!reply.failed() && (reply.startsWithMarkup() || !reply.hasDateRecord())) {
        result.status = UpdateResult::DownloadFailed;
        result.reason = UpdateResult::NotAnUpdate;
        return result;
    }
    if (dbTV.isEmpty() || !QFile::exists(dbTV)) {
        result.status = UpdateResult::DatabaseFailed;
        result.reason = UpdateResult::NoChannelDatabase;
        return result;
    }
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen()) {
        result.status = UpdateResult::DatabaseFailed;
        result.error = UpdateCause::ofStore(storeCheck::errorOf(conn));
        return result;
    }
    QSqlDatabase db = conn.database();
    ensureChannelIndexes(db);
    // Each batch takes the write lock at its start: a deferred one that reads first could be refused
    // its write because a click of the window committed in between (the write-ahead log's snapshot
    // rule), and would end the run.
    QSqlQuery begin(db);
    const auto beginBatch = [&begin] { return begin.exec(QStringLiteral("BEGIN IMMEDIATE")); };
    if (!beginBatch()) {
        result.status = UpdateResult::DatabaseFailed;
        result.error = UpdateCause::ofStore(storeCheck::errorOf(begin.lastError(), begin.driver()));
        return result;
    }

    std::optional<QString> newStamp;
    bool stopped = false;
    bool commitFailed = false;
    UpdateCause fileError; // the database file refused a write, or the reply could not be read back
    // What the last commit made lasting: a batch that cannot be committed is not counted.
    UpdateCounts committedCounts;
    int committedWritten = 0;
    {
        RowWriter writer(db);
        QElapsedTimer sinceCommit, sinceProgress;
        sinceCommit.start();
        sinceProgress.start();
        int sinceCommitRecords = 0;

        auto stored = [&result](int& counter) {
            ++counter;
            ++result.written;
        };
        auto refuse = [&result, &fileError](const QString& what, const storeCheck::StoreError& error) {
            if (fileLevelError(error)) {
                fileError = UpdateCause::ofStore(error);
                return;
            }
            ++result.failed;
            if (result.failures.size() < kMaxListedFailures)
                result.failures << UpdateResult::Refusal{what, UpdateCause::ofStore(error)};
        };

        QString piece;
        while (reply.next(&piece)) {
            const std::optional<UpdateRecord> rec = parseUpdatePiece(piece);

            if (rec) {
                storeCheck::StoreError error;
                const QStringList& f = rec->fields;
                const QString what = f.first() + QLatin1Char(' ') + field(f, 1).left(40);
                // The counters show what was stored; what was skipped or refused is counted apart.
                switch (rec->kind) {
                case UpdateRecord::Channel:
                    if (!rec->complete())
                        ++result.incomplete;
                    else if (!isRowId(f.at(1)))
                        ++result.refused;
                    else if (writer.writeChannel(channelFromRecord(f, settings.sqlAddDate), &error))
                        stored(result.counts.channels);
                    else
                        refuse(what, error);
                    break;
                case UpdateRecord::Feed:
                    if (!rec->complete())
                        ++result.incomplete;
                    else if (!isRowId(f.at(1)) || !isRowId(f.at(2)))
                        ++result.refused;
                    else if (writer.writeFeed(feedFromRecord(f), &error))
                        stored(result.counts.feeds);
                    else
                        refuse(what, error);
                    break;
                case UpdateRecord::Date:
                    // Taken now, stored (and counted) at the end when the run is complete.
                    newStamp = f.at(1);
                    break;
                case UpdateRecord::BadFlash:
                case UpdateRecord::BadChars:
                    if (writer.writeData(rec->kind == UpdateRecord::BadFlash ? QStringLiteral("BADFLASH")
                                                                             : QStringLiteral("BADCHARS"),
                                         f.at(1), &error))
                        stored(result.counts.other);
                    else
                        refuse(what, error);
                    break;
                case UpdateRecord::SiteDefinition: {
                    if (!rec->complete()) {
                        ++result.incomplete;
                        break;
                    }
                    const QStringList keys = siteDefinitionKeys(f.first());
                    bool ok = true;
                    for (int i = 0; i < keys.size() && ok; ++i)
                        ok = writer.writeData(keys.at(i), f.at(i + 1), &error);
                    if (ok)
                        stored(result.counts.other);
                    else
                        refuse(what, error);
                    break;
                }
                }
                ++sinceCommitRecords;
            }

            if (!fileError.isEmpty())
                break;
            if (cancelled && cancelled()) {
                stopped = true;
                break;
            }
            // Commit in batches so the loaders can read between them and a cancel keeps its work.
            if (sinceCommitRecords >= kCommitEveryRecords || sinceCommit.elapsed() >= kCommitEveryMs) {
                if (!db.commit()) {
                    commitFailed = true;
                    break;
                }
                committedCounts = result.counts;
                committedWritten = result.written;
                // The lock is taken again at once: a click waiting for it gets its turn now.
                giveWayToWaitingWriters(dbTV, kGiveWayMs, cancelled);
                if (!beginBatch()) {
                    commitFailed = true;
                    break;
                }
                sinceCommitRecords = 0;
                sinceCommit.restart();
            }
            if (progress && sinceProgress.elapsed() >= kProgressEveryMs) {
                progress(result.counts);
                sinceProgress.restart();
            }
        }

        if (reply.failed() && !reply.recordTooLong() && fileError.isEmpty())
            fileError = reply.error();
        if (!stopped && !commitFailed && fileError.isEmpty() && !reply.failed() && result.failed == 0 &&
            result.incomplete == 0 && result.refused == 0 && newStamp) {
            storeCheck::StoreError error;
            result.stampSaved = writer.writeData(settings.stampKey, *newStamp, &error);
            if (result.stampSaved)
                ++result.counts.other;
            else
                refuse(settings.stampKey, error);
        }
    }
    if (newStamp)
        result.stamp = *newStamp;
    auto undoBatch = [&] {
        db.rollback();
        result.counts.channels = committedCounts.channels;
        result.counts.feeds = committedCounts.feeds;
        result.counts.other = committedCounts.other;
        result.written = committedWritten;
        result.stampSaved = false;
    };
    if (!fileError.isEmpty()) {
        // The run stops here; what was stored before it is kept, the stamp does not move.
        if (!db.commit())
            undoBatch();
        result.stampSaved = false;
        result.error = fileError;
        result.status = UpdateResult::DatabaseFailed;
    } else if (commitFailed || !db.commit()) {
        result.error = UpdateCause::ofStore(storeCheck::errorOf(db.lastError(), db.driver()));
        undoBatch();
        result.status = UpdateResult::DatabaseFailed;
    } else if (stopped) {
        result.status = UpdateResult::Cancelled;
    } else if (reply.recordTooLong()) {
        // No catalogue goes on like this: what came before it is kept, the stamp stays.
        result.status = UpdateResult::DownloadFailed;
        result.reason = UpdateResult::RecordTooLarge;
    }
    if (progress)
        progress(result.counts);
    return result;
}

} // namespace channeldb

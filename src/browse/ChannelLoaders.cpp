#include "browse/ChannelLoaders.h"

#include "app/StoreCheck.h"
#include "browse/ChannelQueries.h"
#include "channeldb/ChannelRows.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UserRatings.h"
#include "channeldb/modTV_db.h"
#include "feeds/modNameCleaning.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/SqlConnection.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace browse {

namespace {

storeCheck::StoreError readError(const QSqlQuery& q)
{
    return storeCheck::errorOf(q.lastError(), q.driver());
}

// tblData of a database as getData would answer it, key by key: the first row of a name wins.
// Nothing when the file is missing or cannot be read; error then says why (nothing for a missing file).
std::optional<QHash<QString, QString>> readDataTable(const QString& path, storeCheck::StoreError* error)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen()) {
        *error = storeCheck::errorOf(conn);
        return std::nullopt;
    }
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select name,value from tblData"))) {
        *error = readError(q);
        return std::nullopt;
    }
    QHash<QString, QString> data;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!data.contains(name))
            data.insert(name, q.value(1).toString());
    }
    // A read that broke off part way would clean names and fill rules from half a table.
    if (q.lastError().isValid()) {
        *error = readError(q);
        return std::nullopt;
    }
    return data;
}

// What one load reads once and consults per row.
class LoadContext {
public:
    LoadContext(const QString& dbTV, const QString& dbTVUSER)
        : m_dbTVUSER(dbTVUSER), m_tvData(readDataTable(dbTV, &m_tvDataError)),
          m_userData(readDataTable(dbTVUSER, &m_seenError)),
          m_marks(channeldb::readAllUserMarks(dbTVUSER, &m_marksError))
    {
        if (m_tvData)
            m_badChars = modNameCleaning::BadChars::parse(m_tvData->value(QStringLiteral("BADCHARS")));
    }

    // fixNames2 with the list of this load. A pair whose first character (in any letter case)
    // is not in the text cannot match, which most names show with one quick scan.
    QString clean(const QString& text) const
    {
        QString out = text;
        for (const auto& [from, to] : m_badChars.pairs()) {
            const QChar first = from.at(0);
            if (first.toLower() == first.toUpper() && !out.contains(first))
                continue;
            out = modUsefulFunctions::replaceText(out, from, to);
        }
        return out;
    }

    // getTVDBData(key, "")
    QString tvData(const QString& key) const
    {
        return m_tvData ? m_tvData->value(channeldb::fixTVData(key)) : QString();
    }

    // getTVUserData(name, "0") = "0"; a missing user database marks nothing.
    bool unseen(const QString& name) const
    {
        return m_userData && m_userData->value(channeldb::fixTVData(name), QStringLiteral("0")) == QLatin1String("0");
    }

    bool isFavorite(int id) { return favoriteIds().contains(id); }
    // The channels the user's own store marks as favourites, read once per load.
    const QSet<int>& favoriteIds()
    {
        if (!m_favorites)
            m_favorites = modTV::favoriteChannelIds(m_dbTVUSER, &m_favoritesError);
        return *m_favorites;
    }
    // The end of a load: a failed read of the channel database makes no list of the view; one of
    // the user's own data leaves the list, told as what of it could not be read.
    void tellFailures(LoadResult& result) const
    {
        if (result.error.isNull() && !m_tvDataError.isNull())
            result.error = m_tvDataError;
        if (!result.error.isNull())
            return;
        const storeCheck::StoreError& marks = m_marksError.isNull() ? m_favoritesError : m_marksError;
        if (marks.isNull() && m_seenError.isNull())
            return;
        result.error = marks.isNull() ? m_seenError : marks;
        result.unread = m_seenError.isNull() ? Unread::Marks : marks.isNull() ? Unread::Seen : Unread::MarksAndSeen;
    }

    // Appends the channel's row to the rows; the array follows them (arrayFromRows).
    void list(clsVideoPtr cam, LoadResult& result) const
    {
        result.rows.append(row(std::move(cam), int(result.rows.size())));
    }

    ListedCam row(clsVideoPtr cam, int tag) const
    {
        // The user's own store is the record of their marks. The channel list's copy of them may
        // still be the previous user's (a switch while an update holds the list), so it counts
        // only when the user's store cannot be read.
        if (m_marks) {
            const channeldb::UserMarks marks = m_marks->value(cam->id);
            cam->Favorite = marks.favorite;
            cam->MyRating = marks.rating;
        }
        ListedCam r;
        r.bold = unseen(cam->Name);
        r.name = clean(cam->Name);
        r.cam = std::move(cam);
        r.tag = tag;
        return r;
    }

    // Types, categories and languages repeat across thousands of channels: one copy each.
    QString shared(const QString& text)
    {
        if (text.isEmpty())
            return QString();
        const auto it = m_texts.constFind(text);
        if (it != m_texts.cend())
            return *it;
        m_texts.insert(text);
        return text;
    }

private:
    QString m_dbTVUSER;
    storeCheck::StoreError m_tvDataError;
    storeCheck::StoreError m_seenError;  // the seen markers (tblData of the user's store)
    storeCheck::StoreError m_marksError; // the favourites and ratings
    std::optional<QHash<QString, QString>> m_tvData;
    std::optional<QHash<QString, QString>> m_userData;
    std::optional<QSet<int>> m_favorites;
    storeCheck::StoreError m_favoritesError;
    std::optional<QHash<int, channeldb::UserMarks>> m_marks;
    modNameCleaning::BadChars m_badChars;
    QSet<QString> m_texts;
};

// A boolean column as sqlBool reads it, without going through text for the usual integers.
bool flag(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::Int:
        return v.toInt() != 0;
    default:
        return channeldb::sqlBool(v);
    }
}

// Column positions of a result, looked up once per statement (names match in any letter case).
class Columns {
public:
    Columns(const QSqlRecord& r, std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            m_index.append({n, r.indexOf(QLatin1String(n))});
    }
    QVariant operator()(const QSqlQuery& q, const char* name) const
    {
        // Names are the literals below, so pointer identity finds them without building strings.
        for (const auto& [n, i] : m_index)
            if (n == name)
                return i < 0 ? QVariant() : q.value(i);
        return {};
    }

private:
    QList<std::pair<const char*, int>> m_index;
};

const char* const cId = "channel_id";
const char* const cName = "channel_name";
const char* const cType = "channel_type";
const char* const cCategory = "channel_category";
const char* const cLanguage = "channel_language";
const char* const cFavorites = "channel_favorites";
const char* const cRating = "channel_rating";
const char* const cFeatured = "channel_featured";
const char* const cNotes = "channel_notes";
const char* const cVotes = "channel_votes";
const char* const cImage = "channel_image";
const char* const cFavorite = "channel_favorite";
const char* const cMyRating = "channel_myrating";
const char* const cOffline = "channel_offline";
const std::initializer_list<const char*> kChannelColumns = {cId,        cName,     cType,     cCategory, cLanguage,
                                                            cFavorites, cRating,   cFeatured, cNotes,    cVotes,
                                                            cImage,     cFavorite, cMyRating, cOffline};

const char* const fId = "feed_id";
const char* const fUrl = "feed_url";
const char* const fSource = "feed_source";
const char* const fOffline = "feed_offline";
const char* const fVideo = "feed_video";
const char* const fWeb = "feed_web";
const char* const fEmbed = "feed_embed";
const char* const fList = "feed_list";
const char* const fListIdent = "feed_list_ident";
const char* const fCatList = "feed_catList";
const char* const fCatURL = "feed_catURL";
const char* const fFileIdent = "feed_fileIdent";
const char* const fInputCat = "feed_InputCat";
const char* const fInputSearch = "feed_InputSearch";
const char* const fNameIdent = "feed_nameIdent";
const char* const fPageType = "feed_pageType";
const char* const fSearchURL = "feed_searchURL";
const char* const fVideoURL = "feed_videoURL";
const char* const fDescrIdent = "feed_descrIdent";
const char* const fQuerySearch = "feed_QuerySearch";
const char* const fLocale = "feed_locale";
const char* const fNoEmbed = "feed_noembed";
const char* const fImageIdent = "feed_imageident";
const std::initializer_list<const char*> kFeedColumns = {
    fId,        fUrl,      fSource,     fOffline,     fVideo,    fWeb,         fEmbed,     fList,
    fListIdent, fCatList,  fCatURL,     fFileIdent,   fInputCat, fInputSearch, fNameIdent, fPageType,
    fSearchURL, fVideoURL, fDescrIdent, fQuerySearch, fLocale,   fNoEmbed,     fImageIdent};

clsVideoPtr channelFromRow(const QSqlQuery& q, const Columns& c, LoadContext& ctx)
{
    auto cam = std::make_shared<clsVideo>();
    cam->id = c(q, cId).toInt();
    cam->Name = ctx.clean(c(q, cName).toString());
    cam->Type = ctx.shared(c(q, cType).toString());
    cam->Category = ctx.shared(c(q, cCategory).toString());
    cam->Language = ctx.shared(c(q, cLanguage).toString());
    cam->Favorites = c(q, cFavorites).toInt();
    cam->TotalRating = c(q, cRating).toInt();
    cam->Featured = channeldb::sqlBool(c(q, cFeatured));
    cam->Description = ctx.clean(c(q, cNotes).toString());
    cam->TotalVotes = c(q, cVotes).toInt();
    cam->ImageURL = c(q, cImage).toString();
    cam->Favorite = channeldb::sqlBool(c(q, cFavorite));
    cam->MyRating = c(q, cMyRating).toInt();
    return cam;
}

clsFeedPtr fullFeedFromRow(const QSqlQuery& q, const Columns& c, const QString& channelName, const LoadContext& ctx)
{
    auto f = std::make_shared<clsFeed>();
    f->Name = channelName;
    f->id = c(q, fId).toInt();
    f->URL = c(q, fUrl).toString();
    f->Source = c(q, fSource).toString();
    f->Video = channeldb::sqlBool(c(q, fVideo));
    f->Web = channeldb::sqlBool(c(q, fWeb));
    f->Embed = channeldb::sqlBool(c(q, fEmbed));
    f->encodeUrlBlanks();
    f->List = channeldb::sqlBool(c(q, fList));
    f->ListIdent = c(q, fListIdent).toString();
    f->CatList = c(q, fCatList).toString();
    f->CatURL = c(q, fCatURL).toString();
    f->FileIdent = c(q, fFileIdent).toString();
    f->InputCat = channeldb::sqlBool(c(q, fInputCat));
    f->InputSearch = channeldb::sqlBool(c(q, fInputSearch));
    f->NameIdent = c(q, fNameIdent).toString();
    f->pageType = c(q, fPageType).toString();
    f->SearchURL = c(q, fSearchURL).toString();
    f->VideoURL = c(q, fVideoURL).toString();
    f->DescrIdent = c(q, fDescrIdent).toString();
    f->QuerySearch = c(q, fQuerySearch).toString();
    f->Locale = c(q, fLocale).toString();
    f->NoEmbed = channeldb::sqlBool(c(q, fNoEmbed));
    f->ImageIdent = c(q, fImageIdent).toString();
    if (f->List) {
        const QString site = f->ListIdent.toLower();
        f->VideoURL = ctx.tvData(site + QStringLiteral("_videoURL"));
        f->FileIdent = ctx.tvData(site + QStringLiteral("_fileIdent"));
        f->NameIdent = ctx.tvData(site + QStringLiteral("_nameIdent"));
        f->pageType = ctx.tvData(site + QStringLiteral("_pageType"));
        f->DescrIdent = ctx.tvData(site + QStringLiteral("_descrIdent"));
        f->ImageIdent = ctx.tvData(site + QStringLiteral("_imageIdent"));
    }
    return f;
}

// A large page cache for this one connection: a load jumps between the channel rows and the
// feed index, and a database of 200,000 channels no longer fits the default cache.
void tuneForReading(const platform::SqlConnection& conn)
{
    QSqlQuery pragma(conn.database());
    pragma.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    pragma.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
}

// The channel array of a load: the rows' records, in row order (one allocation, no regrowth).
void arrayFromRows(LoadResult& result)
{
    result.cams.reserve(result.rows.size());
    for (const ListedCam& r : std::as_const(result.rows))
        result.cams.append(r.cam);
}

bool isCancelled(const CancelCheck& cancelled)
{
    return cancelled && cancelled();
}

// Walks the channel rows of `q` and the feeds of each; `keep` judges one online feed row and
// returns the record to keep, or null. Channels without a kept feed are dropped.
template <typename KeepFeed, typename KeepChannel>
void walkChannels(QSqlQuery& q, QSqlQuery& feeds, LoadContext& ctx, LoadResult& result, const CancelCheck& cancelled,
                  KeepFeed keep, KeepChannel keepChannel)
{
    const Columns cc(q.record(), kChannelColumns);
    std::optional<Columns> fc;
    while (q.next()) {
        if (isCancelled(cancelled)) {
            result.cancelled = true;
            return;
        }
        if (channeldb::sqlBool(cc(q, cOffline)))
            continue;
        clsVideoPtr cam = channelFromRow(q, cc, ctx);
        cam->Rating = clsVideo::ratingOf(cam->TotalRating, cam->TotalVotes);
        QList<clsFeedPtr> kept;
        int rows = 0;
        feeds.bindValue(0, cam->id);
        // Sources that cannot be read (a damaged page) end the walk: the list is not whole, and
        // the channels read before stay, as when the channel rows break off.
        if (!feeds.exec()) {
            result.error = readError(feeds);
            return;
        }
        if (!fc)
            fc.emplace(feeds.record(), kFeedColumns);
        while (feeds.next()) {
            ++rows;
            if (channeldb::sqlBool((*fc)(feeds, fOffline)))
                continue;
            if (clsFeedPtr f = keep(feeds, *fc, cam))
                kept.append(f);
        }
        if (feeds.lastError().isValid()) {
            result.error = readError(feeds);
            return;
        }
        feeds.finish();
        if (kept.isEmpty() || !keepChannel(cam)) {
            ++result.dropped;
            continue;
        }
        cam->Feeds = QList<clsFeedPtr>(rows + 1);
        for (qsizetype i = 0; i < kept.size(); ++i)
            cam->Feeds[i] = kept.at(i);
        ctx.list(cam, result);
    }
    // The walk ended on an error rather than after the last row.
    if (q.lastError().isValid())
        result.error = readError(q);
}

// The channel columns a browse record holds, in the order channelFromColumns reads them, and a
// summary of the channel's feeds gathered by the database: "<offline><RS><regions>" per feed,
// joined by US (control characters that no region list holds).
const QString kBrowseColumns = QStringLiteral(
    "channel_id, channel_name, channel_type, channel_category, channel_language, channel_favorites, "
    "channel_rating, channel_featured, channel_notes, channel_votes, channel_image, channel_favorite, "
    "channel_myrating, channel_offline, "
    "(select group_concat(ifnull(f.feed_offline, '') || char(30) || ifnull(f.feed_locale, ''), char(31)) "
    "from tblFeeds f where f.channel_id = tblChannels.channel_id)");

clsVideoPtr channelFromColumns(const QSqlQuery& q, LoadContext& ctx, const QList<clsFeedPtr>& noFeeds)
{
    auto cam = std::make_shared<clsVideo>();
    cam->Feeds = noFeeds; // one shared block for all: the sources are read when the channel is selected
    cam->id = q.value(0).toInt();
    cam->Name = ctx.clean(q.value(1).toString());
    cam->Type = ctx.shared(q.value(2).toString());
    cam->Category = ctx.shared(q.value(3).toString());
    cam->Language = ctx.shared(q.value(4).toString());
    cam->Favorites = q.value(5).toInt();
    cam->TotalRating = q.value(6).toInt();
    cam->Featured = flag(q.value(7));
    cam->Description = ctx.clean(q.value(8).toString());
    cam->TotalVotes = q.value(9).toInt();
    cam->ImageURL = q.value(10).toString();
    cam->Favorite = flag(q.value(11));
    cam->MyRating = q.value(12).toInt();
    cam->Rating = clsVideo::ratingOf(cam->TotalRating, cam->TotalVotes);
    return cam;
}

// A boolean column's text as sqlBool reads it.
bool flagText(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (ok)
        return n != 0;
    const double d = text.toDouble(&ok);
    if (ok)
        return d != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

LoadResult loadBrowseList(const BrowseRequest& request, const CancelCheck& cancelled)
{
    LoadResult result;
    if (request.dbTV.isEmpty() || !QFileInfo::exists(request.dbTV))
        return result;
    LoadContext ctx(request.dbTV, request.dbTVUSER);
    platform::SqlConnection conn(request.dbTV, platform::SqlConnection::OpenExisting);
    result.ranQuery = true;
    if (!conn.isOpen()) {
        result.error = storeCheck::errorOf(conn);
        return result;
    }
    tuneForReading(conn);
    const bool favoritesView = request.category.compare(QLatin1String("Favorites"), Qt::CaseInsensitive) == 0;
    const ChannelQuery statement = channelListQuery(request.search, request.category, request.letter,
                                                    favoritesView ? ctx.favoriteIds() : QSet<int>());

    // One statement: the channels of the view in list order, each with its feeds' offline marks
    // and regions. A channel's verdict does not depend on the order of its feeds.
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (!q.prepare(statement.select(kBrowseColumns))) {
        result.error = readError(q);
        return result;
    }
    for (const QVariant& v : statement.values)
        q.addBindValue(v);
    if (!q.exec()) {
        result.error = readError(q);
        return result;
    }
    const QList<clsFeedPtr> noFeeds(1);
    while (q.next()) {
        if (isCancelled(cancelled)) {
            result.cancelled = true;
            return result;
        }
        if (flag(q.value(13)))
            continue;
        const int id = q.value(0).toInt();
        const QString feeds = q.value(14).toString();
        bool kept = false;
        for (const QStringView feed : QStringView(feeds).tokenize(QChar(31))) {
            const qsizetype mark = feed.indexOf(QChar(30));
            if (mark < 0 || flagText(feed.left(mark)))
                continue;
            if (!isFeedInRegion(feed.mid(mark + 1), request.regional, request.locale))
                ++result.skipped;
            else if (!kept && (!favoritesView || ctx.isFavorite(id)))
                kept = true;
        }
        if (kept)
            ctx.list(channelFromColumns(q, ctx, noFeeds), result);
        else
            ++result.dropped;
    }
    // A walk that ended on an error makes no whole list of the view; nor do the cleaning list or
    // the user's favourites, marks and seen markers that could not be read.
    if (q.lastError().isValid())
        result.error = readError(q);
    ctx.tellFailures(result);
    arrayFromRows(result);
    return result;
}

QString loadFailedText(const storeCheck::StoreError& why, Unread unread)
{
    // The channels are listed when only the user's own data is missing; the text says which.
    QString text;
    switch (unread) {
    case Unread::ChannelList:
        text = modLanguages::captionOr(QStringLiteral("MSG_LOADFAIL01"),
                                       QStringLiteral("The channel list could not be read. %1."));
        break;
    case Unread::Marks:
        text = modLanguages::captionOr(QStringLiteral("MSG_LOADFAIL03"),
                                       QStringLiteral("Your favorites and ratings could not be read. %1."));
        break;
    case Unread::Seen:
        text = modLanguages::captionOr(QStringLiteral("MSG_LOADFAIL04"),
                                       QStringLiteral("Your seen channels could not be read. %1."));
        break;
    case Unread::MarksAndSeen:
        text = modLanguages::captionOr(QStringLiteral("MSG_LOADFAIL05"),
                                       QStringLiteral("Your favorites, ratings and seen channels could not be read. "
                                                      "%1."));
        break;
    }
    return text.arg(why.text());
}

QList<ListedCam> describeCams(const QList<clsVideoPtr>& cams, const QString& dbTV, const QString& dbTVUSER)
{
    const LoadContext ctx(dbTV, dbTVUSER);
    QList<ListedCam> out;
    out.reserve(cams.size());
    for (qsizetype i = 0; i < cams.size(); ++i)
        if (cams.at(i))
            out.append(ctx.row(cams.at(i), int(i)));
    return out;
}

QString homeListQuery(bool featured, bool favorites)
{
    const QString favorite = QLatin1String(kFavoriteCondition);
    QString which;
    if (featured && favorites)
        which = QStringLiteral("channel_featured or ") + favorite;
    else if (featured)
        which = QStringLiteral("channel_featured");
    else if (favorites)
        which = favorite;
    else
        return QString();
    return QStringLiteral("select * from tblChannels where ((") + which +
           QStringLiteral(") and (not channel_offline))");
}

LoadResult loadHomeList(const HomeRequest& request, const CancelCheck& cancelled)
{
    LoadResult result;
    const QString statement = homeListQuery(request.featured, request.favorites);
    if (statement.isEmpty() || request.dbTV.isEmpty() || !QFileInfo::exists(request.dbTV))
        return result;
    result.ranQuery = true;
    platform::SqlConnection conn(request.dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen()) {
        result.error = storeCheck::errorOf(conn);
        return result;
    }
    LoadContext ctx(request.dbTV, request.dbTVUSER);
    tuneForReading(conn);
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    if (!q.prepare(statement)) {
        result.error = readError(q);
        return result;
    }
    if (request.favorites)
        q.addBindValue(favoriteIdsValue(ctx.favoriteIds()));
    if (!q.exec()) {
        result.error = readError(q);
        return result;
    }
    QSqlQuery feeds(conn.database());
    feeds.setForwardOnly(true);
    if (!feeds.prepare(QLatin1String(kFeedQuery))) {
        result.error = readError(feeds);
        return result;
    }
    walkChannels(
        q, feeds, ctx, result, cancelled,
        [&](const QSqlQuery& f, const Columns& fc, const clsVideoPtr& cam) -> clsFeedPtr {
            clsFeedPtr feed = fullFeedFromRow(f, fc, cam->Name, ctx);
            if (!isFeedInRegion(feed->Locale, request.regional, request.locale))
                return {};
            if (!cam->Featured && !ctx.isFavorite(cam->id))
                return {};
            if (feed->URL.isEmpty())
                return {};
            return feed;
        },
        [](const clsVideoPtr& cam) { return !cam->Name.isEmpty(); });
    // The featured channels are listed; the favourites that could not be read are told.
    ctx.tellFailures(result);
    arrayFromRows(result);
    return result;
}

} // namespace browse

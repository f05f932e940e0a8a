#include "feeds/FeedSources.h"

#include "app/StoreCheck.h"
#include "channeldb/ChannelRows.h"
#include "channeldb/TVDatabases.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>

namespace feeds {

namespace {

// A list source's six rule strings, in the order of the site definition's keys.
struct SiteDefinition {
    QString videoURL, fileIdent, nameIdent, pageType, descrIdent, imageIdent;
};

class SiteDefinitions {
public:
    explicit SiteDefinitions(const QSqlDatabase& db) : m_query(db)
    {
        if (!m_query.prepare(QStringLiteral("select value from tblData where name=?")))
            m_prepareError = storeCheck::errorOf(m_query.lastError(), m_query.driver());
    }

    const SiteDefinition& get(const QString& listIdent)
    {
        const QString prefix = listIdent.toLower();
        auto it = m_known.constFind(prefix);
        if (it != m_known.constEnd())
            return *it;
        SiteDefinition site;
        site.videoURL = value(prefix + QStringLiteral("_videoURL"));
        site.fileIdent = value(prefix + QStringLiteral("_fileIdent"));
        site.nameIdent = value(prefix + QStringLiteral("_nameIdent"));
        site.pageType = value(prefix + QStringLiteral("_pageType"));
        site.descrIdent = value(prefix + QStringLiteral("_descrIdent"));
        site.imageIdent = value(prefix + QStringLiteral("_imageIdent"));
        return *m_known.insert(prefix, site);
    }

    // Why a definition could not be read (null while every read went through).
    storeCheck::StoreError error() const { return m_error; }

private:
    QString value(const QString& key)
    {
        if (!m_prepareError.isNull()) {
            m_error = m_prepareError;
            return QString();
        }
        m_query.addBindValue(channeldb::fixTVData(key));
        if (!m_query.exec() || !m_query.next()) {
            // A key without a row is an empty rule; a read that failed is no rule at all.
            if (m_query.lastError().isValid() && m_error.isNull())
                m_error = storeCheck::errorOf(m_query.lastError(), m_query.driver());
            return QString();
        }
        const QString v = m_query.value(0).toString();
        m_query.finish();
        return v;
    }

    QSqlQuery m_query;
    QHash<QString, SiteDefinition> m_known;
    storeCheck::StoreError m_prepareError;
    storeCheck::StoreError m_error;
};

// Booleans are stored as 1/0 or "True"/"False"; NULL reads as false.
bool boolOf(const QVariant& v)
{
    if (v.isNull())
        return false;
    const QString s = v.toString().trimmed();
    return s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || s.toInt() != 0;
}

} // namespace

bool readFeeds(const QString& dbTV, int channelId, const QString& channelName, QList<clsFeedPtr>& out,
               const browse::RegionFilter& region, storeCheck::StoreError* error)
{
    if (dbTV.isEmpty())
        return false;
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen()) {
        if (error)
            *error = storeCheck::errorOf(conn);
        return false;
    }
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    const bool prepared = q.prepare(QStringLiteral("select * from tblFeeds where channel_id=?"));
    q.addBindValue(channelId);
    if (!prepared || !q.exec()) {
        if (error)
            *error = storeCheck::errorOf(q.lastError(), q.driver());
        return false;
    }

    // Names as the reader spells them; QSqlRecord looks them up ignoring letter case.
    const QSqlRecord rec = q.record();
    enum Col {
        Offline,
        Id,
        Url,
        Source,
        Video,
        Web,
        Embed,
        List,
        ListIdent,
        CatList,
        CatURL,
        FileIdent,
        InputCat,
        InputSearch,
        NameIdent,
        PageType,
        SearchURL,
        VideoURL,
        DescrIdent,
        QuerySearch,
        Locale,
        NoEmbed,
        ImageIdent,
        ColCount
    };
    static const std::array<const char*, ColCount> names = {
        "feed_offline",    "feed_id",          "feed_url",        "feed_source",   "feed_video",     "feed_web",
        "feed_embed",      "feed_list",        "feed_list_ident", "feed_catList",  "feed_catURL",    "feed_fileIdent",
        "feed_InputCat",   "feed_InputSearch", "feed_nameIdent",  "feed_pageType", "feed_searchURL", "feed_videoURL",
        "feed_descrIdent", "feed_QuerySearch", "feed_locale",     "feed_noembed",  "feed_imageident"};
    std::array<int, ColCount> col{};
    for (int c = 0; c < ColCount; ++c)
        col[c] = rec.indexOf(QLatin1String(names[c]));

    SiteDefinitions sites(conn.database());
    QList<clsFeedPtr> kept;
    qsizetype rows = 0;
    while (q.next()) {
        ++rows;
        auto v = [&](Col c) { return col[c] >= 0 ? q.value(col[c]) : QVariant(); };
        auto s = [&](Col c) { return v(c).toString(); };
        if (boolOf(v(Offline)))
            continue;
        auto f = std::make_shared<clsFeed>();
        f->Name = channelName;
        f->id = v(Id).toInt();
        f->URL = s(Url);
        f->Source = s(Source);
        f->Video = boolOf(v(Video));
        f->Web = boolOf(v(Web));
        f->Embed = boolOf(v(Embed));
        f->encodeUrlBlanks();
        f->List = boolOf(v(List));
        f->ListIdent = s(ListIdent);
        f->CatList = s(CatList);
        f->CatURL = s(CatURL);
        f->FileIdent = s(FileIdent);
        f->InputCat = boolOf(v(InputCat));
        f->InputSearch = boolOf(v(InputSearch));
        f->NameIdent = s(NameIdent);
        f->pageType = s(PageType);
        f->SearchURL = s(SearchURL);
        f->VideoURL = s(VideoURL);
        f->DescrIdent = s(DescrIdent);
        f->QuerySearch = s(QuerySearch);
        f->Locale = s(Locale);
        f->NoEmbed = boolOf(v(NoEmbed));
        f->ImageIdent = s(ImageIdent);
        if (f->List) {
            const SiteDefinition& site = sites.get(f->ListIdent);
            f->VideoURL = site.videoURL;
            f->FileIdent = site.fileIdent;
            f->NameIdent = site.nameIdent;
            f->pageType = site.pageType;
            f->DescrIdent = site.descrIdent;
            f->ImageIdent = site.imageIdent;
        }
        // A source the channel lists count as not available in the viewer's region is not offered.
        if (f->id != -1 && region.passes(f->Locale))
            kept.append(f);
    }
    // Sources that broke off part way, or list sources without their site's rules, are no list of
    // the channel's sources.
    if (q.lastError().isValid() || !sites.error().isNull()) {
        if (error)
            *error = q.lastError().isValid() ? storeCheck::errorOf(q.lastError(), q.driver()) : sites.error();
        return false;
    }
    // One slot more than rows read, so a channel with one source has an empty entry 1. Slots past
    // the kept sources are empty rather than left holding records of an earlier read.
    kept.resize(rows + 1);
    out = kept;
    return true;
}

clsFeedPtr firstFeed(const QString& dbTV, const clsVideoPtr& channel, const browse::RegionFilter& region)
{
    if (!channel)
        return {};
    if (!channel->feedAt(0))
        readFeeds(dbTV, channel->id, channel->Name, channel->Feeds, region);
    return channel->feedAt(0);
}

} // namespace feeds

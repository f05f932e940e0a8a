/*
 * Turns one source into the episode list's items and rows. A list source's page is fetched and
 * scraped into parallel item arrays, a plain source becomes one item, and a favourites source
 * keeps the arrays it has. Rows are then told in item order through the sink while a
 * ListingThumbnails pool fetches pictures beside them: a row takes its picture only if it has
 * already come, else the type icon, and late pictures follow the listing's end. Cancellation is
 * polled between steps, and an early return leaves complete false.
 */
#include "feeds/EpisodeLoader.h"

#include "feeds/modNameCleaning.h"
#include "feeds/modScrape.h"
#include "net/modUsefulFunctions.h"

namespace feeds {

QString linkBaseURL(const QString& url)
{
    using modUsefulFunctions::replaceText;
    return replaceText(replaceText(url, QStringLiteral("?vs=Full%20Episodes"), QString()),
                       QStringLiteral("?vs=Full Episodes"), QString());
}

EpisodeResult loadEpisodes(const EpisodeRequest& request, const std::function<bool()>& cancelled,
                           const std::function<void(int value, int maximum)>& progress, const EpisodeSink& sink)
{
    // An empty cancelled function counts as never cancelled.
    auto stop = [&] { return cancelled && cancelled(); };
    EpisodeResult result;
    result.feed = request.feed;
    clsFeed& feed = result.feed;

    if (!request.favourites) {
        const bool isList = feed.List || request.channelType.compare(QStringLiteral("App"), Qt::CaseInsensitive) == 0;
        if (isList) {
            const modUsefulFunctions::FetchResult page =
                modUsefulFunctions::fetch(feed.URL, nullptr, 0, request.fetchTimeout);
            feed.HTMLSource = page.text;
            // Set before the cancel check, so a cancelled load still says whether the page came.
            result.pageArrived = page.succeeded();
            if (stop())
                return result;
            using modScrape::returnHTMLRSSData;
            feed.Names = returnHTMLRSSData(feed.HTMLSource, feed.NameIdent, 0, QString());
            const QString base = request.linkBaseURL ? linkBaseURL(feed.URL) : QString();
            feed.URLs = returnHTMLRSSData(feed.HTMLSource, feed.FileIdent, 0, base);
            feed.Descriptions = returnHTMLRSSData(feed.HTMLSource, feed.DescrIdent, 0, QString());
            feed.ImageURLs = returnHTMLRSSData(feed.HTMLSource, feed.ImageIdent, int(feed.Names.size()) - 1, QString());
            if (stop())
                return result;
            feed.alignItems(); // the link list decides the number of items
        } else {
            feed.Names = QStringList{feed.Name};
            feed.URLs = QStringList{feed.URL};
            feed.Descriptions = QStringList{feed.Description};
            feed.ImageURLs = QStringList{feed.imageURL};
            feed.Images.resize(1); // a picture it already had stays
        }
    } else {
        feed.alignItems();
    }

    const modNameCleaning::BadChars badChars = modNameCleaning::loadBadChars(request.dbTV);
    // The link array sets the count: five URLs give 4, none gives -1, and then no row is told.
    result.lastIndex = int(feed.URLs.size()) - 1;
    if (sink.items)
        sink.items(feed, result.lastIndex);
    // The pictures are asked before the rows are told, side by side; no row waits for its own: what
    // a picture costs to fetch or decode is not the listing's to wait for. The favourites view of
    // the synchronous loader shows its items' pictures as they stand.
    const bool pictures = !(request.favourites && request.everyPicture);
    // With pictures false the pool gets no item, so take succeeds at once and each row carries its
    // Images entry, an empty one filled from the feed's own picture or the type icon.
    QList<int> wanted;
    if (pictures)
        for (int i = 0; i < feed.URLs.size(); ++i)
            if (request.everyPicture || !feed.nameAt(i).trimmed().isEmpty())
                wanted << i;
    ListingThumbnails thumbnails(feed, wanted, request.thumbnails);
    for (int i = 0; i < feed.URLs.size(); ++i) {
        if (stop())
            return result;
        if (!feed.nameAt(i).trimmed().isEmpty()) {
            // take never waits; it is false only while the item's picture is still being read or
            // fetched.
            const bool coming = pictures && !thumbnails.take(i);
            result.rows.append({i, modNameCleaning::fixNames2(feed.nameAt(i), badChars),
                                modNameCleaning::fixNames2(feed.descriptionAt(i), badChars), feed.Locale,
                                coming ? request.thumbnails.typeIcon : feed.imageAt(i), coming});
            if (sink.row)
                sink.row(result.rows.constLast());
        }
        if (progress)
            progress(i, result.lastIndex);
    }
    if (stop())
        return result;
    if (sink.listed)
        sink.listed(result);
    // Each round blocks until at least one picture ends; an empty list means nothing is coming,
    // the pool is over or the load was cancelled.
    for (QList<int> came = thumbnails.takeLate(cancelled); !came.isEmpty(); came = thumbnails.takeLate(cancelled))
        for (int i : std::as_const(came))
            if (sink.picture)
                sink.picture(i, feed.imageAt(i));
    // Stays false when the cancel came while late pictures were awaited.
    result.complete = !stop();
    return result;
}

} // namespace feeds

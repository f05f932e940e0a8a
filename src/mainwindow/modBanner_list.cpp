/*
 * Holds the banner module's state and the parts of it that need no window: reading a reply into a
 * BannerList, taking a list into that state, working out where a banner and the content area go,
 * and the rotation's tick. readBannerList and fetchBannerList write none of the globals below;
 * takeBannerList, tickBanner and currentLink read and write them. Until takeBannerList has taken a
 * list, bannerArray is empty and currentLink returns an empty string.
 */
#include "modBanner.h"

#include "app/modHalvern.h"
#include "net/modUsefulFunctions.h"

#include <QRandomGenerator>
#include <algorithm>

namespace modBanner {

QList<clsBanner> bannerArray;
int bannerIndex = 0;
bool bannerShuffle = false;
bool bannerRotate = false;
int bannerRotateSeconds = 0;
int iTimBanner = 0;
int iOrigTop = 0;
int iOrigLeft = 0;

namespace {
// Letter case is ignored on both sides, so "TRUE" and "Left" match as well.
bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

// Example: "shuffle=true,rotate=true,rotateseconds=10|imageurl=a,width=100,height=50,halign=right"
// gives a usable list with shuffle and rotate on, 10 seconds, and one banner 100 wide, 50 high,
// aligned right.
BannerList readBannerList(const QString& reply)
{
    BannerList list;
    QString text = reply;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    if (!text.contains(QLatin1Char('|')))
        return list;
    list.usable = true;
    const QStringList records = text.split(QLatin1Char('|'));
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QString& record = records.at(r);
        // A record without a comma is skipped, the settings record included: a record of one pair
        // is lost, and the empty record after a trailing "|" adds nothing.
        if (!record.contains(QLatin1Char(',')))
            continue;
        clsBanner banner;
        for (const QString& pair : record.split(QLatin1Char(','))) {
            // Key before the first "=", value up to the second; a pair without "=" has no value.
            const QStringList parts = pair.split(QLatin1Char('='));
            const QString value = parts.size() > 1 ? parts.at(1) : QString();
            if (r == 0) {
                // Settings keys are trimmed, banner keys are not, and no value is trimmed, so
                // "rotate= true" reads as false.
                const QString key = parts.at(0).trimmed();
                if (same(key, "shuffle"))
                    list.shuffle = same(value, "true");
                else if (same(key, "rotate"))
                    list.rotate = same(value, "true");
                else if (same(key, "rotateseconds"))
                    list.rotateSeconds = modUsefulFunctions::cInt(value);
                // "count" only sized the array ahead; the banners read decide its size here, so
                // no entry is ever left without a banner.
            } else {
                const QString& key = parts.at(0);
                if (same(key, "imageurl"))
                    banner.ImageURL = value;
                else if (same(key, "linkurl"))
                    banner.LinkURL = value;
                else if (same(key, "height"))
                    banner.Height = modUsefulFunctions::cInt(value);
                else if (same(key, "width"))
                    banner.Width = modUsefulFunctions::cInt(value);
                else if (same(key, "valign"))
                    banner.vAlign = value;
                else if (same(key, "halign"))
                    banner.hAlign = value;
            }
        }
        // Each banner record with a comma becomes an entry, even when it names no imageurl.
        if (r > 0)
            list.banners.append(banner);
    }
    return list;
}

BannerList fetchBannerList(const QString& url)
{
    if (url.isEmpty())
        return BannerList();
    return readBannerList(modUsefulFunctions::getURLSource(url, nullptr, 0, 30));
}

// The list is taken even while hvBanner is already off; the result is then false and the caller
// shows nothing.
bool takeBannerList(const BannerList& list)
{
    if (!list.usable || list.banners.isEmpty()) {
        modHalvern::hvBanner = false;
        return false;
    }
    bannerShuffle = list.shuffle;
    bannerRotate = list.rotate;
    bannerRotateSeconds = list.rotateSeconds;
    bannerArray = list.banners;
    if (bannerShuffle)
        std::shuffle(bannerArray.begin(), bannerArray.end(), *QRandomGenerator::global());
    bannerIndex = 0;
    iTimBanner = 0;
    return modHalvern::hvBanner;
}

BannerPlacement placeBanner(const clsBanner& banner, int origLeft, int origTop, int windowWidth, int windowHeight,
                            int statusHeight)
{
    BannerPlacement p;
    const int w = banner.Width;
    const int h = banner.Height;
    // Whenever a banner shows, the content area is 40 narrower than the window.
    QRect content(origLeft, origTop, windowWidth - 40, windowHeight - origTop - statusHeight);

    // An hAlign other than left or right leaves the picture at x 0 with no horizontal anchor;
    // vAlign other than top or bottom does the same for y.
    int x = 0;
    if (same(banner.hAlign, "left")) {
        x = content.left();
        p.lockLeft = true;
    } else if (same(banner.hAlign, "right")) {
        // The picture box is 10 larger than the banner each way, so it sits flush with the content
        // area's right edge: in the example a right banner 100 wide starts at 8 + 760 - 110 = 658.
        x = content.left() + content.width() - (w + 10);
        p.lockRight = true;
    }
    int y = 0;
    if (same(banner.vAlign, "top")) {
        y = content.top();
        p.lockTop = true;
    } else if (same(banner.vAlign, "bottom")) {
        y = content.top() + content.height() - (h + 10);
        p.lockBottom = true;
    }
    p.picture = QRect(x, y, w + 10, h + 10);

    // A square banner takes its room from the height. In the example a 100 x 300 banner, not
    // left-aligned, cuts the width by 120 to 640, ending at 648, 10 short of the picture.
    if (w < h) { // tall: room is taken from the width
        if (p.lockLeft)
            content.setLeft(content.left() + w + 20); // keeps the right edge
        else
            content.setWidth(content.width() - (w + 20));
    } else { // wide or square: from the height
        // setTop keeps the bottom edge, so the area shrinks from above.
        if (p.lockTop)
            content.setTop(content.top() + h + 20);
        else
            content.setHeight(content.height() - (h + 20));
    }
    p.content = content;
    return p;
}

// With rotateSeconds 10 this returns true on every tenth call after a change; with 0 or less, on
// every call.
bool tickBanner()
{
    ++iTimBanner;
    if (iTimBanner < bannerRotateSeconds)
        return false;
    iTimBanner = 0;
    ++bannerIndex;
    // An empty array also lands on 0 here.
    if (bannerIndex >= bannerArray.size())
        bannerIndex = 0;
    return true;
}

QString currentLink()
{
    return bannerIndex >= 0 && bannerIndex < bannerArray.size() ? bannerArray.at(bannerIndex).LinkURL : QString();
}

} // namespace modBanner

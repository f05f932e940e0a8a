/*
 * Maintains a feed's five parallel item arrays and makes an address URL playable.
 */
#include "clsFeed.h"

void clsFeed::resetFeed()
{
    Descriptions.clear();
    Images.clear();
    ImageURLs.clear();
    Names.clear();
    URLs.clear();
}

void clsFeed::encodeUrlBlanks()
{
    if (!holdsEmbedHtml())
        URL.replace(QLatin1Char(' '), QLatin1String("%20"));
}

void clsFeed::alignItems()
{
    const qsizetype n = URLs.size();
    // With 3 URLs, 5 Names are cut to 3 and 1 image gets two null QImages.
    auto fit = [n](auto& list, auto empty) {
        if (list.size() > n)
            list.resize(n);
        while (list.size() < n)
            list.append(empty);
    };
    fit(Names, QString());
    fit(Descriptions, QString());
    fit(ImageURLs, QString());
    fit(Images, QImage());
}

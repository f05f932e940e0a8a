/*
 * Filters four parallel string lists by search terms, reads a title and an image source out of an
 * HTML fragment, and compares two images by sampling their pixels. The three routines share no
 * state and can be called in any order. They lean on the HTML readers and the TextFinder search
 * from modUsefulFunctions.
 */
#include "feeds/modFeedHelpers.h"

#include "net/modUsefulFunctions_html.h"

#include <QImage>
#include <algorithm>
#include <vector>

namespace modFeedHelpers {

using namespace modUsefulFunctions;

void checkMatches(QStringList& first, QStringList& second, QStringList& third, QStringList& fourth,
                  const QString& terms)
{
    // `first` sets the item count. Shorter lists are padded so that index i is valid in all four,
    // while longer lists keep their extra tail.
    const qsizetype n = first.size();
    if (n == 0)
        return;
    for (QStringList* list : {&second, &third, &fourth}) {
        if (list->size() < n)
            list->resize(n);
    }

    const QStringList termList = terms.split(QLatin1Char('|'));
    std::vector<QString> texts;
    for (const QString& term : termList) {
        const QStringList parts = term.split(QLatin1Char('='));
        if (parts.size() >= 2 && parts.at(0).compare(QLatin1String("value"), Qt::CaseInsensitive) == 0)
            texts.push_back(parts.at(1));
    }
    // Each term's finder is built once here and reused for every item, rather than rebuilt per
    // item.
    std::vector<TextFinder> searches(texts.begin(), texts.end());
    // With no "value=" terms nothing is removed at all, not even items with an empty text.
    if (searches.empty())
        return;

    // One pass with all terms gives what the terms give one after the other, without the
    // quadratic cost of removing entries one at a time.
    std::vector<bool> keep(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QString& text = first.at(i);
        keep[i] =
            !text.isEmpty() && !second.at(i).isEmpty() &&
            std::all_of(searches.begin(), searches.end(), [&](const TextFinder& s) { return s.find(text, 0) >= 0; });
    }
    for (QStringList* list : {&first, &second, &third, &fourth}) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < list->size(); ++i) {
            // Indexes at or past n exist only in lists longer than `first`; those entries always
            // survive and shift down with the kept ones.
            if (i < n && !keep[i])
                continue;
            if (kept != i)
                (*list)[kept] = list->at(i);
            ++kept;
        }
        list->resize(kept);
    }
}

QString getTitle(const QString& fragment)
{
    const QString text = extractHTMLTagText(fragment, QString());
    // The element's inner text wins; the "title" attribute is read only when that text is empty.
    return text.isEmpty() ? extractHTMLTagValue(fragment, QStringLiteral("title"), QString()) : text;
}

QString getImage(const QString& fragment)
{
    const QStringList tags = extractHTMLTagSingle(fragment, QStringLiteral("img"), QString());
    return tags.isEmpty() ? QString() : extractHTMLTagValue(tags.first(), QStringLiteral("src"), QString());
}

bool PictureCompare(const QImage* picture1, const QImage* picture2, int step, int tolerance)
{
    if (picture1 == picture2)
        return true;
    if (!picture1 || !picture2)
        return false;
    if (picture1->width() != picture2->width() || picture1->height() != picture2->height())
        return false;
    step = std::max(step, 1);
    qint64 alike = 0;
    qint64 differ = 0;
    // For a 10x10 picture with step 3, x and y each take 9, 6, 3 and 0, giving 16 samples. Two
    // differing samples make 12.5 percent, which fails a tolerance of 10.
    for (int x = picture1->width() - 1; x >= 0; x -= step) {
        for (int y = picture1->height() - 1; y >= 0; y -= step) {
            if (picture1->pixel(x, y) == picture2->pixel(x, y))
                ++alike;
            else
                ++differ;
        }
    }
    // A picture of zero width or height yields no samples and counts as alike.
    if (alike + differ == 0)
        return true;
    const double percentage = double(differ) / double(alike + differ) * 100.0;
    return percentage <= double(tolerance);
}

} // namespace modFeedHelpers

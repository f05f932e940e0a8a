/*
 * Filters a channel snapshot in memory: filterCamCache keeps, in order, the non-null records that
 * passesCacheFilter accepts, sharing their pointers.
 */
#include "browse/CamCache.h"

namespace browse {

bool passesCacheFilter(const clsVideo& cam, const QString& category, const QString& search)
{
    const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    bool kind = true;
    // Category names match in any letter case; the two special names are tested first, so they
    // never select by channel type.
    if (same(category, QStringLiteral("Favorites")))
        kind = cam.Favorite;
    else if (same(category, QStringLiteral("Featured")))
        kind = cam.Featured;
    else if (!category.isEmpty())
        kind = same(cam.Type, category);
    // A failed category skips the search; an empty search keeps the category's verdict.
    if (!kind || search.isEmpty())
        return kind;
    for (const QString* field : {&cam.Name, &cam.Description, &cam.Category, &cam.Language})
        if (field->contains(search, Qt::CaseInsensitive))
            return true;
    return false;
}

QList<clsVideoPtr> filterCamCache(const QList<clsVideoPtr>& snapshot, const QString& category, const QString& search)
{
    QList<clsVideoPtr> out;
    for (const clsVideoPtr& cam : snapshot)
        if (cam && passesCacheFilter(*cam, category, search))
            out.append(cam);
    return out;
}

} // namespace browse

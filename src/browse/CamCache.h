#pragma once
// The channel snapshot's in-memory filter: which records of a snapshot a category and a search
// text keep, in snapshot order. References only; no record is copied.
#include "channeldb/clsVideo.h"

#include <QList>
#include <QString>

namespace browse {

// Whether one record passes: category "" (all), "Favorites", "Featured" or a channel type; a
// non-empty search text (used as it stands) must occur in Name, Description, Category or Language.
bool passesCacheFilter(const clsVideo& cam, const QString& category, const QString& search);
QList<clsVideoPtr> filterCamCache(const QList<clsVideoPtr>& snapshot, const QString& category, const QString& search);

} // namespace browse

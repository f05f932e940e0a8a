#pragma once
// The cells of a channel-list row. A loader builds them on its worker, so the GUI thread only
// appends finished rows.
#include "channeldb/clsVideo.h"

#include <QString>
#include <QStringList>

namespace browse {

// Cell 5: the average rating cut (not rounded) to three characters: 0 gives "0.0", 3.75 "3.7".
QString ratingText(double rating);
// Cell 4: the favourites count padded with "0" to at least six characters.
QString favoritesText(int favorites);
// The nine cells: name (as displayed), type, category, language, favourites, rating, own rating,
// description, and yesText for a featured channel.
QStringList listCells(const clsVideo& cam, const QString& displayName, const QString& yesText);

} // namespace browse

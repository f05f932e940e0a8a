#pragma once
// The cells of a channel-list row, made from the channel's record when the list shows them.
#include "channeldb/clsVideo.h"

#include <QString>
#include <QStringList>

namespace browse {

// The channel list's columns, in the order the list shows them.
namespace ChannelColumn {
enum : int { Name, Type, Category, Language, Favorites, Rating, MyRating, Details, Featured, Count };
}

// Cell 5: the average rating cut (not rounded) to one decimal, fixed notation: 0 gives "0.0",
// 3.75 "3.7", 10 "10.0", 0.00005 "0.0".
QString ratingText(double rating);
// Cell 4: the favourites count padded with "0" to at least six characters.
QString favoritesText(int favorites);
// Cell `column` (a ChannelColumn) of a channel's row; empty outside them.
QString listCell(const clsVideo& cam, int column, const QString& displayName, const QString& yesText);
// The nine cells: name (as displayed), type, category, language, favourites, rating, own rating,
// description, and yesText for a featured channel.
QStringList listCells(const clsVideo& cam, const QString& displayName, const QString& yesText);

} // namespace browse

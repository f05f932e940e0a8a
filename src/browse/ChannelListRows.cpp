/*
 * Turns one channel record into the texts of its list row: listCell picks one column's text,
 * listCells collects all of them in ChannelColumn order, and ratingText and favoritesText format
 * the numeric columns.
 */
#include "browse/ChannelListRows.h"

#include "net/modUsefulFunctions.h"

#include <cmath>

namespace browse {

QString ratingText(double rating)
{
    // Cut, not rounded, to one decimal; the small nudge keeps 0.3 (held as 0.29999...) at "0.3".
    const double cut = std::trunc(rating * 10.0 + (rating < 0 ? -1e-9 : 1e-9)) / 10.0;
    // 3.75 gives trunc(37.5) = 37, so "3.7"; a small negative such as -0.05 cuts to -0.0, which
    // the check turns into 0.0 so it prints "0.0", not "-0.0".
    return QString::number(cut == 0.0 ? 0.0 : cut, 'f', 1);
}

QString favoritesText(int favorites)
{
    return modUsefulFunctions::PadZero(QString::number(favorites), 6);
}

QString listCell(const clsVideo& c, int column, const QString& displayName, const QString& yesText)
{
    switch (column) {
    case ChannelColumn::Name:
        return displayName;
    case ChannelColumn::Type:
        return c.Type;
    case ChannelColumn::Category:
        return c.Category;
    case ChannelColumn::Language:
        return c.Language;
    case ChannelColumn::Favorites:
        return favoritesText(c.Favorites);
    case ChannelColumn::Rating:
        return ratingText(c.Rating);
    case ChannelColumn::MyRating:
        return QString::number(c.MyRating);
    case ChannelColumn::Details:
        return c.Description;
    case ChannelColumn::Featured:
        return c.Featured ? yesText : QString();
    default:
        return QString();
    }
}

QStringList listCells(const clsVideo& c, const QString& displayName, const QString& yesText)
{
    QStringList cells;
    // Stops at Count, so the list index of each cell equals its column.
    for (int column = 0; column < ChannelColumn::Count; ++column)
        cells << listCell(c, column, displayName, yesText);
    return cells;
}

} // namespace browse

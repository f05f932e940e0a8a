#include "browse/ChannelListRows.h"

#include "net/modUsefulFunctions.h"

#include <cmath>

namespace browse {

QString ratingText(double rating)
{
    // Cut, not rounded, to one decimal; the small nudge keeps 0.3 (held as 0.29999...) at "0.3".
    const double cut = std::trunc(rating * 10.0 + (rating < 0 ? -1e-9 : 1e-9)) / 10.0;
    return QString::number(cut == 0.0 ? 0.0 : cut, 'f', 1);
}

QString favoritesText(int favorites)
{
    return modUsefulFunctions::PadZero(QString::number(favorites), 6);
}

QString listCell(const clsVideo& c, int column, const QString& displayName, const QString& yesText)
{
    switch (column) {
    case 0:
        return displayName;
    case 1:
        return c.Type;
    case 2:
        return c.Category;
    case 3:
        return c.Language;
    case 4:
        return favoritesText(c.Favorites);
    case 5:
        return ratingText(c.Rating);
    case 6:
        return QString::number(c.MyRating);
    case 7:
        return c.Description;
    case 8:
        return c.Featured ? yesText : QString();
    default:
        return QString();
    }
}

QStringList listCells(const clsVideo& c, const QString& displayName, const QString& yesText)
{
    QStringList cells;
    for (int column = 0; column < 9; ++column)
        cells << listCell(c, column, displayName, yesText);
    return cells;
}

} // namespace browse

#include "browse/ChannelListRows.h"

#include "net/modUsefulFunctions.h"

namespace browse {

QString ratingText(double rating)
{
    const QString t = QString::number(rating);
    switch (t.size()) {
    case 1:
        return t + QStringLiteral(".0");
    case 2:
        return t + QStringLiteral("0");
    case 3:
        return t;
    default:
        return t.left(3);
    }
}

QString favoritesText(int favorites)
{
    return modUsefulFunctions::PadZero(QString::number(favorites), 6);
}

QStringList listCells(const clsVideo& c, const QString& displayName, const QString& yesText)
{
    return {displayName,
            c.Type,
            c.Category,
            c.Language,
            favoritesText(c.Favorites),
            ratingText(c.Rating),
            QString::number(c.MyRating),
            c.Description,
            c.Featured ? yesText : QString()};
}

} // namespace browse

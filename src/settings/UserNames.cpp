#include "UserNames.h"

#include "channeldb/TVDatabases.h"

namespace userNames {

QStringList listRows(const QString& defaultCaption, const QString& stored)
{
    if (!stored.contains(QLatin1Char('|')))
        return {defaultCaption};
    QStringList rows;
    const QStringList pieces = (defaultCaption + QLatin1Char('|') + stored).split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        if (!piece.trimmed().isEmpty())
            rows << piece;
    }
    return rows;
}

QString storedList(const QStringList& rows, const QString& defaultCaption)
{
    QString text;
    for (const QString& row : rows) {
        if (row.compare(defaultCaption, Qt::CaseInsensitive) != 0)
            text += row + QLatin1Char('|');
    }
    return text;
}

QString refusal(const QString& name, const QStringList& stored)
{
    return channeldb::userNameRefusal(name, stored.contains(name) ? channeldb::UserNameSource::Stored
                                                                  : channeldb::UserNameSource::New);
}

} // namespace userNames

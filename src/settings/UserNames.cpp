#include "UserNames.h"

#include "channeldb/TVDatabases.h"
#include "localization/modLanguages.h"

namespace userNames {

namespace {

QString caption(const char* key, const char* fallback)
{
    const QString text = modLanguages::getCaption(QLatin1String(key));
    return text.isEmpty() ? QLatin1String(fallback) : text;
}

} // namespace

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

QString refusal(const QString& name)
{
    if (channeldb::userDatabaseFileName(name).isEmpty())
        return caption("MSG_USERNAME01", "The user name \"%1\" cannot be used because it contains a path separator, "
                                         "\"..\" or a control character. Please choose another name.")
            .arg(name);
    if (name.contains(QLatin1Char('|')))
        return caption("MSG_USERNAME02",
                       "The user name \"%1\" cannot be used because it contains \"|\". Please choose another name.")
            .arg(name);
    return {};
}

} // namespace userNames

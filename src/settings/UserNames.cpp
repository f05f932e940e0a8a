/*
 * Converts between the stored, "|"-terminated user list and the rows of the user combo box, and
 * checks candidate names through channeldb's refusal rule. Before a name is reused, it retires the
 * database a former user of that name left, unless the current user or a listed row still uses it.
 * A failure is turned into a message in the user's language.
 */
#include "UserNames.h"

#include "app/modTessaly.h"
#include "channeldb/TVDatabases.h"
#include "localization/modLanguages.h"
#include "platform/OutsideText.h"


namespace userNames {

QStringList listRows(const QString& defaultCaption, const QString& stored)
{
    // Without any separator the text counts as holding no names, so a stored "Anna" alone still
    // yields just the default row.
    if (!stored.contains(QLatin1Char('|')))
        return {defaultCaption};
    QStringList rows;
    // For example, "Default" with "Anna||Bob|" splits into Default, Anna, "", Bob, ""; dropping
    // the blank pieces gives Default, Anna, Bob.
    const QStringList pieces = (defaultCaption + QLatin1Char('|') + stored).split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        // Only whitespace-only pieces are dropped; kept pieces keep their surrounding spaces.
        if (!piece.trimmed().isEmpty())
            rows << piece;
    }
    return rows;
}

QString storedList(const QStringList& rows, const QString& defaultCaption)
{
    QString text;
    for (const QString& row : rows) {
        // Every row matching the default caption with letter case ignored is left out, so Default,
        // Anna, Bob becomes "Anna|Bob|", and rows holding nothing else give an empty string.
        if (row.compare(defaultCaption, Qt::CaseInsensitive) != 0)
            text += row + QLatin1Char('|');
    }
    return text;
}

QString refusal(const QString& name, const QStringList& stored)
{
    // This membership test is case-sensitive, unlike the one in retireUserData.
    return channeldb::userNameRefusal(name, stored.contains(name) ? channeldb::UserNameSource::Stored
                                                                  : channeldb::UserNameSource::New);
}

channeldb::RetiredUser retireUserData(const QString& name, const QString& currentUser, const QStringList& listed)
{
    // A name still in use returns a default-constructed result without calling retireUserDatabase.
    if (name.compare(currentUser, Qt::CaseInsensitive) == 0 || listed.contains(name, Qt::CaseInsensitive))
        return {};
    return channeldb::retireUserDatabase(name);
}

QString userDataFile(const QString& name)
{
    return modTessaly::programFolder() + QLatin1Char('/') + channeldb::userDatabaseFileName(name);
}

QString setAsideUserData(const QString& name, const QString& currentUser, const QStringList& listed)
{
    const channeldb::RetiredUser retired = retireUserData(name, currentUser, listed);
    // Success gives an empty string; otherwise %1, %2 and %3 become the name, the displayed path
    // of its file and the error from the retire step.
    if (retired.ok)
        return QString();
    return platform::boxMessage(
        modLanguages::captionOr(QStringLiteral("MSG_USERNAME07"),
                                QStringLiteral("The user \"%1\" cannot be added: the data an earlier user of that "
                                               "name left in \"%2\" could not be set aside (%3).")),
        {name, platform::shownPath(userDataFile(name)), retired.error});
}

} // namespace userNames

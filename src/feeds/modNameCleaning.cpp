/*
 * Loads a from/to replacement list from the channel database, parses it into ordered pairs, and
 * applies those pairs to single strings or to whole lists. Callers load the list once and pass the
 * same BadChars to every cleaning call.
 */
#include "feeds/modNameCleaning.h"

#include "net/modUsefulFunctions_html.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

namespace modNameCleaning {

BadChars BadChars::parse(const QString& list)
{
    BadChars result;
    // A stored value of just "a,b", with no "|", therefore yields no pairs.
    if (!list.contains(QLatin1Char('|')))
        return result;
    for (const QString& item : list.split(QLatin1Char('|'))) {
        const QStringList parts = item.split(QLatin1Char(','));
        if (parts.size() < 2 || parts.at(0).isEmpty())
            continue;
        result.m_pairs.append({parts.at(0), parts.at(1)});
    }
    return result;
}

BadChars loadBadChars(const QString& dbPath)
{
    platform::SqlConnection connection(dbPath, platform::SqlConnection::OpenExisting);
    if (!connection.isOpen())
        return {};
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("select value from tblData where name = ?"));
    query.addBindValue(QStringLiteral("BADCHARS"));
    // A failed query and a missing row both give the empty list, the same as an unopened file.
    if (!query.exec() || !query.next())
        return {};
    return BadChars::parse(query.value(0).toString());
}

QString fixNames2(const QString& s, const BadChars& list)
{
    QString text = s;
    // Pairs run in stored order, and later pairs see earlier output. For example, "a,b|b,c" turns
    // "a" into "c".
    for (const auto& [from, to] : list.pairs())
        text = modUsefulFunctions::replaceText(text, from, to);
    return text;
}

void fixNames(QStringList& texts, const BadChars& list)
{
    // Returning early skips rewriting every element when there is nothing to replace.
    if (list.isEmpty())
        return;
    for (QString& text : texts)
        text = fixNames2(text, list);
}

} // namespace modNameCleaning

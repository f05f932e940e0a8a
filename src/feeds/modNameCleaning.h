#pragma once
// Name cleaning: the channel database's replacement list "BADCHARS" ("from,to|from,to|...")
// applied to names and descriptions before they are shown. frmMain::fixNames2 and fixNames
// forward here. The list is read once per load (loadBadChars) and handed to every call.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace modNameCleaning {

class BadChars {
public:
    BadChars() = default;
    // Parses a stored list. It takes effect only when it holds a "|"; an item without "," and a
    // pair with an empty from-text are skipped; text after a second "," in an item is not used.
    static BadChars parse(const QString& list);

    bool isEmpty() const { return m_pairs.isEmpty(); }
    const QList<std::pair<QString, QString>>& pairs() const { return m_pairs; }

private:
    QList<std::pair<QString, QString>> m_pairs;
};

// Reads "BADCHARS" from tblData of the channel database at `dbPath` (one bound query). An empty
// list when the file, the table or the row is missing.
BadChars loadBadChars(const QString& dbPath);

// The pairs applied one after the other, each replacing every occurrence (letter case ignored).
QString fixNames2(const QString& s, const BadChars& list);
// Every element of `texts` cleaned in place; length and order stay.
void fixNames(QStringList& texts, const BadChars& list);

} // namespace modNameCleaning

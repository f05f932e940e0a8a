#pragma once
// The user list of the preferences: the stored form ("Anna|Bob|", the default user never in it)
// and the names a user may have.
#include "channeldb/TVDatabases.h"

#include <QString>
#include <QStringList>

namespace userNames {

// Rows of the user combo box: the default user's caption, then the stored names in order; blank
// pieces are skipped, the others kept as stored. A stored text without "|" holds no names.
QStringList listRows(const QString& defaultCaption, const QString& stored);
// The stored form of the rows: each row but the default user's caption, followed by "|".
QString storedList(const QStringList& rows, const QString& defaultCaption);
// Why name cannot be a user, in the user's language; empty when it can. The same check guards
// every road to a user database (channeldb::userNameRefusal). A name that is one of `stored`
// (exactly) is checked as a stored name, which keeps a look-alike stored before usable.
QString refusal(const QString& name, const QStringList& stored = {});

// Sets aside the database a user of this name left behind (channeldb::retireUserDatabase), so a user
// added or deleted under it leaves nothing a later user of that name would find, unless the file is
// still in use: by the current user or by one of the rows still listed (letter case ignored, as a
// file system may). Empty, or why the old file could not be moved, in the user's language.
QString setAsideUserData(const QString& name, const QString& currentUser, const QStringList& listed);
// The same, with what became of the file (so it can be put back); nothing is moved, and ok is true,
// when the file is still in use.
channeldb::RetiredUser retireUserData(const QString& name, const QString& currentUser, const QStringList& listed);
// Where a user's database lies (platform::shownPath names it in a message).
QString userDataFile(const QString& name);

} // namespace userNames

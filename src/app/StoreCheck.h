#pragma once
// Start-up checks of the program's SQLite stores (preferences, channel database, user databases):
// is the file sound, can it take a write, and moving a damaged one aside so nothing of it is lost.
#include <QString>
#include <QStringList>

namespace storeCheck {

enum class Health {
    Missing,    // no file
    Sound,      // quick_check passes and every table is there
    Incomplete, // a sound database that lacks some of the tables (but not all)
    Damaged,    // not a database, a failed quick_check, or none of the tables (an empty file)
    Unreadable, // could not be looked at (locked, no permission): left alone
};

// The health of the store at path that should hold the given tables (names compared without case).
Health check(const QString& path, const QStringList& tables);

// Renames the file (with its journal) to "<name>.damaged-<date>-<time>" beside it; returns the new
// path, or empty when it could not be moved.
QString moveAside(const QString& path);

// True when the store at path takes a write: a change is made and rolled back. A store that is
// only busy (another connection writing) counts as writable.
bool canWrite(const QString& path);

// Switches the store to SQLite's write-ahead log (kept in the file), so the window's writes never
// wait on a list that is being read. False when it could not (busy, read-only, not a database).
bool useWal(const QString& path);

// Tells the user, once per time it happens, that a store is locked by another program
// (MSG_STOREBUSY01, naming the file).
void installBusyNotice();

// The file name with its folder, as the messages name it.
QString shownName(const QString& path);

} // namespace storeCheck

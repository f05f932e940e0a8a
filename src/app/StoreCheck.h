#pragma once
// Start-up checks of the program's SQLite stores (preferences, channel database, user databases):
// is the file sound, can it take a write, and moving a damaged one aside so nothing of it is lost.
// Also the one place where a store's error becomes words for the user.
#include <QString>
#include <QStringList>

class QSqlDriver;
class QSqlError;
namespace platform {
class SqlConnection;
}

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
// The same, saying why not: the store is read-only because the disk is full (then told once for
// all stores by the full-disk notice), or for another reason.
enum class WriteCheck { Writable, DiskFull, Refused };
WriteCheck checkWrite(const QString& path);

// Switches the store to SQLite's write-ahead log (kept in the file), so the window's writes never
// wait on a list that is being read. False when it could not (busy, read-only, not a database).
bool useWal(const QString& path);

// Tells the user, once per time it happens, that a store is locked by another program
// (MSG_STOREBUSY01, naming the file), and that the disk holding the stores is full (MSG_STOREFULL01).
void installBusyNotice();

// Why a store refused: the disk is full, another program holds it, it cannot be written (read-only
// file or folder), it is damaged (or lacks a table), or something else went wrong.
enum class Cause { Full, Locked, ReadOnly, Damaged, Other };
// The cause of an error; driver (the query's or connection's) tells a store that could only be
// opened for reading because the disk was full.
Cause causeOf(const QSqlError& error, const QSqlDriver* driver = nullptr);
// The cause in the user's language, one sentence without its final full stop.
QString causeText(Cause cause);
// A store's error as what happened rather than as words, so that a text shown for a while (a list
// that could not be read) is made again in the language loaded later. isNull(): no error.
struct StoreError {
    bool failed = false;
    Cause cause = Cause::Other;
    QString code;  // SQLite's code as the text names it; empty: none
    QString words; // SQLite's own words, kept where the cause has none of its own
    bool isNull() const { return !failed; }
    // How every window tells it: see errorText.
    QString text() const;
};
StoreError errorOf(const QSqlError& error, const QSqlDriver* driver = nullptr);
StoreError errorOf(const platform::SqlConnection& connection);

// How every window tells a store's error: the cause in the user's language and SQLite's code,
// "<cause> (Error <code>)" ("The disk is full (Error 13)"), to stand alone or end a sentence. An
// error without a cause of its own keeps SQLite's words after the code ("(Error 19: ...)").
QString errorText(const QSqlError& error, const QSqlDriver* driver = nullptr);
// The same for a connection that could not be opened (or opened only for reading).
QString errorText(const platform::SqlConnection& connection);
// The code in a text made by errorText; -1 when it holds none.
int errorCode(const QString& text);

// How an action tells, in its own words, that the store at path kept it from being done: one
// message, in place of the stores' general notices of the same trouble (the store found locked,
// the full disk) that are still on their way.
void tellStoreTrouble(const QString& text, const QString& path);

} // namespace storeCheck

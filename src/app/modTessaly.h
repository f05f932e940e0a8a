#pragma once
// The preferences store: prefs.rsd in the program folder, one table `prefs` (Name, Value),
// one row per key. Callable from any thread; every call uses its own connection.
#include <QString>

namespace modTessaly {

// Location of prefs.rsd; empty until setDBPaths() ran.
extern QString DBPrefs;

// Locates (and creates when missing) the program folder and sets DBPrefs.
void setDBPaths();
// Creates prefs.rsd with its table when it does not exist; tells the user (once) when it cannot.
void createDatabase();
// Looks at an existing prefs.rsd before it is used: a damaged or empty one is moved aside (kept
// under a new name, so createDatabase makes a fresh one) and the user is told. Returns true when
// the user was told something.
bool checkDatabase();
// Tells the user when the existing prefs.rsd cannot take a write. Returns true when it told.
bool checkWritable();

// What a read of one preference found.
struct PrefsValue {
    enum Status {
        Stored,     // the store holds a row for the key (value)
        NotSet,     // no row, or no store at all (never made)
        Unreadable, // the store is there but could not be read: not the same as "never set"
    } status = NotSet;
    QString value;
    QString why;         // Unreadable: why, in the user's words
    bool locked = false; // Unreadable because another program holds the store (named by the busy notice)
};
PrefsValue readPrefsData(const QString& key);

// The stored value of key; defaultValue when no row holds it or the store cannot be read.
QString getPrefsData(const QString& key, const QString& defaultValue);
// Stores value under key (one row per key) and commits at once. False when the store did not
// take it: nothing is kept, so the screen goes back to what getPrefsData gives, and the user is
// told (once for a burst of refusals, on the GUI thread) unless a QuietRefusal is in force.
bool savePrefsData(const QString& key, const QString& value);
// A first-run answer (the agreement, the language, the region step): saved as savePrefsData does,
// but when the store refuses it, it is kept in memory for the rest of the run, so the start-up
// road still moves on, and goes along with the next save that succeeds. The user is told.
bool saveFirstRunAnswer(const QString& key, const QString& value);
// Why the last save refused on this thread failed, in the user's words.
QString lastSaveError();

// While one lives on a thread, refused saves there are not told by the store: the caller tells
// them in its own words (with lastSaveError()).
class QuietRefusal {
public:
    QuietRefusal();
    ~QuietRefusal();
    QuietRefusal(const QuietRefusal&) = delete;
    QuietRefusal& operator=(const QuietRefusal&) = delete;
};
// A boolean preference: the stored text equals "True" (defaultValue stands in for a missing row).
// Most readers take only "True"; a few ignore letter case, which they ask for with cs.
bool getPrefsBool(const QString& key, bool defaultValue, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Forgets the first-run answers kept in memory because the store could not take them, and which
// refusals were told or are still to be told (a test starting afresh).
void forgetUnsavedValues();
// Tells the user, once, that the preferences could not be read (unless another program holds the
// store: the busy notice names that already). For the start-up road, which then goes on with the
// defaults instead of taking an unread answer as never given.
void tellUnreadable(const PrefsValue& read);

// The program folder (application-data folder + program name), created when missing.
QString programFolder();

} // namespace modTessaly

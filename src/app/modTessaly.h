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

// The stored value of key; defaultValue when no row holds it or the store cannot be read.
QString getPrefsData(const QString& key, const QString& defaultValue);
// Stores value under key (one row per key) and commits at once. False when the store did not
// take it: the value is then kept in memory and goes along with the next save that succeeds.
bool savePrefsData(const QString& key, const QString& value);
// A boolean preference: the stored text equals "True" (defaultValue stands in for a missing row).
// Most readers take only "True"; a few ignore letter case, which they ask for with cs.
bool getPrefsBool(const QString& key, bool defaultValue, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Forgets the values kept in memory because the store could not take them (a test starting afresh).
void forgetUnsavedValues();

// The program folder (application-data folder + program name), created when missing.
QString programFolder();

} // namespace modTessaly

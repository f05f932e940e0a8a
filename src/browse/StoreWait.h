#pragma once
// A click of the main window that stores something waits for its turn at the store's write lock
// when another writer holds it for a moment (an update between two of its batches, another
// program), instead of failing at once with "database is locked". The wait is one of the window's
// thread (platform/WindowWait.h): it shows itself (busy cursor, status line), the window takes no
// click or key meanwhile and the user's input for other windows comes after the click's handler;
// it ends when the store is free, on Escape, when the window closes or the program quits, and at
// its bound.
#include "channeldb/WriteTurns.h"

#include <QString>

class QLabel;
class QWidget;

namespace browse {

class WriteTurn {
public:
    enum Outcome {
        Granted,  // the store can be written now: write it while this object lives
        Stopped,  // Escape ended the wait
        TimedOut, // the store stayed held for the whole bound
        Gone      // the window closed or the program is quitting: touch nothing of it any more
    };
    // Waits (if need be) for the store at path; status, when given, says so while it waits.
    WriteTurn(QWidget* window, QLabel* status, const QString& path);
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;

    Outcome outcome() const { return m_outcome; }
    bool granted() const { return m_outcome == Granted; }

private:
    // Named from the start, so an update lets the write in at the end of its batch and does not
    // take the lock again until this object goes.
    channeldb::WaitingWriter m_waiting;
    Outcome m_outcome = Granted;
};

// The longest a click waits for a store (several of an update's batches); tests shorten it.
int writeTurnBoundMs();
void setWriteTurnBoundMs(int ms);

// What the user is told when a change was not saved because the store stayed held (Stopped,
// TimedOut), or because its file is missing.
QString storeHeldText(const QString& path);
QString storeMissingText(const QString& path);
// The same reasons alone, to stand inside a message that tells more ("... (<reason>).").
QString storeHeldReason(const QString& path);
QString storeMissingReason(const QString& path);

} // namespace browse

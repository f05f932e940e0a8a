#pragma once
// Records every message box and desktop launch while alive, answering boxes with a set answer.
#include "platform/Dialogs.h"

#include <QList>
#include <QUrl>

namespace testsupport {

class DialogRecorder {
public:
    DialogRecorder();
    ~DialogRecorder();

    QList<platform::MsgRequest> messages;
    QList<QUrl> opened;
    platform::MsgResult answer = platform::MsgResult::Ok;
    std::function<void(const platform::MsgRequest&)> onMessage; // e.g. to act while the box is "open"
    // A real box is a window of its own: while it is open the window behind it is not active, so
    // a field there that has the focus ends its editing. With this set, each recorded box takes the
    // focus the same way and gives it back when it is answered.
    bool takesFocus = false;

    // The boxes' texts as the user reads them (what the seam handed on).
    QStringList texts() const;
};

// Installed by the test runner and again whenever a recorder goes: a box or a desktop launch that
// no recorder catches fails the running test instead of blocking the run or opening a browser.
void installDialogGuard();

} // namespace testsupport

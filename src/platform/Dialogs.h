#pragma once
// Message boxes and desktop opening behind a seam: the program calls these functions, tests
// install a recorder so that no offscreen run ever blocks on a modal box or launches a browser.
// All of them belong to the GUI thread; a worker returns what happened instead.
#include <QString>
#include <QUrl>
#include <functional>

class QMessageBox;
class QObject;
class QWidget;

namespace platform {

enum class MsgButtons { Ok, OkCancel };
enum class MsgResult { Ok, Cancel };

struct MsgRequest {
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    QString okText; // empty: the platform's own caption
    QString cancelText;
};

// The box shows its text as plain text (texts often carry what servers and pages sent), and a
// bounded part of it and of its title (platform::shownMessage, shownTitle), whatever is passed.
// One button; returns when the user has closed the box.
void msgBox(const QString& text, const QString& title = QString());
// OK and Cancel; true for OK.
bool msgBoxOkCancel(const QString& text, const QString& okText = QString(), const QString& cancelText = QString(),
                    const QString& title = QString());
// Opens a web address in the default browser, or a local file with its default application.
// When nothing opens it (no browser, no program for the file) the user is told here, for every
// road that opens something, once: in whenUnopened when the caller has words of its own for it,
// else in the words of the teller below. False then. Where the desktop's opener (xdg-open) takes
// it, true at once, and the opener's refusal (no program for it) is told when the opener ends; an
// opener still running after kOpenerDecidesMs has started a program and counts as opened (should it
// refuse later all the same, that is told then, on its own).
bool openUrl(const QUrl& url, const QString& whenUnopened = QString());
bool openFile(const QString& path, const QString& whenUnopened = QString());
inline constexpr int kOpenerDecidesMs = 5000;
// How an opening is told, lent by the language side at start-up. Called on the GUI thread when an
// opening is asked for; what it returns is called once with the opening's outcome (false: nothing
// opened it), at once or, where the desktop's opener runs, when the opener has given its word.
// The teller words a failure for url in the user's language (whenUnopened when given) and knows
// where it goes: a box, or the one message of the action that asked, which waits for the word of
// every opening it started. Without one a failure is told in an English box.
using OpenOutcome = std::function<void(bool opened)>;
using OpenTeller = std::function<OpenOutcome(const QUrl& url, const QString& whenUnopened)>;
void setOpenTeller(OpenTeller teller);

// Test seam: replaces the real boxes and desktop launches until reset (pass {} to restore).
using MsgHandler = std::function<MsgResult(const MsgRequest&)>;
using OpenHandler = std::function<bool(const QUrl&)>;
void setMsgHandler(MsgHandler handler);
void setOpenHandler(OpenHandler handler);
// The real boxes come from the window side, which lends them at start-up; before that (or in a
// program without windows) a box is dropped with a warning.
void setWidgetBoxes(MsgHandler handler);
void installWidgetBoxes(); // window side (Dialogs.cpp)
// The real box for a request as the window side shows it, not yet shown (tests measure it).
QMessageBox* makeWidgetBox(const MsgRequest& request, QWidget* parent = nullptr);
// The window a box shows over: the asker of a handler's run that waited (platform::runAsker), else
// the active window.
QWidget* boxParent();
// Whether an event for watched is meant for the modal window open now (a message box, say), which
// a wait that holds back the user's input still lets through.
bool belongsToModal(QObject* watched);

} // namespace platform

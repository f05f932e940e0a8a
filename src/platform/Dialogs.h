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
// it, true at once, and the opener's refusal (no program for it) is told when the opener ends.
bool openUrl(const QUrl& url, const QString& whenUnopened = QString());
bool openFile(const QString& path, const QString& whenUnopened = QString());
// How an opening that failed is told, lent by the language side at start-up: the words for url in
// the user's language (whenUnopened when given) and where they go (a box, or the action's one
// gathered message). Without one a box says it in English.
using OpenFailureTeller = std::function<void(const QUrl& url, const QString& whenUnopened)>;
void setOpenFailureTeller(OpenFailureTeller teller);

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

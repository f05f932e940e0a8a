#include "Dialogs.h"
#include "OutsideText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>

// The seam itself holds no widget: the window side lends the real message box at start-up
// (installWidgetBoxes), so the logic can tell the user without linking the widgets.
namespace platform {
namespace {
MsgHandler& msgHandler()
{
    static MsgHandler handler;
    return handler;
}
MsgHandler& widgetBoxes()
{
    static MsgHandler handler;
    return handler;
}
OpenHandler& openHandler()
{
    static OpenHandler handler;
    return handler;
}
OpenTeller& openTeller()
{
    static OpenTeller teller;
    return teller;
}

MsgResult show(const MsgRequest& asked)
{
    // Every box shows a bounded part of what its caller passed (an address, a reply, a name), so
    // no text can hold the window while the box is laid out or push its button off the screen; the
    // program's own messages stay whole. Whoever stands behind the seam sees what a box shows.
    MsgRequest request = asked;
    request.text = shownMessage(asked.text);
    request.title = shownTitle(asked.title);
    request.okText = shownTitle(asked.okText);
    request.cancelText = shownTitle(asked.cancelText);
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        // A widget built on a worker takes the program down: the box is dropped and said so.
        qWarning("message box off the GUI thread dropped: %s", qPrintable(request.text));
        return MsgResult::Cancel;
    }
    if (msgHandler())
        return msgHandler()(request);
    if (widgetBoxes())
        return widgetBoxes()(request);
    qWarning("message box without a window side dropped: %s", qPrintable(request.text));
    return MsgResult::Cancel;
}
} // namespace

void msgBox(const QString& text, const QString& title)
{
    show({text, title, MsgButtons::Ok, {}, {}});
}

bool msgBoxOkCancel(const QString& text, const QString& okText, const QString& cancelText, const QString& title)
{
    return show({text, title, MsgButtons::OkCancel, okText, cancelText}) == MsgResult::Ok;
}

namespace {
// A click that does nothing at all leaves the user guessing: every road is told here. The outcome
// is taken once; a second word on the same opening changes nothing.
OpenOutcome tellOutcome(const QUrl& url, const QString& whenUnopened)
{
    OpenOutcome tell = openTeller() ? openTeller()(url, whenUnopened) : OpenOutcome();
    if (!tell)
        tell = [url, whenUnopened](bool opened) {
            if (!opened)
                msgBox(!whenUnopened.isEmpty()
                           ? whenUnopened
                           : boxMessage(QStringLiteral("No program could be found to open %1."), {shownAddress(url)}));
        };
    auto told = std::make_shared<bool>(false);
    return [tell = std::move(tell), told](bool opened) {
        if (!std::exchange(*told, true))
            tell(opened);
    };
}

// Qt hands an address to the desktop's opener (xdg-open) and counts it opened once the opener has
// started; an opener that finds no program for it ends with an error that no one hears. Where there
// is one, it runs here and its refusal is told when it ends. An opener may run on with the program
// it started (a browser started in its place): once it has run kOpenerDecidesMs it has found one,
// and the outcome is given so that no action's message waits on it; a refusal after all is told on
// its own. An opener that a signal ends (killed, or crashed) has refused as well. Without an opener
// Qt looks for a browser itself and says at once.
bool openOnDesktop(const QUrl& url, const QString& whenUnopened, const OpenOutcome& outcome)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !qApp || QThread::currentThread() != qApp->thread()) {
        const bool opened = QDesktopServices::openUrl(url);
        outcome(opened);
        return opened;
    }
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto decided = std::make_shared<bool>(false);
    const auto refused = [url, whenUnopened, outcome, decided] {
        if (*decided)
            tellOutcome(url, whenUnopened)(false);
        else
            outcome(false);
        *decided = true;
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, outcome, decided, refused](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // An opener ended by a signal opened nothing, just as one that says it
                         // found no program; one ended by the program's own end is no refusal.
                         const bool failed = status == QProcess::CrashExit || code != 0;
                         if (failed && !QCoreApplication::closingDown()) {
                             refused();
                             return;
                         }
                         *decided = true;
                         outcome(true);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, refused](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        process->deleteLater();
        refused();
    });
    QTimer::singleShot(kOpenerDecidesMs, process, [outcome, decided] {
        *decided = true;
        outcome(true);
    });
    process->start();
    return true;
}
} // namespace

bool openUrl(const QUrl& url, const QString& whenUnopened)
{
    // A brand without a web address has nothing to open: no browser would be missing.
    if (url.isEmpty())
        return false;
    const OpenOutcome outcome = tellOutcome(url, whenUnopened);
    if (!openHandler())
        return openOnDesktop(url, whenUnopened, outcome);
    const bool opened = openHandler()(url);
    outcome(opened);
    return opened;
}

bool openFile(const QString& path, const QString& whenUnopened)
{
    return openUrl(QUrl::fromLocalFile(path), whenUnopened);
}

void setMsgHandler(MsgHandler handler)
{
    msgHandler() = std::move(handler);
}

void setOpenHandler(OpenHandler handler)
{
    openHandler() = std::move(handler);
}

void setOpenTeller(OpenTeller teller)
{
    openTeller() = std::move(teller);
}

void setWidgetBoxes(MsgHandler handler)
{
    widgetBoxes() = std::move(handler);
}

} // namespace platform

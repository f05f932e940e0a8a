#include "Dialogs.h"
#include "OutsideText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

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
OpenFailureTeller& openFailureTeller()
{
    static OpenFailureTeller teller;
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
// A click that does nothing at all leaves the user guessing: every road is told here.
void tellUnopened(const QUrl& url, const QString& whenUnopened)
{
    if (openFailureTeller())
        openFailureTeller()(url, whenUnopened);
    else
        msgBox(!whenUnopened.isEmpty() ? whenUnopened
                                       : QStringLiteral("No program could be found to open %1.")
                                             .arg(url.toDisplayString(QUrl::PreferLocalFile)));
}

// Qt hands an address to the desktop's opener (xdg-open) and counts it opened once the opener has
// started; an opener that finds no program for it ends with an error that no one hears. Where there
// is one, it runs here and its failure is told when it ends (it may run on with the browser it
// started: only its own refusal counts). Without one Qt looks for a browser itself and says at once.
bool openOnDesktop(const QUrl& url, const QString& whenUnopened)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !qApp || QThread::currentThread() != qApp->thread())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, url, whenUnopened](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // One ended by the program's own end is no refusal.
                         if (status == QProcess::NormalExit && code != 0 && !QCoreApplication::closingDown())
                             tellUnopened(url, whenUnopened);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, url, whenUnopened](QProcess::ProcessError e) {
                         if (e != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         tellUnopened(url, whenUnopened);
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
    if (openHandler() ? openHandler()(url) : openOnDesktop(url, whenUnopened))
        return true;
    tellUnopened(url, whenUnopened);
    return false;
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

void setOpenFailureTeller(OpenFailureTeller teller)
{
    openFailureTeller() = std::move(teller);
}

void setWidgetBoxes(MsgHandler handler)
{
    widgetBoxes() = std::move(handler);
}

} // namespace platform

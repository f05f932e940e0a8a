#include "Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace platform {
namespace {
MsgHandler& msgHandler()
{
    static MsgHandler handler;
    return handler;
}
OpenHandler& openHandler()
{
    static OpenHandler handler;
    return handler;
}

MsgResult show(const MsgRequest& request)
{
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        // A widget built on a worker takes the program down: the box is dropped and said so.
        qWarning("message box off the GUI thread dropped: %s", qPrintable(request.text));
        return MsgResult::Cancel;
    }
    if (msgHandler())
        return msgHandler()(request);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title);
    box.setText(request.text);
    const bool withCancel = request.buttons == MsgButtons::OkCancel;
    box.setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    if (!request.okText.isEmpty())
        box.button(QMessageBox::Ok)->setText(request.okText);
    if (withCancel && !request.cancelText.isEmpty())
        box.button(QMessageBox::Cancel)->setText(request.cancelText);
    return box.exec() == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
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

bool openUrl(const QUrl& url)
{
    if (openHandler())
        return openHandler()(url);
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString& path)
{
    return openUrl(QUrl::fromLocalFile(path));
}

void setMsgHandler(MsgHandler handler)
{
    msgHandler() = std::move(handler);
}

void setOpenHandler(OpenHandler handler)
{
    openHandler() = std::move(handler);
}

} // namespace platform

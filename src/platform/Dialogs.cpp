#include "Dialogs.h"

#include "platform/WindowWait.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <memory>

// The window side of the message-box seam (MsgSeam.cpp): the real modal box.
namespace platform {

QMessageBox* makeWidgetBox(const MsgRequest& request, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title);
    // Boxes pass on server replies, page and catalogue names: never run them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    const bool withCancel = request.buttons == MsgButtons::OkCancel;
    box->setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    if (!request.okText.isEmpty())
        box->button(QMessageBox::Ok)->setText(request.okText);
    if (withCancel && !request.cancelText.isEmpty())
        box->button(QMessageBox::Cancel)->setText(request.cancelText);
    return box;
}

namespace {
MsgResult showWidgetBox(const MsgRequest& request)
{
    const std::unique_ptr<QMessageBox> box(makeWidgetBox(request, boxParent()));
    return box->exec() == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
}
} // namespace

QWidget* boxParent()
{
    // A handler that waited tells what came of it over the window it was asked from, not over the
    // one the user turned to meanwhile (a window manager raises a box's parent with the box).
    if (QWidget* asker = runAsker())
        return asker;
    return QApplication::activeWindow();
}

void installWidgetBoxes()
{
    setWidgetBoxes(showWidgetBox);
}

bool belongsToModal(QObject* watched)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto* window = qobject_cast<QWindow*>(watched))
        return window == modal->windowHandle();
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == modal;
    return false;
}

} // namespace platform

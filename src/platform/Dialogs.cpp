#include "Dialogs.h"

#include "platform/WindowWait.h"
#include "platform/WrapAnywhereLabel.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <memory>

// The window side of the message-box seam (MsgSeam.cpp): the real modal box.
namespace platform {

namespace {
// The box's own label wraps only at blanks: an address or a path would make the box as wide as
// itself, or be cut at its edge. Our label takes its place in the box's grid and shows the text
// whole; the box's own stays hidden with the same text (what the box's text() gives). The copy key
// copies the selected part, or the whole text, wherever the box's focus is.
class WidgetBox : public QMessageBox {
public:
    explicit WidgetBox(QWidget* parent) : QMessageBox(parent) {}

    void showWrappedAnywhere()
    {
        auto* own = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* grid = qobject_cast<QGridLayout*>(layout());
        const int at = grid && own ? grid->indexOf(own) : -1;
        if (at < 0)
            return;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        m_shown = new WrapAnywhereLabel(this);
        m_shown->setObjectName(QStringLiteral("boxText"));
        m_shown->setAlignment(own->alignment());
        m_shown->setText(own->text());
        own->hide();
        grid->addWidget(m_shown, row, column, rows, columns);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_shown && event->matches(QKeySequence::Copy))
            m_shown->copy();
        else
            QMessageBox::keyPressEvent(event);
    }

private:
    WrapAnywhereLabel* m_shown = nullptr;
};
} // namespace

QMessageBox* makeWidgetBox(const MsgRequest& request, QWidget* parent)
{
    auto* box = new WidgetBox(parent);
    box->setWindowTitle(request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title);
    // Boxes pass on server replies, page and catalogue names: never run them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    box->showWrappedAnywhere();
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

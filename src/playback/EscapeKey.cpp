#include "EscapeKey.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace playback {
namespace {

bool s_down = false;

class EscapeWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // One key event reaches the filter once per object it passes through; only the
            // state matters, so repeats change nothing.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                s_down = event->type() == QEvent::KeyPress;
            break;
        case QEvent::ApplicationDeactivate:
            // A release outside the program's windows is never seen; forget the key then.
            s_down = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void watchEscapeKey()
{
    static EscapeWatcher* watcher = nullptr;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new EscapeWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}

bool escapeKeyDown()
{
    return s_down;
}

} // namespace playback

#include "EscapeKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace playback {

EscapeKey* EscapeKey::instance()
{
    static QPointer<EscapeKey> watcher;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new EscapeKey(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
    return watcher;
}

bool EscapeKey::eventFilter(QObject* watched, QEvent* event)
{
    // The application's filter sees the press before any widget does, so a page that takes every
    // key for itself cannot keep it from us.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        emit pressed();
    return QObject::eventFilter(watched, event);
}

} // namespace playback

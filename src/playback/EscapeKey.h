#pragma once
// Escape pressed in any window of the program, whichever widget has the focus (a web page's own
// focus widget included). It is taken from the key press itself, never from a polled key state, so
// a short tap counts as much as a held key.
#include <QObject>

namespace playback {

class EscapeKey : public QObject {
    Q_OBJECT
public:
    // The one watcher, watching from its first use on.
    static EscapeKey* instance();

signals:
    // Once per object the press passes on its way (a press that a page ignores goes on to its
    // parents): handlers must not mind a repeat.
    void pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace playback

#pragma once
// One instance per window class, reached by the class's name from anywhere: the first reference
// creates the window and runs its open handler; closing destroys it, so the next reference
// creates a fresh one.
#include <QPointer>
#include <QWidget>

namespace platform {

template <class W>
class SingleWindow {
public:
    static W* instance()
    {
        if (!s_instance) {
            W* window = new W;
            window->setAttribute(Qt::WA_DeleteOnClose, true);
            // Published before the open handler runs, so code it calls may refer to instance().
            s_instance = window;
            if constexpr (requires(W* w) { w->Event_Open(); })
                window->Event_Open();
        }
        return s_instance.data();
    }
    static bool exists() { return !s_instance.isNull(); }

private:
    static inline QPointer<W> s_instance;
};

} // namespace platform

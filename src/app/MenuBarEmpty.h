#pragma once
#include <QMenuBar>

class QMainWindow;

// The menu bar without menus, shared by the windows that carry none of the program's menus (the
// hidden start-up window, help and players). It has no parent, so on a desktop with one global
// menu bar it is the bar shown while such a window is in front; elsewhere those windows simply
// have no menu bar.
class MenuBarEmpty : public QMenuBar {
    Q_OBJECT
public:
    // The shared instance, created on first use and kept until the program ends.
    static MenuBarEmpty* instance();
    // Gives window the empty menu bar.
    static void carry(QMainWindow* window);

private:
    MenuBarEmpty();
};

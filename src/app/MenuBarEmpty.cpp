#include "MenuBarEmpty.h"

#include <QMainWindow>

MenuBarEmpty::MenuBarEmpty() : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MenuBarEmpty"));
}

MenuBarEmpty* MenuBarEmpty::instance()
{
    // Deliberately never released: it must outlive every window that carries it.
    static MenuBarEmpty* bar = new MenuBarEmpty;
    return bar;
}

void MenuBarEmpty::carry(QMainWindow* window)
{
    instance();
    // A window's own bar would show menus of its own; the carried one shows none.
    if (QWidget* own = window->menuWidget())
        own->hide();
}

/*
 * Builds the main window's menu bar once and looks up its menus and items by object name.
 * instance() creates the single bar on first use and holds it through a QPointer, so once the bar
 * is deleted the next call builds a new one. The constructor runs the five menu builders, each
 * making a named QMenu through addNamedMenu and filling it with addItem and addSeparator.
 * menuNamed and itemNamed search the bar's actions and compare object names without regard to
 * case.
 */
#include "MenuBar1.h"

#include "app/Resources.h"

#include <QAction>
#include <QMenu>

MenuBar1* MenuBar1::instance()
{
    // s_instance is a QPointer, so it reads null both before first use and after the bar has been
    // deleted, and either case builds a new bar here.
    if (!s_instance)
        s_instance = new MenuBar1;
    return s_instance.data();
}

MenuBar1::MenuBar1()
{
    setObjectName(QStringLiteral("MenuBar1"));
    // Each builder appends with addMenu, so this order is the left-to-right order of the menus on
    // the bar.
    FileMenu();
    EditMenu();
    mnuLanguages();
    mnuAbout();
    mnuHelp();
}

QMenu* MenuBar1::addNamedMenu(const char* name, const char* caption)
{
    auto* menu = new QMenu(QLatin1String(caption), this);
    menu->setObjectName(QLatin1String(name));
    // The menu's own action on the bar gets the same name, so itemNamed can find a top-level menu
    // through its action as well.
    menu->menuAction()->setObjectName(QLatin1String(name));
    addMenu(menu);
    return menu;
}

QAction* MenuBar1::addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                           const QPixmap& icon, QAction::MenuRole role)
{
    auto* a = new QAction(QLatin1String(caption), menu);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    // A null pixmap leaves the action with no icon instead of an empty one.
    if (!icon.isNull())
        a->setIcon(QIcon(icon));
    // The role lets the platform move items such as Preferences and Quit into its own application
    // menu, as Qt does on macOS.
    a->setMenuRole(role);
    menu->addAction(a);
    return a;
}

void MenuBar1::addSeparator(QMenu* menu, const char* name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
}

void MenuBar1::FileMenu()
{
    QMenu* m = addNamedMenu("FileMenu", "&File");
    addItem(m, "mnuSetup", "Preferences", {}, v_1_0610(), QAction::PreferencesRole);
    addItem(m, "mnuProxy", "Connection Settings", {}, v_1_03083(), QAction::ApplicationSpecificRole);
    addItem(m, "FileQuit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), v_1_0907(), QAction::QuitRole);
}

void MenuBar1::EditMenu()
{
    QMenu* m = addNamedMenu("EditMenu", "&Edit");
    addItem(m, "EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), v_1_0709());
    addSeparator(m, "UntitledMenu1");
    addItem(m, "EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), v_1_0608());
    addItem(m, "EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), v_1_0610());
    addItem(m, "EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), v_1_0609());
    addItem(m, "EditClear", "&Delete", {}, v_1_0809());
    addSeparator(m, "UntitledMenu0");
    addItem(m, "EditSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), v_1_0904());
}

void MenuBar1::mnuLanguages()
{
    QMenu* m = addNamedMenu("mnuLanguages", "&Languages");
    addItem(m, "mnuChangeLanguages", "&Change Language", {}, v_1_0413());
}

void MenuBar1::mnuAbout()
{
    QMenu* m = addNamedMenu("mnuAbout", "&About");
    addItem(m, "mnuAboutThis", "&About this software", {}, SymbolInformation());
}

void MenuBar1::mnuHelp()
{
    QMenu* m = addNamedMenu("mnuHelp", "&Help");
    addItem(m, "mnuViewHelp", "View &Help", QKeySequence(Qt::Key_F1), SymbolHelp());
}

QMenu* MenuBar1::menuNamed(const QString& name) const
{
    // Only menus directly on the bar are searched, so a submenu nested inside a menu is never
    // found here.
    for (QAction* top : actions())
        if (top->menu() && top->menu()->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return top->menu();
    return nullptr;
}

QAction* MenuBar1::itemNamed(const QString& name) const
{
    for (QAction* top : actions()) {
        // The bar's own action is tested before the items of its menu, so a name shared by a menu
        // and one of its items finds the menu's action.
        if (top->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return top;
        if (QMenu* m = top->menu())
            for (QAction* a : m->actions())
                if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
                    return a;
    }
    return nullptr;
}

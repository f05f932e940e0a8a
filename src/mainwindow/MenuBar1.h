#pragma once
#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

// The main window's menu bar: File, Edit, Languages, About and Help. Menus are found by their
// QMenu's objectName, items by their QAction's objectName.
class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    // The single bar, created on first use (a main window that is destroyed takes its bar with it,
    // so the next main window gets a new one).
    static MenuBar1* instance();

    // Builders, run in this order by the constructor.
    void FileMenu();
    void EditMenu();
    void mnuLanguages();
    void mnuAbout();
    void mnuHelp();

    QMenu* menuNamed(const QString& name) const;
    QAction* itemNamed(const QString& name) const; // a menu's own action or an item inside one

private:
    MenuBar1();
    QMenu* addNamedMenu(const char* name, const char* caption);
    QAction* addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                     const QPixmap& icon, QAction::MenuRole role = QAction::NoRole);
    void addSeparator(QMenu* menu, const char* name);
    static inline QPointer<MenuBar1> s_instance;
};

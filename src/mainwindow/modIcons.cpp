/*
 * Holds the brand's icon table and applies it to a window: getIcon looks a key up, and
 * changeFormIcons walks the window's tool bars, bevel buttons and menu bar, building each
 * control's key from the form key, "_" and the object name, and sets a picture only where the
 * lookup gives one that is not null. A button counts as a bevel button when marked with the
 * dynamic property, or when it is one of four named buttons in the window named frmMain.
 */
#include "modIcons.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>

namespace modIcons {

QList<clsIcons> aIconArray;

namespace {
// The dynamic property set by markBevelButton and read by isBevelButton.
const char kBevel[] = "bevelButton";

void applyTo(QAction* action, const QString& key)
{
    const QPixmap picture = getIcon(key);
    if (!picture.isNull())
        action->setIcon(QIcon(picture));
}
} // namespace

QPixmap getIcon(const QString& key)
{
    // Every entry is looked at: the last match decides, also when it has no picture.
    QPixmap result;
    for (const clsIcons& entry : aIconArray) {
        if (entry.Name.compare(key, Qt::CaseInsensitive) == 0)
            result = entry.Image;
    }
    return result;
}

void markBevelButton(QAbstractButton* button)
{
    button->setProperty(kBevel, true);
}

bool isBevelButton(const QWidget* widget)
{
    // A widget that is no button never counts, even if it carries the property.
    if (!qobject_cast<const QAbstractButton*>(widget))
        return false;
    if (widget->property(kBevel).toBool())
        return true;
    // The main window has these four bevel buttons among its push buttons.
    static const QStringList mainBevels = {QStringLiteral("cmdPlay"), QStringLiteral("cmdFav"),
                                           QStringLiteral("cmdFav1"), QStringLiteral("cmdInactive")};
    const QWidget* window = widget->window();
    return window && window->objectName() == QLatin1String("frmMain") && mainBevels.contains(widget->objectName());
}

void changeFormIcons(QWidget* window, const QString& formKey)
{
    if (!window)
        return;
    const QString prefix = formKey + QLatin1Char('_');
    // findChildren searches all descendants, so tool bars and buttons nested in frames are reached
    // too.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (auto* bar = qobject_cast<QToolBar*>(control)) {
            for (QAction* item : bar->actions()) {
                // Widget actions are skipped and keep their icon.
                if (item->isSeparator() || qobject_cast<QWidgetAction*>(item))
                    continue;
                applyTo(item, prefix + item->objectName());
            }
        } else if (isBevelButton(control)) {
            auto* button = static_cast<QAbstractButton*>(control);
            const QPixmap picture = getIcon(prefix + button->objectName());
            if (!picture.isNull())
                button->setIcon(QIcon(picture));
        }
    }

    // menuWidget(), not menuBar(): asking for the bar must not make one.
    QMenuBar* menuBar = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window))
        menuBar = qobject_cast<QMenuBar*>(main->menuWidget());
    // For a window that is no QMainWindow, or has no bar as its menu widget, the first menu bar
    // among its descendants is used.
    if (!menuBar)
        menuBar = window->findChild<QMenuBar*>();
    if (!menuBar)
        return;
    for (QAction* top : menuBar->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        // A top-level menu's key comes from the menu's object name, else from its action's:
        // "FRMMAIN_FileMenu", for example.
        applyTo(top, prefix + (menu->objectName().isEmpty() ? top->objectName() : menu->objectName()));
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator())
                applyTo(item, prefix + item->objectName());
        }
    }
}

} // namespace modIcons

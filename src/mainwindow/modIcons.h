#pragma once
// A brand's icon overrides, kept under the same keys as the window translation's texts (form key,
// "_", control name). The brand fills the table once at start-up; windows apply it when they open.
#include "mainwindow/clsIcons.h"

#include <QList>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QWidget;

namespace modIcons {

// In the order added; a later entry with the same key wins.
extern QList<clsIcons> aIconArray;

// The picture of the last entry whose key equals key (letter case ignored); null when there is none
// or that last entry has no picture.
QPixmap getIcon(const QString& key);

// Gives the window's tool-bar items, bevel buttons, menus and their items (two levels) the pictures
// the table holds for them; anything without an entry keeps its icon, and no other control is touched.
void changeFormIcons(QWidget* window, const QString& formKey);

// Marks a button as a bevel button (a button that shows an icon), the only kind of button the
// overrides apply to.
void markBevelButton(QAbstractButton* button);
bool isBevelButton(const QWidget* widget);

} // namespace modIcons

#pragma once
// Icon overrides of a brand, looked up under the same keys as the window translation.
#include "mainwindow/clsIcons.h"

#include <QList>
#include <QString>

class QWidget;

namespace modIcons {

extern QList<clsIcons> aIconArray;

// Gives the window's tool buttons, bevel buttons and menu items their override icons.
void changeFormIcons(QWidget* window, const QString& formKey);

} // namespace modIcons

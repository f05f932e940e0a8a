#pragma once
#include <QPixmap>
#include <QString>

// One icon override: the key (a form key, "_" and a control's, tool item's or menu's name) and the
// picture to use; a null picture is "no picture".
struct clsIcons {
    QString Name;
    QPixmap Image;
};

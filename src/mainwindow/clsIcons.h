#pragma once
#include <QPixmap>
#include <QString>

// One icon override: the key (form key, "_", control name) and its picture.
struct clsIcons {
    QString key;
    QPixmap picture;
};

#include "Toolbar1.h"

#include "app/Resources.h"

#include <QAction>

Toolbar1::Toolbar1(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("tbMain"));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    auto item = [this](const char* name, const char* caption, const QPixmap& picture) {
        return appendItem(QLatin1String(name), QLatin1String(caption), picture.isNull() ? QIcon() : QIcon(picture));
    };
    tiHome = item("tiHome", "Home", v_1_0103());
    tiAll = item("tiAll", "All Content", allcontent32());
    tiTV = item("tiTV", "TV ", little_tv_32());
    tiStreams = item("tiStreams", "Streams", VIDEOCHAT_7());
    tiVideo = item("tiVideo", "Videos", Video());
    tiRadio = item("tiRadio", "Radio", Music());
    tiApps = item("tiApps", "Apps", v_1_0605());
    tiFavorites = item("tiFavorites", "Favorites", v_1_05013());
    tiFeatured = item("tiFeatured", "Featured", v_1_0805());
    tiAdd = item("tiAdd", "Add Content", v_1_09041());
    tiUpdate = item("tiUpdate", "Update", v_1_0903());
    tiSettings = item("tiSettings", "Settings", v_1_06102());
    // The opening gives it the brand's caption or removes it.
    tbWebsite = item("tbWebsite", "Visit our website", v_1_03081());
}

QAction* Toolbar1::appendItem(const QString& name, const QString& caption, const QIcon& icon)
{
    auto* a = new QAction(icon, caption, this);
    a->setObjectName(name);
    a->setEnabled(true);
    a->setToolTip(QString());
    addAction(a);
    return a;
}

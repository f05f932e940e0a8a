#include "Toolbar1.h"

#include "app/Resources.h"
#include "platform/OutsideText.h"

#include <QAction>
#include <QSignalBlocker>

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
    // The button's tooltip is its caption, which comes from language files (and a brand's list of
    // web sites): kept as text whatever the caption becomes.
    auto keepTipPlain = [a] {
        const QSignalBlocker quiet(a);
        a->setToolTip(QString()); // the caption as the platform makes a tooltip of it
        const QString tip = platform::plainToolTip(a->toolTip());
        if (tip != a->toolTip())
            a->setToolTip(tip);
    };
    connect(a, &QAction::changed, this, keepTipPlain);
    keepTipPlain();
    addAction(a);
    return a;
}

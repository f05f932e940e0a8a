#pragma once
#include <QToolBar>

class QAction;

// The main window's toolbar: thirteen push-style items, each kept in a member named like it and
// appended in this order. Items are found by objectName; a click reports the item through
// QToolBar::actionTriggered.
class Toolbar1 : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar1(QWidget* parent = nullptr);

    QAction* tiHome;
    QAction* tiAll;
    QAction* tiTV;
    QAction* tiStreams;
    QAction* tiVideo;
    QAction* tiRadio;
    QAction* tiApps;
    QAction* tiFavorites;
    QAction* tiFeatured;
    QAction* tiAdd;
    QAction* tiUpdate;
    QAction* tiSettings;
    QAction* tbWebsite;

    // A new push-style item appended at the end.
    QAction* appendItem(const QString& name, const QString& caption, const QIcon& icon);
};

#pragma once
#include "platform/UsersDesktop.h"
#include "platform/WindowWait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Every window the program opens for the user comes here. Makes a window visible, or only brings it
// to the front when it already is: a window asked for again is never left behind another,
// minimised (a maximised one stays maximised) or on another desktop than the user's, and a wait of
// the handler that opened it does not raise the asking window over it.
inline void showWindow(QWidget* window)
{
    if (!window)
        return;
    platform::openedForUser(window);
    platform::moveToUsersDesktop(window);
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    } else {
        window->show();
    }
}

inline void centreOnMainScreen(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

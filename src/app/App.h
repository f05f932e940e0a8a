#pragma once
#include <QApplication>

// The program's application object. Event_Open is the application's open event: it runs once,
// before any window of the program exists.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    int exec();
    void Event_Open();
};

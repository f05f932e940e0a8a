#pragma once
#include <QApplication>
#include <functional>

// The program's application object. Event_Open is the application's open event: it runs once,
// before any window of the program exists.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    int exec();
    void Event_Open();
    void Constructor() {}

    // Ends the program (exit code 0). Every deliberate end goes through here.
    static void quitProgram();
    // Test seam: replaces the quit until reset with {}, so a test can see that the program would end.
    static void setQuitHandler(std::function<void()> handler);
};

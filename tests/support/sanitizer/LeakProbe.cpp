// Built in the sanitizer build only. Leaks one block of a size nothing else uses from a slot of our
// own while the web engine delivers a page load, then ends. LeakProbeCheck.cmake runs it and requires
// LeakSanitizer to report that block and nothing else: the web engine's own leaks must stay
// suppressed without hiding ours.
#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdlib>

namespace {
void* volatile lastBlock = nullptr;

[[gnu::noinline]] void leakInOurSlot()
{
    lastBlock = std::malloc(4243);
    lastBlock = nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEnginePage page;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &app, [&app](bool) {
        leakInOurSlot();
        app.quit();
    });
    QTimer::singleShot(120000, &app, [&app] { app.exit(3); });
    page.setHtml(QStringLiteral("<p>probe</p>"));
    return app.exec();
}

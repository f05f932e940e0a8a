/*
 * Collects test classes as they register during static initialisation and runs them from one main.
 * Environment and global hooks are set up before and just after the QApplication is built.
 * Arguments are split into class names and QtTest arguments, and each chosen class is built, run
 * with QTest::qExec and deleted in turn.
 */
#include "TestRegistry.h"

#include "DialogRecorder.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"
#include "platform/SqlConnection.h"
#include "platform/Wait.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

namespace testsupport {
namespace {
struct Entry {
    const char* name;
    std::function<QObject*()> factory;
};
// A function-local static is built on first use, so registrations from other files' static
// initialisers find it ready whatever their order.
std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

int registerTest(const char* name, std::function<QObject*()> factory)
{
    registry().push_back({name, std::move(factory)});
    // Returning a value lets the macro use this call to initialise its static.
    return int(registry().size());
}
} // namespace testsupport

// Usage: test_<folder> [ClassName ...] [-- QtTest arguments]. With no class named every class runs.
int main(int argc, char** argv)
{
    // The platform is chosen while QApplication is built, so it is set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // No test may block on a modal box or reach the user's own keychain.
    testsupport::installDialogGuard();
    platform::installWidgetBoxes();
    platform::installWindowWait();
    modUsefulFunctions::installFetchWindowSide();
    modLanguages::installOpenFailureTeller();
    modUsefulFunctions::setSecretStoreEnabled(false);
    modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH));

    QStringList wanted;
    QStringList qtArgs{QString::fromLocal8Bit(argv[0])};
    bool passThrough = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (passThrough)
            qtArgs << arg;
        else if (arg == QLatin1String("--"))
            passThrough = true;
        else
            wanted << arg;
    }

    int failed = 0;
    int ran = 0;
    for (const auto& entry : testsupport::registry()) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(entry.name)))
            continue;
        std::unique_ptr<QObject> test(entry.factory());
        ++ran;
        if (QTest::qExec(test.get(), qtArgs) != 0)
            ++failed;
    }
    // As the program does at its end: no worker outlives the application object it posts to.
    platform::endStoreWaits();
    platform::Job::waitForAll();
    // Naming only classes that do not exist fails rather than passing with nothing run.
    if (ran == 0) {
        qWarning("no test class matched");
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

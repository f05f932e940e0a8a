// The proxy password. It is kept in the desktop's secret store; where none answers (no session
// bus, no keyring), in the preferences store, whose file only its owner can read. The keychain
// library is driven from the GUI thread only; other threads read the copy kept in memory.
#include "modUsefulFunctions.h"

#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "platform/Job.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <qt6keychain/keychain.h>

namespace modUsefulFunctions {

namespace {

const QString kPrefsKey = QStringLiteral("sProxyPass");

std::atomic_bool g_storeEnabled{true};
std::atomic_bool g_storeFailed{false}; // the store did not answer once: not asked again this run

QMutex& cacheMutex()
{
    static QMutex m;
    return m;
}
std::optional<QString>& cache()
{
    static std::optional<QString> value;
    return value;
}

bool storeUsable()
{
    return g_storeEnabled && !g_storeFailed && qApp && QThread::currentThread() == qApp->thread();
}

QString serviceName()
{
    return modHalvern::hvProgName.isEmpty() ? QStringLiteral("Corvane") : modHalvern::hvProgName;
}

// Runs a keychain job to its end (bounded). The user's input waits for the handler that asked, so
// nothing enters the program again meanwhile; the wait says nothing and Escape does not end it:
// it is over within moments, and a store given up on would not be asked again this run.
bool runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool done = false;
    std::unique_ptr<platform::Wait> wait;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&] {
        done = true;
        if (wait)
            wait->wake();
    });
    job.start();
    if (!done) {
        wait = platform::beginWait({platform::WaitInput::Held, QString(), false, nullptr});
        wait->waitUntil([&done] { return done; }, QDeadlineTimer(5000));
    }
    return done;
}

void restrictPrefsToOwner()
{
    if (!modTessaly::DBPrefs.isEmpty() && QFile::exists(modTessaly::DBPrefs))
        QFile::setPermissions(modTessaly::DBPrefs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString readPassword()
{
    const QString fallback = modTessaly::getPrefsData(kPrefsKey, QString());
    if (!storeUsable())
        return fallback;
    QKeychain::ReadPasswordJob job(serviceName());
    job.setKey(kPrefsKey);
    if (!runJob(job) || (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)) {
        g_storeFailed = true;
        return fallback;
    }
    // An entry that is not in the store yet may still sit in the preferences of an older run.
    return job.error() == QKeychain::NoError ? job.textData() : fallback;
}

// False when neither store took the password.
bool writePassword(const QString& password)
{
    if (storeUsable()) {
        QKeychain::WritePasswordJob job(serviceName());
        job.setKey(kPrefsKey);
        job.setTextData(password);
        if (runJob(job) && job.error() == QKeychain::NoError) {
            // The secret store has it: no copy stays in the preferences.
            if (!modTessaly::getPrefsData(kPrefsKey, QString()).isEmpty())
                modTessaly::savePrefsData(kPrefsKey, QString());
            return true;
        }
        g_storeFailed = true;
    }
    const bool saved = modTessaly::savePrefsData(kPrefsKey, password);
    restrictPrefsToOwner();
    return saved;
}

} // namespace

void setSecretStoreEnabled(bool enabled)
{
    g_storeEnabled = enabled;
    g_storeFailed = false;
    QMutexLocker lock(&cacheMutex());
    cache().reset();
}

QString getProxyPassword()
{
    {
        QMutexLocker lock(&cacheMutex());
        if (cache())
            return *cache();
    }
    // Only the GUI thread talks to the secret store; a worker asks it once and keeps the answer.
    // The wait is bounded and gives way to a cancel, so a GUI thread that is itself waiting for
    // this worker (a program that ends) never deadlocks with it.
    if (qApp && QThread::currentThread() != qApp->thread() && g_storeEnabled && !g_storeFailed) {
        struct Answer {
            QSemaphore ready;
            QString password;
        };
        auto answer = std::make_shared<Answer>();
        QMetaObject::invokeMethod(
            qApp,
            [answer] {
                answer->password = getProxyPassword();
                answer->ready.release();
            },
            Qt::QueuedConnection);
        const platform::JobContext* job = platform::currentJob();
        for (int waited = 0; waited < 10000; waited += 50) {
            if (answer->ready.tryAcquire(1, 50))
                return answer->password;
            if (job && job->cancelled())
                break;
        }
        return modTessaly::getPrefsData(kPrefsKey, QString());
    }
    const QString password = readPassword();
    QMutexLocker lock(&cacheMutex());
    cache() = password;
    return password;
}

bool saveProxyPassword(const QString& password)
{
    // Used from the moment it is kept, not while the store may still refuse it (the secret store's
    // wait lets other work run); one that was not kept is not used either.
    const bool saved = writePassword(password);
    QMutexLocker lock(&cacheMutex());
    if (saved)
        cache() = password;
    else
        cache().reset();
    return saved;
}

} // namespace modUsefulFunctions

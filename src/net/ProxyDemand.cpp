#include "ProxyDemand.h"

#include "modUsefulFunctions.h"

#include "app/modTessaly.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <deque>
#include <utility>

namespace modUsefulFunctions {

namespace {

// The demands told, or on their way to the user. A worker's 407 claims its demand here, so a burst
// of them queues one call to the GUI thread.
struct Told {
    QMutex mutex;
    QSet<QByteArray> settings;
};
Told& told()
{
    static Told t;
    return t;
}

bool claim(const QByteArray& settings)
{
    QMutexLocker lock(&told().mutex);
    if (told().settings.contains(settings))
        return false;
    told().settings.insert(settings);
    return true;
}

void release(const QByteArray& settings)
{
    QMutexLocker lock(&told().mutex);
    told().settings.remove(settings);
}

// GUI thread only: the demands to tell, one box at a time. A demand met while a box is open (its
// call runs in the box's own loop) waits here for that box to be answered.
struct Telling {
    std::deque<std::pair<QByteArray, bool>> waiting;
    bool boxOpen = false;
};
Telling& telling()
{
    static Telling t;
    return t;
}

void tellOnGuiThread(const QByteArray& settings, bool credentialsRejected)
{
    Telling& t = telling();
    t.waiting.emplace_back(settings, credentialsRejected);
    if (t.boxOpen)
        return;
    t.boxOpen = true;
    while (!t.waiting.empty()) {
        const auto [demand, rejected] = t.waiting.front();
        t.waiting.pop_front();
        // Settings replaced since the request went out: what the proxy refused is no longer asked
        // of it, and the settings in force have not been refused. Met again, they are told.
        if (demand != proxySettingsInForce()) {
            release(demand);
            continue;
        }
        promptForProxySettings(rejected);
    }
    t.boxOpen = false;
}

} // namespace

QByteArray proxySettingsKey(const QString& mode, const QString& server, int port, bool useAuth, const QString& user,
                            const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& part :
         {mode, server, QString::number(port), QString::number(useAuth ? 1 : 0), user, password}) {
        const QByteArray bytes = part.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':'); // "ab"+"c" is not "a"+"bc"
        hash.addData(bytes);
    }
    return hash.result();
}

QByteArray proxySettingsInForce()
{
    const QString mode = modTessaly::getPrefsData(QStringLiteral("iProxy"), QStringLiteral("1"));
    if (mode != QLatin1String("3"))
        return proxySettingsKey(mode);
    bool useProxy = false, useAuth = false;
    QString server, user, password;
    int port = 0;
    getProxySettings(useProxy, server, port, useAuth, user, password);
    return proxySettingsKey(mode, server, port, useAuth, user, password);
}

void proxyDemandMet(const QByteArray& settings, bool credentialsRejected)
{
    if (!qApp || !claim(settings))
        return;
    if (QThread::currentThread() == qApp->thread())
        tellOnGuiThread(settings, credentialsRejected);
    else
        QMetaObject::invokeMethod(
            qApp, [settings, credentialsRejected] { tellOnGuiThread(settings, credentialsRejected); },
            Qt::QueuedConnection);
}

void forgetProxyDemands()
{
    QMutexLocker lock(&told().mutex);
    told().settings.clear();
}

} // namespace modUsefulFunctions

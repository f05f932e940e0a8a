#include "UsageReports.h"

#include "app/modHalvern.h"
#include "net/modUsefulFunctions.h"
#include "platform/Job.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

namespace channeldb {

namespace {
QString enc(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

QString usageReportUrl(const QString& service, const QString& channelId, const QString& feedId, const QString& action,
                       const QString& value)
{
    return service + QStringLiteral("/asp/channelupdate.asp?channel_id=") + enc(channelId) +
           QStringLiteral("&feed_id=") + enc(feedId) + QStringLiteral("&action=") + enc(action) +
           QStringLiteral("&value=") + enc(value);
}

void SendData(const QString& channelId, const QString& feedId, const QString& action, const QString& value,
              std::function<void(bool)> done)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QString url = usageReportUrl(modHalvern::hvChannelDBURL, channelId, feedId, action, value);
    auto start = [app, url, done = std::move(done)] {
        // One job per report: a report never waits for, or cancels, another one. The job belongs to
        // the application object, so the program's end cancels whatever is still on its way.
        auto* job = new platform::Job(app);
        QObject::connect(job, &platform::Job::finished, job, &QObject::deleteLater);
        job->start(
            [url, done](platform::JobContext& ctx) {
                int status = 0;
                modUsefulFunctions::getURLSourceWithStatus(url, &status, nullptr, 0, 30);
                if (ctx.cancelled())
                    return;
                const bool delivered = status >= 200 && status < 300;
                if (done)
                    ctx.post([done, delivered] { done(delivered); });
            },
            QThread::LowPriority);
    };
    if (QThread::currentThread() == app->thread())
        start();
    else
        QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
}

} // namespace channeldb

#pragma once
// Usage reports to the channel-database service: what the viewer did with a channel ("View",
// "Offline", "Favorite", "Rate"). A report is fire-and-forget: it is sent in the background, one
// report after the other through one queue, its reply is dropped, and a report that does not
// arrive is lost and never sent again. Reports never block the window.
#include <QString>
#include <functional>

namespace channeldb {

// service + "/asp/channelupdate.asp?channel_id=…&feed_id=…&action=…&value=…"; every key is always
// present, values percent-encoded.
QString usageReportUrl(const QString& service, const QString& channelId, const QString& feedId, const QString& action,
                       const QString& value);

// Queues a report to modHalvern::hvChannelDBURL; reports leave in the order queued. GUI thread; from a loader's job
// body hand the call to post(), so that a killed run sends nothing (a call from another thread is
// moved to the GUI thread). done, when given, runs on the GUI thread with true only when the service
// answered with a 2xx status; a killed or ended program drops the report and never calls it.
void SendData(const QString& channelId, const QString& feedId, const QString& action, const QString& value,
              std::function<void(bool delivered)> done = {});

} // namespace channeldb

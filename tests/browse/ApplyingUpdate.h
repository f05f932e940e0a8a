#pragma once
// An update of the channel list that is applying its reply while a test acts: the reply is a
// device that stops the run's reading at its start (the run holds the list's write lock then)
// until release(), and afterwards hands its records out a small piece at a time with a pause, so
// the run goes on batch after batch for at least pieces x pause.
#include "ChannelDbBuilder.h"
#include "HeldReply.h"

#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"

#include <QTest>
#include <memory>

namespace browsetest {

using SlowReply = testsupport::HeldReply;

// Starts an update of the channel database whose reply is `records` handed out slowly; the run
// holds the list's write lock from the moment held() is true.
struct ApplyingUpdate {
    std::shared_ptr<SlowReply> reply;

    ApplyingUpdate(const QString& dbTV, const QString& dbTVUSER, const QString& records, int piece = 1 << 20,
                   int pauseMs = 0)
        : reply(std::make_shared<SlowReply>(records.toUtf8(), piece, pauseMs))
    {
        auto device = reply;
        channeldb::UpdateRunner::instance().setFetcher([device](const QString&) {
            channeldb::FetchReply r;
            r.file = device;
            return r;
        });
        channeldb::UpdateHooks hooks;
        hooks.dbTV = dbTV;
        hooks.dbTVUSER = dbTVUSER;
        started = channeldb::UpdateNow(hooks);
    }
    ~ApplyingUpdate()
    {
        reply->release();
        channeldb::UpdateRunner::instance().cancel();
        channeldb::UpdateRunner::instance().waitForFinished(30000);
        channeldb::UpdateRunner::instance().setFetcher({});
        if (frmUpdate::exists())
            delete frmUpdate::instance();
    }
    bool waitUntilHeld()
    {
        return started && QTest::qWaitFor([this] { return reply->held(); }, 10000);
    }
    bool finish()
    {
        reply->release();
        // What came is written in this machine's time; the run bounds its own waits for the service.
        return channeldb::UpdateRunner::instance().waitForFinished(-1);
    }

    bool started = false;
};

} // namespace browsetest

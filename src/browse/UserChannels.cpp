#include "browse/UserChannels.h"

#include "app/StoreCheck.h"
#include "platform/SqlConnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>

namespace browse {

UserChannelId nextUserChannelId(const QString& dbTV, qint64 lastGiven)
{
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    const auto failed = [](const QString& why) {
        return UserChannelId{0, why.isEmpty() ? QStringLiteral("unknown error") : why};
    };
    qint64 id = std::max(lastGiven - 1, lowest);
    if (dbTV.isEmpty() || !QFileInfo::exists(dbTV))
        return {int(id), QString()};
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return failed(storeCheck::errorText(conn));
    QSqlQuery taken(conn.database());
    taken.setForwardOnly(true);
    if (!taken.prepare(QStringLiteral("select exists(select 1 from tblChannels where channel_id=?) or "
                                      "exists(select 1 from tblFeeds where feed_id=?)")))
        return failed(storeCheck::errorText(taken.lastError(), taken.driver()));
    // The ids given out sit together below the top, so this walks past them and stops at the
    // first free one; each step is one indexed look-up.
    for (;;) {
        taken.bindValue(0, int(id));
        taken.bindValue(1, int(id));
        if (!taken.exec() || !taken.next())
            return failed(storeCheck::errorText(taken.lastError(), taken.driver()));
        if (taken.value(0).toInt() == 0)
            return {int(id), QString()};
        taken.finish();
        if (id == lowest)
            return failed(QStringLiteral("no free id"));
        --id;
    }
}

bool isUserVideoStored(const QString& dbTV, int id, const QString& feedUrl)
{
    if (dbTV.isEmpty() || !QFileInfo::exists(dbTV))
        return false;
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return false;
    QSqlQuery stored(conn.database());
    stored.setForwardOnly(true);
    if (!stored.prepare(
            QStringLiteral("select exists(select 1 from tblChannels where channel_id=?) and "
                           "exists(select 1 from tblFeeds where feed_id=? and channel_id=? and feed_url=?)")))
        return false;
    stored.addBindValue(id);
    stored.addBindValue(id);
    stored.addBindValue(id);
    stored.addBindValue(feedUrl);
    return stored.exec() && stored.next() && stored.value(0).toInt() != 0;
}

} // namespace browse

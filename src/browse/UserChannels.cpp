#include "browse/UserChannels.h"

#include "platform/SqlConnection.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <limits>

namespace browse {

int nextUserChannelId(const QString& dbTV, qint64 lastGiven)
{
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    qint64 id = std::max(lastGiven - 1, lowest);
    if (dbTV.isEmpty() || !QFileInfo::exists(dbTV))
        return int(id);
    platform::SqlConnection conn(dbTV, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return int(id);
    QSqlQuery taken(conn.database());
    taken.setForwardOnly(true);
    if (!taken.prepare(QStringLiteral("select exists(select 1 from tblChannels where channel_id=?) or "
                                      "exists(select 1 from tblFeeds where feed_id=?)")))
        return int(id);
    // The ids given out sit together below the top, so this walks past them and stops at the
    // first free one; each step is one indexed look-up.
    while (id > lowest) {
        taken.bindValue(0, int(id));
        taken.bindValue(1, int(id));
        if (!taken.exec() || !taken.next() || taken.value(0).toInt() == 0)
            break;
        taken.finish();
        --id;
    }
    return int(id);
}

} // namespace browse

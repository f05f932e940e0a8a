#include "StoreCheck.h"

#include "localization/modLanguages.h"
#include "platform/Dialogs.h"
#include "platform/SqlConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace storeCheck {

namespace {
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADb = 26;

int primaryCode(const QSqlError& error)
{
    return platform::sqlitePrimaryCode(error);
}

bool isDamage(const QSqlError& error)
{
    const int code = primaryCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADb;
}
} // namespace

Health check(const QString& path, const QStringList& tables)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QFileInfo::exists(path) ? Health::Unreadable : Health::Missing;
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return Health::Unreadable;
    QSqlQuery q(conn.database());
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return isDamage(q.lastError()) ? Health::Damaged : Health::Unreadable;
    if (!q.next())
        return Health::Damaged;
    if (q.value(0).toString() != QLatin1String("ok"))
        return Health::Damaged;
    q.finish();
    if (!q.exec(QStringLiteral("select lower(name) from sqlite_master where type='table'")))
        return isDamage(q.lastError()) ? Health::Damaged : Health::Unreadable;
    QSet<QString> present;
    while (q.next())
        present.insert(q.value(0).toString());
    int found = 0;
    for (const QString& table : tables)
        found += present.contains(table.toLower()) ? 1 : 0;
    if (found == tables.size())
        return Health::Sound;
    return found == 0 ? Health::Damaged : Health::Incomplete;
}

QString moveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, target))
        return QString();
    // A journal left beside the new file would be played into it by SQLite.
    for (const QString& suffix : platform::sqliteCompanionSuffixes()) {
        const QString companion = path + suffix;
        if (QFileInfo::exists(companion) && !QFile::rename(companion, target + suffix))
            QFile::remove(companion);
    }
    return target;
}

bool canWrite(const QString& path)
{
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (!conn.isOpen())
        return false;
    QSqlQuery q(conn.database());
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const int code = primaryCode(q.lastError());
        return code == kSqliteBusy || code == kSqliteLocked;
    }
    // Changing the schema needs the journal, so a folder that refuses new files shows here too.
    const bool wrote = q.exec(QStringLiteral("CREATE TABLE corvane_write_probe (x)"));
    const int code = wrote ? 0 : primaryCode(q.lastError());
    q.exec(QStringLiteral("ROLLBACK"));
    return wrote || code == kSqliteBusy || code == kSqliteLocked;
}

bool useWal(const QString& path)
{
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    return conn.useWal();
}

void installBusyNotice()
{
    platform::setStoreBusyHandler([](const QString& path) {
        platform::msgBox(modLanguages::captionOr(
                             QStringLiteral("MSG_STOREBUSY01"),
                             QStringLiteral("The file \"%1\" is locked by another program, so it cannot be read or "
                                            "saved right now. Until that program lets go of it, settings, favorites "
                                            "or ratings kept in it may not show, and changes to them may not be "
                                            "saved."))
                             .arg(shownName(path)));
    });
}

QString shownName(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace storeCheck

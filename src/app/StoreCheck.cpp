#include "StoreCheck.h"

#include "localization/modLanguages.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"
#include "platform/SqlConnection.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace storeCheck {

namespace {
constexpr int kSqliteError = 1;
constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADb = 26;
constexpr int kSqliteIoErrShmSize = 4874;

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

namespace {
// Whether path takes a write, on one connection: a store that is only busy does; a write the disk
// has no room for (its log, its shared memory) is a full disk, whatever the journal mode.
WriteCheck probeWrite(const QString& path)
{
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    if (conn.diskFull())
        return WriteCheck::DiskFull;
    if (!conn.isOpen())
        return WriteCheck::Refused;
    QSqlQuery q(conn.database());
    int code = 0;
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        code = primaryCode(q.lastError());
    } else {
        // Changing the schema needs the journal, so a folder that refuses new files shows here too.
        if (!q.exec(QStringLiteral("CREATE TABLE corvane_write_probe (x)")))
            code = primaryCode(q.lastError());
        q.exec(QStringLiteral("ROLLBACK"));
    }
    // With the write-ahead log a rolled-back change never reached the disk: a disk without room
    // for the log is full all the same.
    if (code == 0 && !platform::diskHasRoom(path))
        return WriteCheck::DiskFull;
    if (code == 0 || code == kSqliteBusy || code == kSqliteLocked)
        return WriteCheck::Writable;
    return code == kSqliteFull ? WriteCheck::DiskFull : WriteCheck::Refused;
}
} // namespace

bool canWrite(const QString& path)
{
    return probeWrite(path) == WriteCheck::Writable;
}

WriteCheck checkWrite(const QString& path)
{
    const WriteCheck check = probeWrite(path);
    if (check == WriteCheck::DiskFull)
        platform::tellStoreFull(path);
    return check;
}

bool useWal(const QString& path)
{
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    return conn.useWal();
}

void installBusyNotice()
{
    platform::setStoreFullHandler([](const QString& path) {
        platform::msgBox(platform::boxMessage(
            modLanguages::captionOr(
                QStringLiteral("MSG_STOREFULL01"),
                QStringLiteral("The disk that holds \"%1\" is full. Everything saved so far can still be read, but "
                               "settings, favorites, ratings and updates cannot be saved until there is room on the "
                               "disk again.")),
            {platform::shownPath(path)}));
    });
    platform::setStoreBusyHandler([](const QString& path) {
        platform::msgBox(platform::boxMessage(
            modLanguages::captionOr(
                QStringLiteral("MSG_STOREBUSY01"),
                QStringLiteral("The file \"%1\" is locked by another program, so it cannot be read or saved right "
                               "now. Until that program lets go of it, settings, favorites or ratings kept in it may "
                               "not show, and changes to them may not be saved.")),
            {platform::shownPath(path)}));
    });
}

void tellStoreTrouble(const QString& text, const QString& path)
{
    platform::storeTroubleToldHere(path);
    platform::msgBox(text);
}

Cause causeOf(const QSqlError& error, const QSqlDriver* driver)
{
    const int code = primaryCode(error);
    switch (code) {
    case kSqliteFull:
        return Cause::Full;
    case kSqliteBusy:
    case kSqliteLocked:
        return Cause::Locked;
    case kSqlitePerm:
    case kSqliteReadOnly:
        return platform::driverOnFullDisk(driver) ? Cause::Full : Cause::ReadOnly;
    case kSqliteIoErr:
        return platform::sqliteExtendedCode(error) == kSqliteIoErrShmSize || platform::driverOnFullDisk(driver)
                   ? Cause::Full
                   : Cause::Other;
    case kSqliteError: // a table or column that is not there: the file is not what it should be
    case kSqliteCorrupt:
    case kSqliteNotADb:
        return Cause::Damaged;
    default:
        // Qt's driver gives no code for a failed begin or commit; the connection still knows a
        // full disk.
        return code <= 0 && platform::driverOnFullDisk(driver) ? Cause::Full : Cause::Other;
    }
}

QString causeText(Cause cause)
{
    using modLanguages::captionOr;
    switch (cause) {
    case Cause::Full:
        return captionOr(QStringLiteral("MSG_STOREERR01"), QStringLiteral("The disk is full"));
    case Cause::Locked:
        return captionOr(QStringLiteral("MSG_STOREERR02"), QStringLiteral("The file is locked by another program"));
    case Cause::ReadOnly:
        return captionOr(QStringLiteral("MSG_STOREERR03"),
                         QStringLiteral("The file cannot be written, as it or its folder is read-only"));
    case Cause::Damaged:
        return captionOr(QStringLiteral("MSG_STOREERR04"),
                         QStringLiteral("The file is damaged or is not a file of this program"));
    case Cause::Other:
        break;
    }
    return captionOr(QStringLiteral("MSG_STOREERR05"), QStringLiteral("The file could not be read or written"));
}

namespace {
// The word before SQLite's code, in the user's language.
QString errorWord()
{
    return modLanguages::captionOr(QStringLiteral("MSG_STOREERR06"), QStringLiteral("Error"));
}

StoreError failure(Cause cause, const QString& code, const QString& words = QString())
{
    StoreError out;
    out.failed = true;
    out.cause = cause;
    out.code = code;
    out.words = words;
    return out;
}
} // namespace

QString StoreError::text() const
{
    if (!failed)
        return QString();
    if (code.isEmpty())
        return words.isEmpty() ? causeText(cause) : causeText(cause) + QStringLiteral(" (") + words + QLatin1Char(')');
    const QString detail = words.isEmpty() ? QString() : QStringLiteral(": ") + words;
    return causeText(cause) + QStringLiteral(" (") + errorWord() + QLatin1Char(' ') + code + detail + QLatin1Char(')');
}

StoreError errorOf(const QSqlError& error, const QSqlDriver* driver)
{
    const QString code = error.nativeErrorCode();
    const Cause cause = causeOf(error, driver);
    // A full disk is told alike however SQLite came to see it (no room for a write or for the
    // shared memory file, a store opened read-only for want of room, a failed commit without a
    // code): with the code of a full disk.
    if (cause == Cause::Full)
        return failure(cause, QString::number(kSqliteFull));
    // Without SQLite's code (a failed commit, as Qt's driver reports it) there is no number to give:
    // Qt's own error type would read as another SQLite code.
    if (code.isEmpty())
        return failure(cause, QString(), error.databaseText());
    // A cause without words of its own (a record refused by a rule of the file, say) keeps
    // SQLite's, which say which.
    return failure(cause, code, cause == Cause::Other ? error.databaseText() : QString());
}

StoreError errorOf(const platform::SqlConnection& connection)
{
    // Opened, but another program held it locked (the wait for it is spent).
    if (connection.busy())
        return failure(Cause::Locked, QString::number(kSqliteBusy));
    if (connection.isOpen()) {
        const QSqlDatabase db = connection.database();
        return errorOf(db.lastError(), db.driver());
    }
    return errorOf(connection.error());
}

QString errorText(const QSqlError& error, const QSqlDriver* driver)
{
    return errorOf(error, driver).text();
}

QString errorText(const platform::SqlConnection& connection)
{
    return errorOf(connection).text();
}

int errorCode(const QString& text)
{
    // The word may be another language's, or English from before a change of language.
    const QString words = QRegularExpression::escape(errorWord()) + QStringLiteral("|Error");
    const QRegularExpression code(QStringLiteral("\\((?:") + words + QStringLiteral(") (-?\\d+)[:)]"));
    int found = -1;
    for (QRegularExpressionMatchIterator it = code.globalMatch(text); it.hasNext();)
        found = it.next().captured(1).toInt(); // the last: a cause's own words come before it
    return found;
}

} // namespace storeCheck

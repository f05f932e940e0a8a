#include "modTessaly.h"

#include "app/StoreCheck.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/SqlConnection.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

namespace modTessaly {

QString DBPrefs;

namespace {
// Values that could not be stored (no store, or a store that refuses writes) are kept here for
// the rest of the run, so the first-run answers still move the program on.
QMutex& memoryMutex()
{
    static QMutex m;
    return m;
}
QHash<QString, QString>& memoryPrefs()
{
    static QHash<QString, QString> prefs;
    return prefs;
}

bool memoryValue(const QString& key, QString* value)
{
    QMutexLocker lock(&memoryMutex());
    auto it = memoryPrefs().constFind(key);
    if (it == memoryPrefs().constEnd())
        return false;
    *value = it.value();
    return true;
}

void rememberValue(const QString& key, const QString& value)
{
    QMutexLocker lock(&memoryMutex());
    memoryPrefs().insert(key, value);
}

void restrictToOwner(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Said before any language is loaded too: the English text stands in until a language file has the key.
void tell(const char* key, const char* english, const QString& file)
{
    const QString text = modLanguages::captionOr(QLatin1String(key), QString::fromUtf8(english));
    platform::msgBox(text.arg(storeCheck::shownName(file)));
}
} // namespace

void forgetUnsavedValues()
{
    QMutexLocker lock(&memoryMutex());
    memoryPrefs().clear();
}

QString programFolder()
{
    return modUsefulFunctions::getProgramFolder();
}

void setDBPaths()
{
    const QString folder = programFolder();
    DBPrefs = folder.isEmpty() ? QString() : folder + QStringLiteral("/prefs.rsd");
    // From here on a store that another program holds locked is named once, not waited on.
    storeCheck::installBusyNotice();
}

void createDatabase()
{
    // Two attempts, as a file system that hiccups once deserves a second chance; one message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (DBPrefs.isEmpty() || QFile::exists(DBPrefs))
            return;
        bool created = false;
        {
            // The query ends before its connection does.
            platform::SqlConnection db(DBPrefs);
            if (db.isOpen()) {
                db.useWal();
                QSqlQuery q(db.database());
                created = q.exec(QStringLiteral("CREATE TABLE prefs ( Name TEXT, Value TEXT);"));
            }
        }
        if (created) {
            restrictToOwner(DBPrefs);
            return;
        }
        QFile::remove(DBPrefs);
    }
    modLanguages::myMsgBox(QStringLiteral("TESSALY04"));
}

bool checkDatabase()
{
    if (DBPrefs.isEmpty() || storeCheck::check(DBPrefs, {QStringLiteral("prefs")}) != storeCheck::Health::Damaged)
        return false;
    const QString kept = storeCheck::moveAside(DBPrefs);
    if (kept.isEmpty())
        tell("MSG_TESSALY06",
             "Your preferences file \"%1\" is damaged and could not be replaced. Your preferences will not be saved.",
             DBPrefs);
    else
        tell("MSG_TESSALY05",
             "Your preferences were damaged and could not be read. The damaged file has been kept as \"%1\" and new "
             "preferences were made, so your settings are back to their defaults.",
             kept);
    return true;
}

bool checkWritable()
{
    if (DBPrefs.isEmpty() || !QFile::exists(DBPrefs))
        return false;
    if (storeCheck::canWrite(DBPrefs)) {
        // A store made by an earlier version keeps its rollback journal until now.
        storeCheck::useWal(DBPrefs);
        return false;
    }
    tell("MSG_TESSALY07", "Your preferences file \"%1\" cannot be written. Your preferences will not be saved.",
         DBPrefs);
    return true;
}

QString getPrefsData(const QString& key, const QString& defaultValue)
{
    QString remembered;
    if (memoryValue(key, &remembered))
        return remembered;
    if (DBPrefs.isEmpty() || !QFile::exists(DBPrefs))
        return defaultValue;
    platform::SqlConnection db(DBPrefs, platform::SqlConnection::OpenExisting);
    if (!db.isOpen())
        return defaultValue;
    QSqlQuery q(db.database());
    q.prepare(QStringLiteral("select Name, Value from prefs where Name = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return defaultValue;
    return q.value(1).toString();
}

bool getPrefsBool(const QString& key, bool defaultValue, Qt::CaseSensitivity cs)
{
    const QString fallback = defaultValue ? QStringLiteral("True") : QStringLiteral("False");
    return getPrefsData(key, fallback).compare(QLatin1String("True"), cs) == 0;
}

namespace {
bool writeRow(const QSqlDatabase& db, const QString& key, const QString& value)
{
    QSqlQuery find(db);
    find.prepare(QStringLiteral("select count(*) from prefs where Name = ?"));
    find.addBindValue(key);
    if (!find.exec() || !find.next())
        return false;
    const bool exists = find.value(0).toInt() > 0;
    find.finish();
    QSqlQuery write(db);
    write.prepare(exists ? QStringLiteral("update prefs set Value = ? where Name = ?")
                         : QStringLiteral("insert into prefs (Value, Name) values (?, ?)"));
    write.addBindValue(value);
    write.addBindValue(key);
    return write.exec();
}
} // namespace

bool savePrefsData(const QString& key, const QString& value)
{
    rememberValue(key, value);
    if (DBPrefs.isEmpty() || !QFile::exists(DBPrefs))
        return false;
    platform::SqlConnection db(DBPrefs, platform::SqlConnection::OpenExisting);
    if (!db.isOpen())
        return false;
    // One writer at a time, so two threads saving the same new key still leave one row.
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    // Values kept in memory while the store was locked or refused them go along with this one,
    // so a store that is free again ends up with every value of the run. Taken under the write
    // lock: a saver that went first has taken its values out already.
    QHash<QString, QString> pending;
    {
        QMutexLocker lock(&memoryMutex());
        pending = memoryPrefs();
    }
    bool ok = true;
    for (auto it = pending.cbegin(); ok && it != pending.cend(); ++it)
        ok = writeRow(db.database(), it.key(), it.value());
    if (!ok || !q.exec(QStringLiteral("COMMIT"))) {
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    QMutexLocker lock(&memoryMutex());
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        // A newer value saved by another thread meanwhile stays for its own save.
        const auto now = memoryPrefs().constFind(it.key());
        if (now != memoryPrefs().cend() && now.value() == it.value())
            memoryPrefs().remove(it.key());
    }
    return true;
}

} // namespace modTessaly

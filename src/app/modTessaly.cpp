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
    if (DBPrefs.isEmpty() || !QFile::exists(DBPrefs) || storeCheck::canWrite(DBPrefs))
        return false;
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

bool savePrefsData(const QString& key, const QString& value)
{
    bool stored = false;
    if (!DBPrefs.isEmpty() && QFile::exists(DBPrefs)) {
        platform::SqlConnection db(DBPrefs, platform::SqlConnection::OpenExisting);
        if (db.isOpen()) {
            // One writer at a time, so two threads saving the same new key still leave one row.
            QSqlQuery q(db.database());
            if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                QSqlQuery find(db.database());
                find.prepare(QStringLiteral("select count(*) from prefs where Name = ?"));
                find.addBindValue(key);
                bool ok = find.exec() && find.next();
                const bool exists = ok && find.value(0).toInt() > 0;
                find.finish();
                if (ok) {
                    QSqlQuery write(db.database());
                    write.prepare(exists ? QStringLiteral("update prefs set Value = ? where Name = ?")
                                         : QStringLiteral("insert into prefs (Value, Name) values (?, ?)"));
                    write.addBindValue(value);
                    write.addBindValue(key);
                    ok = write.exec();
                }
                stored = ok && q.exec(QStringLiteral("COMMIT"));
                if (!stored)
                    q.exec(QStringLiteral("ROLLBACK"));
            }
        }
    }
    if (stored) {
        QMutexLocker lock(&memoryMutex());
        memoryPrefs().remove(key);
    } else {
        rememberValue(key, value);
    }
    return stored;
}

} // namespace modTessaly

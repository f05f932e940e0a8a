#include "modTessaly.h"

#include "app/StoreCheck.h"
#include "localization/modLanguages.h"
#include "net/modUsefulFunctions.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"
#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

namespace modTessaly {

QString DBPrefs;

namespace {
// First-run answers that could not be stored (no store, or a store that refuses writes) are kept
// here for the rest of the run, so the start-up road still moves the program on.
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

// The store's trouble was named to the user in this run (start-up checks), so the start-up road
// does not name it again.
bool g_storeTroubleTold = false;

// Said before any language is loaded too: the English text stands in until a language file has the key.
void tell(const char* key, const char* english, const QString& file)
{
    g_storeTroubleTold = true;
    const QString text = modLanguages::captionOr(QLatin1String(key), QString::fromUtf8(english));
    platform::msgBox(platform::boxMessage(text, {platform::shownPath(file)}));
}

// Each action the store refuses is told once. Refusals of one setting in a row share the message
// (typing into a field whose every key is refused), until a save went through or after a while
// without refusals; so do the refusals of one action, made before its message came. A refusal of
// another setting after that is another action, told in turn.
constexpr qint64 kBurstGapMs = 5000;

struct RefusalNotice {
    QMutex mutex;
    QString toldKey;           // the setting whose refusal was told last; empty after a save
    QElapsedTimer lastRefusal; // that setting's last refusal
    bool onItsWay = false;     // a message is queued and not shown yet
    quint64 generation = 0;    // a fresh start drops the messages still on their way
};

RefusalNotice& refusalNotice()
{
    static RefusalNotice notice;
    return notice;
}

thread_local int t_quiet = 0;
thread_local QString t_lastSaveError;

void noteSaved()
{
    RefusalNotice& n = refusalNotice();
    QMutexLocker lock(&n.mutex);
    n.toldKey.clear();
}

void noteRefused(const QString& key, const QString& why, bool firstRunAnswer)
{
    t_lastSaveError = why;
    RefusalNotice& n = refusalNotice();
    quint64 generation = 0;
    {
        QMutexLocker lock(&n.mutex);
        if (t_quiet > 0) // told by the caller, in its own words
            return;
        const bool sameSetting = !n.toldKey.isEmpty() && n.toldKey == key && n.lastRefusal.isValid() &&
                                 n.lastRefusal.elapsed() < kBurstGapMs;
        if (sameSetting)
            n.lastRefusal.start();
        if (sameSetting || n.onItsWay)
            return;
        n.toldKey = key;
        n.lastRefusal.start();
        n.onItsWay = QCoreApplication::instance() != nullptr; // nothing is queued without one
        generation = n.generation;
    }
    // This message is the store's lock or full disk as the change met it: said once, here.
    platform::storeTroubleToldHere(DBPrefs);
    const QString text =
        firstRunAnswer
            ? modLanguages::captionOr(QStringLiteral("MSG_PREFS02"),
                                      QStringLiteral("Your choice could not be saved, so it holds only until the "
                                                     "program ends. %1."))
            : modLanguages::captionOr(QStringLiteral("MSG_PREFS01"),
                                      QStringLiteral("Your change to the settings could not be saved. %1."));
    // Told from the event loop: a save may run on a worker, or in the middle of a window's handler.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [message = platform::boxMessage(text, {why}), generation] {
                {
                    QMutexLocker lock(&refusalNotice().mutex);
                    if (refusalNotice().generation != generation)
                        return;
                    refusalNotice().onItsWay = false;
                }
                platform::msgBox(message);
            },
            Qt::QueuedConnection);
}

QString missingStoreText()
{
    return storeCheck::causeText(storeCheck::Cause::Other) + QStringLiteral(" (") + platform::shownPath(DBPrefs) +
           QLatin1Char(')');
}
} // namespace

QuietRefusal::QuietRefusal()
{
    ++t_quiet;
}

QuietRefusal::~QuietRefusal()
{
    --t_quiet;
}

QString lastSaveError()
{
    return t_lastSaveError;
}

void forgetUnsavedValues()
{
    {
        QMutexLocker lock(&memoryMutex());
        memoryPrefs().clear();
    }
    RefusalNotice& n = refusalNotice();
    QMutexLocker lock(&n.mutex);
    n.toldKey.clear();
    n.lastRefusal.invalidate();
    n.onItsWay = false;
    ++n.generation;
}

QString programFolder()
{
    return modUsefulFunctions::getProgramFolder();
}

void setDBPaths()
{
    g_storeTroubleTold = false;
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
    switch (storeCheck::checkWrite(DBPrefs)) {
    case storeCheck::WriteCheck::Writable:
        // A store made by an earlier version keeps its rollback journal until now.
        storeCheck::useWal(DBPrefs);
        return false;
    case storeCheck::WriteCheck::DiskFull:
        return false; // the full-disk notice names it, for every store at once
    case storeCheck::WriteCheck::Refused:
        break;
    }
    tell("MSG_TESSALY07", "Your preferences file \"%1\" cannot be written. Your preferences will not be saved.",
         DBPrefs);
    return true;
}

PrefsValue readPrefsData(const QString& key)
{
    PrefsValue read;
    if (memoryValue(key, &read.value)) {
        read.status = PrefsValue::Stored;
        return read;
    }
    if (DBPrefs.isEmpty() || !QFile::exists(DBPrefs))
        return read;
    platform::SqlConnection db(DBPrefs, platform::SqlConnection::OpenExisting);
    read.status = PrefsValue::Unreadable;
    read.locked = db.busy();
    if (!db.isOpen()) {
        read.why = storeCheck::errorText(db);
        return read;
    }
    QSqlQuery q(db.database());
    const bool prepared = q.prepare(QStringLiteral("select Name, Value from prefs where Name = ?"));
    q.addBindValue(key);
    if (!prepared || !q.exec()) {
        read.why = storeCheck::errorText(q.lastError(), q.driver());
        read.locked = read.locked || storeCheck::causeOf(q.lastError()) == storeCheck::Cause::Locked;
        return read;
    }
    read.locked = false;
    if (!q.next()) {
        if (q.lastError().isValid()) {
            read.why = storeCheck::errorText(q.lastError(), q.driver());
            return read;
        }
        read.status = PrefsValue::NotSet;
        return read;
    }
    read.status = PrefsValue::Stored;
    read.value = q.value(1).toString();
    return read;
}

QString getPrefsData(const QString& key, const QString& defaultValue)
{
    const PrefsValue read = readPrefsData(key);
    return read.status == PrefsValue::Stored ? read.value : defaultValue;
}

void tellUnreadable(const PrefsValue& read)
{
    if (read.status != PrefsValue::Unreadable || read.locked || g_storeTroubleTold)
        return;
    g_storeTroubleTold = true;
    platform::msgBox(platform::boxMessage(
        modLanguages::captionOr(QStringLiteral("MSG_TESSALY08"),
                                QStringLiteral("Your preferences in \"%1\" could not be read, so the program starts "
                                               "with its default settings. %2.")),
        {platform::shownPath(DBPrefs), read.why}));
}

bool getPrefsBool(const QString& key, bool defaultValue, Qt::CaseSensitivity cs)
{
    const QString fallback = defaultValue ? QStringLiteral("True") : QStringLiteral("False");
    return getPrefsData(key, fallback).compare(QLatin1String("True"), cs) == 0;
}

namespace {
// The error of the write; none when it went through.
QSqlError writeRow(const QSqlDatabase& db, const QString& key, const QString& value)
{
    QSqlQuery find(db);
    if (!find.prepare(QStringLiteral("select count(*) from prefs where Name = ?")))
        return find.lastError(); // a store without the table says so here
    find.addBindValue(key);
    if (!find.exec() || !find.next())
        return find.lastError().isValid()
                   ? find.lastError()
                   : QSqlError(QStringLiteral("no result"), QString(), QSqlError::StatementError);
    const bool exists = find.value(0).toInt() > 0;
    find.finish();
    QSqlQuery write(db);
    if (!write.prepare(exists ? QStringLiteral("update prefs set Value = ? where Name = ?")
                              : QStringLiteral("insert into prefs (Value, Name) values (?, ?)")))
        return write.lastError();
    write.addBindValue(value);
    write.addBindValue(key);
    return write.exec() ? QSqlError() : write.lastError();
}

// Writes key (and the first-run answers still waiting) in one immediate transaction; why says
// what went wrong.
bool store(const QString& key, const QString& value, QString* why)
{
    if (DBPrefs.isEmpty() || !QFile::exists(DBPrefs)) {
        *why = missingStoreText();
        return false;
    }
    platform::SqlConnection db(DBPrefs, platform::SqlConnection::OpenExisting);
    if (!db.isOpen()) {
        *why = storeCheck::errorText(db);
        return false;
    }
    // One writer at a time, so two threads saving the same new key still leave one row.
    QSqlQuery q(db.database());
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *why = storeCheck::errorText(q.lastError(), q.driver());
        return false;
    }
    // First-run answers kept in memory while the store was locked or refused them go along with
    // this one, so a store that is free again ends up with every answer of the run. Taken under
    // the write lock: a saver that went first has taken its values out already.
    QHash<QString, QString> remembered;
    {
        QMutexLocker lock(&memoryMutex());
        remembered = memoryPrefs();
    }
    QHash<QString, QString> pending = remembered;
    pending.insert(key, value);
    QSqlError error;
    for (auto it = pending.cbegin(); !error.isValid() && it != pending.cend(); ++it)
        error = writeRow(db.database(), it.key(), it.value());
    if (!error.isValid() && !q.exec(QStringLiteral("COMMIT")))
        error = q.lastError();
    if (error.isValid()) {
        *why = storeCheck::errorText(error, db.database().driver());
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    // What memory held is in the store now, or overwritten there by value. A newer value that
    // another thread remembered meanwhile stays for its own save.
    QMutexLocker lock(&memoryMutex());
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it) {
        const auto now = memoryPrefs().constFind(it.key());
        if (now != memoryPrefs().cend() && now.value() == it.value())
            memoryPrefs().remove(it.key());
    }
    return true;
}

} // namespace

bool savePrefsData(const QString& key, const QString& value)
{
    QString why;
    if (store(key, value, &why)) {
        noteSaved();
        return true;
    }
    noteRefused(key, why, false);
    return false;
}

bool saveFirstRunAnswer(const QString& key, const QString& value)
{
    rememberValue(key, value);
    QString why;
    if (store(key, value, &why)) {
        noteSaved();
        return true;
    }
    noteRefused(key, why, true);
    return false;
}

} // namespace modTessaly

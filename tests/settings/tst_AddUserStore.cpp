#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "channeldb/UserRatings.h"
#include "settings/frmSetup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>

using namespace settingstest;

namespace {
frmSetup* openUsersTab()
{
    frmSetup* w = frmSetup::instance();
    w->show();
    w->TabPanel1->setCurrentIndex(2); // Users
    return w;
}
// One statement on a store, as another program would run it.
bool exec(const QString& path, const char* sql)
{
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        db.setDatabaseName(path);
        done = db.open() && QSqlQuery(db).exec(QLatin1String(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    return done;
}
} // namespace

// A user is added, chosen or deleted only when the stores took it: the screen and the next start
// never show a change that was not kept.
class tst_AddUserStore : public QObject {
    Q_OBJECT
private slots:
    void aUserTheStoreDoesNotTakeIsNotAdded_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else a read-only store
        QTest::addColumn<QString>("cause"); // told in the user's words, not guessed
        QTest::newRow("full disk") << true << "The disk is full (Error 13).";
        QTest::newRow("read-only store") << false
                                         << "The file cannot be written, as it or its folder is read-only "
                                            "(Error 8).";
    }
    void aUserTheStoreDoesNotTakeIsNotAdded()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, cause);
        Environment env;
        const QString folder = env.folder.programFolder();
        std::unique_ptr<testsupport::FullDisk> disk;
        if (fullDisk) {
            disk = std::make_unique<testsupport::FullDisk>(folder);
            if (!disk->active())
                QSKIP(qPrintable(disk->whyInactive()));
            modTessaly::createDatabase(); // the store on the small disk
        }
        save("Users", "Anna|");
        frmSetup* w = frmSetup::instance();
        w->show();
        w->TabPanel1->setCurrentIndex(2); // Users
        std::unique_ptr<testsupport::ReadOnlyFolder> readOnly;
        if (fullDisk) {
            QVERIFY(disk->fill());
        } else {
            readOnly = std::make_unique<testsupport::ReadOnlyFolder>(folder);
            if (!readOnly->active()) {
                w->close();
                flushDeletes();
                QSKIP(qPrintable(readOnly->whyInactive()));
            }
        }
        env.dialogs.messages.clear();

        w->txtAddUser->setText(QStringLiteral("Bob"));
        click(w->cmdOK);
        QCOMPARE(w->cmbUser->count(), 2); // Default and Anna, no Bob
        QCOMPARE(w->cmbUser->itemText(1), QStringLiteral("Anna"));
        QCoreApplication::processEvents(); // one message, this window's own
        QCOMPARE(env.dialogs.texts(),
                 QStringList{"The user \"Bob\" could not be added because the list of users could not be saved in \"" +
                             modTessaly::DBPrefs + "\". " + cause});
        QCOMPARE(pref("Users"), QStringLiteral("Anna|"));

        // Once the store takes writes again, the same add goes through and lasts.
        readOnly.reset();
        if (disk)
            disk->empty();
        modTessaly::forgetUnsavedValues();
        click(w->cmdOK);
        QCOMPARE(w->cmbUser->count(), 3);
        modTessaly::forgetUnsavedValues(); // as after a restart: only the store counts
        QCOMPARE(pref("Users"), QStringLiteral("Anna|Bob|"));
        w->close();
        flushDeletes();
    }

    // On a full disk a user whose data cannot be created is not chosen (no empty file is left
    // that would pass for it), nor is one whose choice the preferences cannot keep; the box goes
    // back to the user in force. With room again the same choices go through.
    void aChoiceTheStoresCannotKeepIsNotMade()
    {
        Environment env;
        const QString folder = env.folder.programFolder();
        testsupport::FullDisk disk(folder);
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        modTessaly::createDatabase();
        save("Users", "Anna|Bob|");
        frmSetup* w = openUsersTab();
        w->cmbUser->setCurrentIndex(2); // Bob's data is made while there is room
        w->cmbUser->setCurrentIndex(0);
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
        const QString defaultData = settingsLinks::userDatabase();
        QVERIFY(defaultData.endsWith(QLatin1String("/USER.DAT")));
        QVERIFY(disk.fill());
        env.dialogs.messages.clear();

        w->cmbUser->setCurrentIndex(1); // Anna
        const QString anna = folder + QStringLiteral("/USERAnna.DAT");
        QCOMPARE(env.dialogs.texts(),
                 QStringList{"The user \"Anna\" cannot be chosen because their data cannot be created in \"" +
                             QDir::toNativeSeparators(anna) +
                             "\". The disk may be full. \"Default\" stays the current user."});
        QCOMPARE(w->cmbUser->currentIndex(), 0);
        QVERIFY(QDir(folder).entryList({QStringLiteral("USERAnna*")}, QDir::Files).isEmpty());
        QCOMPARE(settingsLinks::userDatabase(), defaultData);

        env.dialogs.messages.clear();
        w->cmbUser->setCurrentIndex(2); // Bob's data is there, but the choice cannot be stored
        QCOMPARE(env.dialogs.messages.size(), 1);
        QVERIFY(env.dialogs.texts().first().startsWith(
            "The user \"Bob\" cannot be chosen because the choice could not be saved in \"" +
            QDir::toNativeSeparators(modTessaly::DBPrefs) + "\"."));
        QCOMPARE(w->cmbUser->currentIndex(), 0);
        QCOMPARE(pref("currUser"), QStringLiteral("Default"));
        QCOMPARE(settingsLinks::userDatabase(), defaultData);

        disk.empty();
        modTessaly::forgetUnsavedValues();
        QCOMPARE(pref("currUser"), QStringLiteral("Default")); // as the next start would find it
        env.dialogs.messages.clear();
        w->cmbUser->setCurrentIndex(1);
        QVERIFY(env.dialogs.messages.isEmpty());
        QCOMPARE(settingsLinks::userDatabase(), anna);
        QVERIFY(channeldb::saveRating(anna, 3, 5).stored);
        modTessaly::forgetUnsavedValues();
        QCOMPARE(pref("currUser"), QStringLiteral("Anna"));
        w->close();
        flushDeletes();
    }

    // A delete the stores cannot complete deletes nothing: the user stays listed with their data.
    // The data is set aside before the list changes, so a list that cannot be saved gets it back.
    void aDeleteTheStoresCannotCompleteKeepsTheUser_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("full disk") << "full"; // the list cannot be saved
        QTest::newRow("list refused") << "refused";
        QTest::newRow("read-only folder") << "read-only"; // the data cannot be moved
    }
    void aDeleteTheStoresCannotCompleteKeepsTheUser()
    {
        QFETCH(QString, way);
        const bool listRefused = way != "read-only";
        Environment env;
        const QString folder = env.folder.programFolder();
        std::unique_ptr<testsupport::FullDisk> disk;
        if (way == "full") {
            disk = std::make_unique<testsupport::FullDisk>(folder);
            if (!disk->active())
                QSKIP(qPrintable(disk->whyInactive()));
            modTessaly::createDatabase(); // the store on the small disk
        }
        save("Users", "Anna|Bob|");
        frmSetup* w = openUsersTab();
        w->cmbUser->setCurrentIndex(1);
        const QString anna = settingsLinks::userDatabase();
        QVERIFY(channeldb::saveFavorite(anna, 7, true).stored);
        w->cmbUser->setCurrentIndex(2); // Bob is current; Anna is deleted
        w->cmbUser->lineEdit()->selectAll();
        QTest::keyClicks(w->cmbUser->lineEdit(), QStringLiteral("Anna"));
        std::unique_ptr<testsupport::ReadOnlyFolder> readOnly;
        if (disk) {
            QVERIFY(disk->fill());
        } else if (listRefused) {
            QVERIFY(exec(modTessaly::DBPrefs, "create trigger refuse before update on prefs begin "
                                              "select raise(abort, 'refused'); end"));
        } else {
            readOnly = std::make_unique<testsupport::ReadOnlyFolder>(folder);
            if (!readOnly->active()) {
                w->close();
                flushDeletes();
                QSKIP(qPrintable(readOnly->whyInactive()));
            }
        }
        env.dialogs.messages.clear();

        click(w->cmdOK1);
        QCOMPARE(env.dialogs.messages.size(), 2); // the question, then why nothing was deleted
        const QString told = env.dialogs.texts().last();
        QVERIFY2(told.startsWith(listRefused ? "The user \"Anna\" was not deleted because the list of users could "
                                               "not be saved in"
                                             : "The user \"Anna\" was not deleted because their data in"),
                 qPrintable(told));
        QCOMPARE(w->cmbUser->count(), 3);
        QCOMPARE(w->cmbUser->itemText(1), QStringLiteral("Anna"));
        QCOMPARE(w->cmbUser->currentText(), QStringLiteral("Bob"));
        readOnly.reset();
        if (disk)
            disk->empty();
        else if (listRefused)
            QVERIFY(exec(modTessaly::DBPrefs, "drop trigger refuse"));
        modTessaly::forgetUnsavedValues();
        QCOMPARE(pref("Users"), QStringLiteral("Anna|Bob|"));
        QCOMPARE(pref("currUser"), QStringLiteral("Bob"));
        QVERIFY(channeldb::readUserMarks(anna, 7).favorite);
        QVERIFY(QDir(folder).entryList({QStringLiteral("USERAnna.DAT.deleted-*")}, QDir::Files).isEmpty());
        w->close();
        flushDeletes();
    }
};

CORVANE_TEST(tst_AddUserStore)
#include "tst_AddUserStore.moc"

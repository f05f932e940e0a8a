#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "settings/frmSetup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace settingstest;

// A user is added only when the list of users reached the store: one the store did not take would
// be gone at the next start.
class tst_AddUserStore : public QObject {
    Q_OBJECT
private slots:
    void aUserTheStoreDoesNotTakeIsNotAdded_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else a read-only store
        QTest::addColumn<QString>("cause"); // told in the user's words, not guessed
        QTest::newRow("full disk") << true << "The disk is full (Error 8).";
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
};

CORVANE_TEST(tst_AddUserStore)
#include "tst_AddUserStore.moc"

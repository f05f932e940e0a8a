#include "DialogRecorder.h"
#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "RoadHelpers.h"
#include "StoreLock.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"
#include "app/Resources.h"
#include "app/modDoHalvern.h"
#include "app/modHalvern.h"
#include "app/modTessaly.h"
#include "channeldb/TVDatabases.h"
#include "platform/SpellChecker.h"
#include "platform/SqlConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

namespace {
QString pref(const char* key)
{
    return modTessaly::getPrefsData(QLatin1String(key), QStringLiteral("<none>"));
}

// What App::Event_Open does.
void startProgram()
{
    modHalvern::eventAppOpen();
    frmStartup::instance();
}

constexpr int kSplashWait = 6000; // the splash's own 3 s, with room for a slow machine
} // namespace

class tst_FirstRunRoad : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { road::closeAll(); }

    void firstStartWalksTheRoadThenSecondStartGoesToTheSplash()
    {
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;

        startProgram();
        QVERIFY(QFile::exists(folder.programFolder() + QStringLiteral("/prefs.rsd")));
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmAgreement")});

        frmAgreement* agreement = frmAgreement::instance();
        road::click(agreement->chkUser);
        road::click(agreement->cmdNext);
        road::flushDeletes();
        QVERIFY(!frmAgreement::exists());
        QCOMPARE(pref("UserAgreement2"), QStringLiteral("True"));
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmLangs")});

        frmLangs* langs = frmLangs::instance();
        QCOMPARE(langs->cmbLang->currentText(), QStringLiteral("English - English"));
        road::click(langs->cmdOK);
        road::flushDeletes();
        QCOMPARE(pref("Language"), QStringLiteral("English - English"));
        QCOMPARE(pref("ChoseLang"), QStringLiteral("True"));
        QVERIFY(modLanguages::frmCallingName.isEmpty());
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmSplash")});
        QCOMPARE(frmSplash::instance()->windowTitle(), QStringLiteral("Corvane"));

        QTRY_COMPARE_WITH_TIMEOUT(road::visibleWindows(), QStringList{QStringLiteral("frmLocation")}, kSplashWait);
        QVERIFY(frmSplash::exists()); // hidden, not closed: it never comes back in this run
        QVERIFY(!frmSplash::instance()->timSplash->isActive());

        frmLocation* location = frmLocation::instance();
        QCOMPARE(location->windowTitle(), QStringLiteral("Getting Started"));
        road::click(location->cmdNext);
        road::flushDeletes();
        QCOMPARE(pref("ChooseLocation2"), QStringLiteral("True"));
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmMain")});
        QCOMPARE(quits.count, 0);
        QVERIFY(rec.messages.isEmpty());

        frmMain::instance()->close();
        QCOMPARE(quits.count, 1); // closing the main window ends the program

        // Second start of the program.
        road::closeAll();
        startProgram();
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmSplash")});
        QTRY_COMPARE_WITH_TIMEOUT(road::visibleWindows(), QStringList{QStringLiteral("frmMain")}, kSplashWait);
        frmMain::instance()->close();
        QCOMPARE(quits.count, 2);
    }

    // A store that takes no writes must not strand the user: the answers hold for the run.
    // A start on a disk that filled up after the last run ended (so the stores' memory files are
    // gone): the answers of the first run are read as stored, so no first-run window comes back and
    // the chosen language is used; the full disk is named once, not as a store that cannot be read.
    void startOnAFullDiskReadsTheStoredAnswers()
    {
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        testsupport::FullDisk disk(folder.programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        startProgram(); // the first run makes the stores
        for (const auto& [key, value] :
             {std::pair{"UserAgreement2", "True"}, std::pair{"ChoseLang", "True"},
              std::pair{"Language", "German - Deutsch"}, std::pair{"ChooseLocation2", "True"}})
            QVERIFY(modTessaly::savePrefsData(QLatin1String(key), QLatin1String(value)));
        frmMain::instance();
        road::closeAll();
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(!QFile::exists(modTessaly::DBPrefs + QStringLiteral("-shm")));
        QVERIFY(disk.fill());

        modTessaly::forgetUnsavedValues(); // a new run of the program
        startProgram();
        QCOMPARE(modLanguages::strLang, QStringLiteral("German - Deutsch"));
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmSplash")});
        QTRY_COMPARE_WITH_TIMEOUT(road::visibleWindows(), QStringList{QStringLiteral("frmMain")}, kSplashWait);
        QCOMPARE(quits.count, 0);
        QCoreApplication::processEvents();
        const QStringList full = rec.texts().filter(QStringLiteral("Der Datenträger mit"));
        QCOMPARE(full.size(), 1);
        QVERIFY2(full.first().contains(QDir::toNativeSeparators(folder.programFolder())), qPrintable(full.first()));
        QVERIFY2(rec.texts().filter(QStringLiteral("nicht gelesen")).isEmpty(), qPrintable(rec.texts().join('\n')));
        // Nor is the user's store named apart: the full-disk notice says it for every store.
        QVERIFY2(rec.texts().filter(QStringLiteral("nicht geschrieben")).isEmpty(), qPrintable(rec.texts().join('\n')));
        road::closeAll();
    }

    void storeThatTakesNoWritesStillReachesTheMainWindow()
    {
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        modTessaly::setDBPaths();
        QVERIFY(QDir().mkpath(modTessaly::DBPrefs)); // a folder where the store belongs: no SQLite file at all

        // A store that is there but cannot be read is no first run: after the one message about it
        // the road goes on with the defaults, and asks none of the first-run questions again.
        startProgram();
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.texts().first().contains(QStringLiteral("prefs.rsd")));
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmSplash")});
        QTRY_COMPARE_WITH_TIMEOUT(road::visibleWindows(), QStringList{QStringLiteral("frmMain")}, kSplashWait);
        QCOMPARE(quits.count, 0);
        QCoreApplication::processEvents();
        QCOMPARE(rec.messages.size(), 1);
    }

    void storeThatCannotBeCreatedIsReportedAndTheRoadGoesOn()
    {
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        QFile blocker(folder.programFolder()); // a file where the program folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        startProgram();
        const QString text =
            QStringLiteral("Unable to create a preferences database.  Your preferences will not be saved.");
        QCOMPARE(rec.texts(), QStringList{text});
        QCOMPARE(modLanguages::strLang, modLanguages::constLang());
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmAgreement")});
        road::click(frmAgreement::instance()->chkUser);
        road::click(frmAgreement::instance()->cmdNext);
        road::flushDeletes();
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmLangs")});
        QCOMPARE(quits.count, 0);
        // The answer moves this run on, and the user learns that it is not kept (told from the event
        // loop; the windows go first, as a window deleted while it has the focus would still get
        // the focus-out of its text field).
        road::closeAll();
        QTRY_COMPARE(rec.messages.size(), 2);
        QVERIFY2(rec.texts().last().contains(QStringLiteral("holds only until the program ends")),
                 qPrintable(rec.texts().last()));
    }

    // A damaged store used to be read as empty at every start, so the first-run windows came back
    // each time and nothing could be saved. Now it is set aside once and the answers stay.
    void damagedStoreAtStartIsReplacedOnceAndAnswersStay_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not a database") << QByteArray(4096, 'z');
    }
    void damagedStoreAtStartIsReplacedOnceAndAnswersStay()
    {
        QFETCH(QByteArray, content);
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        QVERIFY(QDir().mkpath(folder.programFolder()));
        QFile damaged(folder.programFolder() + QStringLiteral("/prefs.rsd"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
        damaged.close();

        startProgram();
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.texts().first().contains(QStringLiteral("prefs.rsd.damaged-")));
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmAgreement")});
        road::click(frmAgreement::instance()->chkUser);
        road::click(frmAgreement::instance()->cmdNext);
        road::flushDeletes();
        road::closeAll();

        modTessaly::forgetUnsavedValues(); // a new run of the program
        startProgram();
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmLangs")});
        QCOMPARE(quits.count, 0);
    }

    // Each store that cannot be written is named once: preferences, channel list, user data.
    void unwritableProgramFolderIsToldOncePerStore_data()
    {
        QTest::addColumn<bool>("filesExist");
        QTest::newRow("program folder cannot be made") << false;
        QTest::newRow("read-only program folder") << true;
    }
    void unwritableProgramFolderIsToldOncePerStore()
    {
        QFETCH(bool, filesExist);
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        std::unique_ptr<testsupport::ReadOnlyFolder> readOnly;
        if (filesExist) {
            startProgram(); // a first start makes every store
            frmMain::instance();
            road::closeAll();
            QVERIFY(rec.messages.isEmpty());
            readOnly = std::make_unique<testsupport::ReadOnlyFolder>(folder.programFolder());
            if (!readOnly->active())
                QSKIP(qPrintable(readOnly->whyInactive()));
        } else {
            QFile blocker(folder.programFolder()); // a file where the program folder belongs
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        startProgram();
        frmMain::instance(); // opening the main window opens the channel list and the user data
        const QStringList texts = rec.texts();
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts[0].contains(QStringLiteral("preferences")), qPrintable(texts[0]));
        QVERIFY2(texts[1].contains(channeldb::tvDatabaseFileName()), qPrintable(texts[1]));
        QVERIFY2(texts[2].contains(QStringLiteral("USER.DAT")), qPrintable(texts[2]));
        road::closeAll();
    }

    // Another program holds a store locked at start: the road goes on after a short wait, and the
    // user is told once which file it is.
    void storeLockedByAnotherProgramIsNamedOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("preferences") << "prefs.rsd";
        QTest::newRow("channel list") << channeldb::tvDatabaseFileName();
        QTest::newRow("user data") << "USER.DAT";
    }
    void storeLockedByAnotherProgramIsNamedOnce()
    {
        QFETCH(QString, file);
        testsupport::DialogRecorder rec;
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        startProgram(); // a first start makes every store
        frmMain::instance();
        road::closeAll();
        QVERIFY(rec.messages.isEmpty());

        testsupport::StoreLock lock(folder.programFolder() + QLatin1Char('/') + file,
                                    testsupport::StoreLock::Exclusive);
        QVERIFY(lock.held());
        modTessaly::forgetUnsavedValues(); // a new run of the program
        startProgram();
        frmMain::instance();
        QTRY_COMPARE(rec.messages.size(), 1);
        QVERIFY2(rec.texts().first().contains(QLatin1Char('/') + file + QLatin1Char('"')),
                 qPrintable(rec.texts().first()));
        QVERIFY(!road::visibleWindows().isEmpty());
        // An answer that cannot be read is not taken as never given: no first-run question comes.
        if (file == QLatin1String("prefs.rsd")) {
            QVERIFY(!road::visibleWindows().contains(QStringLiteral("frmAgreement")));
            QVERIFY(!road::visibleWindows().contains(QStringLiteral("frmLangs")));
        }
        QCoreApplication::processEvents();
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(quits.count, 0);
        road::closeAll();
    }

    void declining_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void declining()
    {
        QFETCH(bool, byCloseBox);
        testsupport::TempProgramFolder folder;
        road::QuitCounter quits;
        startProgram();
        frmAgreement* agreement = frmAgreement::instance();
        road::click(agreement->chkUser);
        if (byCloseBox)
            agreement->close();
        else
            road::click(agreement->cmdCancel);
        QCOMPARE(quits.count, 1);
        QCOMPARE(pref("UserAgreement2"), QStringLiteral("<none>"));
        QVERIFY(!frmLangs::exists());
    }

    void chooserClosedByItsCloseBoxLeavesTheRoad()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modTessaly::savePrefsData(QStringLiteral("UserAgreement2"), QStringLiteral("True"));
        startProgram();
        QCOMPARE(modLanguages::frmCallingName, QStringLiteral("Startup"));
        frmLangs::instance()->close();
        road::flushDeletes();
        QVERIFY(road::visibleWindows().isEmpty());
        QVERIFY(modLanguages::frmCallingName.isEmpty());
        QCOMPARE(pref("ChoseLang"), QStringLiteral("<none>"));
    }

    void agreementWindow()
    {
        testsupport::TempProgramFolder folder;
        startProgram();
        frmAgreement* w = frmAgreement::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvane"));
        QCOMPARE(w->txtEULA->toPlainText(), QString::fromUtf8(installagreement()));
        QVERIFY(!w->txtEULA->toPlainText().isEmpty());
        QVERIFY(platform::spellCheckerOf(w->txtEULA));
        QCOMPARE(w->size(), QSize(541, 417));

        QVERIFY(!w->cmdNext->isEnabled());
        for (int i = 0; i < 2; ++i) {
            road::click(w->chkUser);
            QVERIFY(w->cmdNext->isEnabled());
            road::click(w->chkUser);
            QVERIFY(!w->cmdNext->isEnabled());
        }
        // Return and Escape press nothing.
        road::click(w->chkUser);
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(frmAgreement::exists());
        QVERIFY(w->isVisible());

        // Only the text area follows the window's size.
        const QRect next = w->cmdNext->geometry();
        const QRect chk = w->chkUser->geometry();
        w->resize(700, 500);
        QCOMPARE(w->txtEULA->geometry(), QRect(20, 99, 501 + 159, 225 + 83));
        QCOMPARE(w->cmdNext->geometry(), next);
        QCOMPARE(w->chkUser->geometry(), chk);
    }

    void agreementSpeaksTheChosenLanguage()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modTessaly::savePrefsData(QStringLiteral("Language"), QStringLiteral("German - Deutsch"));
        startProgram();
        frmAgreement* w = frmAgreement::instance();
        QCOMPARE(w->cmdNext->text(), QStringLiteral("Weiter"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Corvane"));
        QCOMPARE(w->txtEULA->toPlainText(), QString::fromUtf8(installagreement())); // never translated
    }

    void splashStaysPutUntilItsTime()
    {
        testsupport::TempProgramFolder folder;
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        modTessaly::savePrefsData(QStringLiteral("ChooseLocation2"), QStringLiteral("FALSE"));
        modDoHalvern::launchFull();
        frmSplash* splash = frmSplash::instance();
        QCOMPARE(splash->size(), QSize(480, 320));
        QVERIFY(splash->timSplash->isSingleShot());
        QCOMPARE(splash->timSplash->interval(), 3000);
        QVERIFY(!splash->imgSplash->pixmap().isNull());
        // No close box: a splash window without a frame.
        QCOMPARE(splash->windowType(), Qt::SplashScreen);
        QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!splash->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // A close asked for all the same (a window manager's key) is refused: the splash, the only
        // window, stays until the next one comes.
        QVERIFY(!splash->close());
        QTest::qWait(500);
        QCOMPARE(road::visibleWindows(), QStringList{QStringLiteral("frmSplash")});
        QTRY_COMPARE_WITH_TIMEOUT(road::visibleWindows(), QStringList{QStringLiteral("frmLocation")}, kSplashWait);
    }

    void mainWindowListsAndHeadings()
    {
        testsupport::TempProgramFolder folder;
        frmMain* w = frmMain::instance();
        QCOMPARE(w->lstCams->model()->columnCount(), 9);
        QCOMPARE(w->lstCamShows->model()->columnCount(), 5);
        QCOMPARE(w->lstSource->columnCount(), 1);
        const auto heading = [](QAbstractItemView* list, int column) {
            return list->model()->headerData(column, Qt::Horizontal).toString();
        };
        QCOMPARE(heading(w->lstCams, 8), modLanguages::getCaption(QStringLiteral("MSG_COL09")));
        QCOMPARE(heading(w->lstCamShows, 0), modLanguages::getCaption(QStringLiteral("MSG_COL13")));
        QCOMPARE(heading(w->lstCamShows, 2), modLanguages::getCaption(QStringLiteral("MSG_COL01")));
        QCOMPARE(heading(w->lstCamShows, 4), modLanguages::getCaption(QStringLiteral("MSG_COL12")));
        QCOMPARE(heading(w->lstSource, 0), modLanguages::getCaption(QStringLiteral("MSG_COL11")));
        // The home list loads first, under its own title.
        QVERIFY(w->windowTitle().startsWith(modHalvern::hvProgramTitle + QStringLiteral(" - ")));
    }
};

CORVANE_TEST(tst_FirstRunRoad)
#include "tst_FirstRunRoad.moc"

// The settings windows on a disk that is full: a change the store does not take is taken back, so
// the window shows what is stored, and the user is told once.
#include "FullDisk.h"
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "mainwindow/frmMain.h"
#include "settings/frmLocation.h"
#include "settings/frmSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace settingstest;

class tst_RefusedSettings : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Each test body calls this itself while its full disk and `Environment` still exist. The
        // framework's later call then finds no window and no main window left.
        for (QWidget* w : {static_cast<QWidget*>(frmSetup::exists() ? frmSetup::instance() : nullptr),
                           static_cast<QWidget*>(frmLocation::exists() ? frmLocation::instance() : nullptr)})
            if (w)
                w->close();
        if (frmMain::exists())
            delete frmMain::instance();
        flushDeletes();
    }

    // The focus leaving the country box is no change: on a full disk nothing is saved and nothing
    // is told, whatever region is stored.
    void leavingTheCountryBoxSavesNothing_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("stored");
        // An empty `stored` means nothing is saved, so the box shows whatever is in force without
        // a stored region.
        QTest::newRow("preferences, show all") << "frmSetup" << QString();
        QTest::newRow("preferences, a country") << "frmSetup"
                                                << "DE-Germany";
        QTest::newRow("getting started, show all") << "frmLocation" << QString();
        QTest::newRow("getting started, a country") << "frmLocation"
                                                    << "DE-Germany";
    }
    void leavingTheCountryBoxSavesNothing()
    {
        QFETCH(QString, window);
        QFETCH(QString, stored);
        Environment env;
        testsupport::FullDisk disk(env.folder.programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        // The store is created on the small disk before it fills, so later writes meet the full
        // disk.
        modTessaly::createDatabase();
        if (!stored.isEmpty())
            save("cmbCountry", stored);
        QWidget* w = nullptr;
        QComboBox* country = nullptr;
        if (window == QLatin1String("frmSetup")) {
            w = frmSetup::instance();
            country = frmSetup::instance()->cmbCountry;
        } else {
            w = frmLocation::instance();
            country = frmLocation::instance()->cmbCountry;
        }
        w->show();
        // The text is taken before the disk fills, as the value the box must keep.
        const QString shown = country->currentText();
        QVERIFY(disk.fill());
        // Emitting `editingFinished` directly stands for the focus leaving the box without any
        // change to its text.
        emit country->lineEdit()->editingFinished();
        QCoreApplication::processEvents();
        QCOMPARE(country->currentText(), shown);
        QVERIFY2(env.dialogs.texts().isEmpty(), qPrintable(env.dialogs.texts().join('|')));
        cleanup();
        // Events queued by closing the windows run here, before the disk and `Environment` go out
        // of scope.
        QCoreApplication::processEvents();
    }

    void refusedChoicesShowTheStoredValues_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("preferences") << "frmSetup";
        QTest::newRow("getting started") << "frmLocation";
    }
    void refusedChoicesShowTheStoredValues()
    {
        QFETCH(QString, window);
        Environment env;
        testsupport::FullDisk disk(env.folder.programFolder());
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        modTessaly::createDatabase(); // the store on the small disk
        // Both values are stored while there is still room, so the window opens showing them.
        save("cmbCountry", QStringLiteral("DE-Germany"));
        save("chkHideContent", QStringLiteral("True"));
        QWidget* w = nullptr;
        QComboBox* country = nullptr;
        QCheckBox* hide = nullptr;
        if (window == QLatin1String("frmSetup")) {
            frmSetup* setup = frmSetup::instance();
            w = setup;
            country = setup->cmbCountry;
            hide = setup->chkHideContent;
        } else {
            frmLocation* location = frmLocation::instance();
            w = location;
            country = location->cmbCountry;
            hide = location->chkHideContent;
        }
        w->show();
        const QString shown = country->currentText();
        QVERIFY(hide->isChecked());
        QVERIFY(disk.fill());

        // Index 1 is a different region, so the box must fall back to the stored one.
        country->setCurrentIndex(1);
        QCOMPARE(country->currentText(), shown);
        // Clicking a ticked box would untick it; staying ticked shows the change was taken back.
        tick(hide);
        QVERIFY(hide->isChecked());
        // Only `frmSetup` has `chkCacheAll`, so `qobject_cast` limits this step to that window.
        if (auto* setup = qobject_cast<frmSetup*>(w)) {
            tick(setup->chkCacheAll);
            QVERIFY(!setup->chkCacheAll->isChecked());
        }
        QCOMPARE(pref("cmbCountry"), QStringLiteral("DE-Germany"));
        QCOMPARE(pref("chkHideContent"), QStringLiteral("True"));
        QCoreApplication::processEvents();
        // Every refused change in this test gives one message in total, not one per change.
        QCOMPARE(env.dialogs.texts(),
                 QStringList{"Your change to the settings could not be saved. The disk is full (Error 13)."});
        // Closed while this test's program folder is still there: leaving the window saves a step.
        cleanup();
        QCoreApplication::processEvents();
    }
};

CORVANE_TEST(tst_RefusedSettings)
#include "tst_RefusedSettings.moc"

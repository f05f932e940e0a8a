/*
 * Tests the frmLocation window: its state with no stored preferences, how stored country and
 * hide-content values show in the combo box and check box, and that choices are written at once.
 * It also checks that translated text comes from language data, that the software buttons open the
 * expected URLs recorded by the environment's dialogs, and that leaving the window marks the step
 * and shows frmMain. open() fetches the singleton and shows it. Cleanup closes it, deletes any
 * frmMain, flushes deletes and asserts the singleton is gone before the environment is reset.
 */
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "mainwindow/frmMain.h"
#include "settings/frmLocation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace settingstest;

class tst_frmLocation : public QObject {
    Q_OBJECT

    std::unique_ptr<Environment> m_env;

    // The window is shown because isVisible on child widgets reports false while their window is
    // hidden.
    static frmLocation* open()
    {
        frmLocation* w = frmLocation::instance();
        w->show();
        return w;
    }

private slots:
    void init() { m_env = std::make_unique<Environment>(); }

    void cleanup()
    {
        if (frmLocation::exists())
            frmLocation::instance()->close();
        // Leaving frmLocation creates frmMain, so it is deleted here. Otherwise a later test such
        // as choicesAreStoredAtOnce, which asserts frmMain does not exist, would find it.
        if (frmMain::exists())
            delete frmMain::instance();
        flushDeletes();
        // Confirms that closing plus the flush destroyed the singleton, so the next test's open()
        // starts a new window.
        QVERIFY(!frmLocation::exists());
        m_env.reset();
    }

    void firstOpening()
    {
        frmLocation* w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Getting Started"));
        QCOMPARE(w->cmbCountry->count(), 253);
        QCOMPARE(w->cmbCountry->currentText(), QStringLiteral("None - Show All"));
        QVERIFY(!w->chkHideContent->isChecked());
        QCOMPARE(pref("cmbCountry"), QStringLiteral("<none>"));
        QCOMPARE(pref("chkHideContent"), QStringLiteral("<none>"));
        // The visibility checks need this tab to be current, because widgets on a non-current tab
        // page of a QTabWidget are hidden.
        w->TabPanel1->setCurrentIndex(2);
        QVERIFY(!w->cmdWMP->isVisible());
        QVERIFY(!w->imgWMP->isVisible());
        QVERIFY(w->cmdFilp4Mac->isVisible());
    }

    void openingShowsStoredValues_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("hide");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("ticked");
        // The legacy "None-Show all content" maps to the same show-all item. The hide flag is read
        // case-insensitively, e.g. "TRUE" ticks the box.
        QTest::newRow("show-all") << "None-Show All"
                                  << "true"
                                  << "None - Show All" << true;
        QTest::newRow("old show-all") << "None-Show all content"
                                      << "False"
                                      << "None - Show All" << false;
        QTest::newRow("region") << "DE-Germany"
                                << "TRUE"
                                << "DE-Germany" << true;
    }

    void openingShowsStoredValues()
    {
        QFETCH(QString, country);
        QFETCH(QString, hide);
        QFETCH(QString, shown);
        QFETCH(bool, ticked);
        save("cmbCountry", country);
        save("chkHideContent", hide);
        frmLocation* w = open();
        QCOMPARE(w->cmbCountry->currentText(), shown);
        QCOMPARE(w->chkHideContent->isChecked(), ticked);
        // Opening does not rewrite a legacy stored country, even though it is shown as "None -
        // Show All".
        QCOMPARE(pref("cmbCountry"), country);
    }

    void choicesAreStoredAtOnce()
    {
        // Language data replaces only the show-all caption; the value stored for index 0 stays
        // "None-Show All".
        modLanguages::detail::setLangData({QStringLiteral("<MSG_SHOWALL>Keine - Alle zeigen</MSG_SHOWALL>")});
        frmLocation* w = open();
        QCOMPARE(w->cmbCountry->currentText(), QStringLiteral("Keine - Alle zeigen"));
        w->cmbCountry->setCurrentIndex(233);
        QCOMPARE(pref("cmbCountry"), QStringLiteral("US-United States"));
        // Index 1 leaves the stored country untouched, so not every entry writes the preference.
        w->cmbCountry->setCurrentIndex(1);
        QCOMPARE(pref("cmbCountry"), QStringLiteral("US-United States"));
        w->cmbCountry->setCurrentIndex(0);
        QCOMPARE(pref("cmbCountry"), QStringLiteral("None-Show All"));

        // The box is stored as "True" or "False". Changing choices neither creates frmMain nor
        // sets ChooseLocation2.
        tick(w->chkHideContent);
        QCOMPARE(pref("chkHideContent"), QStringLiteral("True"));
        tick(w->chkHideContent);
        QCOMPARE(pref("chkHideContent"), QStringLiteral("False"));
        QVERIFY(!frmMain::exists());
        QCOMPARE(pref("ChooseLocation2"), QStringLiteral("<none>"));
    }

    void doubtTextIsTheMessageNotItsLabelKey()
    {
        // The label's own key gets different text, so the test can tell that lblDoubt shows
        // MSG_DOUBT02 instead.
        modLanguages::detail::setLangData({QStringLiteral("<FRMLOCATION_LBLDOUBT>label text</FRMLOCATION_LBLDOUBT>"),
                                           QStringLiteral("<FRMLOCATION_TABPANEL11>Netzwerk</FRMLOCATION_TABPANEL11>"),
                                           QStringLiteral("<MSG_DOUBT02>Im Zweifel</MSG_DOUBT02>")});
        frmLocation* w = open();
        QCOMPARE(w->lblDoubt->text(), QStringLiteral("Im Zweifel"));
        QCOMPARE(w->TabPanel1->tabText(1), QStringLiteral("Netzwerk"));
    }

    void softwareButtonsOpenTheSamePagesAsThePreferences()
    {
        frmLocation* w = open();
        w->TabPanel1->setCurrentIndex(1);
        click(w->cmdVPN);
        w->TabPanel1->setCurrentIndex(2);
        click(w->cmdAdobe);
        click(w->BevelButton1);
        click(w->cmdQuicktime);
        click(w->cmdFilp4Mac);
        QStringList paths;
        // Only URL paths are compared, and their order must match the click order.
        for (const QUrl& url : m_env->dialogs.opened)
            paths << url.path();
        QCOMPARE(paths, (QStringList{"/r.php", "/products/flashplayer/", "/software/flash/about/",
                                     "/quicktime/download/", "/windows/windowsmedia/player/wmcomponents.mspx"}));
    }

    void leavingMarksTheStepAndShowsTheMainWindow_data()
    {
        QTest::addColumn<bool>("byCloseButton");
        QTest::newRow("Close") << true;
        QTest::newRow("close box") << false;
    }

    void leavingMarksTheStepAndShowsTheMainWindow()
    {
        QFETCH(bool, byCloseButton);
        frmLocation* w = open();
        // Both the cmdNext button and a plain close must lead to the same result.
        if (byCloseButton)
            click(w->cmdNext);
        else
            w->close();
        // Flushed before the checks, as in cleanup, so the closed window no longer exists.
        flushDeletes();
        QVERIFY(!frmLocation::exists());
        QCOMPARE(pref("ChooseLocation2"), QStringLiteral("True"));
        QVERIFY(frmMain::exists());
        QVERIFY(frmMain::instance()->isVisible());
    }
};

CORVANE_TEST(tst_frmLocation)
#include "tst_frmLocation.moc"

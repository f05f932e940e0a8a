#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "mainwindow/frmMain.h"
#include "mainwindow/modProgramSpecific_main.h"
#include "settings/frmAdd.h"
#include "settings/frmSetup.h"

#include <QComboBox>

using namespace settingstest;

// The settings windows reached from the main window, and acting on it.
class tst_MainWindowLinks : public QObject {
    Q_OBJECT

    std::unique_ptr<Environment> m_env;

private slots:
    void init() { m_env = std::make_unique<Environment>(); }

    void cleanup()
    {
        for (QWidget* w : {static_cast<QWidget*>(frmSetup::exists() ? frmSetup::instance() : nullptr),
                           static_cast<QWidget*>(frmAdd::exists() ? frmAdd::instance() : nullptr)})
            if (w)
                w->close();
        if (frmMain::exists())
            delete frmMain::instance();
        flushDeletes();
        m_env.reset();
    }

    void toolbarOpensTheWindowsOnce()
    {
        frmMain::instance();
        modProgramSpecific::handleTbMainClick(QStringLiteral("tiSettings"));
        QVERIFY(frmSetup::exists() && frmSetup::instance()->isVisible());
        modProgramSpecific::handleTbMainClick(QStringLiteral("tiAdd"));
        QVERIFY(frmAdd::exists() && frmAdd::instance()->isVisible());
        frmSetup* setup = frmSetup::instance();
        modProgramSpecific::handleMenu(QStringLiteral("mnuSetup"));
        QCOMPARE(frmSetup::instance(), setup);
    }

    void menuOpensTheSameComponentPagesAsTheButtons()
    {
        modProgramSpecific::handleMenu(QStringLiteral("MNUQUICKTIME"));
        modProgramSpecific::handleMenu(QStringLiteral("mnuWMP"));
        modProgramSpecific::handleMenu(QStringLiteral("mnuUnknown"));
        QCOMPARE(m_env->dialogs.opened.size(), 2);
        QCOMPARE(m_env->dialogs.opened.at(0).path(), QStringLiteral("/quicktime/download/"));
        QCOMPARE(m_env->dialogs.opened.at(1).path(), QStringLiteral("/windows/windowsmedia/player/default.aspx"));
    }

    void choosingAUserSwitchesTheMainWindowsDatabase()
    {
        save("Users", QStringLiteral("Anna|"));
        frmMain* main = frmMain::instance();
        QVERIFY(main->dbTVUSER.endsWith(QLatin1String("/USER.DAT")));
        frmSetup* w = frmSetup::instance();
        w->show();
        w->cmbUser->setCurrentIndex(1);
        QVERIFY(main->dbTVUSER.endsWith(QLatin1String("/USERAnna.DAT")));
        QCOMPARE(settingsLinks::userDatabase(), main->dbTVUSER);
        QCOMPARE(settingsLinks::channelDatabase(), main->dbTV);
    }
};

CORVANE_TEST(tst_MainWindowLinks)
#include "tst_MainWindowLinks.moc"

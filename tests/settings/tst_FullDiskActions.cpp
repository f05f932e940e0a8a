// One action, one message: what the user does on a full disk is told once, by the action itself
// and in the user's language, never again by the stores' general notice or in the system's words.
#include "FakeHttpServer.h"
#include "FullDisk.h"
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "app/modHalvern.h"
#include "localization/modProgramSpecific_lang.h"
#include "mainwindow/frmMain.h"
#include "net/frmProxy.h"
#include "settings/frmSetup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace settingstest;

namespace {
frmSetup* usersTab()
{
    frmSetup* w = frmSetup::instance();
    w->show();
    w->TabPanel1->setCurrentIndex(2);
    return w;
}
} // namespace

class tst_FullDiskActions : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        if (frmSetup::exists())
            frmSetup::instance()->close();
        if (frmProxy::exists())
            frmProxy::instance()->close();
        if (frmMain::exists())
            delete frmMain::instance();
        frmMain::setAdminMarkerPath(QString());
        flushDeletes();
        // Back to the built-in English texts for the tests that follow.
        modLanguages::strLang.clear();
        modLanguages::strLangShort = QStringLiteral("en");
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
    }

    void oneActionOneMessage_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("full");    // else the disk has room, and no program opens the export
        QTest::addColumn<QString>("told"); // the one message (%P: the preferences, %F: the file); empty: none
        const QString prefsFull = "\"%P\" gespeichert werden konnte. Der Datenträger ist voll (Fehler 13).";
        QTest::newRow("switch to a user") << "switch" << true
                                          << "Der Benutzer \"Bob\" kann nicht gewählt werden, weil die Wahl nicht in " +
                                                 prefsFull + " \"Standard\" bleibt der aktuelle Benutzer.";
        QTest::newRow("switch to a user without data")
            << "switch, no data" << true
            << "Der Benutzer \"Anna\" kann nicht gewählt werden, weil seine Daten nicht in \"%F\" angelegt werden "
               "können. Der Datenträger ist möglicherweise voll. \"Standard\" bleibt der aktuelle Benutzer.";
        QTest::newRow("delete a user")
            << "delete" << true
            << "Der Benutzer \"Anna\" wurde nicht gelöscht, weil die Benutzerliste nicht in " + prefsFull;
        QTest::newRow("delete the current user") << "delete current" << true
                                                 << "Der Benutzer \"Anna\" wurde nicht gelöscht, weil der "
                                                    "Standardbenutzer nicht als aktueller Benutzer in " +
                                                        prefsFull;
        QTest::newRow("Go, fields as stored") << "go" << true << QString();
        QTest::newRow("Out Admin") << "out admin" << true
                                   << "Die Datei %F konnte nicht geschrieben werden, weil der Datenträger voll ist. "
                                      "Bitte schaffen Sie Platz auf dem Datenträger und versuchen Sie es erneut.";
        QTest::newRow("Out Admin, no program opens it")
            << "out admin" << false
            << "Die Datei %F wurde geschrieben, aber es wurde kein Programm gefunden, das sie öffnen kann.";
        QTest::newRow("translator export") << "translator export" << true
                                           << "Die Datei %F konnte nicht geschrieben werden, weil der Datenträger "
                                              "voll ist. Bitte schaffen Sie Platz auf dem Datenträger und versuchen "
                                              "Sie es erneut.";
        QTest::newRow("translator export, no program opens it")
            << "translator export" << false
            << "Die Datei %F wurde geschrieben, aber es wurde kein Programm gefunden, das sie öffnen kann.";
    }
    void oneActionOneMessage()
    {
        QFETCH(QString, action);
        QFETCH(bool, full);
        QFETCH(QString, told);
        Environment env;
        const QString folder = env.folder.programFolder();
        testsupport::FullDisk disk(folder);
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        modTessaly::createDatabase(); // every store on the small disk
        modLanguages::createLanguageFiles();
        modLanguages::LoadLang(QStringLiteral("German - Deutsch"));
        QString file;
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/"), 200, "<html>page</html>");

        // What the user has before the disk fills up.
        frmSetup* setup = nullptr;
        frmProxy* proxy = nullptr;
        frmMain* main = nullptr;
        if (action.startsWith(QLatin1String("switch")) || action.startsWith(QLatin1String("delete"))) {
            save("Users", "Anna|Bob|");
            setup = usersTab();
            setup->cmbUser->setCurrentIndex(2); // Bob's data is made while there is room
            setup->cmbUser->setCurrentIndex(0); // and the default user's
            if (action == QLatin1String("delete current"))
                setup->cmbUser->setCurrentIndex(1);
            file = QDir::toNativeSeparators(folder + QStringLiteral("/USERAnna.DAT"));
        } else if (action == QLatin1String("go")) {
            save("iProxy", "3"); // the fake server stands in for the proxy too
            save("sProxyServer", "127.0.0.1");
            save("iProxyPort", QString::number(server.port()));
            proxy = frmProxy::instance();
            proxy->txtURL->setText(server.url(QStringLiteral("/")));
        } else if (action == QLatin1String("out admin")) {
            const QString marker = env.folder.dataHome() + QStringLiteral("/zelbaradmin.txt");
            QFile m(marker);
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write("pw");
            m.close();
            frmMain::setAdminMarkerPath(marker);
            main = frmMain::instance();
            main->timStart->stop();
            QVERIFY(QTest::qWaitFor(
                [main] { return !main->threadLoad.isRunning() && !main->threadLoadLoading.isRunning(); }, 10000));
            file = QDir::toNativeSeparators(folder + QStringLiteral("/tempdata.txt"));
        } else {
            file = QDir::toNativeSeparators(folder + QStringLiteral("/Files/Translation") +
                                            QString::number(modHalvern::hvProgNumber) + QStringLiteral(".txt"));
        }
        QCoreApplication::processEvents();
        if (full)
            QVERIFY(disk.fill());
        else
            platform::setOpenHandler([](const QUrl&) { return false; });
        env.dialogs.messages.clear();

        if (action == QLatin1String("switch")) {
            setup->cmbUser->setCurrentIndex(2);
        } else if (action == QLatin1String("switch, no data")) {
            setup->cmbUser->setCurrentIndex(1);
        } else if (action == QLatin1String("delete")) {
            setup->cmbUser->lineEdit()->selectAll();
            QTest::keyClicks(setup->cmbUser->lineEdit(), QStringLiteral("Anna"));
            click(setup->cmdOK1);
        } else if (action == QLatin1String("delete current")) {
            click(setup->cmdOK1);
        } else if (action == QLatin1String("go")) {
            click(proxy->cmdGO);
            QVERIFY(!proxy->ta1->toPlainText().isEmpty()); // the test ran
        } else if (action == QLatin1String("out admin")) {
            main->PushButton1->click();
        } else {
            modProgramSpecific::makeLanguageFile({});
        }
        QCoreApplication::processEvents(); // notices told from the event loop come now
        QCoreApplication::processEvents();

        QStringList shown; // every box but a delete's question
        for (const platform::MsgRequest& m : std::as_const(env.dialogs.messages))
            if (m.buttons == platform::MsgButtons::Ok)
                shown << m.text;
        if (told.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        } else {
            told.replace(QStringLiteral("%P"), QDir::toNativeSeparators(modTessaly::DBPrefs)).replace("%F", file);
            QCOMPARE(shown, QStringList{told});
        }
        if (setup) // the box shows the user in force
            QCOMPARE(setup->cmbUser->currentText(),
                     action == QLatin1String("delete current") ? QStringLiteral("Anna") : QStringLiteral("Standard"));
        cleanup(); // while the small disk still holds the windows' files
    }
};

CORVANE_TEST(tst_FullDiskActions)
#include "tst_FullDiskActions.moc"

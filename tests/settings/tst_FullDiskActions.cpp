// One action, one message: what the user does on a full disk is told once, by the action itself
// and in the user's language, never again by the stores' general notice or in the system's words.
#include "FakeHttpServer.h"
#include "FullDisk.h"
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "StoreLock.h"
#include "app/modHalvern.h"
#include "localization/frmLangs.h"
#include "localization/modProgramSpecific_lang.h"
#include "mainwindow/frmMain.h"
#include "net/frmProxy.h"
#include "settings/frmSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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
        if (frmLangs::exists())
            frmLangs::instance()->close();
        modLanguages::bNoTrans = false; // Make File switched translation off
        modProgramSpecific::setTranslationWindows({});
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

    // Every action of these windows that writes, on a full disk and with the preferences held by
    // another program (met first by the action itself), and the exports where no program opens
    // what they wrote: exactly one message, the action's own, saying what became of it.
    void oneActionOneMessage_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("trouble"); // "full" disk, preferences "held", or "no program" opens exports
        QTest::addColumn<QString>("told");    // the one message (%P: the preferences, %F: the file); empty: none
        const QString full = "Der Datenträger ist voll (Fehler 13)";
        const QString locked = "Die Datei ist von einem anderen Programm gesperrt (Fehler 5)";
        const QString notSaved = "Ihre Änderung der Einstellungen konnte nicht gespeichert werden. ";
        const QString written = "Die Datei %F konnte nicht geschrieben werden, weil der Datenträger voll ist. Bitte "
                                "schaffen Sie Platz auf dem Datenträger und versuchen Sie es erneut.";
        const QString heldNotice =
            "Die Datei \"%P\" ist von einem anderen Programm gesperrt und kann gerade weder gelesen noch "
            "gespeichert werden. Solange das Programm sie nicht freigibt, werden darin gespeicherte Einstellungen, "
            "Favoriten oder Bewertungen womöglich nicht angezeigt und Änderungen daran nicht gespeichert.";
        const QString unopened = "Die Datei %F wurde geschrieben, aber es wurde kein Programm gefunden, das sie "
                                 "öffnen kann.";
        for (const auto& [trouble, why] : {std::pair{QString("full"), full}, std::pair{QString("held"), locked}}) {
            const QString in = "\"%P\" gespeichert werden konnte. " + why + ".";
            const auto row = [&trouble](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QLatin1String(name) + ", " + trouble));
            };
            row("switch to a user") << "switch" << trouble
                                    << "Der Benutzer \"Bob\" kann nicht gewählt werden, weil die Wahl nicht in " + in +
                                           " \"Standard\" bleibt der aktuelle Benutzer.";
            row("delete a user") << "delete" << trouble
                                 << "Der Benutzer \"Anna\" wurde nicht gelöscht, weil die Benutzerliste nicht in " + in;
            row("add a user") << "add Carl" << trouble
                              << "Der Benutzer \"Carl\" konnte nicht hinzugefügt werden, weil die Benutzerliste "
                                 "nicht in " +
                                     in;
            // Nothing to save: the name is refused, or listed already.
            row("add a blank name") << "add  " << trouble << "Bitte geben Sie einen Namen für den Benutzer ein.";
            // Reading the list meets the lock, which is named as wherever the store is read.
            row("add a listed name") << "add anna" << trouble << (trouble == "held" ? heldNotice : QString());
            row("tick an option") << "tick" << trouble << notSaved + why + ".";
            row("choose a proxy mode") << "proxy mode" << trouble << notSaved + why + ".";
            row("type a proxy server") << "proxy typing" << trouble << notSaved + why + ".";
            row("Go, a field changed") << "go, changed" << trouble << notSaved + why + ".";
            // Refused, the chooser goes back to the language in force; told in the one picked.
            row("choose a language") << "language" << trouble
                                     << "Your change to the settings could not be saved. " +
                                            QString(trouble == "full" ? "The disk is full (Error 13)"
                                                                      : "The file is locked by another program "
                                                                        "(Error 5)") +
                                            ".";
        }
        // Opening the connection settings changes nothing, not even the first time: on a full disk
        // nothing is told; a store held by another program is named once, as wherever it is read.
        QTest::newRow("open the connection settings, full") << "proxy open"
                                                            << "full" << QString();
        QTest::newRow("open the connection settings, held") << "proxy open"
                                                            << "held" << heldNotice;
        QTest::newRow("switch to a user without data, full")
            << "switch, no data"
            << "full"
            << "Der Benutzer \"Anna\" kann nicht gewählt werden, weil seine Daten nicht in \"%F\" angelegt werden "
               "können. Der Datenträger ist möglicherweise voll. \"Standard\" bleibt der aktuelle Benutzer.";
        QTest::newRow("delete the current user, full")
            << "delete current"
            << "full"
            << "Der Benutzer \"Anna\" wurde nicht gelöscht, weil der Standardbenutzer nicht als aktueller Benutzer "
               "in \"%P\" gespeichert werden konnte. " +
                   full + ".";
        QTest::newRow("Go, fields as stored, full") << "go"
                                                    << "full" << QString();
        QTest::newRow("Out Admin, full") << "out admin"
                                         << "full" << written;
        QTest::newRow("Out Admin, no program opens it") << "out admin"
                                                        << "no program" << unopened;
        QTest::newRow("Out Admin, channel list held")
            << "out admin"
            << "list held"
            << "Die Kanaldatenbank %L konnte nicht gelesen werden, daher wurde nichts exportiert. " + locked + ".";
        QTest::newRow("translator export, full") << "translator export"
                                                 << "full" << written;
        QTest::newRow("translator export, no program opens it") << "translator export"
                                                                << "no program" << unopened;
        // Make File writes two files: both are named in its one message.
        QTest::newRow("Make File, full") << "make file"
                                         << "full"
                                         << QString(written).replace("%F", "%F1") + "\n\n" +
                                                QString(written).replace("%F", "%F2");
        // ...and, with no web browser either, the translation page it opens last.
        QTest::newRow("Make File, no program opens them")
            << "make file"
            << "no program"
            << QString(unopened).replace("%F", "%F1") + "\n\n" + QString(unopened).replace("%F", "%F2") +
                   "\n\nEs wurde kein Webbrowser gefunden, der https://translate.google.com/ öffnen kann. Bitte "
                   "installieren Sie einen, oder öffnen Sie die Adresse selbst in Ihrem Browser.";
        QTest::newRow("List Langs, full") << "list langs"
                                          << "full" << written;
        QTest::newRow("List Langs, no program opens it") << "list langs"
                                                         << "no program" << unopened;
    }
    void oneActionOneMessage()
    {
        QFETCH(QString, action);
        QFETCH(QString, trouble);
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
        QStringList files;
        testsupport::FakeHttpServer server;
        server.route(QStringLiteral("/"), 200, "<html>page</html>");

        // What the user has before the trouble starts.
        frmSetup* setup = nullptr;
        frmProxy* proxy = nullptr;
        frmMain* main = nullptr;
        const QString exports = folder + QStringLiteral("/Files/");
        if (action.startsWith(QLatin1String("switch")) || action.startsWith(QLatin1String("delete")) ||
            action.startsWith(QLatin1String("add")) || action == QLatin1String("tick")) {
            save("Users", "Anna|Bob|");
            setup = usersTab();
            setup->cmbUser->setCurrentIndex(2); // Bob's data is made while there is room
            setup->cmbUser->setCurrentIndex(0); // and the default user's
            if (action == QLatin1String("delete current"))
                setup->cmbUser->setCurrentIndex(1);
            file = QDir::toNativeSeparators(folder + QStringLiteral("/USERAnna.DAT"));
        } else if (action.startsWith(QLatin1String("go")) ||
                   (action.startsWith(QLatin1String("proxy")) && action != QLatin1String("proxy open"))) {
            save("iProxy", action == QLatin1String("proxy mode") ? "0" : "3"); // the server stands in for a proxy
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
        } else if (action == QLatin1String("language")) {
            modLanguages::aLangList = modLanguages::ListLangs();
            modLanguages::strLang = QStringLiteral("German - Deutsch");
            frmLangs::instance()->cmbLang->setEditText(QStringLiteral("English - English"));
        } else if (action == QLatin1String("list langs")) {
            modLanguages::aLangList = modLanguages::ListLangs();
            file = QDir::toNativeSeparators(folder + QStringLiteral("/langs.txt"));
        } else {
            modProgramSpecific::setTranslationWindows([] { return QList<QPair<QWidget*, QString>>{}; });
            files = QStringList{QDir::toNativeSeparators(exports + QStringLiteral("Translation") +
                                                         QString::number(modHalvern::hvProgNumber) + ".txt"),
                                QDir::toNativeSeparators(exports + QStringLiteral("Localization.txt"))};
            file = files.first();
        }
        QCoreApplication::processEvents();
        env.dialogs.messages.clear();
        // Each box takes the focus as a real one does (a typed name ends its editing meanwhile).
        env.dialogs.takesFocus = true;
        std::unique_ptr<testsupport::StoreLock> held;
        if (trouble == QLatin1String("full")) {
            QVERIFY(disk.fill());
        } else if (trouble.endsWith(QLatin1String("held"))) {
            held = std::make_unique<testsupport::StoreLock>(
                trouble == QLatin1String("held") ? modTessaly::DBPrefs : main->dbTV, testsupport::StoreLock::Exclusive);
            QVERIFY(held->held());
        } else {
            platform::setOpenHandler([](const QUrl&) { return false; });
        }

        if (action == QLatin1String("switch")) {
            setup->cmbUser->setCurrentIndex(2);
        } else if (action == QLatin1String("switch, no data")) {
            setup->cmbUser->setCurrentIndex(1);
        } else if (action == QLatin1String("delete")) {
            setup->activateWindow(); // the name is typed into the active window, as a user does
            QVERIFY(QTest::qWaitForWindowActive(setup));
            setup->cmbUser->lineEdit()->setFocus();
            setup->cmbUser->lineEdit()->selectAll();
            QTest::keyClicks(setup->cmbUser->lineEdit(), QStringLiteral("Anna"));
            click(setup->cmdOK1);
        } else if (action == QLatin1String("delete current")) {
            click(setup->cmdOK1);
        } else if (action.startsWith(QLatin1String("add "))) {
            QTest::keyClicks(setup->txtAddUser, action.mid(4));
            click(setup->cmdOK);
        } else if (action == QLatin1String("tick")) {
            setup->TabPanel1->setCurrentIndex(1);
            tick(setup->chkCacheAll);
            QVERIFY(!setup->chkCacheAll->isChecked()); // the stored state again
        } else if (action == QLatin1String("proxy open")) {
            proxy = frmProxy::instance();
            QVERIFY(proxy->rbProxy[1]->isChecked());
        } else if (action == QLatin1String("proxy mode")) {
            proxy->rbProxy[3]->click();
            QVERIFY(!proxy->rbProxy[3]->isChecked()); // the mode in force again
        } else if (action == QLatin1String("proxy typing")) {
            QTest::keyClicks(proxy->txtServer, QStringLiteral("abc"));
            QVERIFY(!proxy->txtServer->text().endsWith(QLatin1String("abc"))); // what is in force again
        } else if (action.startsWith(QLatin1String("go"))) {
            if (action == QLatin1String("go, changed"))
                proxy->txtServer->setText(QStringLiteral("localhost")); // pasted: no key stored it
            click(proxy->cmdGO);
            QVERIFY(!proxy->ta1->toPlainText().isEmpty()); // the test ran
        } else if (action == QLatin1String("out admin")) {
            main->PushButton1->click();
        } else if (action == QLatin1String("translator export")) {
            modProgramSpecific::makeLanguageFile({});
        } else if (action == QLatin1String("language")) {
            frmLangs::instance()->cmdOK_Action();
            QCOMPARE(modLanguages::getCaption("MSG_YES"), QStringLiteral("Ja")); // the language in force again
        } else if (action == QLatin1String("make file")) {
            frmLangs::instance()->PushButton1_Action();
        } else {
            frmLangs::instance()->PushButton2_Action();
        }
        QCoreApplication::processEvents(); // notices told from the event loop come now
        QCoreApplication::processEvents();
        held.reset();

        QStringList shown; // every box but a delete's question
        for (const platform::MsgRequest& m : std::as_const(env.dialogs.messages))
            if (m.buttons == platform::MsgButtons::Ok)
                shown << m.text;
        if (told.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        } else {
            told.replace(QStringLiteral("%P"), QDir::toNativeSeparators(modTessaly::DBPrefs));
            if (main)
                told.replace(QStringLiteral("%L"), main->dbTV);
            if (!files.isEmpty())
                told.replace(QStringLiteral("%F1"), files.at(0)).replace(QStringLiteral("%F2"), files.at(1));
            told.replace(QStringLiteral("%F"), file);
            QCOMPARE(shown, QStringList{told});
        }
        if (setup && !action.startsWith(QLatin1String("add")) && action != QLatin1String("tick"))
            // the box shows the user in force
            QCOMPARE(setup->cmbUser->currentText(),
                     action == QLatin1String("delete current") ? QStringLiteral("Anna") : QStringLiteral("Standard"));
        if (action.startsWith(QLatin1String("add"))) // nothing was added
            QCOMPARE(setup->cmbUser->count(), 3);
        cleanup(); // while the small disk still holds the windows' files
    }
};

CORVANE_TEST(tst_FullDiskActions)
#include "tst_FullDiskActions.moc"

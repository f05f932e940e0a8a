#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "FakeOpener.h"
#include "LangFixtures.h"
#include "TestRegistry.h"
#include "app/frmSplash.h"
#include "app/modHalvern.h"
#include "app/showWindow.h"
#include "localization/frmLangs.h"
#include "localization/modProgramSpecific_lang.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/frmMain.h"
#include "net/frmProxy.h"
#include "platform/SaveFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <atomic>

using namespace langtest;

namespace {
// The shipped languages with the translation service on a test server, for the test's length
// (also when it fails half-way).
struct TranslationService : ShippedLanguages {
    testsupport::DialogRecorder rec;
    testsupport::FakeHttpServer server;
    const QString old = modHalvern::hvTranslationURL;
    TranslationService()
    {
        modHalvern::hvTranslationURL = server.baseUrl();
        writeFile(path(QStringLiteral("Help.xml")), langFile(QStringLiteral("1.0"), {}));
    }
    ~TranslationService() { modHalvern::hvTranslationURL = old; }
};

void typeAndConfirm(frmLangs* w, const QString& name)
{
    QLineEdit* edit = w->cmbLang->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QCOMPARE(modLanguages::getCaption("MSG_YES"), QStringLiteral("Yes")); // keystrokes load nothing
    QTest::keyClick(edit, Qt::Key_Return);
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class tst_frmLangs : public QObject {
    Q_OBJECT
    static void closeBoth(frmLangs* w, frmMain* main)
    {
        w->close();
        modLanguages::bNoTrans = true; // closing the main window must not end the test run
        main->close();
        flush();
        modLanguages::bNoTrans = false;
        modLanguages::frmCalling = nullptr;
    }

    // Make File opens the main window and the other windows it exports: they go with the chooser.
    void closeExported(frmLangs* w)
    {
        QList<QPointer<QWidget>> made;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (QStringList{"frmMain", "frmAdd", "frmUpdate", "frmSetup", "frmLocation"}.contains(top->objectName()))
                made.append(top);
        for (const QPointer<QWidget>& top : made)
            delete top.data();
        modLanguages::bNoTrans = false;
        w->close();
        flush();
    }

private slots:
    void startupPickAndOkResumeTheRoad()
    {
        ShippedLanguages f;
        modTessaly::savePrefsData("UserAgreement2", "True");
        modLanguages::frmCallingName = "Startup";
        frmLangs* w = frmLangs::instance();
        w->show();
        QCOMPARE(w->cmbLang->count(), 2);
        QCOMPARE(w->cmbLang->currentText(), QStringLiteral("English - English"));
        QCOMPARE(w->txtProgramName->text(), QStringLiteral("Corvane"));
        QVERIFY(!w->cmdUpdates->isVisible() && !w->PushButton1->isVisible() && !w->lblSource->isVisible());

        typeAndConfirm(w, "German - Deutsch");
        QCOMPARE(modLanguages::getCaption("MSG_YES"), QStringLiteral("Ja"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Sprachen"));
        QCOMPARE(w->lblLanguage->text(), QStringLiteral("Sprache:"));
        QCOMPARE(w->lblSource->text(), QStringLiteral("Übersetzung: Mensch"));
        QCOMPARE(modLanguages::strLang, QStringLiteral("English - English")); // a pick stores nothing

        QTest::mouseClick(w->cmdOK, Qt::LeftButton);
        flush();
        QVERIFY(!frmLangs::exists());
        QCOMPARE(modTessaly::getPrefsData("Language", ""), QStringLiteral("German - Deutsch"));
        QCOMPARE(modTessaly::getPrefsData("ChoseLang", ""), QStringLiteral("True"));
        QCOMPARE(modLanguages::strLang, QStringLiteral("German - Deutsch"));
        QVERIFY(modLanguages::frmCallingName.isEmpty());
        QVERIFY(frmSplash::exists()); // the road went on
        delete frmSplash::instance();
    }

    void menuPickTranslatesTheCallerAndCloseKeepsTheChoice()
    {
        ShippedLanguages f;
        QMainWindow main;
        auto* lbl = new QLabel("Search:", &main);
        lbl->setObjectName("lblSearch");
        modLanguages::frmCalling = &main;
        modLanguages::frmCallingName = "FRMMAIN";
        frmLangs* w = frmLangs::instance();
        w->show();
        w->cmbLang->setCurrentIndex(1);
        emit w->cmbLang->activated(1); // chosen from the list
        QCOMPARE(lbl->text(), QStringLiteral("Suche:"));
        w->close();
        flush();
        QVERIFY(modLanguages::frmCallingName.isEmpty());
        QCOMPARE(modTessaly::getPrefsData("Language", "unset"), QStringLiteral("unset"));
        QCOMPARE(modLanguages::strLang, QStringLiteral("English - English"));
        modLanguages::frmCalling = nullptr;
    }

    // A name typed and left unconfirmed when the window is closed is picked as leaving the field
    // picks it: the calling window reads in it too, never in the language before while the others
    // follow. A close, or the field left, with nothing typed since the window opened or the last
    // pick, picks nothing: the field then shows the stored language, the one picked last stays.
    void aTypedNameClosedWithTheWindowIsPickedEverywhere_data()
    {
        QTest::addColumn<QStringList>("steps"); // from the menu, each one as the user does it
        QTest::addColumn<QString>("yes");       // MSG_YES of the language in force at the end
        QTest::addColumn<QString>("search");    // the calling window's search label at the end
        const QString de = QStringLiteral("Ja"), en = QStringLiteral("Yes");
        const QString deSearch = QStringLiteral("Suche:"), enSearch = QStringLiteral("Search:");
        QTest::newRow("typed, closed") << QStringList{"type German", "close"} << de << deSearch;
        QTest::newRow("picked, closed, opened again, closed untouched")
            << QStringList{"pick German", "close", "open", "close"} << de << deSearch;
        QTest::newRow("picked, closed, opened again, the field left untouched, closed")
            << QStringList{"pick German", "close", "open", "leave the field", "close"} << de << deSearch;
        QTest::newRow("picked, closed, opened again, typed, closed")
            << QStringList{"pick German", "close", "open", "type English", "close"} << en << enSearch;
        QTest::newRow("picked, typed over, the field left")
            << QStringList{"pick German", "type English", "leave the field", "close"} << en << enSearch;
        QTest::newRow("picked, closed, opened again, the shown name confirmed with Return")
            << QStringList{"pick German", "close", "open", "confirm", "close"} << en << enSearch;
        QTest::newRow("typed and confirmed, closed, opened again, closed untouched")
            << QStringList{"type German", "confirm", "close", "open", "close"} << de << deSearch;
    }
    void aTypedNameClosedWithTheWindowIsPickedEverywhere()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, yes);
        QFETCH(QString, search);
        ShippedLanguages f;
        testsupport::DialogRecorder rec;
        QMainWindow main;
        auto* lbl = new QLabel("Search:", &main);
        lbl->setObjectName("lblSearch");
        auto* elsewhere = new QLineEdit(&main);
        modLanguages::translateForm(&main, "FRMMAIN");
        frmProxy* other = frmProxy::instance();
        main.show();
        const auto open = [&main] {
            modLanguages::frmCalling = &main;
            modLanguages::frmCallingName = "FRMMAIN";
            frmLangs* w = frmLangs::instance();
            w->show();
            w->cmbLang->lineEdit()->setFocus();
            return w;
        };
        QPointer<frmLangs> w = open();
        QCOMPARE(w->cmbLang->currentText(), QStringLiteral("English - English"));
        for (const QString& step : steps) {
            QVERIFY2(step == "open" || w, qPrintable(step));
            if (step == "open") {
                QVERIFY(!w);
                w = open();
                QCOMPARE(w->cmbLang->currentText(), QStringLiteral("English - English")); // the stored one
            } else if (step == "close") {
                w->close(); // as its close box does
                flush();
                QVERIFY(!w);
                QVERIFY(modLanguages::frmCallingName.isEmpty());
            } else if (step == "pick German") {
                const int row = w->cmbLang->findText(QStringLiteral("German - Deutsch"));
                w->cmbLang->setCurrentIndex(row);
                emit w->cmbLang->activated(row);
            } else if (step.startsWith("type ")) {
                const QString name = step.mid(5) == "German" ? "German - Deutsch" : "English - English";
                w->cmbLang->lineEdit()->setFocus();
                w->cmbLang->lineEdit()->selectAll();
                QTest::keyClicks(w->cmbLang->lineEdit(), name);
            } else if (step == "confirm") {
                QTest::keyClick(w->cmbLang->lineEdit(), Qt::Key_Return);
            } else if (step == "leave the field") {
                // Focus goes to another window, as a click there takes it.
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QCoreApplication::sendEvent(w->cmbLang->lineEdit(), &out);
                elsewhere->setFocus();
            } else {
                QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(modLanguages::getCaption("MSG_YES"), yes);
        QCOMPARE(lbl->text(), search);
        QCOMPARE(other->windowTitle(),
                 yes == "Ja" ? QStringLiteral("Verbindungseinstellungen") : QStringLiteral("Connection Settings"));
        QCOMPARE(modLanguages::strLang, QStringLiteral("English - English")); // picked, not confirmed
        QCOMPARE(modTessaly::getPrefsData("Language", "unset"), QStringLiteral("unset"));
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join('|')));
        other->close();
        flush();
        modLanguages::frmCalling = nullptr;
    }

    void menuPickRefreshesTheMainWindowsHeadings()
    {
        ShippedLanguages f;
        frmMain* main = frmMain::instance();
        QCOMPARE(main->lstCams->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("My Rating"));
        modLanguages::frmCalling = main;
        modLanguages::frmCallingName = "FRMMAIN";
        frmLangs* w = frmLangs::instance();
        w->cmbLang->setCurrentIndex(1);
        emit w->cmbLang->activated(1);
        QCOMPARE(main->lstCams->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Meine Bewertung"));
        closeBoth(w, main);
    }

    // What the main window shows of the catalogue stays through a change of language; what it
    // composes of its own words follows the language.
    void menuPickKeepsTheChannelAndRetranslatesComposedTexts()
    {
        ShippedLanguages f;
        testsupport::DialogRecorder rec;
        frmMain* main = frmMain::instance();
        main->timStart->stop(); // the home view stays, with its title
        QTRY_VERIFY_WITH_TIMEOUT(!main->threadLoadLoading.isRunning(), 20000);
        const QString listed = QString::number(main->lstCamsModel->rowCount());
        QVERIFY(main->txtStatus->text().startsWith(QStringLiteral("Loaded ") + listed + QLatin1Char(' ')));
        main->toggleChannelControls(true, QStringLiteral("Channel One"), QStringLiteral("Episode 4"), true, true, 0);
        main->toggleChannelFavorite(true); // a favourite is shown
        QCOMPARE(main->tbMain->tbWebsite->text(), QStringLiteral("Check Us Out!"));

        modLanguages::frmCalling = main;
        modLanguages::frmCallingName = "FRMMAIN";
        frmLangs* w = frmLangs::instance();
        w->cmbLang->setCurrentIndex(1);
        emit w->cmbLang->activated(1);
        QCOMPARE(main->lblName->text(), QStringLiteral("Channel One"));
        QCOMPARE(main->lblEpisode->text(), QStringLiteral("Episode 4"));
        QCOMPARE(main->cmdFav1->text(), QStringLiteral("Video zu Favoriten hinzufügen")); // a caption changes
        // A caption that tells a state tells it in the new language, never the design caption.
        QCOMPARE(main->cmdFav->text(), QStringLiteral("Favorit entfernen"));
        QVERIFY2(main->txtStatus->text().startsWith(QStringLiteral("Geladen ") + listed + QStringLiteral(" Sender")),
                 qPrintable(main->txtStatus->text()));
        QCOMPARE(
            main->windowTitle(),
            modHalvern::hvProgramTitle +
                QStringLiteral(" - Empfohlene und Lieblingssender werden angezeigt, während die Senderliste lädt"));
        QCOMPARE(main->tbMain->tbWebsite->text(), QStringLiteral("Besuchen Sie uns!"));

        // A text another part of the program put on the status line is its own to restore.
        main->txtStatus->setText(QStringLiteral("Looking for the video"));
        w->cmbLang->setCurrentIndex(0);
        emit w->cmbLang->activated(0);
        QCOMPARE(main->txtStatus->text(), QStringLiteral("Looking for the video"));
        QCOMPARE(main->lblName->text(), QStringLiteral("Channel One"));
        QCOMPARE(main->cmdFav->text(), QStringLiteral("Remove Favorite"));
        QCOMPARE(main->tbMain->tbWebsite->text(), QStringLiteral("Check Us Out!"));

        closeBoth(w, main);
    }

    void developerButtons()
    {
        ShippedLanguages f;
        testsupport::DialogRecorder rec;
        WorkingFolder started; // the files go to the program folder, whatever folder the program runs in

        frmLangs* w = frmLangs::instance();
        modLanguages::aLangList.clear();
        w->PushButton2_Action(); // an empty list writes an empty file and opens it
        QCOMPARE(readFile(f.path("langs.txt")), QString());
        modLanguages::aLangList = QStringList{"English - English", "Russian - Русский"};
        w->PushButton2_Action();
        QCOMPARE(readFile(f.path("langs.txt")), QStringLiteral("English - English\nRussian - Русский\n"));

        // Make File replaces the main window by a new one in its own, untranslated texts, and shows it.
        modLanguages::detail::setLangData({"<FRMMAIN_lblBrowse>Blättern:</FRMMAIN_lblBrowse>"});
        frmMain* before = frmMain::instance();
        showWindow(before);
        QCOMPARE(before->lblBrowse->text(), QStringLiteral("Blättern:"));
        w->PushButton1_Action();
        QVERIFY(modLanguages::bNoTrans);
        QVERIFY(frmMain::exists());
        frmMain* after = frmMain::instance();
        QVERIFY(after->isVisible());
        QCOMPARE(after->lblBrowse->text(), QStringLiteral("Browse:"));
        const QString exported =
            readFile(started.files("Translation" + QString::number(modHalvern::hvProgNumber) + ".txt"));
        QVERIFY(exported.contains("<FRMMAIN_LBLBROWSE>Browse:</FRMMAIN_LBLBROWSE>"));
        QVERIFY(exported.contains("<FRMADD_CAPTION>"));
        QVERIFY(QFile::exists(started.files("Localization.txt")));
        QCOMPARE(rec.opened.size(), 5);
        QCOMPARE(rec.opened.last().host(), QStringLiteral("translate.google.com"));
        QVERIFY(started.untouched());

        closeExported(w);
    }

    // Make File hands both its files and the translation page to the desktop's opener: what no
    // program was found for is told in one box, though the openers answer after the click returned.
    void makeFileTellsInOneBox_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no program for any of them") << 3;
        QTest::newRow("each one opened") << 0;
    }
    void makeFileTellsInOneBox()
    {
        QFETCH(int, exitCode);
        ShippedLanguages f;
        testsupport::DialogRecorder rec;
        WorkingFolder started;
        testsupport::FakeOpener opener(exitCode);

        frmLangs* w = frmLangs::instance();
        w->PushButton1_Action();
        QVERIFY(testsupport::FakeOpener::allEnded());
        const QString translation = started.files("Translation" + QString::number(modHalvern::hvProgNumber) + ".txt");
        const QString localization = started.files("Localization.txt");
        QStringList handed = opener.handed(); // the openers run side by side
        handed.sort();
        QStringList asked{translation, localization, QStringLiteral("https://translate.google.com/")};
        asked.sort();
        QCOMPARE(handed, asked);
        if (exitCode == 0) {
            QCOMPARE(rec.texts(), QStringList());
        } else {
            QCOMPARE(rec.texts().size(), 1);
            const QString told = rec.texts().first();
            for (const QString& named : {QDir::toNativeSeparators(translation), QDir::toNativeSeparators(localization),
                                         QStringLiteral("https://translate.google.com/")})
                QVERIFY2(told.contains(named), qPrintable(told));
        }

        closeExported(w);
    }

    void updateCheck()
    {
        TranslationService f;
        testsupport::DialogRecorder& rec = f.rec;
        testsupport::FakeHttpServer& server = f.server;
        server.route("/checkvers.asp", 200, "2.0|whatever");
        const QByteArray shipped = modLanguages::langVersion.toUtf8(); // the shipped file's version
        // The new files keep both shipped languages; a file without one would be refused.
        const Group german{"de", "German - Deutsch", {"<MSG_YES>Ja</MSG_YES>"}};
        server.route(
            "/view.asp?doc_id=97&version=" + shipped, 200,
            langFile("2.0", {{"en", "English - English", {"<MSG_YES>Yes indeed</MSG_YES>"}}, german}).toUtf8());
        server.route("/view.asp", 200,
                     langFile("2.0", {{"en", "English - English", {"<MSG_NO>No</MSG_NO>"}}, german}).toUtf8());

        frmLangs* w = frmLangs::instance();
        w->cmdUpdates_Action();
        QCOMPARE(server.requestLines().first(),
                 QByteArray("GET /checkvers.asp?doc_id=97&vers=" + shipped + " HTTP/1.1"));
        QCOMPARE(rec.texts(), QStringList{"The language file has been updated with version 2.0."});
        QCOMPARE(modLanguages::getCaption("MSG_YES"), QStringLiteral("Yes indeed"));

        server.route("/checkvers.asp", 200, "1.5|");
        w->cmdUpdates_Action(); // 2.0 against 1.5: no update
        QCOMPARE(rec.texts().last(), QStringLiteral("No updates available."));

        w->cmdTrans_Action();
        QCOMPARE(rec.opened.last(), QUrl(server.baseUrl() + "/addtrans.asp?doc_id=97"));
        w->close();
        flush();
    }

    // The version that the box names is the downloaded file's own word: only its start is shown.
    void updateBoxShowsABoundedVersion_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("20 KB") << 20 * 1024;
        QTest::newRow("2 MB") << 2 * 1024 * 1024;
    }
    void updateBoxShowsABoundedVersion()
    {
        QFETCH(int, size);
        TranslationService f;
        testsupport::DialogRecorder& rec = f.rec;
        testsupport::FakeHttpServer& server = f.server;
        server.route("/checkvers.asp", 200, "2.0|");
        QString version = QStringLiteral("2.0");
        for (int line = 0; version.size() < size; ++line)
            version += QStringLiteral("\nbuild %1 of the nightly translation run").arg(line);
        const Group german{"de", "German - Deutsch", {"<MSG_YES>Ja</MSG_YES>"}};
        server.route("/view.asp", 200,
                     langFile(version, {{"en", "English - English", {"<MSG_YES>Yes</MSG_YES>"}}, german}).toUtf8());

        frmLangs* w = frmLangs::instance();
        w->cmdUpdates_Action();
        QCOMPARE(modLanguages::langVersion.size(), version.size()); // the file came in whole
        QCOMPARE(rec.texts().size(), 1);
        const QString shown = rec.texts().first();
        QVERIFY(shown.startsWith(QStringLiteral("The language file has been updated with version 2.0\nbuild 0 ")));
        QVERIFY2(shown.size() < 300, qPrintable(QString::number(shown.size())));
        QVERIFY2(shown.count(QLatin1Char('\n')) < 8, qPrintable(shown));
        w->close();
        flush();
    }

    // Escape while the update waits for the service: the user stopped it, so nothing is told (no
    // "No updates available", which is not known), no further file is asked for, the files stay.
    void escapeStopsTheUpdate_data()
    {
        QTest::addColumn<QByteArray>("check");
        QTest::addColumn<int>("requests"); // the one being waited for when Escape comes
        QTest::newRow("during the check") << QByteArray() << 1;
        QTest::newRow("during a download") << QByteArray("9.0|") << 2;
    }
    void escapeStopsTheUpdate()
    {
        QFETCH(QByteArray, check);
        QFETCH(int, requests);
        TranslationService f;
        testsupport::DialogRecorder& rec = f.rec;
        testsupport::FakeHttpServer& server = f.server;
        if (check.isEmpty())
            server.route("/checkvers.asp", testsupport::FakeResponse::silent());
        else
            server.route("/checkvers.asp", 200, check);
        server.route("/view.asp", testsupport::FakeResponse::silent());
        const QString local = readFile(f.path("Localization.xml"));

        frmLangs* w = frmLangs::instance();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (server.requestCount() < requests)
                return;
            poll.stop();
            QTest::keyClick(w->cmbLang, Qt::Key_Escape);
        });
        poll.start(10);
        w->cmdUpdates_Action();

        QCOMPARE(server.requestCount(), requests);
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(readFile(f.path("Localization.xml")), local);
        w->close();
        flush();
    }

    // The check, then its downloads: the user turns to another window during the check and types
    // there. The chooser stays the asker for the handler's whole run: what was typed arrives once
    // the handler has returned, and a click on Check for Updates during a download sends nothing
    // after Escape.
    void checkThenDownloadsKeepTheChooserAsTheAsker()
    {
        TranslationService f;
        testsupport::DialogRecorder& rec = f.rec;
        testsupport::FakeHttpServer& server = f.server;
        std::atomic_bool answer = false;
        server.handler("/checkvers.asp", [&answer](const testsupport::FakeRequest&) {
            const QDeadlineTimer bound(30000);
            while (!answer && !bound.hasExpired())
                QThread::msleep(5);
            return testsupport::FakeResponse(200, "9.0|");
        });
        server.route("/view.asp", testsupport::FakeResponse::silent());
        const QString local = readFile(f.path("Localization.xml"));

        frmLangs* w = frmLangs::instance();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget other;
        other.setGeometry(600, 0, 300, 80);
        auto* field = new QLineEdit(&other);
        other.show();
        bool turned = false, chooserDisabled = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (server.requestCount() == 1 && !answer) {
                other.activateWindow();
                turned = QTest::qWaitForWindowActive(&other);
                QTest::keyClicks(field, QStringLiteral("ab"));
                answer = true;
            } else if (server.requestCount() == 2) {
                poll.stop();
                chooserDisabled = !w->isEnabled();
                QTest::keyClicks(field, QStringLiteral("c"));
                QTest::mouseClick(w->cmdUpdates, Qt::LeftButton);
                QTest::keyClick(field, Qt::Key_Escape);
            }
        });
        poll.start(10);
        w->cmdUpdates_Action();

        QVERIFY(turned);
        QVERIFY(chooserDisabled);
        QTRY_COMPARE(field->text(), QStringLiteral("abc"));
        QTest::qWait(100);
        QCOMPARE(server.requestCount(), 2);
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(readFile(f.path("Localization.xml")), local);
        w->close();
        flush();
    }

    // Files that cannot be written on a full disk: the user is told which, the old ones stay, and
    // no success follows.
    void aFullDiskIsToldAndNothingIsReportedDone()
    {
        TranslationService f;
        testsupport::DialogRecorder& rec = f.rec;
        testsupport::FakeHttpServer& server = f.server;
        writeFile(f.path("langs.txt"), "old list");
        server.route("/checkvers.asp", 200, "9.0|");
        const Group german{"de", "German - Deutsch", {"<MSG_YES>Ja</MSG_YES>"}};
        server.route(
            "/view.asp", 200,
            langFile("9.0", {{"en", "English - English", {"<MSG_YES>Yes indeed</MSG_YES>"}}, german}).toUtf8());
        const QString local = readFile(f.path("Localization.xml"));
        const QString global = readFile(f.path("LocalizationGlobal.xml"));
        modLanguages::aLangList = QStringList{"English - English"};

        frmLangs* w = frmLangs::instance();
        platform::setSaveFault([](const QString&) { return true; });
        w->cmdUpdates_Action();
        w->PushButton2_Action();
        platform::setSaveFault({});
        const QString full =
            " could not be written because the disk is full. Please make room on the disk and try again.";
        // One message for each click: the update names both files it could not write.
        QCOMPARE(rec.texts(), (QStringList{"The file " + f.path("Localization.xml") + full + "\n\nThe file " +
                                               f.path("LocalizationGlobal.xml") + full,
                                           "The file " + f.path("langs.txt") + full}));
        QCOMPARE(readFile(f.path("Localization.xml")), local);
        QCOMPARE(readFile(f.path("LocalizationGlobal.xml")), global);
        QCOMPARE(readFile(f.path("langs.txt")), QStringLiteral("old list"));
        QVERIFY(rec.opened.isEmpty()); // the old list is not shown as if it were new
        QCOMPARE(modLanguages::getCaption("MSG_YES"), QStringLiteral("Yes"));
        w->close();
        flush();
    }
};

CORVANE_TEST(tst_frmLangs)
#include "tst_frmLangs.moc"

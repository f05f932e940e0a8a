// A language picked while several of the program's windows are open, under a window manager: the
// windows keep their stacking, and the main window keeps what the user chose in it.
#include "../browse/BrowseFixture.h"
#include "../localization/LangFixtures.h"
#include "Desktop.h"
#include "DialogRecorder.h"
#include "FakeHttpServer.h"
#include "TestRegistry.h"

#include "channeldb/UpdateRunner.h"
#include "channeldb/frmUpdate.h"
#include "localization/frmHelp.h"
#include "localization/frmLangs.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/frmMain.h"
#include "net/frmProxy.h"
#include "platform/Job.h"
#include "settings/frmAdd.h"
#include "settings/frmSetup.h"

#include <QComboBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

namespace {

// Runs one of the desktop waits, which return an empty string when what they waited for came, and
// fails the test with the returned text otherwise; the do/while(false) wrapper makes the macro a
// single statement, so it works under an unbraced if.
#define WAITED(wait)                                                                                                   \
    do {                                                                                                               \
        const QString why = (wait);                                                                                    \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                                      \
    } while (false)

// Gives the failure message for a wrong order: the whole stacking order as window names, top
// first.
QString stackingText()
{
    QStringList names;
    // stacking() is bottom first and each name is prepended, so a stacking of A, B, C reads "C, B,
    // A".
    for (unsigned window : desktop::stacking())
        names.prepend(desktop::describe(window));
    return names.join(QStringLiteral(", "));
}

// The program's windows (those still open) in the window manager's stacking order, bottom first.
QList<unsigned> ours(const QList<QPointer<QWidget>>& windows)
{
    // Skips every QPointer that went null, so a window deleted during the row, such as a closed
    // chooser, drops out.
    QList<unsigned> ids;
    for (const QPointer<QWidget>& w : windows)
        if (w)
            ids << desktop::windowOf(w);
    // Walks the window manager's list rather than the ids, so the result keeps its stacking order
    // and leaves out any managed window the row did not open.
    QList<unsigned> order;
    for (unsigned id : desktop::stacking())
        if (ids.contains(id))
            order << id;
    return order;
}

// The windows a row opened, in the order it opened them; closed and deleted when the row ends.
struct Windows : QList<QPointer<QWidget>> {
    Windows() = default;
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;
    ~Windows()
    {
        // Runs in reverse, so the chooser, opened last, goes first and the main window goes last;
        // each window is hidden before it is deleted.
        for (auto w = rbegin(); w != rend(); ++w)
            if (*w) {
                (*w)->hide();
                delete w->data();
            }
        // Runs the deferred deletions posted while the windows were hidden and deleted, so they
        // happen before the next row starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class tst_LanguageWithWindowsOpen : public QObject {
    Q_OBJECT
private slots:
    void windowsKeepTheirPlacesAndTheChannelStaysChosen_data()
    {
        QTest::addColumn<QStringList>("open"); // menu items, in the order the user opens them
        QTest::addColumn<QString>("pick");     // list, typed, OK, closed (typed, then the window closed)
        // The two rows' lists differ only in length: a short one with two windows behind the
        // chooser, and one with every window the test can open.
        const QStringList two{"mnuSetup", "mnuProxy"};
        const QStringList every{"mnuSetup", "mnuProxy", "mnuAboutThis", "mnuViewHelp", "tiAdd"};
        QTest::newRow("preferences and connection settings, picked from the list") << two << "list";
        QTest::newRow("every window, picked from the list") << every << "list";
        QTest::newRow("every window, typed and confirmed") << every << "typed";
        QTest::newRow("every window, picked, then OK") << every << "OK";
        QTest::newRow("every window, typed, then the chooser closed") << every << "closed";
    }
    void windowsKeepTheirPlacesAndTheChannelStaysChosen()
    {
        QFETCH(QStringList, open);
        QFETCH(QString, pick);
        langtest::ShippedLanguages languages;
        testsupport::DialogRecorder dialogs;
        testsupport::FakeHttpServer server;
        server.route("/show.html", 200, "<html><body>A show</body></html>");
        testsupport::ChannelDbBuilder db;
        const QStringList names{"Apple", "Apricot", "Aster", "Azure"}; // the letter bar starts on A
        for (int id = 1; id <= 4; ++id) {
            browsetest::addChan(db, {id, names.at(id - 1)});
            for (int n = 1; n <= 2; ++n) {
                browsetest::Feed feed(id * 10 + n, id);
                feed.url = server.url(QStringLiteral("/show.html?%1").arg(n));
                browsetest::addFeed(db, feed);
            }
        }
        Windows windows; // every window of the row goes with it, however the row ends
        // The main window is put in the row's list first, so it is hidden and deleted when the row
        // ends, after every other window.
        QPointer<frmMain> main = frmMain::instance();
        windows << main.data();
        // The start-up timer and the three background jobs are stopped before the test's databases
        // replace the main window's, so none of them works on the old ones meanwhile.
        main->timStart->stop();
        for (platform::Job* job : {&main->threadLoad, &main->threadLoadLoading, &main->ThreadFeed}) {
            job->kill();
            job->wait();
        }
        main->dbTV = db.dbTV();
        main->dbTVUSER = db.dbTVUSER();
        main->bHome = false;
        main->bLoading = false;
        main->showNormal();
        main->activateWindow();
        WAITED(desktop::waitUntilActive(main));
        main->loadCams(QString(), QString());
        // loadCams works through threadLoad; the row goes on only once that job has ended and all
        // four channels of the builder are listed.
        QVERIFY(
            desktop::waitUntil([&] { return !main->threadLoad.isRunning() && main->lstCamsModel->rowCount() == 4; }));
        // A channel and its second source chosen, as with clicks.
        main->lstCams->setCurrentIndex(main->lstCamsModel->index(2, 0));
        // Choosing row 2 ("Aster", names[2]) starts ThreadFeed, whose end fills lstSource with
        // that channel's two feeds.
        QVERIFY(desktop::waitUntil([&] { return !main->ThreadFeed.isRunning(); }));
        QCOMPARE(main->lstSource->topLevelItemCount(), 2);
        main->lstSource->setCurrentItem(main->lstSource->topLevelItem(1));
        QVERIFY(desktop::waitUntil([&] { return !main->ThreadFeed.isRunning(); }));
        // A snapshot of what the user chose: the selected row's text, the current channel's name,
        // the source's index, the feed's address and the number of shows; taken before and after
        // the language change and compared.
        const auto chosen = [&] {
            const QModelIndexList rows = main->lstCams->selectionModel()->selectedRows();
            return QStringList{rows.size() == 1 ? main->lstCamsModel->cellText(rows.first().row(), 0) : QString(),
                               main->objCurrentCam ? main->objCurrentCam->Name : QString(),
                               QString::number(main->lstSource->indexOfTopLevelItem(main->lstSource->currentItem())),
                               main->objCurrentFeed ? main->objCurrentFeed->URL : QString(),
                               QString::number(main->lstCamShowsModel->rowCount())};
        };
        const QStringList before = chosen();
        // Only the first three parts are checked here: row 2 is "Aster" and the second source has
        // index 1.
        QCOMPARE(before.mid(0, 3), (QStringList{"Aster", "Aster", "1"}));

        // Each window opened from the main window, then the chooser on top of them all.
        const QHash<QString, std::function<QWidget*()>> windowOf{
            {"mnuSetup", [] { return static_cast<QWidget*>(frmSetup::instance()); }},
            {"mnuProxy", [] { return static_cast<QWidget*>(frmProxy::instance()); }},
            {"mnuAboutThis", [] { return static_cast<QWidget*>(frmAbout::instance()); }},
            {"mnuViewHelp", [] { return static_cast<QWidget*>(frmHelp::instance()); }},
            {"tiAdd", [] { return static_cast<QWidget*>(frmAdd::instance()); }},
            {"mnuChangeLanguages", [] { return static_cast<QWidget*>(frmLangs::instance()); }},
        };
        // The chooser is appended after the listed items, so in every row it is opened last and
        // stands on top of the others.
        for (const QString& item : open + QStringList{"mnuChangeLanguages"}) {
            // "tiAdd" is not looked up as a menu item: the add-content window opens through
            // showAddWindow().
            if (item == QLatin1String("tiAdd"))
                main->showAddWindow();
            else
                main->menuItem(item)->trigger();
            // Each window is added to the list before the waits, so a failing wait, which returns
            // from the test, still leaves it to be deleted.
            windows << windowOf.value(item)();
            WAITED(desktop::waitUntilShown(windows.last()));
            WAITED(desktop::waitUntilActive(windows.last()));
            // Lets the program's answers to the window manager finish before the next window
            // opens, so the stacking each window finds is final.
            desktop::settleUntilStill();
        }
        const QPointer<frmLangs> langs = frmLangs::instance();
        const QList<unsigned> stacked = ours(windows);
        QCOMPARE(stacked.last(), desktop::windowOf(langs));
        QCOMPARE(stacked.first(), desktop::windowOf(main));

        const int row = langs->cmbLang->findText(QStringLiteral("German - Deutsch"));
        QVERIFY(row >= 0);
        // For "typed" and "closed" the text is typed over the editor's contents; only "typed"
        // commits it with Return, while "closed" leaves it uncommitted and closes the chooser
        // instead.
        if (pick == QLatin1String("typed") || pick == QLatin1String("closed")) {
            langs->cmbLang->lineEdit()->selectAll();
            QTest::keyClicks(langs->cmbLang->lineEdit(), QStringLiteral("German - Deutsch"));
            if (pick == QLatin1String("typed"))
                QTest::keyClick(langs->cmbLang->lineEdit(), Qt::Key_Return);
        } else {
            // setCurrentIndex() alone does not emit activated(), so the signal a click in the list
            // would send is emitted by hand.
            langs->cmbLang->setCurrentIndex(row);
            emit langs->cmbLang->activated(row);
        }
        // After the change, the same order is expected, less the chooser in the rows where it
        // closes.
        QList<unsigned> expected = stacked;
        if (pick == QLatin1String("closed")) {
            langs->close(); // as its close box does
            // The chooser must be deleted, not only hidden, before the row goes on: the QPointer
            // going null is the sign.
            QVERIFY(desktop::waitUntil([&] { return !langs; }));
            expected.removeLast();
        }
        desktop::settleUntilStill();
        // It was picked, and every window reads in it.
        QCOMPARE(main->cmdFav1->text(), QStringLiteral("Video zu Favoriten hinzufügen"));
        // Preferences is checked only when it exists.
        if (frmSetup::exists())
            QCOMPARE(frmSetup::instance()->windowTitle(), QStringLiteral("Einstellungen"));
        if (pick == QLatin1String("OK")) {
            // With "OK" the language is already applied before the click, which only closes the
            // chooser.
            QTest::mouseClick(langs->cmdOK, Qt::LeftButton);
            QVERIFY(desktop::waitUntil([&] { return !langs; }));
            expected.removeLast();
        }
        desktop::settleUntilStill();
        // On failure, the message shows the whole stacking order, other programs' windows
        // included.
        QVERIFY2(ours(windows) == expected, qPrintable(stackingText()));
        QCOMPARE(chosen(), before);
        // Any message box shown during the row fails it, with the boxes' texts joined by '|'.
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.texts().join('|')));
    }
};

CORVANE_TEST(tst_LanguageWithWindowsOpen)
#include "tst_LanguageWithWindowsOpen.moc"

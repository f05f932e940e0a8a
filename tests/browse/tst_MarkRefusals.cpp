#include "BrowseWindowFixture.h"
#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "StoreLock.h"
#include "TestRegistry.h"
#include "platform/OutsideText.h"
#include "platform/WindowWait.h"

#include "app/App.h"
#include "app/Resources.h"
#include "app/StoreCheck.h"
#include "browse/StoreWait.h"
#include "channeldb/UserRatings.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>

using namespace browsetest;
using testsupport::StoreLock;

namespace {
int filledStars(const Window& f)
{
    int filled = 0;
    for (int i = 1; i <= 5; ++i)
        filled += f.w->star(i)->backdrop().cacheKey() == v_1_05011().cacheKey() ? 1 : 0;
    return filled;
}

// The channel list's copy of a channel's marks, "favourite/rating"; in the fixture's list unless
// another is given.
QString tvMarks(const Window& f, int id, const QString& list = QString())
{
    return f.db
        ->value(list.isEmpty() ? f.db->dbTV() : list,
                "select coalesce(channel_favorite,0) || '/' || coalesce(channel_myrating,0) from tblChannels "
                "where channel_id=?",
                {id})
        .toString();
}
} // namespace

// The favourite button and the stars when the user's store does not take the mark: the screen
// keeps what is stored, the service hears nothing, and the user is told.
class tst_MarkRefusals : public QObject {
    Q_OBJECT
private slots:
    // The box says what was not done and why, whole, whatever the channel's name: a long name is cut
    // to leave the sentence room.
    void aRefusedMarkIsNeitherShownNorReported_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else the store refuses the row itself
        QTest::addColumn<QString>("name");
        const QString longName = QStringLiteral("Alpha ") + QStringLiteral("News at Nine ").repeated(400);
        for (const bool full : {true, false})
            for (const QString& name : {QStringLiteral("Alpha"), longName})
                QTest::addRow("%s, %s", full ? "full disk" : "refused by the store",
                              name.size() < 10 ? "short name" : "name of 5,000 characters")
                    << full << name;
    }
    void aRefusedMarkIsNeitherShownNorReported()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, name);
        Window f;
        std::unique_ptr<testsupport::FullDisk> disk;
        if (fullDisk) {
            disk = std::make_unique<testsupport::FullDisk>(f.folder.dataHome() + QStringLiteral("/small"));
            if (!disk->active())
                QSKIP(qPrintable(disk->whyInactive()));
            const QString onDisk = disk->folder() + QStringLiteral("/USERAnna.DAT");
            QVERIFY(QFile::copy(f.db->dbTVUSER(), onDisk));
            QVERIFY(storeCheck::useWal(onDisk));
            f.w->dbTVUSER = onDisk;
        }
        QVERIFY(f.load(QString(), QString())); // Alpha, Aqua, Axe
        f.select(0);
        const clsVideoPtr alpha = f.w->objCurrentCam;
        alpha->Name = name;
        // What the box says: the name, whole or cut with an ellipsis, then the sentence and the cause
        // whole, nothing of it cut by the box.
        const auto says = [&name](const QString& told, const QString& before, const QString& after,
                                  const QString& why) {
            if (!told.startsWith(before))
                return false;
            const qsizetype end = told.indexOf(after, before.size());
            if (end < 0)
                return false;
            const QString shown = told.mid(before.size(), end - before.size());
            const bool nameShown =
                shown == name || (shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1)));
            return nameShown && told.indexOf(why, end) > 0 && told.endsWith(QLatin1Char('.')) &&
                   told.size() <= platform::kBoxChars;
        };
        if (disk)
            QVERIFY(disk->fill());
        else
            QVERIFY(f.db->exec(f.w->dbTVUSER, "create trigger refuse before insert on tblChannels begin "
                                              "select raise(abort, 'marks refused'); end"));

        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), 1);
        // The box names what was not done, then why.
        const QString why = fullDisk ? QStringLiteral("The disk is full (Error 13)") : QStringLiteral("marks refused");
        QVERIFY2(says(f.dialogs.texts().first(), "\"", "\" was not added to your favorites. ", why),
                 qPrintable(f.dialogs.texts().first()));
        QVERIFY(!alpha->Favorite);
        QCOMPARE(f.w->cmdFav->text(), QString("Add to Favorites"));
        QVERIFY(!channeldb::readUserMarks(f.w->dbTVUSER, 1).favorite);

        QVERIFY(!f.w->star_MouseDown(4, 0, 0));
        QCOMPARE(f.dialogs.messages.size(), 2);
        QVERIFY2(says(f.dialogs.texts().last(), "Your rating of \"", "\" was not saved. ", why),
                 qPrintable(f.dialogs.texts().last()));
        QCOMPARE(alpha->MyRating, 0);
        QCOMPARE(f.w->lstCamsModel->cellText(0, 6), QString("0"));
        QCOMPARE(filledStars(f), 0);
        QCOMPARE(channeldb::readUserMarks(f.w->dbTVUSER, 1).rating, 0);
        QCOMPARE(tvMarks(f, 1), QString("0/0"));

        // With room again the same clicks are stored, shown and reported; the reports go in the
        // order of the clicks, so the refused ones would have come first.
        if (disk)
            disk->empty();
        else
            QVERIFY(f.db->exec(f.w->dbTVUSER, "drop trigger refuse"));
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(!f.w->star_MouseDown(4, 0, 0));
        QCOMPARE(f.dialogs.messages.size(), 2);
        QCOMPARE(f.w->cmdFav->text(), QString("Remove Favorite"));
        QCOMPARE(f.w->lstCamsModel->cellText(0, 6), QString("4"));
        QCOMPARE(tvMarks(f, 1), QString("1/4"));
        QTRY_COMPARE(f.reports().size(), 2);
        QVERIFY(f.reports().at(0).contains("action=Favorite"));
        QVERIFY(f.reports().at(1).contains("action=Rate&value=4"));

        // Taking the favourite away, refused, says so and keeps it.
        if (disk)
            QVERIFY(disk->fill());
        else
            QVERIFY(f.db->exec(f.w->dbTVUSER, "create trigger refuse before update on tblChannels begin "
                                              "select raise(abort, 'marks refused'); end"));
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), 3);
        QVERIFY2(says(f.dialogs.texts().last(), "\"", "\" was not removed from your favorites. ", why),
                 qPrintable(f.dialogs.texts().last()));
        QCOMPARE(f.w->cmdFav->text(), QString("Remove Favorite"));
        QVERIFY(channeldb::readUserMarks(f.w->dbTVUSER, 1).favorite);
        if (disk)
            disk->empty();
    }

    // The channel list does not take its copy of a favourite: a read-only file, a trigger that
    // refuses every change (as an immutable file does), or another writer that holds it for a
    // while (the copy is tried again). The user's store took the click, so the button says so, and
    // the Favorites view and the home list show what the user's store holds, not the copy, without
    // a word about a copy the user never asked for.
    void aFavouriteIsListedWhateverTheChannelListsCopy_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("read-only file") << "read-only";
        QTest::newRow("refusing trigger") << "trigger";
        QTest::newRow("locked, retried") << "locked";
    }
    void aFavouriteIsListedWhateverTheChannelListsCopy()
    {
        QFETCH(QString, refusal);
        Window f;
        // Rad's copy still says favourite (an earlier user's); the user's own store does not.
        QVERIFY(f.db->exec(f.db->dbTV(), "update tblChannels set channel_favorite=1 where channel_id=5"));
        const QString folder = f.db->folder() + QStringLiteral("/read-only");
        if (refusal == QLatin1String("read-only")) {
            QVERIFY(QDir().mkpath(folder));
            const QString copy = folder + QLatin1Char('/') + QFileInfo(f.w->dbTV).fileName();
            QVERIFY(QFile::copy(f.w->dbTV, copy));
            f.w->dbTV = copy;
        }
        const QString list = f.w->dbTV;
        QVERIFY(f.load(QString(), QString())); // Alpha, Aqua, Axe
        f.select(1);
        const clsVideoPtr aqua = f.w->objCurrentCam;
        QCOMPARE(aqua->Name, QString("Aqua"));
        std::unique_ptr<testsupport::ReadOnlyFolder> readOnly;
        std::unique_ptr<StoreLock> held;
        if (refusal == QLatin1String("read-only")) {
            readOnly = std::make_unique<testsupport::ReadOnlyFolder>(folder);
            if (!readOnly->active())
                QSKIP(qPrintable(readOnly->whyInactive()));
        } else if (refusal == QLatin1String("trigger")) {
            QVERIFY(f.db->exec(list, "create trigger refuse before update on tblChannels begin "
                                     "select raise(abort, 'list refused'); end"));
        } else {
            held = std::make_unique<StoreLock>(list, StoreLock::Writer);
            QVERIFY(held->held());
        }
        QCoreApplication::processEvents();
        f.dialogs.messages.clear();

        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QVERIFY(aqua->Favorite);
        QCOMPARE(f.w->cmdFav->text(), QString("Remove Favorite"));
        QVERIFY(channeldb::readUserMarks(f.w->dbTVUSER, 6).favorite);
        QCOMPARE(tvMarks(f, 6, list), QString("0/0")); // the copy did not land

        QVERIFY(f.load(QString(), QStringLiteral("Favorites")));
        QCOMPARE(f.rows(), QStringList{"Aqua"});
        f.click("tiHome");
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), (QStringList{"Alpha", "Axe", "Aqua"})); // the featured, and the favourite
        QCoreApplication::processEvents();
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('|')));

        // A copy that a lock kept off lands once the lock is gone.
        if (held) {
            held.reset();
            QTRY_COMPARE(tvMarks(f, 6, list), QString("1/0"));
        }
    }

    // Another program holds the user's store: a star waits for it a moment, showing that it waits
    // and taking no other click meanwhile, and ends on the store's release, Escape, the bound, or
    // the window's close. Only a stored rating is shown and reported.
    void aHeldUserStoreIsWaitedForBriefly_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("stored");
        QTest::newRow("released") << "release" << true;
        // A box that something else opens during the wait takes its own Escape and clicks.
        QTest::newRow("box opened meanwhile") << "box" << true;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("bound") << "bound" << false;
        QTest::newRow("window closed") << "close" << false;
    }
    void aHeldUserStoreIsWaitedForBriefly()
    {
        QFETCH(QString, end);
        QFETCH(bool, stored);
        Window f;
        int quits = 0;
        App::setQuitHandler([&quits] { ++quits; });
        const int bound = browse::writeTurnBoundMs();
        const auto restore = qScopeGuard([bound] {
            browse::setWriteTurnBoundMs(bound);
            App::setQuitHandler({});
        });
        browse::setWriteTurnBoundMs(end == "bound" ? 300 : 20000);
        QVERIFY(storeCheck::useWal(f.db->dbTVUSER()));
        // On screen, as for the user: a window that cannot be seen asks for nothing, and the click
        // on it below would be kept for after the wait instead of going nowhere.
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w));
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        QVERIFY(f.waitFor(f.w->ThreadFeed)); // its end writes the status line
        const clsVideoPtr alpha = f.w->objCurrentCam;
        // On screen, as the user clicks it: the window asks, and takes no click while it waits.
        f.w->show();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        const QString status = f.w->txtStatus->text();

        auto writer = std::make_unique<StoreLock>(f.db->dbTVUSER(), StoreLock::Writer);
        QVERIFY(writer->held());
        QString statusDuring;
        bool busyCursor = false;
        bool boxClosed = false;
        QTimer::singleShot(100, [&] {
            statusDuring = f.w->txtStatus->text();
            busyCursor = QApplication::overrideCursor() != nullptr;
            QTest::mouseClick(f.w->cmdFav, Qt::LeftButton); // taken by nobody
            if (end == "box") {
                QDialog box(f.w);
                QTimer::singleShot(50, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
                QTimer::singleShot(5000, &box, [&box] { box.done(2); }); // the Escape never got there
                boxClosed = box.exec() == QDialog::Rejected;
            }
            if (end == "release" || end == "box")
                writer.reset();
            else if (end == "escape")
                QTest::keyClick(f.w->lstCams, Qt::Key_Escape);
            else if (end == "close")
                f.w->close();
        });
        QVERIFY(!f.w->star_MouseDown(3, 0, 0));
        writer.reset();
        // The click on the favourite button went nowhere: nothing of it comes after the wait.
        QTRY_VERIFY(!platform::WindowWait::inputToGive());
        QCoreApplication::processEvents();

        QVERIFY2(statusDuring.startsWith("Waiting to save: \"" + QDir::toNativeSeparators(f.db->dbTVUSER())),
                 qPrintable(statusDuring));
        QVERIFY(busyCursor);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(quits, end == "close" ? 1 : 0);
        QCOMPARE(boxClosed, end == "box");
        QVERIFY(!alpha->Favorite);
        QCOMPARE(channeldb::readUserMarks(f.db->dbTVUSER(), 1).favorite, false);
        QCOMPARE(channeldb::readUserMarks(f.db->dbTVUSER(), 1).rating, stored ? 3 : 0);
        if (end == "close")
            return; // the window is on its way out: nothing more is shown or told
        QCOMPARE(f.w->txtStatus->text(), status);
        QCOMPARE(alpha->MyRating, stored ? 3 : 0);
        QCOMPARE(f.w->lstCamsModel->cellText(0, 6), stored ? QString("3") : QString("0"));
        if (stored) {
            QVERIFY(f.dialogs.messages.isEmpty());
            QTRY_COMPARE(f.reports().size(), 1);
            QVERIFY(f.reports().first().contains("action=Rate&value=3"));
            // The click on the favourite button during the wait went nowhere, also afterwards.
            QTest::qWait(300);
            QCOMPARE(f.reports().size(), 1);
            QVERIFY(!alpha->Favorite);
        } else {
            QCOMPARE(filledStars(f), 0);
            QCOMPARE(f.dialogs.texts(), QStringList{browse::storeHeldText(f.db->dbTVUSER())});
        }
    }

    // Each click of the main window that writes, on a full disk, with the user's store held by
    // another program, and with the channel list held: exactly one message, and a true one. The
    // click's own when it tells what became of it (met first by the click itself: the stores'
    // general notice of the same lock is not a second box); the store's notice where the click
    // has nothing to tell (a channel's seen marker).
    void eachClickTellsOnce_data()
    {
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("trouble"); // "full", "user held", "list held"
        QTest::addColumn<QString>("told");    // "held user|list", "notice user|list", "full"; empty: nothing
        QTest::newRow("favourite, full") << "favourite"
                                         << "full"
                                         << "full";
        QTest::newRow("favourite, user held") << "favourite"
                                              << "user held"
                                              << "held user";
        QTest::newRow("star, full") << "star"
                                    << "full"
                                    << "full";
        QTest::newRow("star, user held") << "star"
                                         << "user held"
                                         << "held user";
        QTest::newRow("Add Video, full") << "add video"
                                         << "full"
                                         << "full";
        QTest::newRow("Add Video, user held") << "add video"
                                              << "user held"
                                              << "video held user";
        QTest::newRow("Add Video, list held") << "add video"
                                              << "list held"
                                              << "held list";
        // The video is added; the number kept to find the next id is only a hint, and is not told
        // as a change of settings. Its store, met locked, is named as wherever it is read.
        QTest::newRow("Add Video, preferences held") << "add video"
                                                     << "prefs held"
                                                     << "notice prefs";
        // Opening a channel marks it seen: nothing the user asked to save.
        QTest::newRow("select, full") << "select"
                                      << "full" << QString();
        QTest::newRow("select, user held") << "select"
                                           << "user held"
                                           << "notice user";
    }
    void eachClickTellsOnce()
    {
        QFETCH(QString, click);
        QFETCH(QString, trouble);
        QFETCH(QString, told);
        Window f;
        const int bound = browse::writeTurnBoundMs();
        const auto restore = qScopeGuard([bound] { browse::setWriteTurnBoundMs(bound); });
        browse::setWriteTurnBoundMs(300);
        std::unique_ptr<testsupport::FullDisk> disk;
        if (trouble == QLatin1String("full")) {
            disk = std::make_unique<testsupport::FullDisk>(f.folder.dataHome() + QStringLiteral("/small"));
            if (!disk->active())
                QSKIP(qPrintable(disk->whyInactive()));
            for (QString* path : {&f.w->dbTV, &f.w->dbTVUSER}) {
                const QString onDisk = disk->folder() + QLatin1Char('/') + QFileInfo(*path).fileName();
                QVERIFY(QFile::copy(*path, onDisk));
                QVERIFY(storeCheck::useWal(onDisk));
                *path = onDisk;
            }
        }
        QVERIFY(f.load(QString(), QString())); // Alpha, Aqua, Axe
        f.select(click == QLatin1String("select") ? 1 : 0);
        QVERIFY(f.waitFor(f.w->ThreadFeed));
        if (click == QLatin1String("add video")) {
            auto feed = std::make_shared<clsFeed>();
            feed->VideoURL = "http://site";
            feed->Names = {"Item"};
            feed->URLs = {"/watch?v=1"};
            f.w->objCurrentFeed = feed;
        }
        QCoreApplication::processEvents();
        f.dialogs.messages.clear();
        std::unique_ptr<StoreLock> held;
        if (disk)
            QVERIFY(disk->fill());
        else
            held = std::make_unique<StoreLock>(trouble == QLatin1String("user held")   ? f.w->dbTVUSER
                                               : trouble == QLatin1String("list held") ? f.w->dbTV
                                                                                       : modTessaly::DBPrefs,
                                               StoreLock::Exclusive);
        QVERIFY(!held || held->held());

        if (click == QLatin1String("favourite"))
            QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        else if (click == QLatin1String("star"))
            QVERIFY(!f.w->star_MouseDown(4, 0, 0));
        else if (click == QLatin1String("add video"))
            f.w->cmdFav1_Action();
        else
            f.select(0);
        QCoreApplication::processEvents(); // notices told from the event loop come now
        QCoreApplication::processEvents();
        held.reset();

        const QString user = f.w->dbTVUSER;
        if (trouble == QLatin1String("prefs held"))
            QVERIFY(channeldb::readUserMarks(user, 2147483646).favorite); // the video was added
        QStringList expected;
        if (told == QLatin1String("held user"))
            expected << browse::storeHeldText(user);
        else if (told == QLatin1String("held list"))
            expected << browse::storeHeldText(f.w->dbTV);
        else if (told == QLatin1String("video held user"))
            expected << modLanguages::getCaption("MSG_ADDVIDEO02").arg("Item", browse::storeHeldReason(user));
        else if (told == QLatin1String("full"))
            // The box names what was not done, then why.
            expected << (click == QLatin1String("favourite")
                             ? QStringLiteral("\"Alpha\" was not added to your favorites.")
                         : click == QLatin1String("star") ? QStringLiteral("Your rating of \"Alpha\" was not saved.")
                                                          : QStringLiteral("The video \"Item\" was not added to your "
                                                                           "favorites.")) +
                            QStringLiteral(" The disk is full (Error 13).");
        if (told.startsWith(QLatin1String("notice"))) {
            QCOMPARE(f.dialogs.messages.size(), 1);
            const QString shown = f.dialogs.texts().first();
            const QString store = told == QLatin1String("notice user") ? user : modTessaly::DBPrefs;
            QVERIFY2(shown.startsWith("The file \"" + QDir::toNativeSeparators(store) + "\" is locked by another"),
                     qPrintable(shown));
        } else {
            QCOMPARE(f.dialogs.texts(), expected);
        }
    }
};

CORVANE_TEST(tst_MarkRefusals)
#include "tst_MarkRefusals.moc"

// The channel lists when a store is in trouble: on a full disk every list reads as before; a list
// that cannot be read says why instead of counting no channels.
#include "BrowseWindowFixture.h"
#include "FullDisk.h"
#include "TestRegistry.h"

#include <QLineEdit>
#include <QTreeWidget>

using namespace browsetest;

namespace {
// The fixture's channel with a favourite: Aqua, marked in both databases.
void markAquaFavourite(Window& f)
{
    f.db->exec(f.db->dbTV(), "update tblChannels set channel_favorite = 1 where channel_id = 6");
    f.db->addUserRow(6, 1);
}

QStringList sources(const Window& f)
{
    QStringList listed;
    for (int i = 0; i < f.w->lstSource->topLevelItemCount(); ++i)
        listed << f.w->lstSource->topLevelItem(i)->text(0);
    return listed;
}
} // namespace

class tst_ListReadFailures : public QObject {
    Q_OBJECT
private slots:
    // Every store of the program (preferences, channel list, user data) on a disk that is full
    // before the lists are read, with no store open: the region filter still comes from the
    // preferences, and every list and a channel's sources read as they would with room.
    void everyListReadsOnAFullDisk()
    {
        Window f;
        markAquaFavourite(f);
        testsupport::FullDisk disk(f.folder.dataHome() + QStringLiteral("/full"));
        if (!disk.active())
            QSKIP(qPrintable(disk.whyInactive()));
        // A store is copied with its log: what the log holds is part of it.
        const auto moveOnto = [&disk](const QString& path) {
            const QString copy = disk.folder() + QLatin1Char('/') + QFileInfo(path).fileName();
            if (QFile::exists(path + QStringLiteral("-wal")) &&
                !QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
                return QString();
            return QFile::copy(path, copy) ? copy : QString();
        };
        modTessaly::DBPrefs = moveOnto(modTessaly::DBPrefs);
        f.w->dbTV = moveOnto(f.db->dbTV());
        f.w->dbTVUSER = moveOnto(f.db->dbTVUSER());
        QVERIFY(!modTessaly::DBPrefs.isEmpty() && !f.w->dbTV.isEmpty() && !f.w->dbTVUSER.isEmpty());
        QVERIFY(disk.fill());

        f.click("tiHome");
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Alpha", "Axe", "Aqua"})); // in the database's order
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 3 Channels"));

        f.click("tiAll");
        QVERIFY(f.waitIdle());
        QCOMPARE(f.rows(), QStringList({"Alpha", "Aqua", "Axe"}));
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 3 Channels - Skipped 2 Feeds not available in your region"));
        f.select(0);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Alpha"));
        QCOMPARE(sources(f), QStringList({"src11", "src13"}));

        QVERIFY(f.load(QStringLiteral("Ax"), QString()));
        QCOMPARE(f.rows(), QStringList({"Axe"}));
        QVERIFY(f.load(QString(), QStringLiteral("Favorites")));
        QCOMPARE(f.rows(), QStringList({"Aqua"}));
        QCOMPARE(f.w->txtStatus->text(), QString("Loaded 1 Channel"));
        QVERIFY(f.waitFor(f.w->ThreadFeed));
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join(QLatin1Char('\n'))));
    }

    // A list whose store cannot be read says why in the user's words, in every view alike; it is
    // never shown as a list without channels.
    void aListThatCannotBeReadSaysSo_data()
    {
        QTest::addColumn<QString>("view"); // toolbar item, or a search
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("why");
        const QString locked = "The file is locked by another program (Error 5)";
        const QString damaged = "The file is damaged or is not a file of this program (Error 1)";
        QTest::newRow("home, locked") << "tiHome"
                                      << "locked" << locked;
        QTest::newRow("TV, locked") << "tiTV"
                                    << "locked" << locked;
        QTest::newRow("search, locked") << "search"
                                        << "locked" << locked;
        QTest::newRow("favourites, locked") << "tiFavorites"
                                            << "locked" << locked;
        QTest::newRow("TV, damaged") << "tiTV"
                                     << "damaged" << damaged;
        QTest::newRow("favourites, user data locked") << "tiFavorites"
                                                      << "user locked" << locked;
        QTest::newRow("home, user data locked") << "tiHome"
                                                << "user locked" << locked;
    }
    void aListThatCannotBeReadSaysSo()
    {
        QFETCH(QString, view);
        QFETCH(QString, trouble);
        QFETCH(QString, why);
        Window f;
        markAquaFavourite(f);
        f.db->exec(f.db->dbTV(), "update tblChannels set channel_featured = 0");
        std::unique_ptr<testsupport::StoreLock> lock;
        if (trouble == QLatin1String("damaged"))
            QVERIFY(f.db->exec(f.db->dbTV(), "drop table tblChannels"));
        else
            lock = std::make_unique<testsupport::StoreLock>(trouble == QLatin1String("locked") ? f.db->dbTV()
                                                                                               : f.db->dbTVUSER(),
                                                            testsupport::StoreLock::Exclusive);
        QVERIFY(!lock || lock->held());
        if (lock) {
            // The window meets the lock first, as at a start: the loaders then only wait briefly.
            platform::SqlConnection(trouble == QLatin1String("locked") ? f.db->dbTV() : f.db->dbTVUSER(),
                                    platform::SqlConnection::OpenExisting);
        }

        if (view == QLatin1String("search")) {
            f.w->txtSearch->setText(QStringLiteral("A"));
            f.w->txtSearch_KeyDown(QString(QChar(13)));
        } else {
            f.click(qPrintable(view));
        }
        QVERIFY(f.waitIdle());
        QCOMPARE(f.w->txtStatus->text(), "The channel list could not be read. " + why + ".");
        QCOMPARE(f.rows(), QStringList());
        QCoreApplication::processEvents(); // the lock's notice comes to this test's recorder
    }

    // The sources of a listed channel are read when it is selected: sources that cannot be read
    // are told, not shown as a channel without any.
    void sourcesThatCannotBeReadSaySo()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        testsupport::StoreLock lock(f.db->dbTV(), testsupport::StoreLock::Exclusive);
        QVERIFY(lock.held());
        f.select(0);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Alpha"));
        QCOMPARE(f.w->txtStatus->text(), QString("The sources of this channel could not be read. The file is locked "
                                                 "by another program (Error 5)."));
        QCOMPARE(f.w->lstSource->topLevelItemCount(), 0);
        QCoreApplication::processEvents(); // the lock's notice comes to this test's recorder
    }

    // A channel whose sources were read before and cannot be read now: its old sources are neither
    // listed nor played, and the status line keeps saying why.
    void sourcesReadBeforeAreNotShownAgainWhenUnreadable()
    {
        Window f;
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        QVERIFY(f.w->objCurrentFeed);
        QVERIFY(f.w->lstSource->topLevelItemCount() > 1);
        f.select(1);
        testsupport::StoreLock lock(f.db->dbTV(), testsupport::StoreLock::Exclusive);
        QVERIFY(lock.held());
        f.select(0);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Alpha"));
        QVERIFY(!f.w->objCurrentFeed);
        QCOMPARE(f.w->lstSource->topLevelItemCount(), 0);
        QVERIFY2(f.w->txtStatus->text().startsWith(QString("The sources of this channel could not be read.")),
                 qPrintable(f.w->txtStatus->text()));
        QCoreApplication::processEvents(); // the lock's notice comes to this test's recorder
    }
};

CORVANE_TEST(tst_ListReadFailures)
#include "tst_ListReadFailures.moc"

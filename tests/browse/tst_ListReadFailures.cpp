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

// A table that goes bad while the program runs, as a damaged page does: reading the rows of
// channels 4 and up (Axe, Rad, Aqua) fails, the rows before them still read. A table without
// channel ids (tblData) fails whole.
bool damage(const Window& f, const QString& path, const QString& table)
{
    const QString failing = table == QLatin1String("tblData")
                                ? QStringLiteral("abs(-9223372036854775808)")
                                : QStringLiteral("case when channel_id >= 4 then abs(-9223372036854775808) else 1 end");
    return f.db->exec(path, QStringLiteral("alter table %1 rename to %1_kept").arg(table)) &&
           f.db->exec(path, QStringLiteral("create view %1 as select * from %1_kept where %2").arg(table, failing));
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
        // Only the user's own data is locked: that is what could not be read, all of it.
        QCOMPARE(f.w->txtStatus->text(),
                 (trouble == QLatin1String("user locked") ? "Your favorites, ratings and seen channels could not be "
                                                            "read. "
                                                          : "The channel list could not be read. ") +
                     why + ".");
        QCOMPARE(f.rows(), QStringList());
        QCoreApplication::processEvents(); // the lock's notice comes to this test's recorder
    }

    // Every loader tells a read that failed, whichever of its reads it was, nested ones included:
    // never "Loaded N Channels" for a list that is not whole. Rows read before the failure may
    // stay. When only the user's own data cannot be read, the channels are listed and the text
    // says that the favourites could not be read. A channel's sources read only tblFeeds and the
    // site definitions.
    void everyLoaderTellsItsFailedRead_data()
    {
        QTest::addColumn<QString>("loader"); // toolbar item, "search", or "sources" (a channel selected)
        QTest::addColumn<QString>("unreadable");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("listed"); // checked where the loader lists channels
        const QString why = "The file is damaged or is not a file of this program (Error 1).";
        const QString list = "The channel list could not be read. " + why;
        const QString favorites = "Your favorites and ratings could not be read. " + why;
        const QString seen = "Your seen channels could not be read. " + why;
        const QString sources = "The sources of this channel could not be read. " + why;
        const QStringList any{"*"};
        struct Loader {
            const char* name;
            QStringList whenFavoritesUnread;
        };
        const Loader loaders[] = {{"tiHome", {"Alpha", "Axe"}},
                                  {"tiAll", {"Alpha", "Aqua", "Axe"}},
                                  {"tiTV", {"Alpha", "Aqua", "Axe"}},
                                  {"tiRadio", {"Rad"}},
                                  {"tiFeatured", {"Alpha", "Axe"}},
                                  {"tiFavorites", {}},
                                  {"search", {"Alpha", "Aqua", "Axe", "Rad"}}};
        for (const Loader& l : loaders) {
            const QString name = QLatin1String(l.name);
            QTest::newRow(qPrintable(name + ", channels")) << name << "channels" << list << any;
            QTest::newRow(qPrintable(name + ", sources")) << name << "sources" << list << any;
            QTest::newRow(qPrintable(name + ", site data")) << name << "site data" << list << any;
            QTest::newRow(qPrintable(name + ", favorites"))
                << name << "favorites" << favorites << l.whenFavoritesUnread;
            // Only the seen markers are unread: the text names them, not the favourites.
            QTest::newRow(qPrintable(name + ", seen markers")) << name << "seen" << seen << any;
        }
        // The home list keeps the channel it read before the damaged one.
        QTest::newRow("tiHome, sources: rows before stay") << "tiHome"
                                                           << "sources" << list << QStringList{"Alpha"};
        QTest::newRow("sources, sources") << "sources"
                                          << "sources" << sources << any;
        QTest::newRow("sources, site data") << "sources"
                                            << "site data" << sources << any;
    }
    void everyLoaderTellsItsFailedRead()
    {
        QFETCH(QString, loader);
        QFETCH(QString, unreadable);
        QFETCH(QString, told);
        QFETCH(QStringList, listed);
        Window f;
        markAquaFavourite(f);
        // Axe's source is a list source: its rules come from the site definitions.
        QVERIFY(f.db->exec(f.db->dbTV(), "update tblFeeds set feed_list = 1, feed_list_ident = 'Site' "
                                         "where feed_id = 41"));
        if (loader == QLatin1String("sources"))
            QVERIFY(f.load(QString(), QString()));

        if (unreadable == QLatin1String("channels"))
            QVERIFY(damage(f, f.db->dbTV(), "tblChannels"));
        else if (unreadable == QLatin1String("sources"))
            QVERIFY(damage(f, f.db->dbTV(), "tblFeeds"));
        else if (unreadable == QLatin1String("site data"))
            QVERIFY(damage(f, f.db->dbTV(), "tblData"));
        else if (unreadable == QLatin1String("seen"))
            QVERIFY(damage(f, f.db->dbTVUSER(), "tblData"));
        else
            QVERIFY(damage(f, f.db->dbTVUSER(), "tblChannels"));

        if (loader == QLatin1String("sources")) {
            f.select(int(f.rows().indexOf("Axe")));
            QCOMPARE(f.w->objCurrentCam->Name, QString("Axe"));
            QCOMPARE(f.w->lstSource->topLevelItemCount(), 0);
        } else if (loader == QLatin1String("search")) {
            f.w->txtSearch->setText(QStringLiteral("A"));
            f.w->txtSearch_KeyDown(QString(QChar(13)));
        } else {
            f.click(qPrintable(loader));
        }
        QVERIFY(f.waitIdle());
        QCOMPARE(f.w->txtStatus->text(), told);
        if (listed != QStringList{"*"})
            QCOMPARE(f.rows(), listed);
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

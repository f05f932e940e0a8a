#include "ApplyingUpdate.h"
#include "BrowseWindowFixture.h"
#include "StoreLock.h"
#include "TestRegistry.h"

#include "app/StoreCheck.h"
#include "browse/StoreWait.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace browsetest;
using testsupport::ChannelDbBuilder;
using testsupport::StoreLock;

namespace {
// The stores as the program keeps them: in write-ahead-log mode, set when they are opened at start.
bool asAtStart(const Window& f)
{
    return storeCheck::useWal(f.db->dbTV()) && storeCheck::useWal(f.db->dbTVUSER());
}

// An item of the episode list, clicked, under Alpha.
void clickItem(Window& f)
{
    auto feed = std::make_shared<clsFeed>();
    feed->VideoURL = "http://site";
    feed->Names = {"Item"};
    feed->URLs = {"/watch?v=1"};
    f.w->objCurrentFeed = feed;
}

QString marks(const Window& f, int id)
{
    return f.db
        ->value(f.db->dbTV(),
                "select coalesce(channel_favorite,0) || '/' || coalesce(channel_myrating,0) "
                "from tblChannels where channel_id=?",
                {id})
        .toString();
}

// How a store is held: by another writer between its commits, or by another program that takes it
// whole (nobody may even read it; the click is the first to meet that lock).
void heldTwoWays()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("another writer") << int(StoreLock::Writer);
    QTest::newRow("another program, whole") << int(StoreLock::Exclusive);
}

int rowsOf(const Window& f, const QString& path, const char* table, int id)
{
    const QString key = QLatin1String(table) == QLatin1String("tblFeeds") ? "feed_id" : "channel_id";
    return f.db->value(path, QStringLiteral("select count(*) from %1 where %2=?").arg(table, key), {id}).toInt();
}
} // namespace

// What the window writes while the channel list is being read or written elsewhere.
class tst_WritesDuringLoad : public QObject {
    Q_OBJECT
private slots:
    // A long list load holds its read open: a star, the favourite button, the copy of a switched
    // user's marks and "Add Video to Favorites" all reach both databases while it still reads.
    void clicksDuringALoadAreStoredAtOnce()
    {
        Window f;
        QVERIFY(asAtStart(f));
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        QCOMPARE(f.w->objCurrentCam->Name, QString("Alpha"));
        f.dialogs.messages.clear();

        StoreLock loading(f.db->dbTV(), StoreLock::Reader);
        QVERIFY(loading.held());
        QVERIFY(!f.w->star_MouseDown(4, 0, 0));
        QCOMPARE(marks(f, 1), QString("0/4"));
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        QCOMPARE(marks(f, 1), QString("1/4"));

        // Another user's marks take the place of these in one copy.
        f.db->addUserRow(6, 1, 2);
        f.db->exec(f.db->dbTVUSER(), "delete from tblChannels where channel_id=1");
        f.w->MarkFavorites();
        QCOMPARE(marks(f, 1), QString("0/0"));
        QCOMPARE(marks(f, 6), QString("1/2"));

        clickItem(f);
        f.w->cmdFav1_Action();
        const int id = 2147483646;
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblChannels", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblFeeds", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTVUSER(), "tblChannels", id), 1);
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('\n')));
    }

    // Another writer holds the channel list (an update between two of its commits, or another
    // program): the star's copy is not dropped but made once the list is free again.
    void markCopyWaitsOutAWriter()
    {
        Window f;
        QVERIFY(asAtStart(f));
        QVERIFY(f.load(QString(), QString()));
        f.select(0);
        f.dialogs.messages.clear();

        StoreLock writer(f.db->dbTV(), StoreLock::Writer);
        QVERIFY(writer.held());
        QVERIFY(!f.w->star_MouseDown(3, 0, 0));
        QCOMPARE(f.db->value(f.db->dbTVUSER(), "select channel_myrating from tblChannels where channel_id=1").toInt(),
                 3);
        QCOMPARE(marks(f, 1), QString("0/0"));
        QTest::mouseClick(f.w->cmdFav, Qt::LeftButton);
        writer.release();
        QTRY_COMPARE(marks(f, 1), QString("1/3"));
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('\n')));
    }

    // "Add Video to Favorites" while another program holds the channel list: the click waits a
    // moment, then says (in one message) that the change was not saved; nothing half-stored stays
    // behind, and no id is used up, so the next click, once the list is free, stores the item
    // under that id.
    void addVideoWhileAnotherProgramHoldsTheListIsTold_data() { heldTwoWays(); }
    void addVideoWhileAnotherProgramHoldsTheListIsTold()
    {
        QFETCH(int, kind);
        Window f;
        QVERIFY(asAtStart(f));
        f.w->objCurrentCam = std::make_shared<clsVideo>();
        clickItem(f);
        const int id = 2147483646;
        const int bound = browse::writeTurnBoundMs();
        const auto restore = qScopeGuard([bound] { browse::setWriteTurnBoundMs(bound); });
        browse::setWriteTurnBoundMs(300);
        {
            StoreLock writer(f.db->dbTV(), StoreLock::Kind(kind));
            QVERIFY(writer.held());
            f.w->cmdFav1_Action();
            QCoreApplication::processEvents(); // a notice told from the event loop would come now
        }
        QCOMPARE(f.dialogs.texts(), QStringList{browse::storeHeldText(f.db->dbTV())});
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblChannels", id), 0);
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblFeeds", id), 0);
        QCOMPARE(rowsOf(f, f.db->dbTVUSER(), "tblChannels", id), 0);
        QCOMPARE(modTessaly::getPrefsData("customChanID", "<none>"), QString("<none>"));

        f.w->cmdFav1_Action();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblChannels", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblFeeds", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTVUSER(), "tblChannels", id), 1);
        QCOMPARE(modTessaly::getPrefsData("customChanID", "<none>"), QString::number(id));
    }

    // Another program holds the user's store: the video channel is stored but not marked, and the
    // one box says both. The next click, with the store free, marks that channel and stores no
    // second one.
    void addVideoWhileTheUserStoreIsHeldTellsWhatWasStored_data() { heldTwoWays(); }
    void addVideoWhileTheUserStoreIsHeldTellsWhatWasStored()
    {
        QFETCH(int, kind);
        Window f;
        QVERIFY(asAtStart(f));
        f.w->objCurrentCam = std::make_shared<clsVideo>();
        clickItem(f);
        const int id = 2147483646;
        const int bound = browse::writeTurnBoundMs();
        const auto restore = qScopeGuard([bound] { browse::setWriteTurnBoundMs(bound); });
        browse::setWriteTurnBoundMs(300);
        {
            StoreLock writer(f.db->dbTVUSER(), StoreLock::Kind(kind));
            QVERIFY(writer.held());
            f.w->cmdFav1_Action();
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.dialogs.texts(),
                 QStringList{modLanguages::getCaption("MSG_ADDVIDEO02")
                                 .arg(QStringLiteral("Item"), browse::storeHeldReason(f.db->dbTVUSER()))});
        QVERIFY(f.dialogs.texts().first().startsWith("The video \"Item\" was stored as a channel of its own, but"));
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblChannels", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblFeeds", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTVUSER(), "tblChannels", id), 0);
        QCOMPARE(modTessaly::getPrefsData("customChanID", "<none>"), QString::number(id));

        f.w->cmdFav1_Action();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.db->value(f.db->dbTV(), "select count(*) from tblChannels where channel_name='Item'").toInt(), 1);
        QCOMPARE(f.db->value(f.db->dbTV(), "select count(*) from tblFeeds where feed_source='User'").toInt(), 1);
        QCOMPARE(
            f.db->value(f.db->dbTVUSER(), "select channel_favorite from tblChannels where channel_id=?", {id}).toInt(),
            1);
        QCOMPARE(modTessaly::getPrefsData("customChanID", "<none>"), QString::number(id));
    }

    // An update writes the channel list batch after batch, taking the write lock again the moment
    // it commits. A click meanwhile waits for the end of a batch and is stored while the update
    // goes on.
    void addVideoDuringAnUpdateIsStored()
    {
        Window f;
        QVERIFY(asAtStart(f));
        f.w->objCurrentCam = std::make_shared<clsVideo>();
        clickItem(f);
        // 3000 channels handed out 2 KB at a time, 20 ms apart: the run lasts seconds after release.
        ApplyingUpdate update(f.db->dbTV(), f.db->dbTVUSER(), ChannelDbBuilder::generatedReply(3000, 0, 1000, "new"),
                              2048, 20);
        QVERIFY(update.waitUntilHeld());
        QTimer::singleShot(100, [&update] { update.reply->release(); });
        f.w->cmdFav1_Action();
        QVERIFY(channeldb::UpdateRunner::instance().isRunning());
        const int id = 2147483646;
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblChannels", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTV(), "tblFeeds", id), 1);
        QCOMPARE(rowsOf(f, f.db->dbTVUSER(), "tblChannels", id), 1);
        QCOMPARE(modTessaly::getPrefsData("customChanID", "<none>"), QString::number(id));
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.texts().join('\n')));
    }
};

CORVANE_TEST(tst_WritesDuringLoad)
#include "tst_WritesDuringLoad.moc"

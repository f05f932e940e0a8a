/*
 * Checks how the main window's toolbar and menu reach the settings windows, and how choosing a
 * user in `frmSetup` switches the main window's user database, also while an update is
 * downloading. `init` gives each test a fresh `Environment`. `cleanup` closes the windows, deletes
 * the main window and only then drops the `Environment`. `value` reads single results from the
 * channel and user stores.
 */
#include "SettingsFixture.h"
#include "TestRegistry.h"

#include "ChannelDbBuilder.h"
#include "channeldb/UpdateRunner.h"
#include "channeldb/UserRatings.h"
#include "channeldb/frmUpdate.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modProgramSpecific_main.h"
#include "platform/SqlConnection.h"
#include "settings/frmAdd.h"
#include "settings/frmSetup.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace settingstest;

namespace {
// Opens an existing store and runs `sql` with at most one bound parameter. It returns the first
// column of the first row, or an invalid `QVariant` when the query fails or yields no row.
QVariant value(const QString& path, const QString& sql, const QVariant& bound = {})
{
    platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
    QSqlQuery q(conn.database());
    q.prepare(sql);
    if (bound.isValid())
        q.addBindValue(bound);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}
} // namespace

// The settings windows reached from the main window, and acting on it.
class tst_MainWindowLinks : public QObject {
    Q_OBJECT

    std::unique_ptr<Environment> m_env;

private slots:
    void init() { m_env = std::make_unique<Environment>(); }

    void cleanup()
    {
        // Both pointers are cast to `QWidget*` so they share one initializer list. `exists()` is
        // checked first, so `instance()` is reached only for a window already there.
        for (QWidget* w : {static_cast<QWidget*>(frmSetup::exists() ? frmSetup::instance() : nullptr),
                           static_cast<QWidget*>(frmAdd::exists() ? frmAdd::instance() : nullptr)})
            if (w)
                w->close();
        if (frmMain::exists())
            delete frmMain::instance();
        flushDeletes();
        // Dropped last, after every window is closed and deleted.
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
        // The menu's setup entry must return the same window the toolbar opened, not a second one.
        QCOMPARE(frmSetup::instance(), setup);
    }

    void menuOpensTheSameComponentPagesAsTheButtons()
    {
        // Menu names are matched regardless of case, and an unknown name opens nothing, so exactly
        // two pages are recorded.
        modProgramSpecific::handleMenu(QStringLiteral("MNUQUICKTIME"));
        modProgramSpecific::handleMenu(QStringLiteral("mnuWMP"));
        modProgramSpecific::handleMenu(QStringLiteral("mnuUnknown"));
        QCOMPARE(m_env->dialogs.opened.size(), 2);
        QCOMPARE(m_env->dialogs.opened.at(0).path(), QStringLiteral("/quicktime/download/"));
        QCOMPARE(m_env->dialogs.opened.at(1).path(), QStringLiteral("/windows/windowsmedia/player/default.aspx"));
    }

    void choosingAUserSwitchesTheMainWindowsDatabase()
    {
        // Index 0 of the user box is the default user ("USER.DAT"), so Anna is at index 1.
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

    // Bob is chosen while an update downloads: when it ends, the lists show Bob's marks, not the
    // ones of the user who was current when it started.
    void switchDuringAnUpdateKeepsTheNewUsersMarks()
    {
        save("Users", QStringLiteral("Bob|"));
        frmMain* main = frmMain::instance();
        main->timStart->stop();
        // The start timer and the three background jobs are stopped so no load writes
        // `tblChannels` while the marks are read.
        for (platform::Job* job : {&main->threadLoad, &main->threadLoadLoading, &main->ThreadFeed}) {
            job->kill();
            job->wait();
        }
        // A failed query gives an invalid value, which `toInt` turns into 0, so the `id > 0` check
        // catches it.
        const int id = value(main->dbTV, QStringLiteral("select min(channel_id) from tblChannels")).toInt();
        QVERIFY(id > 0);
        QVERIFY(channeldb::saveFavorite(main->dbTVUSER, id, true).stored);
        QVERIFY(channeldb::saveRating(main->dbTVUSER, id, 5).stored);
        main->MarkFavorites();
        // Reads the favourite flag and rating copied into `tblChannels` as "flag/rating";
        // `coalesce` turns missing marks into 0, so no marks read "0/0".
        const auto marks = [&] {
            return value(main->dbTV,
                         QStringLiteral("select coalesce(channel_favorite, 0) || '/' || "
                                        "coalesce(channel_myrating, 0) from tblChannels where "
                                        "channel_id=?"),
                         id)
                .toString();
        };
        QCOMPARE(marks(), QStringLiteral("1/5"));

        std::atomic_bool inDownload{false}, release{false};
        const QString reply = testsupport::ChannelDbBuilder::channelRecord(id, QStringLiteral("Renamed")) +
                              QStringLiteral("<BR>DATE^new");
        // The fetcher blocks until `release` is set. It also stops when its job is cancelled, so
        // an aborted update does not spin forever.
        channeldb::UpdateRunner::instance().setFetcher([&](const QString&) {
            inDownload = true;
            while (!release && !platform::currentJob()->cancelled())
                QThread::msleep(5);
            return channeldb::FetchReply{true, reply, {}};
        });
        main->UpdateNow();
        QTRY_VERIFY(inDownload);
        frmSetup* w = frmSetup::instance();
        w->show();
        // Bob is chosen while the fetcher is still blocked. Bob has no marks, so the channel shows
        // "0/0" at once.
        w->cmbUser->setCurrentIndex(1);
        QCOMPARE(marks(), QStringLiteral("0/0"));
        release = true;
        QVERIFY(channeldb::UpdateRunner::instance().waitForFinished());
        channeldb::UpdateRunner::instance().setFetcher({});
        QCOMPARE(value(main->dbTV, QStringLiteral("select channel_name from tblChannels where channel_id=?"), id),
                 QVariant(QStringLiteral("Renamed")));
        // After the update applies the rename, the marks must still be Bob's "0/0", not the "1/5"
        // of the user current when the update started.
        QCOMPARE(marks(), QStringLiteral("0/0"));

        w->cmbUser->setCurrentIndex(0);
        // Switching back to the default user restores "1/5", so that user's marks were kept in
        // their own store.
        QCOMPARE(marks(), QStringLiteral("1/5"));
        // `cleanup` closes only `frmSetup` and `frmAdd`, so the update window is closed here.
        if (frmUpdate::exists())
            frmUpdate::instance()->close();
    }
};

CORVANE_TEST(tst_MainWindowLinks)
#include "tst_MainWindowLinks.moc"

// The channel list as the window gets it: a browse load on a worker, the result handed to the GUI
// thread, the rows taken over by the list's model and painted by its view.
//   browse_vs_scan            200,000 channels (400,000 sources): that load / one bare ordered
//                             read of the same channel and source rows with one statement
//   browse_gui_stall_share    longest stretch the GUI thread was busy during that load / the load
//   browse_growth             200,000 channels against 20,000 (about 10 when linear)
//   browse_bytes_per_channel  resident memory the 200,000-channel list adds, per listed channel
//                             (measured in a fresh process, so no earlier run's freed memory hides it)
//   browse_click_stall        a star click (its rating write and the copy into the channel
//                             database) made while that load reads: the longest GUI stretch of the
//                             load with the click / the longest stretch of the same load without it
#include "app/StoreCheck.h"
#include "browse/ChannelLoaders.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UserRatings.h"
#include "mainwindow/MainControls.h"
#include "platform/Job.h"
#include "platform/SqlConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

struct Dbs {
    QString tv;
    QString user;
};

Dbs databasePaths(const QString& dir, int channels)
{
    return {dir + QStringLiteral("/TV%1.DAT").arg(channels), dir + QStringLiteral("/USER%1.DAT").arg(channels)};
}

Dbs makeDatabases(const QString& dir, int channels)
{
    const Dbs d = databasePaths(dir, channels);
    channeldb::createChannelDatabase(d.tv, true, QByteArray());
    {
        platform::SqlConnection conn(d.tv);
        QSqlDatabase db = conn.database();
        db.transaction();
        QSqlQuery ch(db), fd(db), data(db);
        ch.prepare(QStringLiteral("insert into tblChannels (channel_id, channel_name, channel_type, channel_notes, "
                                  "channel_rating, channel_votes, channel_offline, channel_favorite, "
                                  "channel_featured) values (?,?,?,?,?,?,0,0,0)"));
        fd.prepare(QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_locale, feed_offline) "
                                  "values (?,?,?,?,0)"));
        for (int id = 1; id <= channels; ++id) {
            ch.addBindValue(id);
            ch.addBindValue(QStringLiteral("Channel %1").arg((id * 7919) % channels, 6, 10, QLatin1Char('0')));
            ch.addBindValue(id % 3 ? QStringLiteral("TV") : QStringLiteral("Radio"));
            ch.addBindValue(QStringLiteral("Notes of channel %1").arg(id));
            ch.addBindValue(id % 50);
            ch.addBindValue(id % 11);
            ch.exec();
            for (int k = 0; k < 2; ++k) {
                fd.addBindValue(id * 2 + k);
                fd.addBindValue(id);
                fd.addBindValue(QStringLiteral("http://example.invalid/%1").arg(id));
                fd.addBindValue(k ? QStringLiteral("UK,US") : QStringLiteral("All"));
                fd.exec();
            }
        }
        data.exec(QStringLiteral("insert into tblData (name, value) values ('BADCHARS', '&amp;,&|&quot;,\"|')"));
        db.commit();
    }
    {
        platform::SqlConnection conn(d.user);
        QSqlDatabase db = conn.database();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE tblChannels (channel_id INTEGER, channel_favorite BOOLEAN, "
                              "channel_myrating INTEGER)"));
        q.exec(QStringLiteral("CREATE TABLE tblData (name TEXT, value TEXT)"));
        db.transaction();
        q.prepare(QStringLiteral("insert into tblData (name, value) values (?, '1')"));
        for (int id = 1; id <= channels; id += 10) {
            q.addBindValue(QStringLiteral("Channel%1").arg(id, 6, 10, QLatin1Char('0')));
            q.exec();
        }
        db.commit();
    }
    // As the program keeps its stores.
    storeCheck::useWal(d.tv);
    storeCheck::useWal(d.user);
    return d;
}

// The list's model and view, as the main window holds them.
struct ListWindow {
    mainwindow::ChannelListModel model;
    QTreeView view;
    QList<clsVideoPtr> aCams;

    ListWindow()
    {
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.setModel(&model);
        view.resize(800, 400);
        view.show();
        QCoreApplication::processEvents();
    }
    // The window hands a list it drops to a worker to release; so does this, before the clock runs.
    void empty()
    {
        QThreadPool::globalInstance()->start(
            [rows = model.takeRows(), cams = std::exchange(aCams, {})]() mutable {
                rows = {};
                cams = {};
            });
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

// Notes the view's first paint after the rows arrived.
class PaintWatch : public QObject {
public:
    bool armed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (armed && e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct LoadTiming {
    double totalNs = 0;
    double longestBusyNs = 0; // longest gap between two ticks of a 1 ms timer on the GUI thread
    qsizetype rows = 0;
    double clickNs = -1; // how long `click` took on the GUI thread; -1 when it did not run
};

// One browse load of every channel as the window runs it, until the view has painted the rows.
// `click` runs once on the GUI thread while the load reads the channel rows.
LoadTiming loadAsWindow(const Dbs& d, ListWindow& w, const std::function<void()>& click = {})
{
    w.empty();
    PaintWatch watch;
    w.view.viewport()->installEventFilter(&watch);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    std::atomic<bool> reading{false};
    qint64 clickNs = -1;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
        if (click && clickNs < 0 && reading.load(std::memory_order_relaxed)) {
            click();
            clickNs = clock.nsecsElapsed() - now; // the next tick's gap holds it too
        }
    });

    platform::Job job;
    clock.start();
    ticks.start();
    const browse::BrowseRequest request{d.tv, d.user, QString(), QString(), QStringLiteral("All"),
                                        true, QStringLiteral("US")};
    job.start(
        [&w, &watch, &reading, request](platform::JobContext& ctx) {
            auto out = std::make_shared<browse::LoadResult>(browse::loadBrowseList(request, [&ctx, &reading] {
                reading.store(true, std::memory_order_relaxed); // asked once per row read
                return ctx.cancelled();
            }));
            ctx.post([&w, &watch, out] {
                std::swap(w.aCams, out->cams);
                w.model.setRows(std::move(out->rows));
                watch.armed = true;
            });
        },
        QThread::HighPriority);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The tick after the paint closes the last busy stretch.
    const qint64 paintedAt = clock.nsecsElapsed();
    while (lastTick < paintedAt)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    LoadTiming t;
    t.totalNs = double(paintedAt);
    t.longestBusyNs = double(longest);
    t.rows = w.model.rowCount();
    t.clickNs = double(clickNs);
    w.view.viewport()->removeEventFilter(&watch);
    job.wait();
    return t;
}

// The same channel and source rows, in list order, read with one statement; nothing is built.
// The baseline is the join (a row per source). One row per channel with its sources gathered by
// the database (the form the loader itself uses) is printed beside it.
const char* const kJoinScan =
    "select c.channel_id, c.channel_name, c.channel_type, c.channel_category, c.channel_language, "
    "c.channel_favorites, c.channel_rating, c.channel_featured, c.channel_notes, c.channel_votes, "
    "c.channel_image, c.channel_favorite, c.channel_myrating, c.channel_offline, f.feed_locale, f.feed_offline "
    "from tblChannels c join tblFeeds f on f.channel_id = c.channel_id order by c.channel_name ASC";
const char* const kGatheredScan =
    "select c.channel_id, c.channel_name, c.channel_type, c.channel_category, c.channel_language, "
    "c.channel_favorites, c.channel_rating, c.channel_featured, c.channel_notes, c.channel_votes, "
    "c.channel_image, c.channel_favorite, c.channel_myrating, c.channel_offline, "
    "(select group_concat(f.feed_locale || ':' || f.feed_offline, '|') from tblFeeds f "
    "where f.channel_id = c.channel_id) from tblChannels c order by c.channel_name ASC";

double bareRead(const Dbs& d, const char* statement)
{
    QElapsedTimer t;
    t.start();
    platform::SqlConnection conn(d.tv, platform::SqlConnection::OpenExisting);
    QSqlQuery pragma(conn.database());
    pragma.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    pragma.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    q.exec(QLatin1String(statement));
    const int columns = q.record().count();
    qint64 values = 0;
    while (q.next())
        for (int i = 0; i < columns; ++i) {
            benchmark::DoNotOptimize(q.value(i));
            ++values;
        }
    benchmark::DoNotOptimize(values);
    return double(t.nsecsElapsed());
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Run in a child process: the resident memory one 200,000-channel list adds, per listed channel.
int memoryProbe(const QString& dir)
{
    const Dbs d = databasePaths(dir, 200000);
    ListWindow w;
    const qint64 before = residentBytes();
    const LoadTiming t = loadAsWindow(d, w);
    const qint64 after = residentBytes();
    std::printf("%.1f %lld %lld %lld\n", double(after - before) / double(std::max<qsizetype>(1, t.rows)),
                static_cast<long long>(before), static_cast<long long>(after), static_cast<long long>(t.rows));
    return 0;
}

double bestOf(int runs, const std::function<double()>& fn)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, fn());
    return best;
}

void BM_browse20k(benchmark::State& state)
{
    QTemporaryDir dir;
    const Dbs d = makeDatabases(dir.path(), 20000);
    ListWindow w;
    for (auto _ : state)
        benchmark::DoNotOptimize(loadAsWindow(d, w).rows);
}
BENCHMARK(BM_browse20k)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--memory-probe") == 0)
        return memoryProbe(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    QTemporaryDir dir;
    const Dbs small = makeDatabases(dir.path(), 20000);
    const Dbs large = makeDatabases(dir.path(), 200000);

    QProcess probe;
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-probe"), dir.path()});
    probe.waitForFinished(600000);
    const QList<QByteArray> memory = probe.readAllStandardOutput().trimmed().split(' ');

    ListWindow w;
    loadAsWindow(small, w); // warm-up
    const double tSmall = bestOf(5, [&] { return loadAsWindow(small, w).totalNs; });
    double stallShare = 1e300;
    double longestBusy = 0;
    const double tLarge = bestOf(5, [&] {
        const LoadTiming t = loadAsWindow(large, w);
        // A GUI thread put aside by other work on the machine also shows as a gap, which a stall
        // of our own repeats in every run: the smallest share of the runs counts. Times are the
        // best of five runs on both sides, as other work on the machine only ever adds to them.
        if (t.longestBusyNs / t.totalNs < stallShare) {
            stallShare = t.longestBusyNs / t.totalNs;
            longestBusy = t.longestBusyNs;
        }
        return t.totalNs;
    });
    // A star click while the list is read: what the window does for it, on its own thread.
    int rating = 0;
    const auto starClick = [&large, &rating] {
        rating = rating % 5 + 1;
        channeldb::saveRating(large.user, 4242, rating);
        channeldb::copyChannelMarks(large.user, large.tv, 4242);
    };
    double plainStall = 1e300, clickStall = 1e300, clickTime = 1e300;
    for (int run = 0; run < 3; ++run) {
        plainStall = std::min(plainStall, loadAsWindow(large, w).longestBusyNs);
        const LoadTiming t = loadAsWindow(large, w, starClick);
        if (t.clickNs >= 0) {
            clickStall = std::min(clickStall, t.longestBusyNs);
            clickTime = std::min(clickTime, t.clickNs);
        }
    }
    // The same click on stores that keep the rollback journal, where the load's read holds it up.
    for (const QString& path : {large.tv, large.user}) {
        platform::SqlConnection conn(path, platform::SqlConnection::OpenExisting);
        QSqlQuery(conn.database()).exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const LoadTiming rollback = loadAsWindow(large, w, starClick);
    storeCheck::useWal(large.tv);
    storeCheck::useWal(large.user);

    w.empty();
    const double joinScan = bestOf(5, [&] { return bareRead(large, kJoinScan); });
    const double gatheredScan = bestOf(5, [&] { return bareRead(large, kGatheredScan); });
    const double scan = joinScan;
    const double loadAlone = bestOf(3, [&] {
        QElapsedTimer t;
        t.start();
        const browse::BrowseRequest request{large.tv, large.user, QString(), QString(), QStringLiteral("All"),
                                            true, QStringLiteral("US")};
        benchmark::DoNotOptimize(browse::loadBrowseList(request).rows.size());
        return double(t.nsecsElapsed());
    });

    std::printf("20000 channels %.1f ms, 200000 channels %.1f ms\n", tSmall / 1e6, tLarge / 1e6);
    std::printf("bare read of 200000: joined %.1f ms, gathered %.1f ms\n", joinScan / 1e6, gatheredScan / 1e6);
    std::printf("longest GUI stretch %.1f ms, the load alone (no window) %.1f ms\n", longestBusy / 1e6,
                loadAlone / 1e6);
    if (memory.size() == 4)
        std::printf("resident before %.1f MB, after %.1f MB, %s channels listed\n", memory.at(1).toDouble() / 1e6,
                    memory.at(2).toDouble() / 1e6, memory.at(3).constData());
    std::printf("load / gathered read %.2f, load alone (no window) / gathered read %.2f\n", tLarge / gatheredScan,
                loadAlone / gatheredScan);
    std::printf("star click during the 200000-channel load: click %.1f ms, longest GUI stretch %.1f ms "
                "(%.1f ms without the click)\n",
                clickTime / 1e6, clickStall / 1e6, plainStall / 1e6);
    std::printf("the same click with the rollback journal: click %.1f ms, longest GUI stretch %.1f ms\n",
                rollback.clickNs / 1e6, rollback.longestBusyNs / 1e6);
    std::printf("ratio browse_vs_scan %.2f\n", tLarge / scan);
    std::printf("ratio browse_gui_stall_share %.3f\n", stallShare);
    std::printf("ratio browse_growth %.2f\n", tLarge / tSmall);
    std::printf("ratio browse_bytes_per_channel %.1f\n", memory.size() == 4 ? memory.at(0).toDouble() : -1.0);
    std::printf("ratio browse_click_stall %.2f\n", clickTime < 1e300 ? clickStall / plainStall : -1.0);
    return 0;
}

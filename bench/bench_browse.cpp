// Loading the channel list and filling its view: 200,000 channels against 20,000. A linear load
// gives a ratio near 10.
#include "browse/ChannelListRows.h"
#include "browse/ChannelLoaders.h"
#include "channeldb/TVDatabases.h"
#include "mainwindow/MainControls.h"
#include "platform/SqlConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

struct Dbs {
    QString tv;
    QString user;
};

Dbs makeDatabases(const QTemporaryDir& dir, int channels)
{
    Dbs d{dir.path() + QStringLiteral("/TV%1.DAT").arg(channels),
          dir.path() + QStringLiteral("/USER%1.DAT").arg(channels)};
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
    return d;
}

// One browse load of every channel, then the rows handed to a view in one batch.
void loadAndShow(const Dbs& d)
{
    browse::BrowseRequest req{d.tv, d.user, QString(), QString(), QStringLiteral("All"), true, QStringLiteral("US")};
    const browse::LoadResult r = browse::loadBrowseList(req);
    QList<mainwindow::ChannelListModel::Row> rows;
    rows.reserve(r.rows.size());
    int tag = 0;
    for (const browse::ListedCam& l : r.rows)
        rows.append({l.cam, tag++, browse::listCells(*l.cam, l.displayName, QStringLiteral("Yes")), l.unseen});
    mainwindow::ChannelListModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setModel(&model);
    view.resize(800, 400);
    view.show();
    model.appendRows(rows);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(model.rowCount());
}

double bestOf(int runs, const std::function<void()>& fn)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, double(t.nsecsElapsed()));
    }
    return best;
}

void BM_browse20k(benchmark::State& state)
{
    QTemporaryDir dir;
    const Dbs d = makeDatabases(dir, 20000);
    for (auto _ : state)
        loadAndShow(d);
}
BENCHMARK(BM_browse20k)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    QTemporaryDir dir;
    const Dbs small = makeDatabases(dir, 20000);
    const Dbs large = makeDatabases(dir, 200000);
    const double tSmall = bestOf(3, [&] { loadAndShow(small); });
    const double tLarge = bestOf(2, [&] { loadAndShow(large); });
    const double loadOnly = bestOf(2, [&] {
        browse::BrowseRequest req{large.tv, large.user,          QString(), QString(), QStringLiteral("All"),
                                  true,     QStringLiteral("US")};
        benchmark::DoNotOptimize(browse::loadBrowseList(req).rows.size());
    });
    std::printf("200000 channels, load alone %.1f ms\n", loadOnly / 1e6);
    std::printf("20000 channels %.1f ms, 200000 channels %.1f ms\n", tSmall / 1e6, tLarge / 1e6);
    std::printf("ratio browse_growth %.2f\n", tLarge / tSmall);
    return 0;
}

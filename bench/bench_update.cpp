// Times the channel-database update on a generated reply of 20,000 CHANNEL and 40,000 FEED records
// plus 200 site definitions.
// Prints:
//   ratio update_empty_vs_baseline   applying the reply to an empty database / baseline
//   ratio update_filled_vs_baseline  applying it again to the filled database / baseline
// The baseline inserts the same rows with a bare prepared-statement loop in one transaction.
#include "channeldb/ChannelUpdate.h"
#include "channeldb/TVDatabases.h"
#include "platform/SqlConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace channeldb;

namespace {

QString channelRecord(int id)
{
    return QStringList{QStringLiteral("CHANNEL"),
                       QString::number(id),
                       QStringLiteral("Channel %1").arg(id),
                       QStringLiteral("TV"),
                       QStringLiteral("English"),
                       QString::number(id % 50),
                       QString::number(id % 17),
                       QStringLiteral("2011-05-06 10:20:30"),
                       QStringLiteral("False"),
                       QStringLiteral("News"),
                       QStringLiteral("Notes about channel %1").arg(id),
                       QString::number(id % 7),
                       QStringLiteral("http://img.example/%1.jpg").arg(id),
                       QStringLiteral("False")}
        .join(QLatin1Char('^'));
}

QString feedRecord(int feedId, int channelId)
{
    return QStringList{QStringLiteral("FEED"),
                       QString::number(feedId),
                       QString::number(channelId),
                       QStringLiteral("http://media.example/%1").arg(feedId),
                       QStringLiteral("Source"),
                       QStringLiteral("False"),
                       QStringLiteral("True"),
                       QStringLiteral("False"),
                       QStringLiteral("False"),
                       QStringLiteral("False"),
                       QString(),
                       QString(),
                       QString(),
                       QString(),
                       QString(),
                       QStringLiteral("False"),
                       QStringLiteral("False"),
                       QStringLiteral("tag=a|var=href"),
                       QStringLiteral("tag=a|tagvalue=x"),
                       QString(),
                       QStringLiteral("html"),
                       QStringLiteral("tag=p"),
                       QStringLiteral("tag=img|var=src"),
                       QStringLiteral("All"),
                       QStringLiteral("False")}
        .join(QLatin1Char('^'));
}

QString makeReply(int channels, int sites)
{
    QStringList pieces;
    for (int id = 1; id <= channels; ++id) {
        pieces << channelRecord(id) << feedRecord(id * 2, id) << feedRecord(id * 2 + 1, id);
    }
    for (int s = 0; s < sites; ++s)
        pieces << QStringLiteral("Site%1^http://v.example/^tag=a^tag=b^html^tag=c^tag=d").arg(s);
    pieces << QStringLiteral("DATE^2026-12-10 08:00:00");
    return pieces.join(QStringLiteral("<BR>"));
}

QString freshDatabase(const QTemporaryDir& dir)
{
    static int n = 0;
    const QString path = dir.path() + QStringLiteral("/TV%1.DAT").arg(++n);
    createChannelDatabase(path, true, QByteArray());
    return path;
}

// The same rows, parsed beforehand, inserted with prepared statements in one transaction.
void baselineInsert(const QString& path, const QList<UpdateRecord>& records)
{
    platform::SqlConnection conn(path);
    QSqlDatabase db = conn.database();
    db.transaction();
    QSqlQuery ch(db), fd(db), data(db);
    ch.prepare(QStringLiteral("insert into tblChannels (channel_id, channel_name, channel_type, channel_language, "
                              "channel_favorites, channel_rating, channel_adddate, channel_featured, "
                              "channel_category, channel_notes, channel_votes, channel_image, channel_offline, "
                              "channel_favorite) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    fd.prepare(QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_source, feed_offline, "
                              "feed_video, feed_web, feed_embed, feed_list, feed_list_ident, feed_catURL, "
                              "feed_VideoURL, feed_searchURL, feed_QuerySearch, feed_InputCat, feed_InputSearch, "
                              "feed_fileIdent, feed_nameIdent, feed_catList, feed_pagetype, feed_descrIdent, "
                              "feed_imageIdent, feed_locale, feed_noembed) "
                              "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    data.prepare(QStringLiteral("insert into tblData (name, value) values (?, ?)"));
    for (const UpdateRecord& r : records) {
        if (r.kind == UpdateRecord::Channel) {
            for (int i = 1; i < 14; ++i)
                ch.addBindValue(r.fields.at(i));
            ch.addBindValue(0);
            ch.exec();
        } else if (r.kind == UpdateRecord::Feed) {
            for (int i = 1; i < 25; ++i)
                fd.addBindValue(r.fields.at(i));
            fd.exec();
        } else {
            const QStringList keys = siteDefinitionKeys(r.fields.first());
            for (int i = 0; i < keys.size() && i + 1 < r.fields.size(); ++i) {
                data.addBindValue(keys.at(i));
                data.addBindValue(r.fields.at(i + 1));
                data.exec();
            }
        }
    }
    db.commit();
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

void BM_applySmallReply(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString reply = makeReply(1000, 10);
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshDatabase(dir);
        state.ResumeTiming();
        benchmark::DoNotOptimize(applyUpdateReply(path, reply, UpdateVariant::Normal).written);
    }
}
BENCHMARK(BM_applySmallReply)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    QTemporaryDir dir;
    const QString reply = makeReply(20000, 200);
    QList<UpdateRecord> records;
    for (const QString& piece : splitUpdateReply(reply))
        if (auto r = parseUpdatePiece(piece); r && r->kind != UpdateRecord::Date)
            records << *r;

    const double baseline = bestOf(3, [&] { baselineInsert(freshDatabase(dir), records); });
    QString filled;
    const double empty = bestOf(3, [&] {
        filled = freshDatabase(dir);
        applyUpdateReply(filled, reply, UpdateVariant::Normal);
    });
    const double again = bestOf(3, [&] { applyUpdateReply(filled, reply, UpdateVariant::Normal); });

    std::printf("baseline %.1f ms, empty %.1f ms, filled %.1f ms\n", baseline / 1e6, empty / 1e6, again / 1e6);
    std::printf("ratio update_empty_vs_baseline %.2f\n", empty / baseline);
    std::printf("ratio update_filled_vs_baseline %.2f\n", again / baseline);
    return 0;
}

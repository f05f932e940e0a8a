// Times the channel-database update on a generated reply of 20,000 CHANNEL and 40,000 FEED records
// plus 200 site definitions, and runs the whole update of a catalogue of 200,000 channels with two
// sources each (a reply of about 100 MB) through the real fetch from a local server.
// Prints:
//   ratio update_empty_vs_baseline        applying the reply to an empty database / baseline
//   ratio update_filled_vs_baseline       applying it again to the filled database / baseline
//   ratio update_200k_time_vs_insert      download and update of the large catalogue / bare insert
//   ratio update_200k_peak_memory_vs_insert  peak resident memory of that update / of the bare insert
// The baselines insert the same rows with a bare prepared-statement loop in one transaction. The
// large update and its baseline each run in a child process of their own, so that each one's
// peak memory (VmHWM) is its own; the server runs in this process.
#include "app/modHalvern.h"
#include "channeldb/ChannelUpdate.h"
#include "channeldb/TVDatabases.h"
#include "channeldb/UpdateRunner.h"
#include "platform/SqlConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

using namespace channeldb;

namespace {

// Builds one CHANNEL record of 14 caret-joined fields whose values vary with id so that no two
// channels match. For example, id 60 gives favorites 10 (60 % 50), rating 9 (60 % 17) and votes 4
// (60 % 7). Fields 1 to 13 plus a trailing 0 fill the 14 placeholders of insertChannelSql.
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

// Builds one FEED record of 25 fields: the kind and then 24 values, one for each placeholder of
// insertFeedSql, in the same order. The five empty strings keep the later fields at their
// positions.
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

// Joins every record with "<BR>". Channel id gets feeds 2*id and 2*id+1, so feed ids never repeat:
// channel 1 has 2 and 3, channel 2 has 4 and 5. For 20000 channels and 200 sites that makes 60000
// records, 200 site lines and one closing DATE piece.
QString makeReply(int channels, int sites)
{
    QStringList pieces;
    for (int id = 1; id <= channels; ++id) {
        pieces << channelRecord(id) << feedRecord(id * 2, id) << feedRecord(id * 2 + 1, id);
    }
    // Site lines carry no kind word. baselineInsert treats every record that is neither Channel
    // nor Feed as a site definition.
    for (int s = 0; s < sites; ++s)
        pieces << QStringLiteral("Site%1^http://v.example/^tag=a^tag=b^html^tag=c^tag=d").arg(s);
    pieces << QStringLiteral("DATE^2026-12-10 08:00:00");
    return pieces.join(QStringLiteral("<BR>"));
}

// The static counter gives each call its own file in the directory (TV1.DAT, TV2.DAT, ...), so
// every timed run that calls this starts from a newly created database.
QString freshDatabase(const QTemporaryDir& dir)
{
    static int n = 0;
    const QString path = dir.path() + QStringLiteral("/TV%1.DAT").arg(++n);
    createChannelDatabase(path, true, QByteArray());
    return path;
}

// The bare inserts the update is measured against.
QString insertChannelSql()
{
    // Lists 14 columns. channel_favorite is last and has no field in the record, so the callers
    // bind it as 0.
    return QStringLiteral("insert into tblChannels (channel_id, channel_name, channel_type, channel_language, "
                          "channel_favorites, channel_rating, channel_adddate, channel_featured, "
                          "channel_category, channel_notes, channel_votes, channel_image, channel_offline, "
                          "channel_favorite) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
}
// Lists 24 columns, matching fields 1 to 24 of feedRecord; field 0 is the kind word.
QString insertFeedSql()
{
    return QStringLiteral("insert into tblFeeds (feed_id, channel_id, feed_url, feed_source, feed_offline, "
                          "feed_video, feed_web, feed_embed, feed_list, feed_list_ident, feed_catURL, "
                          "feed_VideoURL, feed_searchURL, feed_QuerySearch, feed_InputCat, feed_InputSearch, "
                          "feed_fileIdent, feed_nameIdent, feed_catList, feed_pagetype, feed_descrIdent, "
                          "feed_imageIdent, feed_locale, feed_noembed) "
                          "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
}

// The same rows, parsed beforehand, inserted with prepared statements in one transaction.
void baselineInsert(const QString& path, const QList<UpdateRecord>& records)
{
    platform::SqlConnection conn(path);
    QSqlDatabase db = conn.database();
    db.transaction();
    QSqlQuery ch(db), fd(db), data(db);
    ch.prepare(insertChannelSql());
    fd.prepare(insertFeedSql());
    data.prepare(QStringLiteral("insert into tblData (name, value) values (?, ?)"));
    // The records are parsed before the timing starts, so the baseline measures database work
    // only.
    for (const UpdateRecord& r : records) {
        if (r.kind == UpdateRecord::Channel) {
            // Skips field 0, the kind, and binds fields 1 to 13. The explicit 0 after the loop
            // becomes channel_favorite.
            for (int i = 1; i < 14; ++i)
                ch.addBindValue(r.fields.at(i));
            ch.addBindValue(0);
            ch.exec();
        } else if (r.kind == UpdateRecord::Feed) {
            for (int i = 1; i < 25; ++i)
                fd.addBindValue(r.fields.at(i));
            fd.exec();
        } else {
            // Pairs each key with the field after the site name: key i takes field i+1. The loop
            // stops at whichever of the keys or the remaining fields runs out first. The site
            // lines here have 7 fields, so at most 6 pairs are written.
            const QStringList keys = siteDefinitionKeys(r.fields.first());
            for (int i = 0; i < keys.size() && i + 1 < r.fields.size(); ++i) {
                data.addBindValue(keys.at(i));
                data.addBindValue(r.fields.at(i + 1));
                data.exec();
            }
        }
    }
    // A single commit covers every row, so the baseline carries no per-row transaction cost.
    db.commit();
}

// Returns the fastest run in nanoseconds. Load from elsewhere can only lengthen a run, so the
// minimum is the least disturbed sample.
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
        // Creating the database is kept out of the timing, so only applying the reply is counted.
        state.PauseTiming();
        const QString path = freshDatabase(dir);
        state.ResumeTiming();
        benchmark::DoNotOptimize(applyUpdateReply(path, reply, UpdateVariant::Normal).written);
    }
}
BENCHMARK(BM_applySmallReply)->Unit(benchmark::kMillisecond);

// ---- the large catalogue, each side in a child process ----

constexpr int kLargeChannels = 200000;

// The large reply, made record by record straight into its bytes.
QByteArray makeLargeReply(int channels)
{
    QByteArray out;
    // Reserves an estimate up front so that 200000 appends rarely reallocate; an estimate that is
    // too small only means the array grows.
    out.reserve(qsizetype(channels) * 560);
    for (int id = 1; id <= channels; ++id) {
        out += channelRecord(id).toUtf8();
        out += "<BR>";
        out += feedRecord(id * 2, id).toUtf8();
        out += "<BR>";
        out += feedRecord(id * 2 + 1, id).toUtf8();
        out += "<BR>";
    }
    // Unlike makeReply, this reply has no site lines, and the DATE piece is the only record with
    // no "<BR>" after it.
    out += "DATE^2026-12-10 08:00:00";
    return out;
}

qint64 peakResidentKb()
{
    // Reading /proc/self/status works only where that file exists; when it can't be opened, or has
    // no VmHWM line, the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM:   123456 kB" becomes "123456 kB" after the prefix is cut and the
    // spaces trimmed, and its first word is the kilobyte count.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Child: the update as the program runs it, minus the window.
int childUpdate(const QString& baseUrl, const QString& db)
{
    // Points the update at the local server given by the parent, so the fetch below goes to that
    // server.
    modHalvern::hvChannelDBURL = baseUrl;
    const QString folder = QFileInfo(db).absolutePath();
    QElapsedTimer t;
    t.start();
    qint64 downloadNs = 0;
    // The fetch callback records when the download ends, which splits the stderr report into
    // download and apply times. The cancel callback always answers false, and progress reports are
    // ignored.
    const UpdateResult r = downloadAndApply(
        db, UpdateVariant::Normal, QString(),
        [&](const QString& url) {
            FetchReply reply = fetchUpdateReply(url, folder);
            downloadNs = t.nsecsElapsed();
            return reply;
        },
        [] { return false; }, [](const UpdateCounts&, bool) {});
    const qint64 ns = t.nsecsElapsed();
    std::fprintf(stderr, "update: download %.1f s, reading and applying %.1f s\n", downloadNs / 1e9,
                 (ns - downloadNs) / 1e9);
    // Success needs a Complete status, exactly kLargeChannels channels and a saved stamp.
    // Otherwise the child exits with 1, and the parent's runChild then returns false.
    if (!(r.status == UpdateResult::Complete && r.counts.channels == kLargeChannels && r.stampSaved)) {
        std::fprintf(stderr, "update did not complete: status %d, %d channels, %d feeds: %s\n", int(r.status),
                     r.counts.channels, r.counts.feeds, qPrintable(updateOutcomeText(r)));
        return 1;
    }
    // Prints "nanoseconds kilobytes" on stdout, the two-word form that runChild parses.
    std::printf("%lld %lld\n", ns, peakResidentKb());
    return 0;
}

// Child: the same rows, made one by one and inserted bare.
int childInsert(const QString& db)
{
    // The timer starts before the connection opens, and records are built and split inside the
    // loop, so this side also pays for making and splitting each row.
    QElapsedTimer t;
    t.start();
    platform::SqlConnection conn(db);
    QSqlDatabase sql = conn.database();
    sql.transaction();
    QSqlQuery ch(sql), fd(sql);
    ch.prepare(insertChannelSql());
    fd.prepare(insertFeedSql());
    auto insert = [](QSqlQuery& q, const QString& record) {
        const QStringList f = record.split(QLatin1Char('^'));
        // Binds from index 1 onward. A channel yields 13 values and gets its 14th,
        // channel_favorite, from the 0 added next.
        for (int i = 1; i < f.size(); ++i)
            q.addBindValue(f.at(i));
        if (f.first() == QLatin1String("CHANNEL"))
            q.addBindValue(0);
        return q.exec();
    };
    for (int id = 1; id <= kLargeChannels; ++id) {
        // Stops at the first failed insert and returns 1 before any commit.
        if (!insert(ch, channelRecord(id)) || !insert(fd, feedRecord(id * 2, id)) ||
            !insert(fd, feedRecord(id * 2 + 1, id)))
            return 1;
    }
    if (!sql.commit())
        return 1;
    std::printf("%lld %lld\n", t.nsecsElapsed(), peakResidentKb());
    return 0;
}

// Serves body to every request on 127.0.0.1, as the channel-database service would.
class OneReplyServer : public QTcpServer {
public:
    // Listens on the local address with no port given, so the system picks a free port, which
    // largeCatalogue reads back with serverPort.
    explicit OneReplyServer(QByteArray body) : m_body(std::move(body)) { listen(QHostAddress::LocalHost); }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        // Both values live in shared pointers because several lambdas hold copies and must see the
        // same state. A sent value of -1 means the header has not yet been written.
        auto head = std::make_shared<QByteArray>();
        auto sent = std::make_shared<qint64>(-1);
        // Written a few blocks ahead of the client, as a real server would.
        auto pump = [this, socket, sent] {
            // Writes 1 MB blocks until at least 4 MB wait in the socket, so about 4 MB is queued
            // at a time instead of the whole body. Each bytesWritten signal calls pump again as
            // the queue drains.
            while (*sent >= 0 && *sent < m_body.size() && socket->bytesToWrite() < 4 * 1024 * 1024) {
                const qint64 n = std::min<qint64>(1024 * 1024, m_body.size() - *sent);
                socket->write(m_body.constData() + *sent, n);
                *sent += n;
            }
            // Disconnects only after every byte has been queued and flushed.
            if (*sent == m_body.size() && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, head, sent, pump, this] {
            *head += socket->readAll();
            // Waits for the blank line that ends the request head. The check for sent < 0 keeps
            // the response header from being written twice if more request bytes arrive.
            if (*sent < 0 && head->contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
                *sent = 0;
                pump();
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QByteArray m_body;
};

// Runs this program as a child with args while this process's loop serves the reply; returns the
// child's nanoseconds and peak kilobytes.
bool runChild(const QStringList& args, const QString& home, qint64* ns, qint64* kb)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points XDG_DATA_HOME at the temporary folder for the child.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home); // never the user's own preferences
    child.setProcessEnvironment(env);
    // The child's stderr is passed through, so its own timing and failure lines appear in this
    // output.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted())
        return false;
    // Keeps this process's event loop running while the child works, because this loop drives the
    // server; a blocking wait would leave the child's download without an answer.
    while (child.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || out.size() != 2)
        return false;
    *ns = out.at(0).toLongLong();
    *kb = out.at(1).toLongLong();
    return true;
}

int largeCatalogue()
{
    QTemporaryDir dir;
    const QByteArray reply = makeLargeReply(kLargeChannels);
    OneReplyServer server(reply); // shares the bytes
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());

    qint64 insertNs = 0, insertKb = 0, updateNs = 0, updateKb = 0;
    // The bare insert runs first and the update second, each in a fresh database and its own
    // process, so each peak figure belongs to that side alone.
    if (!runChild({QStringLiteral("--child-insert"), freshDatabase(dir)}, dir.path(), &insertNs, &insertKb)) {
        std::fprintf(stderr, "the bare insert failed\n");
        return 1;
    }
    if (!runChild({QStringLiteral("--child-update"), base, freshDatabase(dir)}, dir.path(), &updateNs, &updateKb)) {
        std::fprintf(stderr, "the update of %d channels did not complete\n", kLargeChannels);
        return 1;
    }
    std::printf("large catalogue: %d channels, %d sources, reply %.1f MB; update %.1f s, peak %.1f MB; "
                "bare insert %.1f s, peak %.1f MB\n",
                kLargeChannels, 2 * kLargeChannels, double(reply.size()) / 1e6, updateNs / 1e9, updateKb / 1024.0,
                insertNs / 1e9, insertKb / 1024.0);
    std::printf("ratio update_200k_time_vs_insert %.2f\n", double(updateNs) / double(insertNs));
    std::printf("ratio update_200k_peak_memory_vs_insert %.2f\n", double(updateKb) / double(insertKb));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child runs are chosen by their arguments before the benchmark library starts, so a child
    // does only its one job and then exits.
    if (args.size() == 4 && args.at(1) == QLatin1String("--child-update"))
        return childUpdate(args.at(2), args.at(3));
    if (args.size() == 3 && args.at(1) == QLatin1String("--child-insert"))
        return childInsert(args.at(2));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    QTemporaryDir dir;
    const QString reply = makeReply(20000, 200);
    QList<UpdateRecord> records;
    // Parses the reply once before the baseline runs. The DATE record is dropped because the
    // baseline inserts only channels, feeds and site data.
    for (const QString& piece : splitUpdateReply(reply))
        if (auto r = parseUpdatePiece(piece); r && r->kind != UpdateRecord::Date)
            records << *r;

    const double baseline = bestOf(3, [&] { baselineInsert(freshDatabase(dir), records); });
    QString filled;
    // Each run applies the reply to a new database, and filled keeps the path of the last one for
    // the next measurement.
    const double empty = bestOf(3, [&] {
        filled = freshDatabase(dir);
        applyUpdateReply(filled, reply, UpdateVariant::Normal);
    });
    // Applies the same reply again to the database that is already full, which measures the update
    // of existing rows.
    const double again = bestOf(3, [&] { applyUpdateReply(filled, reply, UpdateVariant::Normal); });

    std::printf("baseline %.1f ms, empty %.1f ms, filled %.1f ms\n", baseline / 1e6, empty / 1e6, again / 1e6);
    std::printf("ratio update_empty_vs_baseline %.2f\n", empty / baseline);
    std::printf("ratio update_filled_vs_baseline %.2f\n", again / baseline);
    // The large catalogue's result becomes the exit code, so a failed child makes the whole
    // benchmark exit with 1.
    return largeCatalogue();
}

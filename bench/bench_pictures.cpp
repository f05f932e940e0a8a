// What decoding pictures in helpers costs the program: a listing of twenty small pictures from a
// local host, decoded in the decoding helpers, against the same listing decoded in the program's own
// process (as pictures were decoded before the helpers); the first listing of a run whose helpers
// are not yet started, against one whose helpers are kept ready (their start is paid once, not
// per picture); and the memory the ready helpers take beside an idle program.
//   pictures_listing_helper_vs_inprocess   listing time, helpers ready / decoded in the program
//   pictures_listing_cold_vs_ready         listing time, no helper started yet / helpers ready
//   pictures_idle_memory_with_vs_without   program and ready helpers / the program alone (PSS)
// And what making a large picture smaller costs in processor time (a decoding helper's cap counts
// it): a 6000 x 6000 picture as the PNG decoder gives an RGBA one, made smaller by resizeImage
// (each pixel the average of those it stands for, a few rows at a time) against Qt's own smooth
// scaling of the same picture on one thread, as a helper has it (which needs a converted copy of
// the whole, beyond a helper's memory cap).
//   pictures_shrink_whole_vs_qt            to the pixel bound (2896 x 2896) / Qt's
//   pictures_shrink_thumbnail_vs_qt        to a thumbnail (90 x 90) / Qt's
#include "decoder/PictureDecoding.h"
#include "feeds/PictureCache.h"
#include "net/modUsefulFunctions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageWriter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace {

constexpr int kPictures = 20;

QByteArray smallPicture()
{
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y * 2, (x * y) & 0xFF));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter(&out, "jpeg").write(picture);
    return bytes;
}

// A host that answers every request with the picture, on a thread of its own.
class Host {
public:
    explicit Host(const QByteArray& picture)
    {
        m_server.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_server,
            [this, picture] {
                QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, picture] {
                    QTcpSocket* s = m_server.nextPendingConnection();
                    QObject::connect(s, &QTcpSocket::readyRead, s, [s, picture] {
                        if (!s->readAll().contains("\r\n\r\n"))
                            return;
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                 QByteArray::number(picture.size()) + "\r\nConnection: close\r\n\r\n" + picture);
                        s->disconnectFromHost();
                    });
                    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                });
                m_server.listen(QHostAddress::LocalHost);
                m_port = m_server.serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Host()
    {
        QMetaObject::invokeMethod(&m_server, [this] { m_server.close(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url(int i) const { return QStringLiteral("http://127.0.0.1:%1/p%2.jpg").arg(m_port).arg(i); }

private:
    QThread m_thread;
    QTcpServer m_server;
    quint16 m_port = 0;
};

// A listing's thumbnails as the loader has them: every picture fetched and decoded in helpers.
qint64 listingInHelpers(const Host& host)
{
    clsFeed feed;
    for (int i = 0; i < kPictures; ++i)
        feed.ImageURLs << host.url(i);
    feeds::ThumbnailOptions options;
    QElapsedTimer clock;
    clock.start();
    feeds::getFeedImages(feed, options);
    const qint64 took = clock.nsecsElapsed();
    for (const QImage& thumbnail : std::as_const(feed.Images))
        if (thumbnail.size() != QSize(120, 90))
            std::fprintf(stderr, "a thumbnail did not come\n");
    return took;
}

// The same pictures fetched side by side and decoded in this process, one after another, as the
// listing decoded them before the helpers.
qint64 listingInProcess(const Host& host)
{
    QElapsedTimer clock;
    clock.start();
    modUsefulFunctions::FetchGroup group;
    QEventLoop loop;
    int left = kPictures;
    for (int i = 0; i < kPictures; ++i)
        group.start(host.url(i), 3, [&](const modUsefulFunctions::FetchResult& r) {
            const QImage thumbnail = pictures::decode(r.body, feeds::kThumbnailSize, {});
            if (thumbnail.size() != QSize(120, 90))
                std::fprintf(stderr, "a thumbnail did not come\n");
            if (--left == 0)
                loop.quit();
        });
    loop.exec();
    return clock.nsecsElapsed();
}

// Proportional resident memory of a process, in kB (shared libraries counted once among sharers).
qint64 pssKb(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_pictures(benchmark::State& state)
{
    const Host host(smallPicture());
    double cold = 0, ready = 0, inProcess = 0, without = 0, with = 0;
    for (auto _ : state) {
        // The program alone, then with its helpers ready.
        settle(300);
        without = double(pssKb(getpid()));
        cold = double(listingInHelpers(host)); // the first helpers start on its way
        modUsefulFunctions::startPictureDecoders();
        settle(1000);
        with = double(pssKb(getpid()));
        for (const qint64 pid : modUsefulFunctions::pictureDecoderFigures().readyProcesses)
            with += double(pssKb(pid));
        // The best of five of each, taken in turns.
        ready = inProcess = 1e18;
        for (int round = 0; round < 5; ++round) {
            ready = qMin(ready, double(listingInHelpers(host)));
            inProcess = qMin(inProcess, double(listingInProcess(host)));
        }
    }
    state.counters["listing_helpers_ms"] = ready / 1e6;
    state.counters["listing_inprocess_ms"] = inProcess / 1e6;
    state.counters["listing_cold_ms"] = cold / 1e6;
    state.counters["idle_without_MB"] = without / 1024;
    state.counters["idle_with_MB"] = with / 1024;
    std::printf("ratio pictures_listing_helper_vs_inprocess %.2f\n", ready / inProcess);
    std::printf("ratio pictures_listing_cold_vs_ready %.2f\n", cold / ready);
    std::printf("ratio pictures_idle_memory_with_vs_without %.2f\n", with / qMax(1.0, without));
}
BENCHMARK(BM_pictures)->Iterations(1)->Unit(benchmark::kMillisecond);

// Processor time of the whole process in ns (a scaling's worker threads included).
qint64 processorNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The least processor time of three runs of shrink.
double leastOfThree(const std::function<QImage()>& shrink)
{
    double least = 1e18;
    for (int round = 0; round < 3; ++round) {
        const qint64 start = processorNs();
        const QImage out = shrink();
        least = qMin(least, double(processorNs() - start));
        if (out.isNull())
            std::fprintf(stderr, "a shrink gave no picture\n");
    }
    return least;
}

void BM_shrink(benchmark::State& state)
{
    QThreadPool::globalInstance()->setMaxThreadCount(1); // as in a decoding helper
    QImage large(6000, 6000, QImage::Format_ARGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            line[x] = qRgba(x * 255 / large.width(), y * 255 / large.height(), (x ^ y) & 0xFF, 255);
    }
    double whole = 0, wholeQt = 0, thumbnail = 0, thumbnailQt = 0;
    for (auto _ : state) {
        whole = leastOfThree([&] { return pictures::resizeImage(large, 2896, 2896, false); });
        wholeQt =
            leastOfThree([&] { return large.scaled(2896, 2896, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); });
        thumbnail = leastOfThree([&] { return pictures::resizeImage(large, 90, 90, false); });
        thumbnailQt =
            leastOfThree([&] { return large.scaled(90, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); });
    }
    state.counters["whole_ms"] = whole / 1e6;
    state.counters["whole_qt_ms"] = wholeQt / 1e6;
    state.counters["thumbnail_ms"] = thumbnail / 1e6;
    state.counters["thumbnail_qt_ms"] = thumbnailQt / 1e6;
    std::printf("ratio pictures_shrink_whole_vs_qt %.2f\n", whole / wholeQt);
    std::printf("ratio pictures_shrink_thumbnail_vs_qt %.2f\n", thumbnail / thumbnailQt);
}
BENCHMARK(BM_shrink)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    modUsefulFunctions::setPictureDecoderProgram(QStringLiteral(CORVANE_DECODER_PATH));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

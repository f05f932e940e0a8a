// How long opening a player holds the window's thread: the longest stretch between the ticks of a
// 10 ms timer on the GUI thread while a player window is made, shown and given its address, until
// it has settled. The first window of a run starts the web engine or the media backend unless the
// program prepared them (playback::prepareEngines, which the program runs once it is up); each
// case runs in a fresh process.
//   players_web_first_vs_later       first web player of a prepared run / a later one (about 1)
//   players_web_cold_vs_later        first web player of an unprepared run / a later one
//   players_movie_first_vs_later     first movie window of a prepared run / a later one (about 1)
//   players_movie_cold_vs_later      first movie window of an unprepared run / a later one
//   players_prepare_vs_tick          the preparation's own hold / a 10 ms tick
#include "app/modTessaly.h"
#include "playback/PlayerWindow.h"
#include "playback/frmPlayerVideoQT.h"
#include "playback/frmPlayerWeb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest stretch between the ticks of a 10 ms timer while it lives.
class GuiTicks : public QObject {
public:
    GuiTicks()
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { m_longest = qMax(m_longest, m_clock.restart()); });
        m_timer.start(10);
    }
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// The longest stretch of the window's thread while open() runs and the window settles.
qint64 stall(const std::function<void()>& open, const std::function<void()>& close)
{
    qint64 longest = 0;
    {
        GuiTicks ticks;
        wait(100);
        open();
        wait(1500);
        longest = ticks.longest();
    }
    close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    wait(200);
    return longest;
}

void openWeb()
{
    frmPlayerWeb* window = frmPlayerWeb::instance();
    window->setWindowTitle(QStringLiteral("Bench"));
    window->HTMLViewer1->LoadURL(QStringLiteral("about:blank"));
}

void closeWeb()
{
    if (frmPlayerWeb::exists())
        frmPlayerWeb::instance()->close();
}

void openMovie()
{
    // Nobody listens there: the engine starts, fails at once and the window says so.
    frmPlayerVideoQT::instance()->MoviePlayer1->setMovie(QStringLiteral("http://127.0.0.1:1/clip.mp4"));
}

void closeMovie()
{
    if (frmPlayerVideoQT::exists())
        frmPlayerVideoQT::instance()->close();
}

// One case in this process: "web" or "movie", prepared first or not. Prints the first window's
// stall, the longest of three later ones and the preparation's own hold, in milliseconds.
int runCase(const QString& kind, bool prepared)
{
    qint64 preparation = 0;
    if (prepared) {
        GuiTicks ticks;
        wait(50);
        playback::prepareEngines();
        wait(500);
        preparation = ticks.longest();
    }
    const auto open = kind == QLatin1String("web") ? openWeb : openMovie;
    const auto close = kind == QLatin1String("web") ? closeWeb : closeMovie;
    const qint64 first = stall(open, close);
    qint64 later = 0;
    for (int i = 0; i < 3; ++i)
        later = qMax(later, stall(open, close));
    std::printf("case %lld %lld %lld\n", qlonglong(first), qlonglong(later), qlonglong(preparation));
    return 0;
}

struct Case {
    double first = 0, later = 1, preparation = 0;
};

Case childCase(const QString& kind, bool prepared)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_BENCH_PLAYERS_CASE"),
               kind + (prepared ? QStringLiteral(":prepared") : QString()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    child.waitForFinished(120000);
    Case c;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 4 && f[0] == "case") {
            c.first = f[1].toDouble();
            c.later = qMax(1.0, f[2].toDouble());
            c.preparation = f[3].toDouble();
        }
    }
    return c;
}

void BM_players(benchmark::State& state)
{
    Case webPrepared, webCold, moviePrepared, movieCold;
    for (auto _ : state) {
        webPrepared = childCase(QStringLiteral("web"), true);
        webCold = childCase(QStringLiteral("web"), false);
        moviePrepared = childCase(QStringLiteral("movie"), true);
        movieCold = childCase(QStringLiteral("movie"), false);
    }
    state.counters["web_first_ms"] = webPrepared.first;
    state.counters["web_cold_ms"] = webCold.first;
    state.counters["movie_first_ms"] = moviePrepared.first;
    state.counters["movie_cold_ms"] = movieCold.first;
    state.counters["prepare_ms"] = qMax(webPrepared.preparation, moviePrepared.preparation);
    std::printf("ratio players_web_first_vs_later %.2f\n", webPrepared.first / webPrepared.later);
    std::printf("ratio players_web_cold_vs_later %.2f\n", webCold.first / webCold.later);
    std::printf("ratio players_movie_first_vs_later %.2f\n", moviePrepared.first / moviePrepared.later);
    std::printf("ratio players_movie_cold_vs_later %.2f\n", movieCold.first / movieCold.later);
    std::printf("ratio players_prepare_vs_tick %.2f\n",
                qMax(webPrepared.preparation, moviePrepared.preparation) / 10.0);
}
BENCHMARK(BM_players)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString one = qEnvironmentVariable("CORVANE_BENCH_PLAYERS_CASE");
    if (!one.isEmpty()) {
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        return runCase(one.section(QLatin1Char(':'), 0, 0), one.endsWith(QLatin1String(":prepared")));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

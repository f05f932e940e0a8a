// Times what the window's thread does to show outside text of megabytes: the connection test's
// page, a message box and a waiting line, each made and laid out as the program does it.
// Prints:
//   ratio shown_page_vs_tick    the longest of showing a 6 MB page (nested elements, one long word,
//                               paragraphs) in the viewer and laying it out / a 10 ms tick
//   ratio shown_page_growth     that time for 6 MB / for 600 KB of the same page (linear: about 10
//                               or less, since the text shown is bounded)
//   ratio shown_box_vs_tick     a box of a 2 MB address, bounded and laid out / a 10 ms tick
//   ratio shown_line_vs_tick    a waiting line of a 2 MB address, bounded and laid out / a 10 ms tick
#include "net/frmProxy.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

QString nested(qsizetype size)
{
    return QStringLiteral("<div>").repeated(size / 5) + QStringLiteral("deep");
}
QString word(qsizetype size)
{
    return QStringLiteral("<p>") + QString(size, QLatin1Char('x'));
}
QString paragraphs(qsizetype size)
{
    return QStringLiteral("<p>Text of the page <b>here</b></p>\n").repeated(size / 36);
}

// Best of several runs, in milliseconds.
double timeIt(const std::function<void()>& fn, int runs = 3)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

double showPage(const QString& page)
{
    SafeHtmlViewer viewer;
    viewer.resize(277, 169);
    viewer.show();
    QCoreApplication::processEvents();
    return timeIt([&] {
        viewer.showPage(page);
        QCoreApplication::processEvents(); // the viewer lays out what it shows
    });
}

const QString& hugeAddress()
{
    static const QString address = QStringLiteral("http://a.example/") + QString(2 * 1024 * 1024, QLatin1Char('x'));
    return address;
}

void BM_page(benchmark::State& state)
{
    const QString page = nested(6 << 20);
    SafeHtmlViewer viewer;
    for (auto _ : state)
        viewer.showPage(page);
}
BENCHMARK(BM_page)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    double worstPage = 0, worstGrowth = 0;
    for (const auto& make : std::vector<std::function<QString(qsizetype)>>{nested, word, paragraphs}) {
        const double large = showPage(make(6 << 20));
        const double small = showPage(make(600 << 10));
        std::printf("page 600KB %8.2f ms  6MB %8.2f ms\n", small, large);
        worstPage = std::max(worstPage, large);
        worstGrowth = std::max(worstGrowth, large / std::max(small, 0.01));
    }

    const double box = timeIt([] {
        const std::unique_ptr<QMessageBox> shown(
            platform::makeWidgetBox({platform::shownMessage(QStringLiteral("Refused.\n\n") + hugeAddress()),
                                     platform::shownTitle(hugeAddress()),
                                     platform::MsgButtons::Ok,
                                     {},
                                     {}}));
        shown->show();
        QCoreApplication::processEvents();
    });

    QLabel line;
    line.setWordWrap(true);
    line.resize(600, 100);
    line.show();
    const double label = timeIt([&] {
        line.setText(QStringLiteral("Connecting to the video... Press Esc to stop.\n") +
                     platform::shownLine(hugeAddress()));
        benchmark::DoNotOptimize(line.heightForWidth(600));
        QCoreApplication::processEvents();
    });

    std::printf("box %.2f ms  line %.2f ms\n", box, label);
    std::printf("ratio shown_page_vs_tick %.2f\n", worstPage / 10.0);
    std::printf("ratio shown_page_growth %.2f\n", worstGrowth);
    std::printf("ratio shown_box_vs_tick %.2f\n", box / 10.0);
    std::printf("ratio shown_line_vs_tick %.2f\n", label / 10.0);
    benchmark::Shutdown();
    return 0;
}

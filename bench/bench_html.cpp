// Times the HTML and URL text helpers on generated pages of 1 MB and 10 MB.
// Prints:
//   ratio html_helpers_growth   worst helper's time(10 MB) / time(1 MB)   (linear: about 10)
//   ratio html_helpers_vs_scan  worst helper's time / one case-insensitive QString::indexOf scan
//                               of the same page for an absent five-character marker
#include "net/modUsefulFunctions_html.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace modUsefulFunctions;

namespace {

// A list page: items with links, pictures (data-src before src), nested divs, entities and a
// script now and then, with CR LF line ends.
QString makePage(qsizetype chars)
{
    QString page;
    page.reserve(chars + 512);
    page += QStringLiteral("<html><head><title>Shows</title></head><body><ul>\r\n");
    for (int i = 0; page.size() < chars; ++i) {
        const QString n = QString::number(i);
        page += QStringLiteral("<li class=\"item\"><a href=\"/show/") + n +
                QStringLiteral("/episode.html\" title=\"Episode ") + n + QStringLiteral("\">Episode ") + n +
                QStringLiteral(" &amp; more</a>\r\n<img data-src='/p/") + n +
                QStringLiteral(".jpg' src=\"/blank.gif\" width=120 height=90>\r\n<div class=\"d\">Part <div>") + n +
                QStringLiteral("</div> of the &quot;series&quot;</div></li>\r\n");
        if (i % 50 == 0)
            page += QStringLiteral("<script>var x = \"<\\/li>\";</script>\r\n");
    }
    page += QStringLiteral("</ul></body></html>\r\n");
    return page;
}

struct Helper {
    const char* name;
    std::function<qsizetype(const QString&)> run;
};

std::vector<Helper> helpers()
{
    return {
        {"extractHTMLTag_all", [](const QString& p) { return extractHTMLTag(p, "li", -1, "").size(); }},
        {"extractHTMLTag_nested", [](const QString& p) { return extractHTMLTag(p, "div", -1, "").size(); }},
        {"extractHTMLTag_index", [](const QString& p) { return extractHTMLTag(p, "li", 1 << 30, "").size(); }},
        {"extractHTMLTagSingle", [](const QString& p) { return extractHTMLTagSingle(p, "img", "").size(); }},
        {"extractHTMLTagValue", [](const QString& p) { return extractHTMLTagValue(p, "nosuch", "").size(); }},
        {"replaceHTMLTagValue", [](const QString& p) { return replaceHTMLTagValue(p, "width", "W").size(); }},
        {"extractHTMLTagText", [](const QString& p) { return extractHTMLTagText(p, "").size(); }},
        {"removeHTMLTag", [](const QString& p) { return removeHTMLTag(p, "script").size(); }},
        {"fixHTML", [](const QString& p) { return fixHTML(p).size(); }},
        {"extractHTMLBetween", [](const QString& p) { return extractHTMLBetween(p, "<a href=\",\"", "").size(); }},
        {"extractHTMLSourceBetween",
         [](const QString& p) { return extractHTMLSourceBetween(p, "<a href=\",\"", "").size(); }},
        {"removeArrayDupes",
         [](const QString& p) { return removeArrayDupes(extractHTMLBetween(p, "<img data-src='/p/,.", "")).size(); }},
    };
}

qsizetype scan(const QString& page)
{
    return page.indexOf(QStringLiteral("</zz>"), 0, Qt::CaseInsensitive);
}

// Best of several runs, in nanoseconds.
double timeIt(const std::function<qsizetype()>& fn, int runs)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(fn());
        best = std::min(best, double(t.nsecsElapsed()));
    }
    return best;
}

const QString& page1()
{
    static const QString p = makePage(1 << 20);
    return p;
}

void BM_helper(benchmark::State& state)
{
    const Helper h = helpers()[state.range(0)];
    state.SetLabel(h.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(h.run(page1()));
    state.SetBytesProcessed(state.iterations() * page1().size() * 2);
}
BENCHMARK(BM_helper)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

void BM_scan(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(scan(page1()));
    state.SetBytesProcessed(state.iterations() * page1().size() * 2);
}
BENCHMARK(BM_scan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const QString small = page1();
    const QString large = makePage(10 << 20);
    double worstGrowth = 0;
    double worstVsScan = 0;
    const double scanLarge = timeIt([&] { return scan(large); }, 5);
    const double scanSmall = timeIt([&] { return scan(small); }, 15);
    for (const Helper& h : helpers()) {
        // Large first: it settles the allocator's threshold for large blocks (see bench_scrape).
        const double tl = timeIt([&] { return h.run(large); }, 5);
        const double ts = timeIt([&] { return h.run(small); }, 15);
        std::printf("helper %-26s 1MB %8.2f ms  10MB %8.2f ms\n", h.name, ts / 1e6, tl / 1e6);
        worstGrowth = std::max(worstGrowth, tl / ts);
        worstVsScan = std::max({worstVsScan, ts / scanSmall, tl / scanLarge});
    }
    std::printf("scan 1MB %.2f ms  10MB %.2f ms\n", scanSmall / 1e6, scanLarge / 1e6);
    // The scan's own growth shows what the caches add beyond linear work.
    std::printf("ratio html_scan_growth %.2f\n", scanLarge / scanSmall);
    std::printf("ratio html_helpers_growth %.2f\n", worstGrowth);
    std::printf("ratio html_helpers_vs_scan %.2f\n", worstVsScan);
    benchmark::Shutdown();
    return 0;
}

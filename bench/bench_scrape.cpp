// Times the scrape rule interpreter: the four rule strings of a typical list source over pages of
// 100 KB, 1 MB and 10 MB, and hostile pages of 1 MB. Prints:
//   ratio scrape_growth             time(10 MB) / time(1 MB) for the four rules   (goal <= 12)
//   ratio scrape_vs_scan            time(four rules, 1 MB) / one case-insensitive QString::indexOf
//                                   scan of that page for an absent five-character marker (goal <= 20)
//   ratio scrape_adversarial_<name> time(hostile page and rule) / time(four rules, typical 1 MB) (goal <= 4)
#include "feeds/modScrape.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using modScrape::returnHTMLRSSData;

namespace {

const QStringList typicalRules = {
    // names
    QStringLiteral("item=li|tag=a|tagvalue=|cleanspaces=|trim="),
    // links
    QStringLiteral("item=li|tag=a|var=href|urlbefore="),
    // descriptions
    QStringLiteral("item=li|tagfirst=p|tagvalue=|replace=&amp;***&|trim="),
    // pictures
    QStringLiteral("item=li|tag=img|var=data-src,src|urlbefore="),
};

QString makePage(qsizetype chars)
{
    QString page;
    page.reserve(chars + 1024);
    page += QStringLiteral("<html><body><h1>Episodes</h1><ul class=\"list\">\r\n");
    for (int i = 0; page.size() < chars; ++i) {
        const QString n = QString::number(i);
        page += QStringLiteral("<li class=\"ep\">\r\n  <a href=\"/watch/") + n + QStringLiteral("\" title=\"Episode ") +
                n + QStringLiteral("\">  Episode   ") + n + QStringLiteral(" </a>\r\n  <img data-src='/thumbs/") + n +
                QStringLiteral(".jpg' src=\"/blank.gif\" width=120 height=90>\r\n  <p class=\"d\">Part ") + n +
                QStringLiteral(" of the story &amp; more: <b>new</b> on &#34;TV&#34;</p>\r\n</li>\r\n");
    }
    page += QStringLiteral("</ul></body></html>\r\n");
    return page;
}

qsizetype runTypical(const QString& page)
{
    qsizetype n = 0;
    for (const QString& rules : typicalRules)
        n += returnHTMLRSSData(page, rules, 0, QStringLiteral("http://host")).size();
    return n;
}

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

struct Adversary {
    const char* name;
    QString page;
    QStringList rules;
};

std::vector<Adversary> adversaries()
{
    const qsizetype mb = 1 << 20;
    std::vector<Adversary> list;

    QString unclosed;
    while (unclosed.size() < mb)
        unclosed += QStringLiteral("<li><div><a href='/x'><img src='y.jpg'><p>");
    list.push_back({"unclosed_tags", unclosed, typicalRules});

    QString blanks =
        QStringLiteral("<li><a href='/x'>a") + QString(mb, QLatin1Char(' ')) + QStringLiteral("b</a></li>");
    list.push_back({"cleanspaces", blanks, typicalRules});

    QString match;
    for (int i = 0; match.size() < mb; ++i)
        match += i % 100 == 0 ? QStringLiteral("<li><a href='/keep/%1'>k</a></li>").arg(i)
                              : QStringLiteral("<li><a href='/drop/%1'>d</a></li>").arg(i);
    list.push_back({"match", match, {QStringLiteral("item=li|tag=a|var=href|match=keep*or*KEEP")}});

    QString dupes;
    while (dupes.size() < mb)
        dupes += QStringLiteral("<li><a href='/same'>x</a></li><li><a href='/SAME'>y</a></li>");
    list.push_back({"dupes", dupes, {QStringLiteral("item=li|tag=a|var=href|dupes=")}});

    // Every piece holds the next placeholder twice: filled in full it would double per piece.
    QString placeholders;
    for (int k = 1; placeholders.size() < mb; ++k)
        placeholders += QStringLiteral("[[%1]][[%1]],").arg(k);
    QString chain;
    for (int k = 1; chain.size() < mb; ++k)
        chain += QStringLiteral("[[%1]],").arg(k);
    list.push_back({"replacesplit",
                    placeholders,
                    {QStringLiteral("itemsplit=|replacesplit=,***[[0]]"),
                     QStringLiteral("itemsplit=;|replacesplit=,***[[0]] [[1]]")}});
    list.push_back({"replacesplit_chain", chain, {QStringLiteral("itemsplit=|replacesplit=,***[[0]]")}});
    return list;
}

const QString& page1()
{
    static const QString p = makePage(1 << 20);
    return p;
}

void BM_typical1MB(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runTypical(page1()));
    state.SetBytesProcessed(state.iterations() * page1().size() * 2);
}
BENCHMARK(BM_typical1MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const QString p100k = makePage(100 << 10);
    const QString p1m = page1();
    const QString p10m = makePage(10 << 20);
    // The large page goes first: it also settles the allocator's threshold for large blocks, as a
    // long-running program's would be, which otherwise penalises whichever size runs first. The
    // sizes are then timed in alternating rounds, each keeping its best, so a burst of load from
    // elsewhere on the machine meets both sizes alike instead of one of them.
    double t10m = 1e300;
    double t1m = 1e300;
    double t100k = 1e300;
    for (int round = 0; round < 5; ++round) {
        t10m = std::min(t10m, timeIt([&] { return runTypical(p10m); }, 1));
        t1m = std::min(t1m, timeIt([&] { return runTypical(p1m); }, 3));
        t100k = std::min(t100k, timeIt([&] { return runTypical(p100k); }, 5));
    }
    const double scan = timeIt([&] { return p1m.indexOf(QStringLiteral("</zz>"), 0, Qt::CaseInsensitive); }, 15);
    std::printf("typical 100KB %.2f ms  1MB %.2f ms  10MB %.2f ms  scan 1MB %.2f ms\n", t100k / 1e6, t1m / 1e6,
                t10m / 1e6, scan / 1e6);
    std::printf("ratio scrape_growth %.2f\n", t10m / t1m);
    std::printf("ratio scrape_vs_scan %.2f\n", t1m / scan);
    for (const Adversary& a : adversaries()) {
        const double t = timeIt(
            [&] {
                qsizetype n = 0;
                for (const QString& rules : a.rules)
                    n += returnHTMLRSSData(a.page, rules, 0, QStringLiteral("http://host")).size();
                return n;
            },
            5);
        std::printf("ratio scrape_adversarial_%s %.2f\n", a.name, t / t1m);
    }
    benchmark::Shutdown();
    return 0;
}

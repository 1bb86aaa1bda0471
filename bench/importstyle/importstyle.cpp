// The style step of the web-page import: the rules of a large template's sheets written into the
// elements they select. A page of 2,000 rules and 20,000 elements must take a fraction of a
// second, and four times the elements about four times as long: the figure per element stays.
// Run it pinned, as `taskset -c 0,1 bench_importstyle`.

#include "bench/support/Smoke.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbStyle.h"
#include "webimport/PageStyleRules.h"
#include "webimport/WebPageImport.h"
#include "x2/X2Validator.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace
{
constexpr int Rules = 2000;
constexpr int ElementsPerBlock = 4;

// Rules as large templates write them: mostly one class, some classes under a wrapper's class,
// compound classes, ids and element names.
QString Sheet()
{
    QString css;
    for (int i = 0; i < Rules; ++i)
    {
        switch (i % 5)
        {
        case 0:
        case 1:
            css += QStringLiteral(".c%1{color:#33%2;padding:%3px}\n")
                       .arg(i)
                       .arg(i % 10000, 4, 10, QLatin1Char('0'))
                       .arg(i % 9);
            break;
        case 2:
            css += QStringLiteral(".w%1 .c%2{margin:0 %3px}\n").arg(i % 50).arg(i).arg(i % 7);
            break;
        case 3:
            css += QStringLiteral("p.c%1.x{font-size:%2px}\n").arg(i).arg(10 + i % 8);
            break;
        default:
            css += i % 100 == 4 ? QStringLiteral("td{font-family:Arial}\n")
                                : QStringLiteral("#i%1{line-height:%2px}\n").arg(i).arg(14 + i % 6);
        }
    }
    return css;
}

// A page of blocks of a wrapper, a paragraph, a link and a picture, whose classes and ids run
// through those of the rules.
QString Page(int elements)
{
    QString page = QStringLiteral("<html><head><style>") + Sheet() + QStringLiteral("</style></head><body>");
    for (int i = 0; i < elements / ElementsPerBlock; ++i)
        page += QStringLiteral("<div class=\"w%1 block\"><p class=\"c%2 x\" id=\"i%3\">Text <a class=\"c%4\" "
                               "href=\"#\">more</a><img class=\"pic c%5\" src=\"a.png\"></p></div>")
                    .arg(i % 50)
                    .arg(i % Rules)
                    .arg(i % (Rules * 2))
                    .arg((i * 7) % Rules)
                    .arg((i * 13) % Rules);
    return page + QStringLiteral("</body></html>");
}

void ApplyPageStyle(benchmark::State& state)
{
    const int elements = int(state.range(0));
    const QString page = Page(elements);
    CPageStyleRules rules;
    {
        CX2Validator sheets;
        sheets.ParseHtml(page.left(page.indexOf(QLatin1String("<body>"))));
        rules.ReadStyleSheets(sheets, QString(), [](const QString&, QString&) { return false; });
    }
    double seconds = 0;
    for (auto _ : state)
    {
        CX2Validator document;
        if (!document.ParseHtml(page))
        {
            state.SkipWithError("the page could not be read");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        rules.ApplyTo(document.GetRoot());
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["us_per_element"] = seconds * 1e6 / double(state.iterations()) / double(elements);
}
// The whole conversion of the page (its reading, style, pictures and writing) as the import runs
// it once the browser has given the markup; 80,000 elements make a page of 3.2 MB. Its pictures
// are asked of a port where nothing listens.
void ConvertPage(benchmark::State& state)
{
    const QString page = Page(int(state.range(0)));
    for (auto _ : state)
    {
        WebPageImportResult result;
        QElapsedTimer timer;
        timer.start();
        if (!ConvertWebPage(page, QStringLiteral("http://127.0.0.1:9/letter.html"), result))
        {
            state.SkipWithError("the page could not be converted");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(QStringLiteral("%1 MB").arg(double(page.toUtf8().size()) / 1e6, 0, 'f', 1).toStdString());
}
} // namespace

BENCHMARK(ConvertPage)
    ->ArgName("elements")
    ->Arg(80000)
    ->UseManualTime()
    ->Iterations(Bench::Rounds(2))
    ->Unit(benchmark::kMillisecond);

BENCHMARK(ApplyPageStyle)
    ->ArgName("elements")
    ->Arg(20000)
    ->Arg(80000)
    ->UseManualTime()
    ->Iterations(Bench::Rounds(3))
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

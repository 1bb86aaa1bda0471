// The mail body of a layout made of N boxes, each with margins that become spacer tables:
// the time per body must grow with N, not with its square.

#include "tests/webserver/PageGeneratorFixture.h"
#include "webserver/NewsletterPage.h"

#include <benchmark/benchmark.h>

namespace
{
QString LayoutOfBoxes(int boxes)
{
    QString body;
    body.reserve(qsizetype(boxes) * 96);
    for (int i = 0; i < boxes; ++i)
        body += QStringLiteral("<div style=\"margin:10px 5px;padding:4px;color:#333\"><p>Box %1 "
                               "<b>news</b></p></div>")
                    .arg(i);
    return body;
}

void MailBodyOfBoxes(benchmark::State& state)
{
    CFixtureNewsletter newsletter;
    fixture::FillFixtureNewsletter(newsletter);
    newsletter.body = LayoutOfBoxes(int(state.range(0)));
    CPageContext context;
    context.SetServerPort(fixture::Port);
    context.SetCurrentNewsletter(&newsletter);
    for (auto _ : state)
    {
        MergeFieldSet used;
        QString page;
        if (!GenerateNewsletterPage(QStringLiteral("Kelvora"), page, MailEmbedded, context, newsletter, &used,
                                    nullptr))
            state.SkipWithError("generation failed");
        benchmark::DoNotOptimize(page);
    }
    state.SetComplexityN(state.range(0));
}
} // namespace

BENCHMARK(MailBodyOfBoxes)
    ->ArgName("boxes")
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

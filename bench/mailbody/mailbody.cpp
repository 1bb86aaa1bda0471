// The mail body of a layout made of N boxes of the layout editor, each with margins that become
// spacer tables: the time per body must grow with N, not with its square. Each round builds the
// body of 10,000 boxes and the body of N boxes in turn; the figures are the medians of the
// rounds. Run it pinned, as `taskset -c 0,1 bench_mailbody`.

#include "bench/support/AlternatingRatio.h"
#include "bench/support/Smoke.h"
#include "tests/webserver/PageGeneratorFixture.h"
#include "webserver/NewsletterPage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int BaseBoxes = 10000;

QString LayoutOfBoxes(int boxes)
{
    QString body;
    body.reserve(qsizetype(boxes) * 96);
    for (int i = 0; i < boxes; ++i)
        body += QStringLiteral(
                    "<div class=\"sys_div\" style=\"margin:10px 5px;padding:4px;color:#333\"><p>Box %1 "
                    "<b>news</b></p></div>")
                    .arg(i);
    return body;
}

// A newsletter whose body is a layout of boxes, ready to become a mail body.
class CBoxLayout
{
public:
    explicit CBoxLayout(int boxes)
    {
        fixture::FillFixtureNewsletter(m_newsletter);
        m_newsletter.body = LayoutOfBoxes(boxes);
        m_context.SetServerPort(fixture::Port);
        m_context.SetCurrentNewsletter(&m_newsletter);
    }

    bool BuildMailBody()
    {
        MergeFieldSet used;
        m_page.clear();
        return GenerateNewsletterPage(QStringLiteral("Kelvora"), m_page, MailEmbedded, m_context,
                                      m_newsletter, &used, nullptr);
    }

private:
    CFixtureNewsletter m_newsletter;
    CPageContext m_context;
    QString m_page;
};

void MailBodyAgainstTenThousandBoxes(benchmark::State& state)
{
    const int boxes = int(state.range(0));
    CBoxLayout base(BaseBoxes);
    CBoxLayout measured(boxes);
    Bench::CAlternatingRatio rounds;
    bool built = true;
    for (auto _ : state)
    {
        state.SetIterationTime(rounds.TimeRound([&] { built = measured.BuildMailBody() && built; },
                                                [&] { built = base.BuildMailBody() && built; }));
        if (!built)
            return Bench::FailMeasurement(state, "the mail body could not be generated");
    }
    state.counters["ms_" + std::to_string(BaseBoxes)] = rounds.MedianFloor() * 1000.0;
    state.counters["ms_" + std::to_string(boxes)] = rounds.MedianSide() * 1000.0;
    state.counters["to_" + std::to_string(BaseBoxes)] = rounds.MedianRatio();
}
} // namespace

BENCHMARK(MailBodyAgainstTenThousandBoxes)
    ->ArgName("boxes")
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(Bench::Rounds(7))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Bench::ExitCode();
}

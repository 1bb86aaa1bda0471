// The recipient list with 100,000 rows: one paint of the window, a sort by a column, a filter.
#include "bench/support/WindowsMain.h"
#include "controls/KVList.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace
{
// Each key below is unique: 7919 shares no factor with 100,000, so i * 7919 % 100,000 runs through
// every value from 0 to 99,999 once, and the largest product, about 792 million, still fits in an
// int.
constexpr int RowCount = 100000;

// One window holding the whole list, built once and shared by every benchmark below, so no
// benchmark pays for filling 100,000 rows.
struct Fixture
{
    CWnd frame;
    CKVList list;

    Fixture()
    {
        frame.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0);
        list.Create(CRect(0, 0, 620, 460), &frame);
        list.AddColumn(QStringLiteral("Name"), 160);
        list.AddColumn(QStringLiteral("E-mail address"), 260);
        list.AddColumn(QStringLiteral("City"), 160);
        for (int i = 0; i < RowCount; ++i)
        {
            auto* row = new CKVListRow;
            // Scatters the keys so that rows are not already in column order. For example, i = 13
            // gives 102,947 % 100,000 = 2,947.
            const int key = (i * 7919) % RowCount;
            row->m_cells[0] = QStringLiteral("Name %1").arg(key);
            row->m_cells[1] = QStringLiteral("person%1@example.com").arg(key);
            // Gives 97 distinct cities, each on about 1,031 rows.
            row->m_cells[2] = QStringLiteral("City %1").arg(key % 97);
            list.m_rows.push_back(row);
        }
        // Applies the empty filter, the same state BM_Filter leaves behind, before the scroll bars
        // are sized.
        list.SetFilter(QString());
        list.UpdateScrollBars(true);
    }
};

// Built on first use and released by main while the application object still exists: a window
// must not outlive it.
std::unique_ptr<Fixture> shared;

// Builds the fixture on the first call, inside the first benchmark that runs.
Fixture& Shared()
{
    if (!shared)
        shared = std::make_unique<Fixture>();
    return *shared;
}

void BM_PaintWindow(benchmark::State& state)
{
    Fixture& f = Shared();
    QImage target(f.list.GetSafeHwnd()->size(), QImage::Format_ARGB32);
    for (auto _ : state)
    {
        f.list.GetSafeHwnd()->render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_PaintWindow)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state)
{
    Fixture& f = Shared();
    // Alternating the direction makes each sort reverse the previous order rather than re-sort
    // rows already in that order.
    bool ascending = true;
    for (auto _ : state)
    {
        f.list.SortByColumn(1, ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByColumn)->Unit(benchmark::kMillisecond);

void BM_Filter(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        f.list.SetFilter(QStringLiteral("City 4"));
    // Leaves the shared list unfiltered after the timed loop.
    f.list.SetFilter(QString());
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return Bench::RunWithWindows(argc, argv, [] { shared.reset(); });
}

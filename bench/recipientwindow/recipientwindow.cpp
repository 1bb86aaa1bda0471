// The recipient list window at 100,000 recipients: reload, one filter keystroke, a header sort,
// select all and delete. The keystroke and the sort are set against a QTableView over the same
// cells behind a QSortFilterProxyModel filtering and sorting the same way, in alternating rounds,
// as the median of the rounds' ratios.
#include "bench/support/AlternatingRatio.h"
#include "bench/support/Smoke.h"
#include "bench/support/WindowsMain.h"
#include "controls/CommandIds.h"
#include "ndb/NdbNewsletter.h"
#include "platform/ui/WinApp.h"
#include "recipients/UsersContext.h"
#include "recipients/WndUsers.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Benchmarks the recipient window over 100,000 generated recipients. One Window, holding the
// context, a frame and the recipient list window, is built on first use and shared by the reload,
// filter and sort benchmarks. Select-all-and-delete instead builds its own Window each iteration,
// because deleting empties the list. For the filter and sort comparisons, CellModel copies the
// window's own row cells, so Qt's proxy filters and sorts the very strings the window shows.
// CAlternatingRatio times both sides of each round, and that time is reported as the benchmark's
// manual time.
constexpr int RowCount = 100000;

// Serves the one newsletter as both document and newsletter, and hands out an exclusive lock on
// its mutex for writes.
class Context : public IUsersContext
{
public:
    ndb::CNdbBase* GetCurrentDocument() const override { return newsletter.get(); }
    ndb::CNdbNewsletter* GetCurrentNewsletter() const override { return newsletter.get(); }
    std::unique_lock<std::shared_mutex> WriteDocument() override { return std::unique_lock(mutex); }

    std::unique_ptr<ndb::CNdbNewsletter> newsletter = std::make_unique<ndb::CNdbNewsletter>();
    std::shared_mutex mutex;
};

// Answers every message box with IDYES, so the delete's confirmation never waits.
class YesApp : public CWinApp
{
public:
    int DoMessageBox(const QString&, UINT, UINT) override { return IDYES; }
};

void FillRecipients(ndb::CNdbUserList& users)
{
    for (int i = 0; i < RowCount; ++i)
    {
        // 7919 shares no factor with 100,000, so the keys run through 0 to 99,999 once each, in
        // scattered order, and the sort has real work. For example, i = 1 gives 7919 and i = 2
        // gives 15838. The product stays below 800 million, within int.
        const int key = (i * 7919) % RowCount;
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("person%1@example.com").arg(key)));
        user->SetField(ndb::UserFirstName, ndb::CNdbFieldValue(QStringLiteral("Name %1").arg(key)));
        // key % 97 makes 97 cities of about 1,031 recipients each.
        user->SetField(ndb::UserCity, ndb::CNdbFieldValue(QStringLiteral("City %1").arg(key % 97)));
        users.AddUser(std::move(user));
    }
}

struct Window
{
    Context context;
    CWnd frame;
    // Declared after context, so the context exists when its address is passed here.
    CWndUsers users{&context, 0};

    Window()
    {
        // Recipients are added before the window is created, so the first reload sees all of them.
        FillRecipients(context.newsletter->Users());
        frame.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0);
        users.Create(&frame);
        users.MoveWindow(0, 0, 900, 600);
        users.ShowWindow(SW_SHOW);
        users.ReloadRows();
    }
    void Filter(const QString& text)
    {
        // The pointer is into text's own buffer and is valid only while text lives.
        users.SendMessage(CWndUsers::UM_USERS_FILTER_CHANGED, 0, reinterpret_cast<LPARAM>(text.utf16()));
    }
};

// The same cells as the window's rows, read by Qt's views.
class CellModel : public QAbstractTableModel
{
public:
    explicit CellModel(const ndb::CNdbUserList& users, const CWndUsers& window)
    {
        for (const auto& user : users.GetUsers())
            m_rows.push_back(window.BuildRowCells(*user));
    }
    int rowCount(const QModelIndex&) const override { return int(m_rows.size()); }
    int columnCount(const QModelIndex&) const override { return 26; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only DisplayRole gives text, so the proxy filters and sorts on the display strings.
        return role == Qt::DisplayRole ? QVariant(m_rows[size_t(index.row())][index.column()]) : QVariant();
    }

private:
    std::vector<QStringList> m_rows;
};

// Held in a pointer so main's callback can destroy the window before RunWithWindows ends.
std::unique_ptr<Window> shared;

Window& Shared()
{
    if (!shared)
        shared = std::make_unique<Window>();
    return *shared;
}

void BM_WndUsersReload(benchmark::State& state)
{
    Window& window = Shared();
    for (auto _ : state)
        window.users.ReloadRows();
}
BENCHMARK(BM_WndUsersReload)->Unit(benchmark::kMillisecond);

void BM_WndUsersSelectAllAndDelete(benchmark::State& state)
{
    YesApp app;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A fresh, full window each round. Filling 100,000 recipients and tearing them down stay
        // off the clock.
        auto window = std::make_unique<Window>();
        state.ResumeTiming();
        window->users.SendMessage(WM_COMMAND, ID_RECIPIENTS_SELECT_ALL, 0);
        window->users.SendMessage(WM_COMMAND, ID_RECIPIENTS_DELETE, 0);
        benchmark::DoNotOptimize(window->context.newsletter->Users().GetCount());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WndUsersSelectAllAndDelete)->Unit(benchmark::kMillisecond)->Iterations(Bench::Rounds(3));

// A QTableView over the same cells behind a QSortFilterProxyModel that filters and sorts them.
struct QtProxyWindow
{
    // Built from the shared window, creating it first if needed. The members are destroyed in
    // reverse order: view, then proxy, then model.
    CellModel model{Shared().context.newsletter->Users(), Shared().users};
    QSortFilterProxyModel proxy;
    QTableView view;

    QtProxyWindow()
    {
        proxy.setSourceModel(&model);
        // -1 matches the filter text against every column.
        proxy.setFilterKeyColumn(-1);
        proxy.setSortLocaleAware(true);
        view.setModel(&proxy);
        view.resize(900, 600);
    }
};

void SetComparisonCounters(benchmark::State& state, const Bench::CAlternatingRatio& rounds)
{
    state.counters["ours_ms"] = rounds.MedianSide() * 1000.0;
    state.counters["qt_proxy_ms"] = rounds.MedianFloor() * 1000.0;
    state.counters["ours_to_qt_proxy"] = rounds.MedianRatio();
}

// Two keystrokes into the filter, in our window and in the Qt proxy in alternating rounds; both
// filters are cleared between rounds with the clock stopped.
void BM_FilterKeystrokeAgainstQtProxy(benchmark::State& state)
{
    Window& window = Shared();
    QtProxyWindow qt;
    Bench::CAlternatingRatio rounds;
    for (auto _ : state)
    {
        state.SetIterationTime(rounds.TimeRound(
            [&]
            {
                window.Filter(QStringLiteral("City 4"));
                window.Filter(QStringLiteral("City 42"));
            },
            [&]
            {
                qt.proxy.setFilterFixedString(QStringLiteral("City 4"));
                qt.proxy.setFilterFixedString(QStringLiteral("City 42"));
            }));
        // Only the proxy's result is checked. "City 42" must still match some rows.
        if (qt.proxy.rowCount() == 0)
            return Bench::FailMeasurement(state, "the Qt proxy's filter kept no row");
        // Clearing both filters lets each round's keystrokes start again from all 100,000 rows.
        window.Filter(QString());
        qt.proxy.setFilterFixedString(QString());
    }
    SetComparisonCounters(state, rounds);
}
BENCHMARK(BM_FilterKeystrokeAgainstQtProxy)
    ->UseManualTime()
    ->Iterations(Bench::Rounds(9))
    ->Unit(benchmark::kMillisecond);

void BM_HeaderSortAgainstQtProxy(benchmark::State& state)
{
    Window& window = Shared();
    QtProxyWindow qt;
    Bench::CAlternatingRatio rounds;
    bool ascending = true;
    for (auto _ : state)
    {
        state.SetIterationTime(
            rounds.TimeRound([&] { window.users.GetList().SortByColumn(3, ascending); }, [&]
                             { qt.proxy.sort(3, ascending ? Qt::AscendingOrder : Qt::DescendingOrder); }));
        // Flipping the direction makes each sort reverse the last one rather than re-sort an
        // already ordered list.
        ascending = !ascending;
    }
    SetComparisonCounters(state, rounds);
}
BENCHMARK(BM_HeaderSortAgainstQtProxy)
    ->UseManualTime()
    ->Iterations(Bench::Rounds(9))
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The callback drops the shared window so it is destroyed while the windowing support still
    // runs.
    return Bench::RunWithWindows(argc, argv, [] { shared.reset(); });
}

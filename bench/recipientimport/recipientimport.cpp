// A 100,000-row UTF-8 CSV file through the recipient import: decoding, reading the rows,
// mapping them to recipients and merging these into a list. The whole import is set against its
// own decoding and splitting, and decoding and splitting against python's csv module reading the
// same file, each in alternating rounds, as the median of the rounds' ratios. Counters give rows
// per second.
#include "bench/support/AlternatingRatio.h"
#include "bench/support/Smoke.h"
#include "ndb/NdbUserList.h"
#include "recipients/TextRowViews.h"
#include "recipients/TextRows.h"
#include "recipients/UserImport.h"
#include "recipients/UserImportProfile.h"
#include "recipients/UserMerge.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int RowCount = 100000;

struct CsvFile
{
    QTemporaryDir folder;
    QString path;
    QByteArray bytes;

    CsvFile()
    {
        path = folder.filePath(QStringLiteral("recipients.csv"));
        QByteArray text = "email,title,first,middle,last\r\n";
        for (int i = 0; i < RowCount; ++i)
        {
            text += QStringLiteral("person%1@example.com,Dr,J\u00FCrgen %1,\"M, %1\",\"Said \"\"hi\"\"\"\r\n")
                        .arg(i)
                        .toUtf8();
        }
        bytes = text;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

std::unique_ptr<CsvFile> shared;

CsvFile& Shared()
{
    if (!shared)
        shared = std::make_unique<CsvFile>();
    return *shared;
}

void RowsPerSecond(benchmark::State& state)
{
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * RowCount, benchmark::Counter::kIsRate);
}

void DecodeAndSplit(const QByteArray& bytes, TextRows& rows)
{
    SplitDelimitedText(DecodeImportText(bytes), u',', rows);
}

// The whole import of the file into an empty list, which it returns, by the steps of the import
// command without its dialogs: decoding, reading the rows as places in the text, making the
// recipients and merging them.
std::unique_ptr<ndb::CNdbUserList> ImportWhole(const QByteArray& bytes, const CUserImportProfile& profile)
{
    const QString text = DecodeImportText(bytes);
    CTextRowViews rows;
    auto list = std::make_unique<ndb::CNdbUserList>();
    if (!rows.Read(text, u','))
        return list;
    ndb::CNdbUserList imported;
    ImportNotes notes;
    CUserImport::CreateUsers(profile, rows, true, imported, notes);
    CUserMerge merge(*list, false);
    merge.Merge(imported);
    return list;
}

void BM_DecodeSplitMapAndMerge(benchmark::State& state)
{
    const QByteArray& bytes = Shared().bytes;
    const CUserImportProfile profile;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportWhole(bytes, profile)->GetCount());
    RowsPerSecond(state);
}
BENCHMARK(BM_DecodeSplitMapAndMerge)->Unit(benchmark::kMillisecond);

// The whole import against its decoding and splitting alone, in alternating rounds in this
// process. Each side's timing ends with what it made (the list of recipients, the rows), which
// goes right after, before the other side runs: the import's work is done once the recipients
// stand in the list.
void BM_WholeImportAgainstDecodeAndSplit(benchmark::State& state)
{
    const QByteArray& bytes = Shared().bytes;
    const CUserImportProfile profile;
    Bench::CAlternatingRatio rounds;
    for (auto _ : state)
    {
        double whole = 0;
        double split = 0;
        int added = 0;
        qsizetype rowCount = 0;
        rounds.RunRound(
            [&]
            {
                std::unique_ptr<ndb::CNdbUserList> list;
                whole = Bench::SecondsOf([&] { list = ImportWhole(bytes, profile); });
                added = list->GetCount();
            },
            [&]
            {
                TextRows rows;
                split = Bench::SecondsOf([&] { DecodeAndSplit(bytes, rows); });
                rowCount = rows.size();
            });
        if (added != RowCount || rowCount != RowCount + 1)
            return Bench::FailMeasurement(state, "the import or the split lost rows");
        rounds.Add(whole, split);
        state.SetIterationTime(whole);
    }
    RowsPerSecond(state);
    state.counters["import_ms"] = rounds.MedianSide() * 1000.0;
    state.counters["split_ms"] = rounds.MedianFloor() * 1000.0;
    state.counters["import_to_split"] = rounds.MedianRatio();
}
BENCHMARK(BM_WholeImportAgainstDecodeAndSplit)
    ->UseManualTime()
    ->Iterations(Bench::Rounds(9))
    ->Unit(benchmark::kMillisecond);

// Python's own clock around reading the file with its csv module, without the start of python;
// negative when python did not give it.
double PythonCsvSeconds(const QString& path)
{
    const char* script =
        "import csv,sys,time\n"
        "t=time.perf_counter()\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),delimiter=','))\n"
        "print(time.perf_counter()-t)\n";
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = python.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok && seconds > 0 ? seconds : -1;
}

// Our decoding and splitting against python's csv module on the same file, in alternating rounds.
void BM_DecodeAndSplitAgainstPythonCsv(benchmark::State& state)
{
    const CsvFile& file = Shared();
    Bench::CAlternatingRatio rounds;
    for (auto _ : state)
    {
        double ours = 0;
        double python = -1;
        rounds.RunRound(
            [&]
            {
                ours = Bench::SecondsOf(
                    [&]
                    {
                        TextRows rows;
                        DecodeAndSplit(file.bytes, rows);
                        benchmark::DoNotOptimize(rows.size());
                    });
            },
            [&] { python = PythonCsvSeconds(file.path); });
        if (python < 0)
            return Bench::FailMeasurement(state, "python's csv module did not read the file");
        rounds.Add(ours, python);
        state.SetIterationTime(ours);
    }
    RowsPerSecond(state);
    state.counters["ours_ms"] = rounds.MedianSide() * 1000.0;
    state.counters["python_ms"] = rounds.MedianFloor() * 1000.0;
    state.counters["ours_to_python"] = rounds.MedianRatio();
}
BENCHMARK(BM_DecodeAndSplitAgainstPythonCsv)
    ->UseManualTime()
    ->Iterations(Bench::Rounds(7))
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return Bench::ExitCode();
}

// Rows per second of one prepared insert executed per row into a staging module table
// inside one transaction, for 10 000 and 100 000 rows.

#include "StagingInsertMeasure.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// The staging database is made once, before the loop, so its setup stays outside the time; each
// iteration inserts state.range(0) rows through measurePreparedInsert and reports only the seconds
// that call measured.
void bmPreparedInsertPerRow(benchmark::State& state) {
    tervano::bench::BenchStagingDatabase db;
    const int rows = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        const tervano::bench::InsertMeasurement measured = tervano::bench::measurePreparedInsert(
            db.database(), tervano::bench::benchTable(), rows);
        state.SetIterationTime(measured.seconds);
        seconds += measured.seconds;
    }
    // Rows over summed seconds across all iterations; with one iteration of 10000 rows taking 0.5
    // s the counter reads 20000.
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows) * static_cast<double>(state.iterations()) / seconds);
}

// Manual time makes the reported time the insert's own seconds; each size runs one iteration per
// repetition, three repetitions.
BENCHMARK(bmPreparedInsertPerRow)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

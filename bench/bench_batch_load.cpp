// Loads a generated batch of 100 000 staging rows, spread over all modules, into a fresh
// staging database, and sets its speed against one prepared insert per row measured in the
// same run. reportFiles rows per second, the ratio to the plain insert and the peak memory.
// Goals: a ratio of at least 0.8; peak memory under three times the batch file plus 100 MB.
//
// The batch comes from tervano-export beside this program (build both), run as a process of
// its own so that making the batch does not count towards the peak memory.
//   bench_bench_batch_load [ROWS] [--memory] [--batch FILE]
// With --memory only one load is made and its peak memory reported against the process's
// before it, with the cost per row (run once per size: the peak is the process's).
// --batch loads FILE (a batch made by tervano-export --generate) instead of making one, so
// that a tool that measures the whole process tree (farm-bench) sees the load's peak alone.

#include "StagingInsertMeasure.h"
#include "app/BackgroundLog.h"
#include "app/BackgroundUserInterface.h"
#include "intake/BatchFile.h"
#include "intake/BatchLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace tervano;

namespace {

double peakMemoryMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

QString generateBatch(const QString& folder, qint64 rows) {
    const QString tool =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tervano-export"));
    QProcess process;
    process.start(tool, {QStringLiteral("--generate"), QStringLiteral("--seed"),
                         QStringLiteral("1"), QStringLiteral("--rows"), QString::number(rows),
                         QStringLiteral("--no-lookups"), QStringLiteral("--out"), folder});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        throw LinkError(QStringLiteral("%1 failed (build it beside the benchmark): %2")
                            .arg(tool, QString::fromLocal8Bit(process.readAllStandardError())));
    }
    return QDir(folder).filePath(QStringLiteral("ACC_1.dat"));
}

// Empties every table a batch fills, untimed, and reads each once so that the engine has
// collected the deleted rows before the next timing starts; the yardstick starts from an
// empty table too.
void emptyBatchTables(StagingDatabase& database) {
    for (const QString& table : batchContainerTables()) {
        database.execute(QStringLiteral("delete from ") + table);
        QSqlQuery count = database.select(QStringLiteral("select count(*) from ") + table);
        count.next();
    }
}

struct LoadMeasurement {
    int rows = 0;
    double seconds = 0;
    double rowsPerSecond() const { return seconds > 0 ? rows / seconds : 0; }
};

LoadMeasurement measureLoad(StagingDatabase& database, const QString& batchPath) {
    BackgroundLog log;
    BackgroundUserInterface ui(log);
    const Batch batch = Batch::atPath(batchPath);
    BatchLoader loader(database, ui);
    const auto start = std::chrono::steady_clock::now();
    if (!loader.loadBatchFile(batch)) {
        throw LinkError(log.entries().join(QLatin1Char('\n')));
    }
    loader.loadBatchTables(batch);
    const auto end = std::chrono::steady_clock::now();
    LoadMeasurement measured;
    for (const QString& table : batchContainerTables()) {
        QSqlQuery count = database.select(QStringLiteral("select count(*) from ") + table);
        count.next();
        measured.rows += count.value(0).toInt();
    }
    measured.seconds = std::chrono::duration<double>(end - start).count();
    return measured;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const qint64 rows = !arguments.isEmpty() && !arguments.first().startsWith(QLatin1Char('-'))
                            ? arguments.first().toLongLong()
                            : 100000;
    const bool memoryOnly = arguments.contains(QStringLiteral("--memory"));
    const qsizetype batchArgument = arguments.indexOf(QStringLiteral("--batch"));
    try {
        QTemporaryDir folder;
        const QString batch = batchArgument >= 0 ? arguments.value(batchArgument + 1)
                                                 : generateBatch(folder.path(), rows);
        const double fileMegabytes =
            static_cast<double>(QFileInfo(batch).size()) / (1024.0 * 1024.0);
        bench::BenchStagingDatabase staging;
        if (memoryOnly) {
            // One load and its peak, against the peak of the process before it: what the
            // load itself holds, per row.
            emptyBatchTables(staging.database());
            const double before = peakMemoryMegabytes();
            const LoadMeasurement load = measureLoad(staging.database(), batch);
            const double peak = peakMemoryMegabytes();
            std::printf("rows %d, batch file %.1f MB, load %.2f s (%.0f rows/s), peak before "
                        "%.1f MB, peak %.1f MB (goal under 200 MB: %s), %.1f bytes per row\n",
                        load.rows, fileMegabytes, load.seconds, load.rowsPerSecond(), before, peak,
                        peak < 200 ? "met" : "missed",
                        (peak - before) * 1024.0 * 1024.0 / std::max(load.rows, 1));
            return 0;
        }

        // The load first, so that the peak memory is the load's and not the yardstick's,
        // which makes all its rows before it starts.
        emptyBatchTables(staging.database());
        const LoadMeasurement first = measureLoad(staging.database(), batch);
        const double peak = peakMemoryMegabytes();
        const bench::InsertMeasurement plain = bench::measurePreparedInsert(
            staging.database(), bench::benchTable(), static_cast<int>(rows));
        emptyBatchTables(staging.database());
        const LoadMeasurement second = measureLoad(staging.database(), batch);

        const double loadRate = (first.rows + second.rows) / (first.seconds + second.seconds);
        const double ratio = loadRate / plain.rowsPerSecond();
        const double memoryGoal = 3 * fileMegabytes + 100;
        std::printf("batch file: %.1f MB, %d staging rows in the module tables and CREDITTERMS\n",
                    fileMegabytes, first.rows);
        std::printf("batch load: %.0f rows/s (runs of %.2f s and %.2f s)\n", loadRate,
                    first.seconds, second.seconds);
        std::printf("plain prepared insert, %lld rows into %s: %.0f rows/s (%.2f s)\n",
                    static_cast<long long>(rows), qPrintable(bench::benchTable()),
                    plain.rowsPerSecond(), plain.seconds);
        std::printf("ratio: %.2f (goal at least 0.8: %s)\n", ratio,
                    ratio >= 0.8 ? "met" : "missed");
        std::printf("peak memory during the load: %.1f MB (goal under %.1f MB: %s)\n", peak,
                    memoryGoal, peak < memoryGoal ? "met" : "missed");
        return 0;
    } catch (const LinkError& error) {
        std::fprintf(stderr, "bench_batch_load: %s\n", error.what());
        return 1;
    }
}

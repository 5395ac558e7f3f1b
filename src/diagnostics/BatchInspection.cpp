/*
 * Each tool turns a path or pending folder into a Batch, reads it with a BatchLoader, and lets
 * loadTables refill the staging tables one by one, handing each filled table to a lambda that
 * gathers output lines. The lines then go through writeTextLines into the output folder. The
 * credit terms table never reaches any output. loadJournals keeps its two journal lists in members
 * for saveJournals, which writes whatever the last loadJournals left; before any load, both files
 * come out empty.
 */
#include "diagnostics/BatchInspection.h"

#include "checks/AlreadyPosted.h"
#include "checks/SupplierIndexes.h"
#include "common/AnsiCodec.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "common/ScopedProgress.h"
#include "common/UserInterface.h"
#include "intake/BatchFile.h"
#include "intake/BatchLoader.h"
#include "intake/PendingQueue.h"
#include "staging/StagingDatabase.h"

#include <QDir>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tervano {

namespace {

// Compared without regard to case, so the table matches in any letter case.
bool isCreditTerms(const QString& table) {
    return table.compare(kCreditTermsTable, Qt::CaseInsensitive) == 0;
}

// The tables of the batch in container order, each emptied and, when its stream holds rows,
// filled; visit is called for every filled table after its rows are staged.
template <typename Visit>
void loadTables(BatchLoader& loader, const Batch& batch, UserInterface& ui, Visit visit) {
    const ScopedProgress progress(ui, QStringLiteral("Loading data from batch file..."));
    const QStringList tables = batchContainerTables();
    // The loop index is the table's position in the container list, passed as its field number, so
    // the list order and the container's field order must stay the same.
    for (int field = 0; field < tables.size(); ++field) {
        const QString& table = tables.at(field);
        // Emptied even when this batch has no rows for it, so no rows from an earlier batch remain
        // in the table.
        loader.emptyStagingTable(table);
        // A stream of zero bytes is not copied and not visited, so that table gets no count and no
        // section.
        if (loader.loadStagingTable(table, field, batch).streamSize >= 1) {
            loader.copyRowsToStaging(table);
            visit(table);
        }
    }
}

} // namespace

// Each line is encoded on its own and ended with CR LF, so an empty list writes a file of zero
// bytes. QSaveFile replaces the file only on commit, so any failed step leaves an existing file as
// it was and raises LinkError with the native path and the file's error text.
void writeTextLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encodeAnsi(line) + "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw LinkError(QStringLiteral("The file %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

BatchInspection::BatchInspection(StagingDatabase& staging, UserInterface& ui, QString outputFolder)
    : staging_(staging), ui_(ui), outputFolder_(std::move(outputFolder)) {}

QString BatchInspection::readBatch(const QString& batchPath) {
    const Batch batch = Batch::atPath(batchPath);
    // Reported with its error text alone: a tool run offers no deletion of the file.
    BatchLoader loader(staging_, ui_, BatchLoader::UnreadableBatch::Reported);
    loader.loadBatchFile(batch);
    QStringList counts;
    loadTables(loader, batch, ui_, [&](const QString& table) {
        if (isCreditTerms(table)) {
            return;
        }
        // The table name comes from the container list, never from the batch, before it is joined
        // into the statement. A query that yields no row counts as 0, giving lines such as
        // "FINANCIALSUPPLIERS RC: 0".
        QSqlQuery rows = staging_.select(QStringLiteral("select count(*) from ") + table);
        counts.append(table + QStringLiteral(" RC: ") +
                      QString::number(rows.next() ? rows.value(0).toLongLong() : 0));
    });
    // The extension is kept: "AB_17.dat" is written as "AB_17.dat.log".
    const QString path = QDir(outputFolder_).filePath(batch.fileName + QStringLiteral(".log"));
    writeTextLines(path, counts);
    return path;
}

QStringList BatchInspection::fillTempDb(const QString& pendingFolder) {
    QStringList written;
    // Each pending file gets its own loader and its own CSV, even when it held no rows.
    for (const QString& fileName : PendingQueue(pendingFolder).pendingFiles()) {
        const Batch batch = Batch::inFolder(pendingFolder, fileName);
        // An unreadable file is offered for deletion as in a posting run.
        BatchLoader loader(staging_, ui_, BatchLoader::UnreadableBatch::OfferToDelete);
        loader.loadBatchFile(batch);
        QStringList dump;
        loadTables(loader, batch, ui_, [&](const QString& table) {
            if (isCreditTerms(table)) {
                return;
            }
            QSqlQuery rows = staging_.select(QStringLiteral("select * from ") + table);
            // The record gives the column names before any row is fetched, so a table whose query
            // returns no rows still gets its header line.
            const QSqlRecord columns = rows.record();
            QStringList names;
            for (int i = 0; i < columns.count(); ++i) {
                names.append(columns.fieldName(i));
            }
            dump.append(QLatin1Char('[') + table + QLatin1Char(']'));
            dump.append(names.join(QLatin1Char(',')));
            while (rows.next()) {
                QStringList values;
                for (int i = 0; i < columns.count(); ++i) {
                    values.append(rows.value(i).toString());
                }
                dump.append(values.join(QLatin1Char(',')));
            }
        });
        const QString path = QDir(outputFolder_).filePath(fileName + QStringLiteral(".csv"));
        writeTextLines(path, dump);
        written.append(path);
    }
    return written;
}

void BatchInspection::loadJournals(const QString& batchPath, MYOBConnection& myob) {
    const Batch batch = Batch::atPath(batchPath);
    BatchLoader loader(staging_, ui_, BatchLoader::UnreadableBatch::Reported);
    loader.loadBatchFile(batch);
    QStringList loaded;
    // Only the names of tables that were filled are gathered; they bound the dates
    // findEarliestDates looks from.
    loadTables(loader, batch, ui_, [&](const QString& table) {
        if (!isCreditTerms(table)) {
            loaded.append(table);
        }
    });
    // Shown after loadTables has finished with its own progress.
    const ScopedProgress progress(ui_, QStringLiteral("Loading pre validation data..."));
    const DateText dates;
    SupplierIndexes suppliers;
    AlreadyPostedDetection posted(staging_, myob, dates, AlreadyPostedDetection::kDateZero,
                                  suppliers);
    // Run in this order: the earliest dates come first, then the two reads from MYOB. The supplier
    // indexes live only for this call.
    posted.findEarliestDates(loaded);
    posted.readPostedPurchases();
    posted.readPostedJournals();
    // Replaces the lists from any earlier load.
    journals_ = posted.postedJournals();
    journalsByKey_ = posted.postedJournalsByKey();
}

QStringList BatchInspection::saveJournals() const {
    // Fixed names, so each save overwrites the previous pair.
    const QString current = QDir(outputFolder_).filePath(QStringLiteral("Journals.txt"));
    const QString older = QDir(outputFolder_).filePath(QStringLiteral("Journals_old.txt"));
    writeTextLines(current, journals_);
    writeTextLines(older, journalsByKey_);
    return {current, older};
}

} // namespace tervano

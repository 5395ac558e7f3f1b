/*
 * Turns a RunReport into the exit status and the text lines a background run hands back. succeeded
 * and batchFateText read the same fields of a batch, its fate and batchFailed, so the exit status
 * and the batch lines agree on which batches went well. summaryLines calls exitStatus for its
 * total line, so the status printed there matches the one exitStatus gives. The counts of each
 * batch come from the tally by batch number, not from the batch itself.
 */
#include "app/RunReport.h"

#include "app/LinkFolderLock.h"
#include "common/TextHelpers.h"
#include "intake/BatchDisposition.h"

namespace tervano {

namespace {

// Acknowledged counts as done only without batchFailed; a batch acknowledged but still in the
// pending folder, or left pending, counts as not done and makes a completed run end with 1.
bool succeeded(const BatchResult& batch) {
    using Fate = BatchResult::Fate;
    switch (batch.fate) {
    case Fate::Acknowledged:
        return !batch.batchFailed;
    case Fate::Skipped:
    case Fate::Reconciled:
    case Fate::Deleted:
        return true;
    case Fate::AcknowledgedStillPending:
    case Fate::LeftPending:
        return false;
    }
    return false;
}

QString countsText(const BatchCounts& counts) {
    return QStringLiteral("%1 posted, %2 already in MYOB, %3 refused")
        .arg(counts.posted)
        .arg(counts.alreadyInMYOB)
        .arg(counts.refused);
}

} // namespace

QString batchFateText(const BatchResult& batch) {
    using Fate = BatchResult::Fate;
    switch (batch.fate) {
    case Fate::Acknowledged:
        return batch.batchFailed ? kBatchFailed : kBatchSucceeded;
    case Fate::AcknowledgedStillPending:
        // Reuses the same status words as Acknowledged and adds the note that the file stayed
        // pending.
        return (batch.batchFailed ? kBatchFailed : kBatchSucceeded) +
               QStringLiteral(", but left in the pending folder");
    case Fate::Skipped:
        return QStringLiteral("Already processed, skipped");
    case Fate::LeftPending:
        // An empty step adds nothing; otherwise the step, flattened by oneLine, follows in
        // brackets.
        return QStringLiteral("Not acknowledged, left pending") +
               (batch.step.isEmpty() ? QString()
                                     : QStringLiteral(" (") + oneLine(batch.step) + u')');
    case Fate::Deleted:
        return QStringLiteral("Unreadable, deleted");
    case Fate::Reconciled:
        return QStringLiteral("Reconciled");
    }
    return {};
}

int RunReport::exitStatus() const {
    // Every ending but Completed decides the status by itself; only a completed run looks at its
    // batches.
    switch (ending) {
    case Ending::Escaped:
        return 3;
    case Ending::NotStarted:
    case Ending::Refused:
    case Ending::Stopped:
        return 2;
    case Ending::EndedByError:
        return 1; // the batch in hand stays pending
    case Ending::Completed:
        break;
    }
    // The first batch that did not succeed gives 1; a completed run with no batches gives 0.
    for (const BatchResult& batch : batches) {
        if (!succeeded(batch)) {
            return 1;
        }
    }
    return 0;
}

QStringList RunReport::summaryLines(const QString& logFile) const {
    QStringList lines;
    BatchCounts total;
    for (const BatchResult& batch : batches) {
        const BatchCounts counts = tally.batch(batch.number);
        QString line = QStringLiteral("Batch ") + batch.number + QStringLiteral(": ") +
                       batchFateText(batch) + QStringLiteral("; ") + countsText(counts);
        if (!batch.acknowledgement.isEmpty()) {
            line += QStringLiteral("; acknowledgement ") + batch.acknowledgement;
        }
        lines << line;
        // The total sums only the batches in the list, so tallied counts of a batch number not
        // listed are left out of it.
        total.posted += counts.posted;
        total.alreadyInMYOB += counts.alreadyInMYOB;
        total.refused += counts.refused;
    }
    QString ended;
    switch (ending) {
    case Ending::Completed:
        ended = QStringLiteral("completed");
        break;
    case Ending::NotStarted:
        ended = QStringLiteral("could not start");
        break;
    case Ending::Refused:
        // Refused carries its reason in the words themselves; an error, when also set, follows
        // after another colon.
        ended = QStringLiteral("refused: ") + kAnotherRunInProgress;
        break;
    case Ending::Stopped:
        ended = QStringLiteral("stopped on request");
        break;
    case Ending::EndedByError:
    // Both print the same words; only the exit status, 1 or 3, tells them apart.
    case Ending::Escaped:
        ended = QStringLiteral("ended by an error");
        break;
    }
    // The error is flattened so the total stays a single line.
    if (!error.isEmpty()) {
        ended += QStringLiteral(": ") + oneLine(error);
    }
    // An empty logFile shows as "(none)", and the report part is added only when reportFile is
    // set, e.g. "...; exit status 1; log (none)".
    lines << QStringLiteral("Total: ") +
                 countText(batches.size(), QStringLiteral("batch"), QStringLiteral("batches")) +
                 QStringLiteral("; ") + countsText(total) + QStringLiteral("; run ") + ended +
                 QStringLiteral("; exit status %1; log ").arg(exitStatus()) +
                 (logFile.isEmpty() ? QStringLiteral("(none)") : logFile) +
                 (reportFile.isEmpty() ? QString() : QStringLiteral("; report ") + reportFile);
    return lines;
}

} // namespace tervano

#pragma once

#include "posting/BatchPosting.h"
#include "posting/PostingTally.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tervano {

// How a posting run ended and what became of each batch: the exit status and the summary a
// scheduler receives from a background run.
struct RunReport {
    enum class Ending {
        Completed,    // every pending batch was taken up
        NotStarted,   // a check before the first batch stopped the run
        Refused,      // another run holds the link folder
        Stopped,      // stopped on request at a safe point
        EndedByError, // an error ended the run inside a batch
        Escaped       // an error escaped the run itself
    };
    Ending ending = Ending::NotStarted;
    QList<BatchResult> batches;
    PostingTally tally; // the run's one count of what it did, which every account of it reads
    QString error;      // the error that ended the run, when one did
    QString reportFile; // the run's posting report, when one was written

    // 0 every batch acknowledged "Batch Succeeded" (or none pending); 1 a batch failed or
    // stayed pending; 2 the run could not start or stopped early; 3 an error escaped the run.
    int exitStatus() const;
    // One line per batch and a total line naming the log file (and the report).
    QStringList summaryLines(const QString& logFile) const;
};

// What became of a batch, in words: its acknowledgement status, or why it has none.
QString batchFateText(const BatchResult& batch);

} // namespace tervano

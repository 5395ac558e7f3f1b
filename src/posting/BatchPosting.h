#pragma once

#include "common/PhaseTimes.h"
#include "mapping/MappingResolver.h"
#include "posting/ProgressGrid.h"
#include "posting/RunControl.h"

#include <QDate>
#include <QString>

namespace tervano {

struct Batch;
class MatchRecorder;
class MYOBLink;
class PostingProgress;
class PostingTally;
class StagingDatabase;
class SupplierIndexes;
class UserInterface;

// What posting a batch works with: the two links, the supplier cards MYOB is known to hold,
// the code mappings and the settings that steer a run.
struct BatchPostingContext {
    StagingDatabase& staging;
    MYOBLink& myob;
    SupplierIndexes& supplierIndexes;
    MappingResolver resolver;
    UserInterface& ui;
    QDate cutover;
    QString inPath;          // the pending folder; its History subfolder receives posted batches
    QString outPath;         // the processed folder; it receives the acknowledgements
    QString runRecordFolder; // where the run record of each batch is kept until disposal
    bool debugLogMode = false;
    bool reconcileMode = false; // compose everything, write nothing to MYOB, dispose nothing
    RunControl control;
    // Receives the composed lines in reconcile mode; without one they are composed and dropped.
    MatchRecorder* matchRecorder = nullptr;
    // With reconcileMode: compose and check everything as a posting run does (record tags,
    // already in MYOB, supplier cards) and count what would be posted, for a preview. No
    // match lines are recorded and no validation follows, since nothing was posted.
    bool preview = false;
    // Learns what each module posted (or would) and refused; none is fine.
    PostingTally* tally = nullptr;
    // Learns how far the batch's posting is, for the person waiting; none is fine.
    PostingProgress* progress = nullptr;
};

// What became of one batch file, for the run's summary.
struct BatchResult {
    enum class Fate {
        Acknowledged, // acknowledgement written and the file moved into the history folder
        AcknowledgedStillPending, // acknowledged, but the file could not be moved
        Skipped,                  // archived before; the pending copy was deleted
        LeftPending,              // not posted, or not to its end; the file waits for a run
        Deleted,                  // unreadable and deleted on the user's request
        Reconciled                // reconcile mode: composed only
    };
    QString number;
    QString fileName;
    Fate fate = Fate::LeftPending;
    bool batchFailed = false;
    int posted = 0;
    int alreadyInMYOB = 0;
    int refused = 0;
    QString acknowledgement; // the acknowledgement file, when one was written
    QString step;            // the step the batch was in, or the reason it stayed pending
};

// What becomes of an entry of the pending folder that is no batch file (a directory, a named
// pipe, a link out of the folder): it is left where it is, and the result says what it is.
BatchResult NotABatchFile(const Batch& batch, const QString& what);

// Posts one batch file: skipped when already archived, otherwise loaded into the staging
// database, checked against MYOB, posted module by module, validated and disposed of (its
// acknowledgement written and the file moved into the history folder). Each module gets its
// row in the progress grid.
class BatchPosting {
public:
    enum class Outcome {
        Done,   // posted, skipped or left pending; the run goes on with the next batch
        StopRun // a check found MYOB data that every later batch would trip over too
    };

    BatchPosting(BatchPostingContext context, ProgressGrid& grid);

    // Throws RunStopRequested at a safe point when a stop was asked for.
    Outcome Post(const Batch& batch);
    // The batch last handed to Post, also when Post was left by an error: how far it got.
    const BatchResult& result() const { return result_; }

private:
    // Names the step the batch is in, for an error that ends the run there.
    void enterStep(const QString& step) {
        result_.step = step;
        NotePhase(step);
    }

    BatchPostingContext context_;
    BatchResult result_;
    ProgressGrid& grid_;
};

} // namespace tervano

#pragma once

#include "common/PhaseTimes.h"
#include "intake/BatchLoader.h"
#include "intake/PendingQueue.h"
#include "mapping/MappingResolver.h"
#include "posting/ProgressGrid.h"
#include "posting/RunControl.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tervano {

class AlreadyPostedDetection;
struct Batch;
class BatchValidation;
class ModulePoster;
class MYOBLink;
class PostingDestination;
class PostingProgress;
class PostingTally;
class StagingDatabase;
class SupplierIndexes;
class UserInterface;

// What posting a batch works with: the two links, the supplier cards MYOB is known to hold,
// the code mappings, the settings that steer a run, where its transactions go and the tally
// that counts them.
struct BatchPostingContext {
    StagingDatabase& staging;
    MYOBLink& myob;
    SupplierIndexes& supplierIndexes;
    MappingResolver resolver;
    UserInterface& ui;
    QDate cutover;
    PostingDestination& destination;
    PostingTally& tally;
    RunControl control;
    // Learns how far the batch's posting is, for the person waiting; none is fine.
    PostingProgress* progress = nullptr;
};

// What became of one batch file, for the run's summary; its counts are the tally's.
struct BatchResult {
    enum class Fate {
        Acknowledged, // acknowledgement written and the file moved into the history folder
        AcknowledgedStillPending, // acknowledged, but the file could not be moved
        Skipped,                  // archived before; the pending copy was deleted
        LeftPending,              // not posted, or not to its end; the file waits for a run
        Deleted,                  // unreadable and deleted on the user's request
        Reconciled                // composed only: a reconciliation or a preview
    };
    QString number;
    QString fileName;
    Fate fate = Fate::LeftPending;
    bool batchFailed = false;
    QString acknowledgement; // the acknowledgement file, when one was written
    QString step;            // the step the batch was in, or the reason it stayed pending
};

// What becomes of an entry of the pending folder that is no batch file (a directory, a named
// pipe, a link out of the folder): it is left where it is, and the result says what it is.
BatchResult notABatchFile(const Batch& batch, const QString& what);

// Posts one batch file: skipped when already archived, otherwise loaded into the staging
// database, checked against MYOB, posted module by module, validated and disposed of (its
// acknowledgement written and the file moved into the history folder), each step as the
// run's destination has it. Each module gets its row in the progress grid.
class BatchPosting {
public:
    enum class Outcome {
        Done,   // posted, skipped or left pending; the run goes on with the next batch
        StopRun // a check found MYOB data that every later batch would trip over too
    };

    BatchPosting(BatchPostingContext context, ProgressGrid& grid);

    // Throws RunStopRequested at a safe point when a stop was asked for.
    Outcome post(const Batch& batch);
    // The batch last handed to Post, also when Post was left by an error: how far it got.
    const BatchResult& result() const { return result_; }

private:
    // What the load of a batch file gave.
    struct Load {
        enum class Kind { Loaded, NotABatch, UnreadableKept, UnreadableDeleted };
        Kind kind = Kind::Loaded;
        QStringList modules;
        StreamRead streamRetried = StreamRead::FirstAttempt;
        // Why rows of fields the link does not read never reach MYOB; empty when none has rows.
        QString unreadRows;
    };

    // The steps, in order; each is entered once from Post and gives back what it did.
    PendingQueue::History checkHistory(const Batch& batch);
    Load load(const Batch& batch);
    // Reads what MYOB holds and makes the modules' grid rows; the first row's index, or none
    // when the card checks stop the run.
    std::optional<int> checkMYOB(AlreadyPostedDetection& posted, const QStringList& modules);
    // Whether the batch failed (a transaction or rows were refused).
    bool postModules(const Batch& batch, const Load& loaded, int firstGridRow,
                     ModulePoster& poster);
    void validate(const Batch& batch, const Load& loaded, BatchValidation& validation);
    void dispose(const Batch& batch, bool batchFailed, const QString& statusMessage);

    // Reading and loading a large batch takes a while; nothing is posted yet, so a stop asked
    // for meanwhile ends it there.
    std::function<void()> checkpoint() const {
        return [this] { context_.control.stopIfRequested(); };
    }

    // Names the step the batch is in, for an error that ends the run there.
    void enterStep(const QString& step) {
        result_.step = step;
        notePhase(step);
    }

    BatchPostingContext context_;
    BatchResult result_;
    ProgressGrid& grid_;
};

} // namespace tervano

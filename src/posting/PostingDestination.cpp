/*
 * Implements the three kinds of run behind one interface. The base class holds an open flag and,
 * when given a run-record folder, the batch's run record: beginBatch loads it and postedEarlier
 * reads it. Its other steps do nothing, so a preview composes and counts without sending anything.
 * PostingIntoMYOB wraps each source transaction in a MYOB transaction: begin opens it, send and
 * sendPurchase execute statements, commit notes keys in the run record before committing, and drop
 * rolls back. Each transaction runs begin, then sends, then commit or drop; dispose ends the
 * batch. ReconcilingWithExport passes lines and outcomes to the matcher.
 */
#include "posting/PostingDestination.h"

#include "common/LinkError.h"
#include "common/PhaseTimes.h"
#include "common/UserInterface.h"
#include "intake/BatchDisposition.h"
#include "intake/BatchFile.h"
#include "myob/MYOBLink.h"
#include "posting/MatchRecorder.h"

#include <QFile>

namespace tervano {

PostingDestination::PostingDestination(QString runRecordFolder)
    : runRecordFolder_(std::move(runRecordFolder)) {}

PostingDestination::~PostingDestination() = default;

PendingQueue::History PostingDestination::checkHistory(const Batch&, UserInterface&,
                                                       const std::function<void()>&) {
    return PendingQueue::History::NotArchived; // a run that changes nothing takes every file up
}

void PostingDestination::beginBatch(const Batch& batch, UserInterface& ui,
                                    const std::function<void()>& checkpoint) {
    // Reset first so nothing from the previous batch's record can answer postedEarlier for this
    // one; with no folder the record stays empty and postedEarlier is false throughout.
    runRecord_.reset();
    open_ = false;
    if (runRecordFolder_.isEmpty()) {
        return;
    }
    // The record is built from the folder, the file name and the hash of the file's content, with
    // the checkpoint passed on to the hashing.
    runRecord_.emplace(runRecordFolder_, batch.fileName, fileContentHash(batch.path(), checkpoint));
    const QString problem = runRecord_->load();
    // A load problem is only logged; the record stays in place and the batch goes on.
    if (!problem.isEmpty()) {
        ui.addToBackgroundLog(problem);
    }
}

void PostingDestination::beginModule(const QString&) {}

bool PostingDestination::postedEarlier(const QString& table, const QString& key) const {
    // False whenever no record was loaded for this batch.
    return runRecord_ && runRecord_->postedEarlier(table, key);
}

BatchDisposal PostingDestination::dispose(const Batch&, bool, const QString&) {
    return {};
}

void PostingDestination::send(MYOBQuery&, bool) {}

void PostingDestination::purchaseRow(const QSqlRecord&) {}

// Nothing is sent, but the SQL is cleared so the next purchase starts from an empty statement.
void PostingDestination::sendPurchase(MYOBQuery& statement) {
    statement.clearSql();
}

bool PostingDestination::commit(const QString&, const QString&,
                                const std::function<QStringList()>&) {
    // Always succeeds; it only closes the transaction in hand.
    open_ = false;
    return true;
}

PostingIntoMYOB::PostingIntoMYOB(const StagingDatabase& staging, MYOBLink& myob, UserInterface& ui,
                                 RunControl control, QString inPath, QString outPath,
                                 QString runRecordFolder, bool debugLogMode)
    : PostingDestination(std::move(runRecordFolder)), staging_(staging), myob_(myob), ui_(ui),
      control_(std::move(control)), inPath_(std::move(inPath)), outPath_(std::move(outPath)),
      debugLogMode_(debugLogMode) {}

PendingQueue::History PostingIntoMYOB::checkHistory(const Batch& batch, UserInterface& ui,
                                                    const std::function<void()>& checkpoint) {
    const PendingQueue::History history =
        PendingQueue(batch.folder).skipBatchInHistory(batch, ui, checkpoint);
    // Archived and acknowledged before, by the run that left the record.
    if (history == PendingQueue::History::SkippedAsArchived && runRecord_) {
        runRecord_->remove();
    }
    return history;
}

void PostingIntoMYOB::beginModule(const QString&) {
    // notedAhead_ covers only the module in hand, so each module's first commit writes its keys to
    // the record afresh.
    notedAhead_.clear();
}

BatchDisposal PostingIntoMYOB::dispose(const Batch& batch, bool batchFailed,
                                       const QString& statusMessage) {
    control_.holdAt(HoldPoint::BeforeDisposal, batch.fileName);
    BatchDisposal disposal;
    const bool moved = BatchDisposition(staging_, inPath_, outPath_)
                           .disposeBatch(batch, batchFailed, statusMessage);
    // Set in both outcomes, whether or not the file was moved.
    disposal.acknowledgement = outPath_ + rebuiltBatchName(batch.number, batch.prefix);
    // Not moved because the file is gone already (deleted meanwhile) is as good as moved.
    if (!moved && QFile::exists(batch.path())) {
        // Acknowledged but still pending: the next run posts nothing again and, with the
        // record kept, acknowledges it the same way.
        disposal.kind = BatchDisposal::Kind::AcknowledgedStillPending;
        ui_.addToBackgroundLog(QStringLiteral("Batch No: ") + batch.number +
                               QStringLiteral(" could not be moved into the history folder; "
                                              "it stays in the pending folder"));
        return disposal;
    }
    disposal.kind = BatchDisposal::Kind::Archived;
    // The record is removed only once the file is archived; while the file stays pending the
    // record is kept, so the next run still knows what was committed.
    control_.holdAt(HoldPoint::BeforeRecordRemoval, batch.fileName);
    if (runRecord_) {
        runRecord_->remove();
    }
    return disposal;
}

void PostingIntoMYOB::begin() {
    myob_.connection().beginTrans();
}

bool PostingIntoMYOB::open() const {
    return myob_.connection().inTransaction();
}

void PostingIntoMYOB::send(MYOBQuery& statement, bool) {
    if (!statementSent_) {
        // statementSent_ is never reset, so the phase is noted once for the life of this object.
        statementSent_ = true;
        notePhase(QStringLiteral("first MYOB statement"));
    }
    statement.execSql();
}

void PostingIntoMYOB::sendPurchase(MYOBQuery& statement) {
    // The purchase is one statement: a try again from its first statement sends it again.
    for (int attempt = 1;; ++attempt) {
        try {
            send(statement, false);
            break;
        } catch (const MYOBLockedError&) {
            drop();
            if (attempt >= control_.lockRetries.tries) {
                throw;
            }
            control_.pauseAfterLock(attempt, ui_);
            // drop closed the MYOB transaction, so the retry needs a new one.
            begin();
        }
    }
    // The debug log records the statement at the commit, so it is cleared only after it.
    if (!debugLogMode_) {
        statement.clearSql();
    }
}

bool PostingIntoMYOB::commit(const QString& table, const QString& key,
                             const std::function<QStringList()>& keysAhead) {
    if (!open()) {
        // Nothing open (dropped or never begun) means nothing goes and nothing is noted.
        return false;
    }
    // One write notes this key and the keys after it; later commits whose key is already in
    // notedAhead_ skip the write. Noting before commitTrans means a commit that lands is never
    // missing from the record.
    if (runRecord_ && !notedAhead_.contains(key)) {
        const QStringList keys = keysAhead();
        runRecord_->notePostings(table, keys);
        notedAhead_.unite(QSet<QString>(keys.cbegin(), keys.cend()));
    }
    control_.holdAt(HoldPoint::BeforeCommit, table + QLatin1Char('|') + key);
    myob_.connection().commitTrans();
    return true;
}

void PostingIntoMYOB::drop() {
    // Does nothing when no MYOB transaction is open, so it can follow a rollback already done or
    // be called twice.
    if (!open()) {
        return;
    }
    try {
        myob_.connection().rollbackTrans();
    } catch (const LinkError& error) {
        // The driver drops an unfinished transaction with the connection; what matters here
        // is that nothing of it is committed, which a failed rollback does not change.
        ui_.addToBackgroundLog(error.message());
    }
}

void ReconcilingWithExport::send(MYOBQuery& statement, bool journalLine) {
    if (journalLine) {
        recorder_.recordJournalLine(statement);
    }
}

void ReconcilingWithExport::purchaseRow(const QSqlRecord& row) {
    recorder_.recordPurchaseRow(row);
}

bool ReconcilingWithExport::commit(const QString& table, const QString& key,
                                   const std::function<QStringList()>& keysAhead) {
    // The matcher learns the outcome first; the base then closes the transaction and returns true.
    recorder_.transactionCompleted();
    return PostingDestination::commit(table, key, keysAhead);
}

void ReconcilingWithExport::drop() {
    recorder_.transactionFailed();
    PostingDestination::drop();
}

} // namespace tervano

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

PendingQueue::History PostingDestination::CheckHistory(const Batch&, UserInterface&,
                                                       const std::function<void()>&) {
    return PendingQueue::History::NotArchived; // a run that changes nothing takes every file up
}

void PostingDestination::BeginBatch(const Batch& batch, UserInterface& ui,
                                    const std::function<void()>& checkpoint) {
    runRecord_.reset();
    open_ = false;
    if (runRecordFolder_.isEmpty()) {
        return;
    }
    runRecord_.emplace(runRecordFolder_, batch.fileName, FileContentHash(batch.path(), checkpoint));
    const QString problem = runRecord_->Load();
    if (!problem.isEmpty()) {
        ui.AddToBackgroundLog(problem);
    }
}

void PostingDestination::BeginModule(const QString&) {}

bool PostingDestination::PostedEarlier(const QString& table, const QString& key) const {
    return runRecord_ && runRecord_->PostedEarlier(table, key);
}

BatchDisposal PostingDestination::Dispose(const Batch&, bool, const QString&) {
    return {};
}

void PostingDestination::Send(MYOBQuery&, bool) {}

void PostingDestination::PurchaseRow(const QSqlRecord&) {}

void PostingDestination::SendPurchase(MYOBQuery& statement) {
    statement.ClearSQL();
}

bool PostingDestination::Commit(const QString&, const QString&,
                                const std::function<QStringList()>&) {
    open_ = false;
    return true;
}

PostingIntoMYOB::PostingIntoMYOB(const StagingDatabase& staging, MYOBLink& myob, UserInterface& ui,
                                 RunControl control, QString inPath, QString outPath,
                                 QString runRecordFolder, bool debugLogMode)
    : PostingDestination(std::move(runRecordFolder)), staging_(staging), myob_(myob), ui_(ui),
      control_(std::move(control)), inPath_(std::move(inPath)), outPath_(std::move(outPath)),
      debugLogMode_(debugLogMode) {}

PendingQueue::History PostingIntoMYOB::CheckHistory(const Batch& batch, UserInterface& ui,
                                                    const std::function<void()>& checkpoint) {
    const PendingQueue::History history =
        PendingQueue(batch.folder).SkipBatchInHistory(batch, ui, checkpoint);
    // Archived and acknowledged before, by the run that left the record.
    if (history == PendingQueue::History::SkippedAsArchived && runRecord_) {
        runRecord_->Remove();
    }
    return history;
}

void PostingIntoMYOB::BeginModule(const QString&) {
    notedAhead_.clear();
}

BatchDisposal PostingIntoMYOB::Dispose(const Batch& batch, bool batchFailed,
                                       const QString& statusMessage) {
    control_.HoldAt(HoldPoint::BeforeDisposal, batch.fileName);
    BatchDisposal disposal;
    const bool moved = BatchDisposition(staging_, inPath_, outPath_)
                           .DisposeBatch(batch, batchFailed, statusMessage);
    disposal.acknowledgement = outPath_ + RebuiltBatchName(batch.number, batch.prefix);
    // Not moved because the file is gone already (deleted meanwhile) is as good as moved.
    if (!moved && QFile::exists(batch.path())) {
        // Acknowledged but still pending: the next run posts nothing again and, with the
        // record kept, acknowledges it the same way.
        disposal.kind = BatchDisposal::Kind::AcknowledgedStillPending;
        ui_.AddToBackgroundLog(QStringLiteral("Batch No: ") + batch.number +
                               QStringLiteral(" could not be moved into the history folder; "
                                              "it stays in the pending folder"));
        return disposal;
    }
    disposal.kind = BatchDisposal::Kind::Archived;
    control_.HoldAt(HoldPoint::BeforeRecordRemoval, batch.fileName);
    if (runRecord_) {
        runRecord_->Remove();
    }
    return disposal;
}

void PostingIntoMYOB::Begin() {
    myob_.connection().BeginTrans();
}

bool PostingIntoMYOB::open() const {
    return myob_.connection().InTransaction();
}

void PostingIntoMYOB::Send(MYOBQuery& statement, bool) {
    if (!statementSent_) {
        statementSent_ = true;
        NotePhase(QStringLiteral("first MYOB statement"));
    }
    statement.ExecSQL();
}

void PostingIntoMYOB::SendPurchase(MYOBQuery& statement) {
    // The purchase is one statement: a try again from its first statement sends it again.
    for (int attempt = 1;; ++attempt) {
        try {
            Send(statement, false);
            break;
        } catch (const MYOBLockedError&) {
            Drop();
            if (attempt >= control_.lockRetries.tries) {
                throw;
            }
            control_.PauseAfterLock(attempt, ui_);
            Begin();
        }
    }
    // The debug log records the statement at the commit, so it is cleared only after it.
    if (!debugLogMode_) {
        statement.ClearSQL();
    }
}

bool PostingIntoMYOB::Commit(const QString& table, const QString& key,
                             const std::function<QStringList()>& keysAhead) {
    if (!open()) {
        return false;
    }
    if (runRecord_ && !notedAhead_.contains(key)) {
        const QStringList keys = keysAhead();
        runRecord_->NotePostings(table, keys);
        notedAhead_.unite(QSet<QString>(keys.cbegin(), keys.cend()));
    }
    control_.HoldAt(HoldPoint::BeforeCommit, table + QLatin1Char('|') + key);
    myob_.connection().CommitTrans();
    return true;
}

void PostingIntoMYOB::Drop() {
    if (!open()) {
        return;
    }
    try {
        myob_.connection().RollbackTrans();
    } catch (const LinkError& error) {
        // The driver drops an unfinished transaction with the connection; what matters here
        // is that nothing of it is committed, which a failed rollback does not change.
        ui_.AddToBackgroundLog(error.message());
    }
}

void ReconcilingWithExport::Send(MYOBQuery& statement, bool journalLine) {
    if (journalLine) {
        recorder_.RecordJournalLine(statement);
    }
}

void ReconcilingWithExport::PurchaseRow(const QSqlRecord& row) {
    recorder_.RecordPurchaseRow(row);
}

bool ReconcilingWithExport::Commit(const QString& table, const QString& key,
                                   const std::function<QStringList()>& keysAhead) {
    recorder_.TransactionCompleted();
    return PostingDestination::Commit(table, key, keysAhead);
}

void ReconcilingWithExport::Drop() {
    recorder_.TransactionFailed();
    PostingDestination::Drop();
}

} // namespace tervano

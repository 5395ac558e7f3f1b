#pragma once

#include "catalogue/ModuleCatalogue.h"
#include "checks/TransactionWalk.h"
#include "posting/ProgressGrid.h"
#include "posting/RunControl.h"

#include <QDate>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace tervano {

class AlreadyPostedDetection;
class BatchRunRecord;
class JournalComposer;
class MatchRecorder;
class MYOBLink;
class PostingTally;
class StagingDatabase;
class TransactionStatus;
class UserInterface;

// What one batch's posting shares across its modules.
struct BatchPostingState {
    QString batchNumber;
    StreamRead streamRetried = StreamRead::FirstAttempt;
    QDate cutover;
    bool batchFailed = false; // set by every recorded error
    // Source transactions of the batch by outcome, for the run's summary.
    int posted = 0;        // committed, by this run or an interrupted earlier run of the batch
    int alreadyInMYOB = 0; // "Record exists in MYOB"
    int refused = 0;       // every other recorded error
};

// Posts one module of the staged batch into MYOB: each source transaction inside one MYOB
// transaction, so that it arrives whole or not at all; every failure rolls back what the
// transaction wrote, is counted in the module's grid row and marked on its staging rows, and
// the module goes on with the next transaction.
//
// Given a match recorder, the poster reconciles instead: it composes every line as a posting
// would, hands it to the recorder and never begins, writes or commits anything in MYOB.
//
// A preview writes nothing to MYOB either, but checks every transaction as a posting does
// (already in MYOB included) and counts what would be posted. A tally, when given, learns
// every line that reached MYOB (or would) and every refused transaction.
class ModulePoster {
public:
    ModulePoster(StagingDatabase& staging, MYOBLink& myob, JournalComposer& composer,
                 const AlreadyPostedDetection& posted, TransactionStatus& status, UserInterface& ui,
                 bool debugLogMode, BatchRunRecord* runRecord, RunControl control = {},
                 MatchRecorder* matchRecorder = nullptr, PostingTally* tally = nullptr,
                 bool preview = false);

    // Posts the module table; its grid row is row, its distinct errors go to errors.
    void PostModule(const QString& table, ProgressRow& row, ModuleErrorList& errors,
                    BatchPostingState& batch);

private:
    void postSummed();
    // One summed transaction from its first statement to its commit.
    void postSummedTransaction(const QString& item);
    void postPurchases();
    // Sends the import statement composed; the batch's first one is noted for the benchmark.
    void sendStatement();
    // Sends the finished purchase statement and commits it.
    void finishPurchase(const QString& invoice);
    // Notes the transaction in the run record, unless it was noted ahead, then commits it.
    void commit(const QString& key);
    // The transaction about to be committed and the module's transactions after it that may
    // be committed too, to be noted with one sync.
    QStringList keysToNote(const QString& key) const;
    void appendSummedAhead(QStringList& keys) const;
    void appendPurchasesAhead(QStringList& keys) const;
    // Whether MYOB holds the transaction because an earlier run of this very batch file
    // committed it: then it counts as posted by this batch, not as a record found in MYOB.
    bool postedByThisBatch(const QString& key) const;
    // Marks the rows that no transaction can be formed from (no key or no date to group them
    // by); says so in the log when none of the module's rows is usable.
    void markRowsWithoutKey();
    // Composes, checks and executes the lines of one side of a summed transaction; returns
    // whether any line was written.
    bool postSide(JournalSide side, const SummedTransaction& transaction);
    void RecordPostingError(const QString& message);
    void rollBackOpenTransaction();

    StagingDatabase& staging_;
    MYOBLink& myob_;
    JournalComposer& composer_;
    const AlreadyPostedDetection& posted_;
    TransactionStatus& status_;
    UserInterface& ui_;
    bool debugLogMode_;
    BatchRunRecord* runRecord_; // none in reconcile mode
    RunControl control_;
    MatchRecorder* matchRecorder_; // only in reconcile mode
    PostingTally* tally_;
    bool preview_;
    bool reconcileMode_; // nothing is written to MYOB: a reconciliation or a preview
    TransactionWalk walk_;
    bool statementSent_ = false; // by this batch

    // The module in hand.
    QString table_;
    ProgressRow* row_ = nullptr;
    ModuleErrorList* errors_ = nullptr;
    BatchPostingState* batch_ = nullptr;
    bool moduleHadError_ = false;
    int moduleErrorCount_ = 0;
    int progressCount_ = 0;
    QString currentKey_;
    // The module's transactions (a summed module's items, or the purchase rows) and where
    // the posting is in them, for noting ahead.
    QStringList summedItems_;
    QList<QSqlRecord> purchaseRows_;
    qsizetype walkIndex_ = -1;
    QSet<QString> notedAhead_; // of this module, by this run
};

} // namespace tervano

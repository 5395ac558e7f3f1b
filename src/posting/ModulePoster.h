#pragma once

#include "catalogue/ModuleCatalogue.h"
#include "checks/TransactionWalk.h"
#include "posting/PostingTally.h"
#include "posting/ProgressGrid.h"
#include "posting/RunControl.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace tervano {

class AlreadyPostedDetection;
class JournalComposer;
class MYOBQuery;
class PostingDestination;
class StagingDatabase;
class TransactionStatus;
class UserInterface;

// What one batch's posting shares across its modules.
struct BatchPostingState {
    QString batchNumber;
    StreamRead streamRetried = StreamRead::FirstAttempt;
    QDate cutover;
    bool batchFailed = false; // set by every recorded error
};

// Posts one module of the staged batch: composes and checks each source transaction and
// hands it whole to the run's destination (which sends it into MYOB inside one MYOB
// transaction, so that it arrives whole or not at all; or hands it to the matcher; or only
// counts it). Every failure drops what the transaction wrote, is counted once in the tally,
// shown in the module's grid row and marked on its staging rows, and the module goes on with
// the next transaction. A transaction MYOB holds because an earlier, interrupted run of the
// batch committed it is composed for the tally and sent nowhere.
class ModulePoster {
public:
    ModulePoster(StagingDatabase& staging, MYOBQuery& importQuery, JournalComposer& composer,
                 const AlreadyPostedDetection& posted, TransactionStatus& status, UserInterface& ui,
                 PostingDestination& destination, PostingTally& tally, RunControl control = {});

    // Posts the module table; its grid row is row, its distinct errors go to errors.
    void postModule(const QString& table, ProgressRow& row, ModuleErrorList& errors,
                    BatchPostingState& batch);

private:
    void postSummed();
    // One summed transaction from its first statement to its commit.
    void postSummedTransaction(const QString& item);
    // Composes, checks and hands on the lines of one side of a summed transaction; returns
    // whether any line was composed.
    bool postSide(JournalSide side, const SummedTransaction& transaction);

    void postPurchases();
    // The first row of a purchase: the previous one is done, this one begins.
    void beginPurchase(const QString& invoice);
    // One row of the purchase in hand.
    void composePurchaseRow(const QSqlRecord& record, const QString& invoice);
    // Sends the finished purchase in hand and commits it (or, one an earlier run committed,
    // settles it for the tally).
    void finishPurchase();

    // The transaction composed whole goes to the destination and counts as posted.
    void commit(const QString& key);
    // The transaction about to be committed and the module's transactions after it that may
    // be committed too, to be noted with one sync.
    QStringList keysToNote(const QString& key) const;
    void appendSummedAhead(QStringList& keys) const;
    void appendPurchasesAhead(QStringList& keys) const;
    // Marks the rows that no transaction can be formed from (no key or no date to group them
    // by); says so in the log when none of the module's rows is usable.
    void markRowsWithoutKey();
    // Whether journals can be checked against what MYOB holds: only tagged ones are found.
    bool checksJournals() const;
    // The transaction in hand was refused (outcome AlreadyInMYOB or Refused).
    void recordRefusal(TransactionOutcome outcome, const QString& message);
    void settle(const QString& key, TransactionOutcome outcome, const QString& message = {},
                const QStringList& advice = {});
    // Shows the error in the module's grid row; the batch fails.
    void showError(const QString& message, const QStringList& advice = {});
    // The module's counts in its grid row, as the tally has them.
    void showCounts();
    void dropOpenTransaction();

    StagingDatabase& staging_;
    MYOBQuery& importQuery_;
    JournalComposer& composer_;
    const AlreadyPostedDetection& posted_;
    TransactionStatus& status_;
    UserInterface& ui_;
    PostingDestination& destination_;
    PostingTally& tally_;
    RunControl control_;
    TransactionWalk walk_;

    // The module in hand.
    QString table_;
    ProgressRow* row_ = nullptr;
    ModuleErrorList* errors_ = nullptr;
    BatchPostingState* batch_ = nullptr;
    int progressCount_ = 0; // the progress bar's position
    QString currentKey_;
    // The transaction in hand is one an earlier run of the batch committed: it is composed
    // for the tally and sent nowhere.
    bool postedEarlier_ = false;
    // The purchase in hand, or a refused one whose later rows are passed over.
    QString purchase_;
    bool purchaseRefused_ = false;
    // The module's transactions (a summed module's items, or the purchase rows) and where
    // the posting is in them, for noting ahead.
    QStringList summedItems_;
    QList<QSqlRecord> purchaseRows_;
    qsizetype walkIndex_ = -1;
};

} // namespace tervano

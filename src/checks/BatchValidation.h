#pragma once

#include "catalogue/ModuleCatalogue.h"

#include <QString>
#include <QStringList>

namespace tervano {

class AlreadyPostedDetection;
struct Batch;
class JournalComposer;
class StagingDatabase;
class TransactionStatus;
class UserInterface;

// What the batch in hand carries: the staging tables loaded, in load order, and whether the
// last table stream had to be read a second time (0 or 1).
struct StagedBatch {
    QStringList loadedModules;
    StreamRead streamRetried = StreamRead::FirstAttempt;
};

// After a batch is posted, reads MYOB again and confirms transaction by transaction that what
// was posted is there. A transaction MYOB does not hold is marked "Transaction Invalid" with
// "Record not found in MYOB"; a "Transaction Invalid" mark written while posting stays as it
// is, so the posting error's message reaches the acknowledgement. Each line is composed as
// posting composes it, without writing anything, so that the record tags are those that
// posting wrote and a line that cannot be composed is marked with its error.
class BatchValidation {
public:
    BatchValidation(StagingDatabase& staging, AlreadyPostedDetection& posted,
                    JournalComposer& composer, TransactionStatus& status, UserInterface& ui);

    // batch: the batch file. standalone: started by
    // itself rather than by a posting run: the batch file is loaded into the staging tables
    // first and batch rebuilt, and the earliest dates are found again; otherwise batch is the
    // posted batch as the run loaded it. Errors while MYOB is read or a mark is written
    // reach the caller; an error while a transaction is tested becomes its mark.
    void validateBatch(const Batch& batchFile, bool standalone, StagedBatch& batch);

    static const QString kRecordNotFound; // "Record not found in MYOB"

private:
    void validatePurchases(const QString& table);
    void validateTransactions(const QString& table);
    void mark(const QString& table, const QString& message);
    void loadBatch(const Batch& batchFile, StagedBatch& batch);

    StagingDatabase& staging_;
    AlreadyPostedDetection& posted_;
    JournalComposer& composer_;
    TransactionStatus& status_;
    UserInterface& ui_;

    // The batch in hand.
    QString batchNumber_;
    StreamRead streamRetried_ = StreamRead::FirstAttempt;
    bool moduleMarked_ = false;
    QString currentKey_;
};

} // namespace tervano

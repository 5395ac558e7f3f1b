#include "posting/ModulePoster.h"

#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "checks/TransactionWalk.h"
#include "common/LinkError.h"
#include "common/PhaseTimes.h"
#include "common/UserInterface.h"
#include "journal/ImportChecks.h"
#include "journal/JournalComposer.h"
#include "myob/MYOBLink.h"
#include "posting/MatchRecorder.h"
#include "posting/PostingTally.h"
#include "staging/BatchRunRecord.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace tervano {

namespace {

const QString kRecordExists = QStringLiteral("Record exists in MYOB");
const QString kSupplierMissing =
    QStringLiteral("The Supplier for the Purchase Invoice does not exist in MYOB");

// How many transactions of a module are noted in the run record with one sync, ahead of
// their commits. A sync costs about as much as MYOB's own commit; notes ahead of a run that
// ends early name transactions MYOB does not hold, which the next run posts as usual.
constexpr qsizetype kNotesAhead = 128;

// Leaves a transaction that an earlier run of the same batch file committed: it is posted
// already, by this batch.
struct PostedByThisBatch {};

} // namespace

ModulePoster::ModulePoster(StagingDatabase& staging, MYOBLink& myob, JournalComposer& composer,
                           const AlreadyPostedDetection& posted, TransactionStatus& status,
                           UserInterface& ui, bool debugLogMode, BatchRunRecord* runRecord,
                           RunControl control, MatchRecorder* matchRecorder, PostingTally* tally,
                           bool preview)
    : staging_(staging), myob_(myob), composer_(composer), posted_(posted), status_(status),
      ui_(ui), debugLogMode_(debugLogMode), runRecord_(runRecord), control_(std::move(control)),
      matchRecorder_(matchRecorder), tally_(tally), preview_(preview),
      reconcileMode_(composer.ReconcileMode() || preview), walk_(composer, posted) {}

void ModulePoster::PostModule(const QString& table, ProgressRow& row, ModuleErrorList& errors,
                              BatchPostingState& batch) {
    table_ = table;
    row_ = &row;
    errors_ = &errors;
    batch_ = &batch;
    moduleHadError_ = false;
    moduleErrorCount_ = 0;
    progressCount_ = 0;
    currentKey_.clear();
    summedItems_.clear();
    purchaseRows_.clear();
    walkIndex_ = -1;
    notedAhead_.clear();
    myob_.importQuery().Close();
    // The module's staging reads and the marks of its failed transactions share one staging
    // transaction, committed when the module ends. None of it has to outlive a crash: a run
    // that takes the batch up again loads its staging rows afresh from the batch file, and
    // what reached MYOB is known from MYOB and the run record, never from the staging rows.
    const TransactionWalk::ModuleSession session(walk_, TransactionWalk::KeysPerRange,
                                                 kNotesAhead + 1);
    try {
        markRowsWithoutKey();
        if (ModuleNumber(table) == module::PurchaseInvoices) {
            postPurchases();
        } else {
            postSummed();
        }
    } catch (const LinkError& error) {
        // An error outside a transaction's own handling. Unlike a plain module end, a later
        // error of a module that already failed is recorded too, and whatever MYOB holds
        // open is rolled back, so nothing half-written is ever committed later.
        composer_.DiscardPurchase();
        if (matchRecorder_ != nullptr) {
            matchRecorder_->TransactionFailed();
        }
        RecordPostingError(error.message());
    }
    ui_.PumpEvents();
    row.processed = true;
    row.recordsProcessed = QString::number(progressCount_);
    ui_.PumpEvents();
}

bool ModulePoster::postSide(JournalSide side, const SummedTransaction& transaction) {
    const bool debit = side == JournalSide::Debit;
    const bool suppliers = ModuleNumber(table_) == module::Suppliers;
    if (debit) {
        ++progressCount_;
    }
    bool wrote = false;
    for (const QSqlRecord& record : walk_.Lines(table_, side, transaction)) {
        composer_.ComposeImportLine(record, side, batch_->batchNumber, table_,
                                    batch_->streamRetried);
        ui_.StepProgress(progressCount_);
        CheckNullParameters(myob_.importQuery());
        if (reconcileMode_) {
            if (preview_ && debit && !suppliers && walk_.IsPosted(table_, record)) {
                throw LinkError(kRecordExists);
            }
            // Supplier cards are no journal lines; nothing of a reconcile run reaches MYOB.
            if (!suppliers && matchRecorder_ != nullptr) {
                matchRecorder_->RecordJournalLine(myob_.importQuery());
            }
            if (!suppliers && tally_ != nullptr) {
                tally_->LineWritten(myob_.importQuery());
            }
            wrote = true;
            continue;
        }
        if (debit && !suppliers && walk_.IsPosted(table_, record)) {
            if (postedByThisBatch(transaction.item)) {
                throw PostedByThisBatch{};
            }
            throw LinkError(kRecordExists);
        }
        sendStatement();
        if (!suppliers && tally_ != nullptr) {
            tally_->LineWritten(myob_.importQuery());
        }
        wrote = true;
    }
    return wrote;
}

void ModulePoster::postSummed() {
    summedItems_ = walk_.Transactions(table_);
    const QStringList& items = summedItems_;
    row_->progressMaximum = static_cast<int>(items.size());
    for (qsizetype index = 0; index < items.size(); ++index) {
        const QString& item = items.at(index);
        walkIndex_ = index;
        control_.StopIfRequested(); // between two transactions: nothing of MYOB's is open
        currentKey_ = item;
        const int progressBefore = progressCount_;
        for (int attempt = 1;; ++attempt) {
            try {
                postSummedTransaction(item);
                break;
            } catch (const PostedByThisBatch&) {
                rollBackOpenTransaction();
                ++batch_->posted;
                break;
            } catch (const MYOBLockedError& error) {
                // Refused before the commit and rolled back: nothing of it is in MYOB, so it
                // is tried again from its first statement while the lock may clear.
                rollBackOpenTransaction();
                if (attempt >= control_.lockRetries.tries) {
                    RecordPostingError(error.message());
                    break;
                }
                control_.PauseAfterLock(attempt, ui_);
                progressCount_ = progressBefore;
            } catch (const LinkError& error) {
                if (matchRecorder_ != nullptr) {
                    matchRecorder_->TransactionFailed();
                }
                RecordPostingError(error.message());
                break;
            }
        }
    }
}

void ModulePoster::postSummedTransaction(const QString& item) {
    const bool suppliers = ModuleNumber(table_) == module::Suppliers;
    const SummedTransaction transaction = walk_.Open(table_, item);
    if (!reconcileMode_) {
        myob_.connection().BeginTrans();
    }
    bool wrote = postSide(JournalSide::Debit, transaction);
    if (!suppliers) {
        wrote = postSide(JournalSide::Credit, transaction) || wrote;
    }
    if (reconcileMode_) {
        if (matchRecorder_ != nullptr) {
            matchRecorder_->TransactionCompleted();
        }
        if (preview_ && wrote) {
            ++batch_->posted; // would be
        }
        if (tally_ != nullptr) {
            tally_->TransactionCommitted();
        }
    } else if (myob_.connection().InTransaction()) {
        if (wrote) {
            commit(item);
            ++batch_->posted;
        } else {
            myob_.connection().RollbackTrans();
        }
    }
}

void ModulePoster::sendStatement() {
    if (!statementSent_) {
        statementSent_ = true;
        NotePhase(QStringLiteral("first MYOB statement"));
    }
    myob_.importQuery().ExecSQL();
}

bool ModulePoster::postedByThisBatch(const QString& key) const {
    return runRecord_ != nullptr && runRecord_->PostedEarlier(table_, key);
}

void ModulePoster::commit(const QString& key) {
    if (runRecord_ != nullptr && !notedAhead_.contains(key)) {
        const QStringList keys = keysToNote(key);
        runRecord_->NotePostings(table_, keys);
        notedAhead_.unite(QSet<QString>(keys.cbegin(), keys.cend()));
    }
    myob_.connection().CommitTrans();
    if (tally_ != nullptr) {
        tally_->TransactionCommitted();
    }
}

QStringList ModulePoster::keysToNote(const QString& key) const {
    QStringList keys{key};
    try {
        if (ModuleNumber(table_) == module::PurchaseInvoices) {
            appendPurchasesAhead(keys);
        } else {
            appendSummedAhead(keys);
        }
    } catch (const LinkError&) {
        // A read ahead that fails is left to the transaction's own turn, where it is recorded.
    }
    return keys;
}

void ModulePoster::appendSummedAhead(QStringList& keys) const {
    if (walkIndex_ < 0 || walkIndex_ >= summedItems_.size() ||
        summedItems_.at(walkIndex_) != keys.first()) {
        return;
    }
    const qsizetype end = std::min(summedItems_.size(), walkIndex_ + kNotesAhead);
    for (qsizetype index = walkIndex_ + 1; index < end; ++index) {
        // One MYOB already holds is never noted: the next run would take it for its own.
        if (!walk_.FoundInMYOB(table_, summedItems_.at(index))) {
            keys.append(summedItems_.at(index));
        }
    }
}

void ModulePoster::appendPurchasesAhead(QStringList& keys) const {
    // The purchase is committed once the first row of the next one is in hand: the rows from
    // there on. A purchase any of whose rows MYOB holds is left out, cutover or not.
    QString invoice;
    bool found = false;
    for (qsizetype index = std::max<qsizetype>(walkIndex_, 0); index <= purchaseRows_.size();
         ++index) {
        const bool end = index == purchaseRows_.size();
        const QString next =
            end ? QString()
                : purchaseRows_.at(index).value(QStringLiteral("INVOICEBATCHNO")).toString();
        if (end || next != invoice) {
            if (!invoice.isEmpty() && !found && !keys.contains(invoice)) {
                keys.append(invoice);
            }
            if (end || keys.size() >= kNotesAhead) {
                return;
            }
            invoice = next;
            found = false;
        }
        found = found || posted_.IsAlreadyPosted(table_, purchaseRows_.at(index), QString(), true);
    }
}

void ModulePoster::markRowsWithoutKey() {
    const ModuleInfo* module = FindModule(table_);
    if (module == nullptr) {
        return;
    }
    const QString table = module->tableName();
    const QString key = module->keyFieldName();
    const bool dated = module->number != module::Suppliers;
    const QString noKey = key + QStringLiteral(" is null or trim(cast(") + key +
                          QStringLiteral(" as varchar(400))) = ''");
    const QString noDate = QStringLiteral("TRANSACTIONDATE is null");
    const auto markWhere = [&](const QString& condition, const QString& message) {
        StagingStatement update(staging_,
                                QStringLiteral("update ") + table +
                                    QStringLiteral(" set TRANSACTIONSTATUS=:STATUS, "
                                                   "TRANSACTIONMESSAGE=:MESSAGE\nwhere ") +
                                    condition);
        update.bindValue(QStringLiteral("STATUS"), status::TransactionInvalid);
        update.bindValue(QStringLiteral("MESSAGE"), StatusMessageText(message));
        update.execute();
        const int marked = update.numRowsAffected();
        if (marked <= 0) {
            return;
        }
        if (tally_ != nullptr) {
            tally_->RowsRefused(marked, message);
        }
        moduleHadError_ = true;
        moduleErrorCount_ += marked;
        batch_->refused += marked;
        row_->errorCount = QString::number(moduleErrorCount_);
        row_->lastError = QStringLiteral("Last Error: ") + message;
        errors_->add(message);
        row_->errorList = errors_->text();
        batch_->batchFailed = true;
    };
    // One scan counts the unusable rows; the marking updates, a scan each, run only when
    // there are some to mark.
    const QString unusable = dated ? noKey + QStringLiteral(" or ") + noDate : noKey;
    qlonglong rows = 0;
    qlonglong without = 0;
    {
        QSqlQuery counts =
            staging_.select(QStringLiteral("select count(*), sum(case when ") + unusable +
                            QStringLiteral(" then 1 else 0 end) from ") + table);
        if (counts.next()) {
            rows = counts.value(0).toLongLong();
            without = counts.value(1).toLongLong();
        }
    }
    if (without <= 0) {
        return;
    }
    if (dated) {
        markWhere(noDate + QStringLiteral(" and not (") + noKey + QLatin1Char(')'),
                  QStringLiteral("The row has no TRANSACTIONDATE, which its transaction is "
                                 "grouped by"));
    }
    markWhere(noKey,
              QStringLiteral("The row has no %1, which its transaction is grouped by").arg(key));
    if (rows == without && ui_.isBackground()) {
        ui_.AddToBackgroundLog(
            QStringLiteral("Batch No: %1: none of the %2 rows of %3 holds the key and date "
                           "a transaction is formed by; nothing of it was posted")
                .arg(batch_->batchNumber)
                .arg(rows)
                .arg(GetModuleCaption(table_)));
    }
}

void ModulePoster::finishPurchase(const QString& invoice) {
    if (!composer_.FinishPurchase()) {
        return;
    }
    if (reconcileMode_) {
        myob_.importQuery().ClearSQL();
        if (preview_) {
            ++batch_->posted; // would be
        }
        if (tally_ != nullptr) {
            tally_->PurchaseSent(composer_.purchase().finishedAmounts());
            tally_->TransactionCommitted();
        }
        return;
    }
    // The purchase is one statement: a try again from its first statement sends it again.
    for (int attempt = 1;; ++attempt) {
        try {
            sendStatement();
            break;
        } catch (const MYOBLockedError&) {
            rollBackOpenTransaction();
            if (attempt >= control_.lockRetries.tries) {
                throw;
            }
            control_.PauseAfterLock(attempt, ui_);
            myob_.connection().BeginTrans();
        }
    }
    // Noted once MYOB took the statement: a try refused for a lock rolled back the tally too.
    if (tally_ != nullptr) {
        tally_->PurchaseSent(composer_.purchase().finishedAmounts());
    }
    // The debug log records the statement at the commit, so it is cleared only after it.
    if (!debugLogMode_) {
        myob_.importQuery().ClearSQL();
    }
    commit(invoice);
    ++batch_->posted;
    if (debugLogMode_) {
        myob_.importQuery().ClearSQL();
    }
}

void ModulePoster::postPurchases() {
    myob_.importQuery().ClearSQL();
    composer_.DiscardPurchase();
    QString previousKey;
    purchaseRows_ = walk_.PurchaseRows(table_);
    const QList<QSqlRecord>& rows = purchaseRows_;
    row_->progressMaximum = static_cast<int>(rows.size());
    for (walkIndex_ = 0; walkIndex_ < rows.size(); ++walkIndex_) {
        const QSqlRecord& record = rows.at(walkIndex_);
        const QString invoice = record.value(QStringLiteral("INVOICEBATCHNO")).toString();
        if (tally_ != nullptr) {
            tally_->NotePurchaseDate(invoice.trimmed(),
                                     record.value(QStringLiteral("TRANSACTIONDATE")).toDate());
        }
        try {
            if (!posted_.IsOnOrAfterCutover(table_, record)) {
                continue;
            }
            if (!reconcileMode_ && !myob_.connection().InTransaction()) {
                control_.StopIfRequested();
                if (posted_.IsAlreadyPosted(table_, record, QString(), true)) {
                    ++progressCount_;
                    ui_.StepProgress(progressCount_);
                    if (postedByThisBatch(invoice)) {
                        ++batch_->posted;
                        continue;
                    }
                    currentKey_ = invoice;
                    throw LinkError(kRecordExists);
                }
                myob_.connection().BeginTrans();
            }
            if (invoice != previousKey && !previousKey.isEmpty()) {
                // The previous purchase is complete.
                try {
                    finishPurchase(previousKey);
                } catch (const LinkError& error) {
                    composer_.DiscardPurchase();
                    myob_.importQuery().ClearSQL();
                    previousKey.clear();
                    RecordPostingError(error.message());
                }
                // The previous purchase is committed or rolled back: a safe point.
                control_.StopIfRequested();
                if (!reconcileMode_) {
                    myob_.connection().BeginTrans();
                }
            }
            if (reconcileMode_ || myob_.connection().InTransaction()) {
                currentKey_ = invoice;
                composer_.ComposeImportLine(record, JournalSide::Debit, batch_->batchNumber, table_,
                                            batch_->streamRetried);
                if (reconcileMode_ && matchRecorder_ != nullptr) {
                    matchRecorder_->RecordPurchaseRow(record);
                }
                ++progressCount_;
                ui_.StepProgress(progressCount_);
                if (!posted_.SupplierCardExists(
                        record.value(QStringLiteral("SUPPLIER")).toString())) {
                    throw LinkError(kSupplierMissing);
                }
                if (posted_.IsAlreadyPosted(table_, record, QString(), true)) {
                    ++progressCount_;
                    if (postedByThisBatch(invoice)) {
                        throw PostedByThisBatch{};
                    }
                    throw LinkError(kRecordExists);
                }
                previousKey = invoice;
            }
        } catch (const PostedByThisBatch&) {
            composer_.DiscardPurchase();
            myob_.importQuery().ClearSQL();
            previousKey.clear();
            rollBackOpenTransaction();
            ++batch_->posted;
        } catch (const LinkError& error) {
            composer_.DiscardPurchase();
            myob_.importQuery().ClearSQL();
            previousKey.clear();
            RecordPostingError(error.message());
        }
    }
    if (myob_.connection().InTransaction()) {
        finishPurchase(previousKey);
    } else if (reconcileMode_ && !previousKey.isEmpty()) {
        finishPurchase(previousKey); // the last purchase composed: counted, nothing sent
    }
}

void ModulePoster::rollBackOpenTransaction() {
    if (tally_ != nullptr) {
        tally_->TransactionDropped();
    }
    if (!myob_.connection().InTransaction()) {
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

void ModulePoster::RecordPostingError(const QString& message) {
    if (tally_ != nullptr) {
        tally_->TransactionRefused(currentKey_, message);
    }
    moduleHadError_ = true;
    ++moduleErrorCount_;
    ++(message == kRecordExists ? batch_->alreadyInMYOB : batch_->refused);
    rollBackOpenTransaction();
    row_->errorCount = QString::number(moduleErrorCount_);
    row_->lastError = QStringLiteral("Last Error: ") + message;
    errors_->add(message);
    row_->errorList = errors_->text();
    ui_.PumpEvents();
    batch_->batchFailed = true;
    status_.WriteTransactionStatus(table_, currentKey_, false, message);
}

} // namespace tervano

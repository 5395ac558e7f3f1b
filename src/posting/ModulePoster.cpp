#include "posting/ModulePoster.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "checks/AlreadyPosted.h"
#include "checks/TransactionWalk.h"
#include "common/LinkError.h"
#include "common/UserInterface.h"
#include "journal/ImportChecks.h"
#include "journal/JournalComposer.h"
#include "myob/MYOBConnection.h"
#include "myob/MYOBQuery.h"
#include "posting/PostingDestination.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace tervano {

namespace {

// How many transactions of a module are noted in the run record with one sync, ahead of
// their commits. A sync costs about as much as MYOB's own commit; notes ahead of a run that
// ends early name transactions MYOB does not hold, which the next run posts as usual.
constexpr qsizetype kNotesAhead = 128;

// MYOB holds the transaction, and no earlier run of this batch committed it.
class AlreadyInMYOB : public LinkError {
public:
    AlreadyInMYOB() : LinkError(status::kRecordExistsInMYOB) {}
};

// The purchase's supplier has no card in MYOB.
class SupplierMissing : public LinkError {
public:
    SupplierMissing()
        : LinkError(
              QStringLiteral("The Supplier for the Purchase Invoice does not exist in MYOB")) {}
};

// How a refusal counts: a record MYOB held before, or a refusal of the link or of MYOB.
TransactionOutcome outcomeOf(const LinkError& error) {
    return dynamic_cast<const AlreadyInMYOB*>(&error) != nullptr ? TransactionOutcome::AlreadyInMYOB
                                                                 : TransactionOutcome::Refused;
}

// The transactions of a staged module dated before the cutover date, which posting leaves out
// without a word; supplier records have no date and are always posted.
int countBeforeCutover(const StagingDatabase& staging, const QString& table, const QDate& cutover) {
    const ModuleInfo* module = findModule(table);
    if (!cutover.isValid() || module == nullptr || module->number == module::kSuppliers) {
        return 0;
    }
    // The table and key names are the catalogue's own, never the batch file's.
    const QString key = module->keyFieldName();
    QSqlQuery query =
        staging.select(QStringLiteral("select count(*) from (select distinct ") + key +
                           QStringLiteral(", TRANSACTIONDATE from ") + module->tableName() +
                           QStringLiteral(" where TRANSACTIONDATE < :CUTOVER and ") + key +
                           QStringLiteral(" is not null)"),
                       {{QStringLiteral("CUTOVER"), cutover}});
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace

ModulePoster::ModulePoster(StagingDatabase& staging, MYOBQuery& importQuery,
                           JournalComposer& composer, const AlreadyPostedDetection& posted,
                           TransactionStatus& status, UserInterface& ui,
                           PostingDestination& destination, PostingTally& tally, RunControl control)
    : staging_(staging), importQuery_(importQuery), composer_(composer), posted_(posted),
      status_(status), ui_(ui), destination_(destination), tally_(tally),
      control_(std::move(control)), walk_(composer, posted) {}

void ModulePoster::postModule(const QString& table, ProgressRow& row, ModuleErrorList& errors,
                              BatchPostingState& batch) {
    table_ = table;
    row_ = &row;
    errors_ = &errors;
    batch_ = &batch;
    progressCount_ = 0;
    currentKey_.clear();
    postedEarlier_ = false;
    purchase_.clear();
    purchaseRefused_ = false;
    summedItems_.clear();
    purchaseRows_.clear();
    walkIndex_ = -1;
    tally_.beginModule(batch.batchNumber, table);
    tally_.setBeforeCutover(countBeforeCutover(staging_, table, batch.cutover));
    destination_.beginModule(table);
    importQuery_.close();
    // The module's staging reads and the marks of its failed transactions share one staging
    // transaction, committed when the module ends. None of it has to outlive a crash: a run
    // that takes the batch up again loads its staging rows afresh from the batch file, and
    // what reached MYOB is known from MYOB and the run record, never from the staging rows.
    const TransactionWalk::ModuleSession session(walk_, TransactionWalk::kKeysPerRange,
                                                 kNotesAhead + 1);
    try {
        markRowsWithoutKey();
        if (moduleNumber(table) == module::kPurchaseInvoices) {
            postPurchases();
        } else {
            postSummed();
        }
    } catch (const LinkError& error) {
        // An error outside a transaction's own handling. Unlike a plain module end, a later
        // error of a module that already failed is recorded too, and whatever MYOB holds
        // open is dropped, so nothing half-written is ever committed later.
        composer_.discardPurchase();
        recordRefusal(outcomeOf(error), error.message());
    }
    ui_.pumpEvents();
    row.processed = true;
    showCounts();
    ui_.pumpEvents();
}

bool ModulePoster::checksJournals() const {
    return composer_.recordTags() == RecordTags::Written;
}

bool ModulePoster::postSide(JournalSide side, const SummedTransaction& transaction) {
    const bool debit = side == JournalSide::Debit;
    const bool suppliers = moduleNumber(table_) == module::kSuppliers;
    if (debit) {
        ++progressCount_;
    }
    bool wrote = false;
    for (const QSqlRecord& record : walk_.sideRows(table_, side, transaction)) {
        composer_.composeImportLine(record, side, batch_->batchNumber, table_,
                                    batch_->streamRetried);
        ui_.stepProgress(progressCount_);
        checkNullParameters(importQuery_);
        if (debit && !suppliers && !postedEarlier_ && checksJournals() &&
            walk_.isPosted(table_, record)) {
            if (!destination_.postedEarlier(table_, transaction.item)) {
                throw AlreadyInMYOB();
            }
            // Committed by an earlier run of this batch: the rest is composed for the tally
            // only, and nothing of it goes anywhere.
            postedEarlier_ = true;
            destination_.drop();
        }
        if (!postedEarlier_) {
            destination_.send(importQuery_, !suppliers);
        }
        // Supplier cards are no journal lines.
        if (!suppliers) {
            tally_.lineWritten(importQuery_);
        }
        wrote = true;
    }
    return wrote;
}

void ModulePoster::postSummed() {
    summedItems_ = walk_.transactions(table_);
    const QStringList& items = summedItems_;
    row_->progressMaximum = static_cast<int>(items.size());
    for (qsizetype index = 0; index < items.size(); ++index) {
        const QString& item = items.at(index);
        walkIndex_ = index;
        control_.stopIfRequested(); // between two transactions: nothing of MYOB's is open
        currentKey_ = item;
        const int progressBefore = progressCount_;
        for (int attempt = 1;; ++attempt) {
            try {
                postSummedTransaction(item);
                break;
            } catch (const MYOBLockedError& error) {
                // Refused before the commit and rolled back: nothing of it is in MYOB, so it
                // is tried again from its first statement while the lock may clear.
                dropOpenTransaction();
                if (attempt >= control_.lockRetries.tries) {
                    recordRefusal(TransactionOutcome::Refused, error.message());
                    break;
                }
                control_.pauseAfterLock(attempt, ui_);
                progressCount_ = progressBefore;
            } catch (const LinkError& error) {
                recordRefusal(outcomeOf(error), error.message());
                break;
            }
        }
    }
}

void ModulePoster::postSummedTransaction(const QString& item) {
    const bool suppliers = moduleNumber(table_) == module::kSuppliers;
    const SummedTransaction transaction = walk_.open(table_, item);
    postedEarlier_ = false;
    destination_.begin();
    bool wrote = postSide(JournalSide::Debit, transaction);
    if (!suppliers) {
        wrote = postSide(JournalSide::Credit, transaction) || wrote;
    }
    if (postedEarlier_) {
        settle(item, TransactionOutcome::PostedEarlier);
    } else if (wrote) {
        commit(item);
    } else {
        dropOpenTransaction(); // every line before the cutover
    }
}

void ModulePoster::commit(const QString& key) {
    if (destination_.commit(table_, key, [this, &key] { return keysToNote(key); })) {
        settle(key, TransactionOutcome::Posted);
    } else {
        tally_.transactionDropped();
    }
}

void ModulePoster::postPurchases() {
    importQuery_.clearSql();
    composer_.discardPurchase();
    purchaseRows_ = walk_.purchaseRows(table_);
    const QList<QSqlRecord>& rows = purchaseRows_;
    row_->progressMaximum = static_cast<int>(rows.size());
    for (walkIndex_ = 0; walkIndex_ < rows.size(); ++walkIndex_) {
        const QSqlRecord& record = rows.at(walkIndex_);
        const QString invoice = record.value(column::kInvoiceBatchNo).toString();
        tally_.notePurchaseDate(invoice.trimmed(), record.value(column::kTransactionDate).toDate());
        if (!posted_.isOnOrAfterCutover(table_, record)) {
            continue;
        }
        try {
            if (invoice != purchase_) {
                beginPurchase(invoice);
            }
            if (purchaseRefused_) {
                // A purchase is refused whole: none of its rows goes alone.
                ++progressCount_;
                ui_.stepProgress(progressCount_);
                continue;
            }
            composePurchaseRow(record, invoice);
        } catch (const LinkError& error) {
            composer_.discardPurchase();
            importQuery_.clearSql();
            purchaseRefused_ = true;
            recordRefusal(outcomeOf(error), error.message());
        }
    }
    if (!purchase_.isEmpty() && !purchaseRefused_) {
        finishPurchase();
    }
}

void ModulePoster::beginPurchase(const QString& invoice) {
    if (!purchase_.isEmpty() && !purchaseRefused_) {
        try {
            finishPurchase();
        } catch (const LinkError& error) {
            composer_.discardPurchase();
            importQuery_.clearSql();
            recordRefusal(outcomeOf(error), error.message());
        }
    }
    // The previous purchase is committed or dropped: a safe point.
    control_.stopIfRequested();
    purchase_ = invoice;
    purchaseRefused_ = false;
    postedEarlier_ = false;
    currentKey_ = invoice;
    destination_.begin();
}

void ModulePoster::composePurchaseRow(const QSqlRecord& record, const QString& invoice) {
    composer_.composeImportLine(record, JournalSide::Debit, batch_->batchNumber, table_,
                                batch_->streamRetried);
    destination_.purchaseRow(record);
    ++progressCount_;
    ui_.stepProgress(progressCount_);
    if (!postedEarlier_ && posted_.isAlreadyPosted(table_, record, QString(), true)) {
        if (!destination_.postedEarlier(table_, invoice)) {
            throw AlreadyInMYOB();
        }
        // Committed by an earlier run of this batch: composed whole for the tally only.
        postedEarlier_ = true;
        destination_.drop();
    }
    if (!postedEarlier_ &&
        !posted_.supplierCardExists(record.value(column::kSupplier).toString())) {
        throw SupplierMissing();
    }
}

void ModulePoster::finishPurchase() {
    if (!composer_.finishPurchase()) {
        dropOpenTransaction();
        return;
    }
    if (postedEarlier_) {
        tally_.purchaseSent(composer_.purchase().finishedAmounts());
        importQuery_.clearSql();
        settle(purchase_, TransactionOutcome::PostedEarlier);
        return;
    }
    // MYOB cannot read a purchase statement with a line without an account: a run sends it
    // and MYOB refuses it in its own words, a preview says so in its own.
    if (destination_.saysWhatMYOBRefuses() &&
        composer_.purchase().finishedAmounts().hasLineWithoutAccount()) {
        throw LinkError(
            QStringLiteral("MYOB cannot read a purchase with a line that has no account"));
    }
    destination_.sendPurchase(importQuery_);
    // Noted once MYOB took the statement: a try refused for a lock dropped it.
    tally_.purchaseSent(composer_.purchase().finishedAmounts());
    commit(purchase_);
    // After the commit, which the debug log records.
    importQuery_.clearSql();
}

QStringList ModulePoster::keysToNote(const QString& key) const {
    QStringList keys{key};
    try {
        if (moduleNumber(table_) == module::kPurchaseInvoices) {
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
        if (!walk_.foundInMYOB(table_, summedItems_.at(index))) {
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
            end ? QString() : purchaseRows_.at(index).value(column::kInvoiceBatchNo).toString();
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
        found = found || posted_.isAlreadyPosted(table_, purchaseRows_.at(index), QString(), true);
    }
}

void ModulePoster::markRowsWithoutKey() {
    const ModuleInfo* module = findModule(table_);
    if (module == nullptr) {
        return;
    }
    const QString table = module->tableName();
    const QString key = module->keyFieldName();
    const bool dated = module->number != module::kSuppliers;
    const QString noKey = key + QStringLiteral(" is null or trim(cast(") + key +
                          QStringLiteral(" as varchar(400))) = ''");
    const QString noDate = QStringLiteral("TRANSACTIONDATE is null");
    const auto markWhere = [&](const QString& condition, const QString& message) {
        StagingStatement update(staging_,
                                QStringLiteral("update ") + table +
                                    QStringLiteral(" set TRANSACTIONSTATUS=:STATUS, "
                                                   "TRANSACTIONMESSAGE=:MESSAGE\nwhere ") +
                                    condition);
        update.bindValue(QStringLiteral("STATUS"), status::kTransactionInvalid);
        update.bindValue(QStringLiteral("MESSAGE"), statusMessageText(message));
        update.execute();
        const int marked = update.numRowsAffected();
        if (marked <= 0) {
            return;
        }
        tally_.rowsRefused(marked, message);
        showError(message);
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
        ui_.addToBackgroundLog(
            QStringLiteral("Batch No: %1: none of the %2 rows of %3 holds the key and date "
                           "a transaction is formed by; nothing of it was posted")
                .arg(batch_->batchNumber)
                .arg(rows)
                .arg(getModuleCaption(table_)));
    }
}

void ModulePoster::dropOpenTransaction() {
    tally_.transactionDropped();
    destination_.drop();
}

void ModulePoster::settle(const QString& key, TransactionOutcome outcome, const QString& message,
                          const QStringList& advice) {
    tally_.settle(key, outcome, message, advice);
    showCounts();
}

void ModulePoster::showCounts() {
    const ModuleTally& module = tally_.currentModule();
    row_->recordsProcessed = module.taken();
    row_->errorCount = module.errors();
}

void ModulePoster::showError(const QString& message, const QStringList& advice) {
    showCounts();
    row_->lastError = QStringLiteral("Last Error: ") + message;
    errors_->add(message);
    // What to do about it on lines of their own after it.
    for (const QString& text : advice) {
        errors_->add(text);
    }
    row_->errorList = errors_->text();
    batch_->batchFailed = true;
}

void ModulePoster::recordRefusal(TransactionOutcome outcome, const QString& message) {
    // People are told what to do beside the refusal; the staged status, which becomes the
    // ERP's acknowledgement, keeps the refusal's own text.
    const QStringList advice =
        outcome == TransactionOutcome::AlreadyInMYOB ? QStringList() : composer_.unmappedCodes();
    settle(currentKey_, outcome, message, advice);
    dropOpenTransaction();
    showError(message, advice);
    ui_.pumpEvents();
    status_.writeTransactionStatus(table_, currentKey_, false, message);
}

} // namespace tervano

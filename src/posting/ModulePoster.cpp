#include "posting/ModulePoster.h"

#include "app/UserInterface.h"
#include "app/myob/MYOBLink.h"
#include "checks/AlreadyPosted.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "journal/ImportChecks.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleCatalogue.h"
#include "journal/ModuleSums.h"
#include "journal/TransactionKeys.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tervano {

namespace {

const QString kSuppliers = QStringLiteral("FINANCIALSUPPLIERS");
const QString kPurchaseInvoices = QStringLiteral("FINANCIALPURCHASEINVOICES");
const QString kRecordExists = QStringLiteral("Record exists in MYOB");
const QString kSupplierMissing =
    QStringLiteral("The Supplier for the Purchase Invoice does not exist in MYOB");

QSqlQuery runSelect(const StagingDatabase& staging, const StagingSelect& select) {
    return staging.select(select.text(), select.parameters);
}

} // namespace

ModulePoster::ModulePoster(StagingDatabase& staging, MYOBLink& myob, JournalComposer& composer,
                           const AlreadyPostedDetection& posted, TransactionStatus& status,
                           UserInterface& ui, const DateText& dates, bool debugLogMode)
    : staging_(staging), myob_(myob), composer_(composer), posted_(posted), status_(status),
      ui_(ui), dates_(dates), debugLogMode_(debugLogMode) {}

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
    myob_.importQuery().Close();
    try {
        if (table.compare(kPurchaseInvoices, Qt::CaseInsensitive) == 0) {
            postPurchases();
        } else {
            postSummed();
        }
    } catch (const LinkError& error) {
        // An error outside a transaction's own handling. Unlike a plain module end, a later
        // error of a module that already failed is recorded too, and whatever MYOB holds
        // open is rolled back, so nothing half-written is ever committed later.
        composer_.DiscardPurchase();
        RecordPostingError(error.message());
    }
    ui_.PumpEvents();
    row.processed = true;
    row.recordsProcessed = QString::number(progressCount_);
    ui_.PumpEvents();
}

bool ModulePoster::postSide(const QString& side, const QString& key, const QDate& date) {
    const bool debit = side == QLatin1String("D");
    const StagingSelect select = debit ? sums::DebitSumsStatement(table_, key, date)
                                       : sums::CreditSumsStatement(table_, key, date);
    if (select.isEmpty()) {
        return false;
    }
    const bool suppliers = table_.compare(kSuppliers, Qt::CaseInsensitive) == 0;
    QSqlQuery rows = runSelect(staging_, select);
    if (debit) {
        ++progressCount_;
    }
    bool wrote = false;
    while (rows.next()) {
        const QSqlRecord record = rows.record();
        if (!posted_.IsOnOrAfterCutover(table_, record)) {
            continue;
        }
        composer_.ComposeImportLine(record, side, batch_->batchNumber, table_,
                                    batch_->streamRetried);
        ui_.StepProgress(progressCount_);
        CheckNullParameters(myob_.importQuery());
        if (debit && !suppliers &&
            (posted_.IsAlreadyPosted(table_, record, composer_.GetRecordTag(true), true) ||
             posted_.IsAlreadyPosted(table_, record, composer_.GetRecordTag(false), false))) {
            throw LinkError(kRecordExists);
        }
        myob_.importQuery().ExecSQL();
        wrote = true;
    }
    return wrote;
}

void ModulePoster::postSummed() {
    const bool suppliers = table_.compare(kSuppliers, Qt::CaseInsensitive) == 0;
    const QStringList items = GetTransactionKeys(staging_, table_, dates_);
    for (const QString& item : items) {
        try {
            currentKey_ = item;
            const TransactionKey key = SplitTransactionItem(item);
            const QDate date = dates_.parse(key.dateText);
            if (!suppliers) {
                composer_.OpenRecordIdSums(table_, key.key, date);
            }
            myob_.connection().BeginTrans();
            bool wrote = postSide(QStringLiteral("D"), key.key, date);
            if (!suppliers) {
                wrote = postSide(QStringLiteral("C"), key.key, date) || wrote;
            }
            if (myob_.connection().InTransaction()) {
                if (wrote) {
                    myob_.connection().CommitTrans();
                } else {
                    myob_.connection().RollbackTrans();
                }
            }
        } catch (const LinkError& error) {
            RecordPostingError(error.message());
        }
    }
}

void ModulePoster::finishPurchase() {
    if (!composer_.FinishPurchase()) {
        return;
    }
    myob_.importQuery().ExecSQL();
    // The debug log records the statement at the commit, so it is cleared only after it.
    if (!debugLogMode_) {
        myob_.importQuery().ClearSQL();
    }
    myob_.connection().CommitTrans();
    if (debugLogMode_) {
        myob_.importQuery().ClearSQL();
    }
}

void ModulePoster::postPurchases() {
    myob_.importQuery().ClearSQL();
    composer_.DiscardPurchase();
    QSqlQuery rows = runSelect(staging_, sums::TransactionListStatement(table_));
    QString previousKey;
    while (rows.next()) {
        const QSqlRecord record = rows.record();
        const QString invoice = record.value(QStringLiteral("INVOICEBATCHNO")).toString();
        try {
            if (!posted_.IsOnOrAfterCutover(table_, record)) {
                continue;
            }
            if (!myob_.connection().InTransaction()) {
                if (posted_.IsAlreadyPosted(table_, record, QString(), true)) {
                    ++progressCount_;
                    ui_.StepProgress(progressCount_);
                    currentKey_ = invoice;
                    throw LinkError(kRecordExists);
                }
                myob_.connection().BeginTrans();
            }
            if (invoice != previousKey && !previousKey.isEmpty()) {
                // The previous purchase is complete.
                try {
                    finishPurchase();
                } catch (const LinkError& error) {
                    composer_.DiscardPurchase();
                    myob_.importQuery().ClearSQL();
                    previousKey.clear();
                    RecordPostingError(error.message());
                }
                myob_.connection().BeginTrans();
            }
            if (myob_.connection().InTransaction()) {
                currentKey_ = invoice;
                composer_.ComposeImportLine(record, QStringLiteral("D"), batch_->batchNumber,
                                            table_, batch_->streamRetried);
                ++progressCount_;
                ui_.StepProgress(progressCount_);
                if (!posted_.SupplierCardExists(
                        record.value(QStringLiteral("SUPPLIER")).toString())) {
                    throw LinkError(kSupplierMissing);
                }
                if (posted_.IsAlreadyPosted(table_, record, QString(), true)) {
                    ++progressCount_;
                    throw LinkError(kRecordExists);
                }
                previousKey = invoice;
            }
        } catch (const LinkError& error) {
            composer_.DiscardPurchase();
            myob_.importQuery().ClearSQL();
            previousKey.clear();
            RecordPostingError(error.message());
        }
    }
    if (myob_.connection().InTransaction()) {
        finishPurchase();
    }
}

void ModulePoster::rollBackOpenTransaction() {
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
    moduleHadError_ = true;
    ++moduleErrorCount_;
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

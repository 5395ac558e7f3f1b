#include "checks/BatchValidation.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "checks/AlreadyPosted.h"
#include "checks/TransactionWalk.h"
#include "common/ForwardingUserInterface.h"
#include "common/LinkError.h"
#include "common/ScopedProgress.h"
#include "intake/BatchFile.h"
#include "intake/BatchLoader.h"
#include "journal/JournalComposer.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QFileInfo>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>

namespace tervano {

const QString BatchValidation::kRecordNotFound = QStringLiteral("Record not found in MYOB");

namespace {

// The user interface a validation loads a batch file with. Loading for a posting run offers
// to delete a batch file that cannot be read; a validation reports what it could not read
// (the error's text and "error with Batch No: ...", the background text of that offer) as
// an error, and never deletes the file.
class ReportOnlyUserInterface final : public ForwardingUserInterface {
public:
    using ForwardingUserInterface::ForwardingUserInterface;

    bool askYesNo(const QString& question, const QString& backgroundText) override {
        next().showError(backgroundText.isEmpty() ? question : backgroundText);
        return false;
    }
};

// A mark that could not be written: it ends the run instead of becoming a mark itself.
class MarkNotWritten : public LinkError {
public:
    using LinkError::LinkError;
};

QString errorText(const std::exception& error) {
    if (const auto* linkError = dynamic_cast<const LinkError*>(&error)) {
        return linkError->message();
    }
    return QString::fromUtf8(error.what());
}

} // namespace

BatchValidation::BatchValidation(StagingDatabase& staging, AlreadyPostedDetection& posted,
                                 JournalComposer& composer, TransactionStatus& status,
                                 UserInterface& ui)
    : staging_(staging), posted_(posted), composer_(composer), status_(status), ui_(ui) {}

void BatchValidation::loadBatch(const Batch& batchFile, StagedBatch& batch) {
    ReportOnlyUserInterface reportOnly(ui_);
    BatchLoader loader(staging_, reportOnly);
    // A batch file that cannot be read has been reported; the load then empties the staging
    // tables and the validation finds nothing to test.
    loader.loadBatchFile(batchFile);
    batch.loadedModules = loader.loadBatchTables(batchFile);
    batch.streamRetried = loader.streamRetried();
}

void BatchValidation::validateBatch(const Batch& batchFile, bool standalone, StagedBatch& batch) {
    batchNumber_ = batchFile.number;
    if (standalone) {
        loadBatch(batchFile, batch);
    }
    streamRetried_ = batch.streamRetried;

    {
        const ScopedProgress progress(ui_, QStringLiteral("Loading post validation data..."));
        if (standalone) {
            posted_.findEarliestDates(batch.loadedModules);
        }
        posted_.readPostedPurchases();
        posted_.readPostedJournals();
    }
    posted_.readSupplierIndexes(ui_);

    if (batch.loadedModules.isEmpty()) {
        return;
    }
    const ScopedProgress progress(ui_, QStringLiteral("Validating : ") +
                                           getModuleCaption(batch.loadedModules.first()));
    for (const QString& table : std::as_const(batch.loadedModules)) {
        ui_.setProgressCaption(QStringLiteral("Validating : ") + getModuleCaption(table), true);
        moduleMarked_ = false;
        // A key in hand names a transaction of its own module only.
        currentKey_.clear();
        try {
            if (moduleNumber(table) == module::kPurchaseInvoices) {
                validatePurchases(table);
            } else {
                validateTransactions(table);
            }
        } catch (const MarkNotWritten&) {
            throw;
        } catch (const std::exception& error) {
            // With no transaction of the module in hand there is nothing to mark, and an
            // error that cannot be recorded must not pass unseen.
            if (currentKey_.isEmpty()) {
                throw;
            }
            if (!moduleMarked_) {
                mark(table, errorText(error));
            }
        }
    }
    composer_.discardPurchase();
}

void BatchValidation::mark(const QString& table, const QString& message) {
    try {
        status_.writeTransactionStatus(table, currentKey_, true, message);
    } catch (const LinkError& error) {
        throw MarkNotWritten(error.message());
    }
    moduleMarked_ = true;
}

void BatchValidation::validatePurchases(const QString& table) {
    TransactionWalk walk(composer_, posted_);
    const TransactionWalk::ModuleSession session(walk);
    const QList<QSqlRecord> rows = walk.purchaseRows(table);
    composer_.discardPurchase();
    QString purchase;
    for (const QSqlRecord& row : rows) {
        if (!posted_.isOnOrAfterCutover(table, row)) {
            continue;
        }
        currentKey_ = row.value(column::kInvoiceBatchNo).toString();
        if (currentKey_ != purchase) {
            // Each purchase is composed from an empty statement, as posting does.
            composer_.discardPurchase();
            purchase = currentKey_;
        }
        try {
            composer_.composeImportLine(row, JournalSide::Debit, batchNumber_, table,
                                        streamRetried_);
            if (!posted_.isAlreadyPosted(table, row, QString(), true)) {
                throw LinkError(kRecordNotFound);
            }
        } catch (const MarkNotWritten&) {
            throw;
        } catch (const std::exception& error) {
            mark(table, errorText(error));
        }
    }
    composer_.discardPurchase();
}

void BatchValidation::validateTransactions(const QString& table) {
    if (!findModule(table)) {
        return;
    }
    const bool suppliers = moduleNumber(table) == module::kSuppliers;
    TransactionWalk walk(composer_, posted_);
    // The module's reads and marks in one staging transaction (see ModulePoster::PostModule).
    const TransactionWalk::ModuleSession session(walk);
    for (const QString& item : walk.transactions(table)) {
        currentKey_ = item;
        try {
            // Opening the transaction reads the same record tags that posting wrote.
            const SummedTransaction transaction = walk.open(table, item);
            for (const QSqlRecord& row : walk.sideRows(table, JournalSide::Debit, transaction)) {
                composer_.composeImportLine(row, JournalSide::Debit, batchNumber_, table,
                                            streamRetried_);
                if (!suppliers && !walk.isPosted(table, row)) {
                    throw LinkError(kRecordNotFound);
                }
            }
            for (const QSqlRecord& row : walk.sideRows(table, JournalSide::Credit, transaction)) {
                composer_.composeImportLine(row, JournalSide::Credit, batchNumber_, table,
                                            streamRetried_);
            }
        } catch (const MarkNotWritten&) {
            throw;
        } catch (const std::exception& error) {
            mark(table, errorText(error));
        }
    }
}

} // namespace tervano

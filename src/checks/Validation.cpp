#include "checks/Validation.h"

#include "app/UserInterface.h"
#include "checks/AlreadyPosted.h"
#include "common/LinkError.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleCatalogue.h"
#include "journal/ModuleSums.h"
#include "journal/TransactionKeys.h"
#include "staging/BatchFile.h"
#include "staging/BatchLoader.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QFileInfo>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>

namespace tervano {

const QString BatchValidation::RecordNotFound = QStringLiteral("Record not found in MYOB");

namespace {

const QString kDebit = QStringLiteral("D");
const QString kCredit = QStringLiteral("C");

// The rows of a staging select, read whole before anything is composed or marked, so that
// no cursor stays open while marks are written.
QList<QSqlRecord> readRows(const StagingDatabase& staging, const StagingSelect& statement) {
    QList<QSqlRecord> rows;
    if (statement.isEmpty()) {
        return rows;
    }
    QSqlQuery query = staging.select(statement.text(), statement.parameters);
    while (query.next()) {
        rows.append(query.record());
    }
    return rows;
}

// Hides the progress window however the step is left.
struct ProgressHider {
    UserInterface& ui;
    ~ProgressHider() { ui.HideProgress(); }
};

// The user interface a validation loads a batch file with. Loading for a posting run offers
// to delete a batch file that cannot be read; a validation reports what it could not read
// (the error's text and "error with Batch No: ...", the background text of that offer) as
// an error, and never deletes the file.
class ReportOnlyUserInterface final : public UserInterface {
public:
    explicit ReportOnlyUserInterface(UserInterface& ui) : ui_(ui) {}

    void ShowInformation(const QString& text) override { ui_.ShowInformation(text); }
    void ShowError(const QString& text) override { ui_.ShowError(text); }
    bool AskYesNo(const QString& question, const QString& backgroundText) override {
        ui_.ShowError(backgroundText.isEmpty() ? question : backgroundText);
        return false;
    }
    void AddToBackgroundLog(const QString& text) override { ui_.AddToBackgroundLog(text); }
    void ShowProgress(const QString& caption, int maximum, bool cancellable) override {
        ui_.ShowProgress(caption, maximum, cancellable);
    }
    void ShowWait(const QString& caption) override { ui_.ShowWait(caption); }
    bool StepProgress(int position) override { return ui_.StepProgress(position); }
    void SetProgressCaption(const QString& caption, bool withHint) override {
        ui_.SetProgressCaption(caption, withHint);
    }
    void HideProgress() override { ui_.HideProgress(); }
    void PumpEvents() override { ui_.PumpEvents(); }
    void ShowSettingsTab() override { ui_.ShowSettingsTab(); }
    void RequestQuit() override { ui_.RequestQuit(); }
    bool isBackground() const override { return ui_.isBackground(); }

private:
    UserInterface& ui_;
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

void BatchValidation::loadBatch(const QString& batchPath, StagedBatch& batch) {
    const QFileInfo file(batchPath);
    ReportOnlyUserInterface reportOnly(ui_);
    BatchLoader loader(staging_, reportOnly, file.absolutePath());
    // A batch file that cannot be read has been reported; the load then empties the staging
    // tables and the validation finds nothing to test.
    loader.LoadBatchFile(batchPath);
    batch.loadedModules = loader.LoadBatchTables(file.fileName());
    batch.streamRetried = loader.StreamRetried();
}

void BatchValidation::ValidateBatch(const QString& batchPath, bool standalone, StagedBatch& batch) {
    // From the file's name: a folder of the path may hold an underscore too.
    batchNumber_ = GetBatchNumber(QFileInfo(batchPath).fileName());
    if (standalone) {
        loadBatch(batchPath, batch);
    }
    streamRetried_ = batch.streamRetried;

    {
        ui_.ShowWait(QStringLiteral("Loading post validation data..."));
        const ProgressHider hider{ui_};
        if (standalone) {
            posted_.FindEarliestDates(batch.loadedModules);
        }
        posted_.ReadPostedPurchases();
        posted_.ReadPostedJournals();
    }
    posted_.ReadSupplierIndexes(ui_);

    if (batch.loadedModules.isEmpty()) {
        return;
    }
    ui_.ShowWait(QStringLiteral("Validating : ") + GetModuleCaption(batch.loadedModules.first()));
    const ProgressHider hider{ui_};
    for (const QString& table : std::as_const(batch.loadedModules)) {
        ui_.SetProgressCaption(QStringLiteral("Validating : ") + GetModuleCaption(table), true);
        moduleMarked_ = false;
        // A key in hand names a transaction of its own module only.
        currentKey_.clear();
        try {
            if (ModuleNumber(table) == module::PurchaseInvoices) {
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
    composer_.DiscardPurchase();
}

void BatchValidation::mark(const QString& table, const QString& message) {
    try {
        status_.WriteTransactionStatus(table, currentKey_, true, message);
    } catch (const LinkError& error) {
        throw MarkNotWritten(error.message());
    }
    moduleMarked_ = true;
}

void BatchValidation::validatePurchases(const QString& table) {
    const QList<QSqlRecord> rows = readRows(staging_, sums::TransactionListStatement(table));
    composer_.DiscardPurchase();
    QString purchase;
    for (const QSqlRecord& row : rows) {
        if (!posted_.IsOnOrAfterCutover(table, row)) {
            continue;
        }
        currentKey_ = row.value(QStringLiteral("INVOICEBATCHNO")).toString();
        if (currentKey_ != purchase) {
            // Each purchase is composed from an empty statement, as posting does.
            composer_.DiscardPurchase();
            purchase = currentKey_;
        }
        try {
            composer_.ComposeImportLine(row, kDebit, batchNumber_, table, streamRetried_);
            if (!posted_.IsAlreadyPosted(table, row, QString(), true)) {
                throw LinkError(RecordNotFound);
            }
        } catch (const MarkNotWritten&) {
            throw;
        } catch (const std::exception& error) {
            mark(table, errorText(error));
        }
    }
    composer_.DiscardPurchase();
}

void BatchValidation::validateTransactions(const QString& table) {
    const ModuleInfo* module = FindModule(table);
    if (!module) {
        return;
    }
    const bool suppliers = module->number == module::Suppliers;
    const DateText& dates = posted_.dates();
    const QStringList items = GetTransactionKeys(staging_, module->tableName(), dates);
    for (const QString& item : items) {
        currentKey_ = item;
        try {
            const TransactionKey key = SplitTransactionItem(item);
            const QDate date = dates.parse(key.dateText);
            if (!suppliers) {
                // The same record tags that posting wrote into the memos.
                composer_.OpenRecordIdSums(table, key.key, date);
            }
            const QList<QSqlRecord> debits =
                readRows(staging_, sums::DebitSumsStatement(table, key.key, date));
            for (const QSqlRecord& row : debits) {
                if (!posted_.IsOnOrAfterCutover(table, row)) {
                    continue;
                }
                composer_.ComposeImportLine(row, kDebit, batchNumber_, table, streamRetried_);
                if (!suppliers &&
                    !posted_.IsAlreadyPosted(table, row, composer_.GetRecordTag(true), true) &&
                    !posted_.IsAlreadyPosted(table, row, composer_.GetRecordTag(false), false)) {
                    throw LinkError(RecordNotFound);
                }
            }
            if (suppliers) {
                continue;
            }
            const QList<QSqlRecord> credits =
                readRows(staging_, sums::CreditSumsStatement(table, key.key, date));
            for (const QSqlRecord& row : credits) {
                if (posted_.IsOnOrAfterCutover(table, row)) {
                    composer_.ComposeImportLine(row, kCredit, batchNumber_, table, streamRetried_);
                }
            }
        } catch (const MarkNotWritten&) {
            throw;
        } catch (const std::exception& error) {
            mark(table, errorText(error));
        }
    }
}

} // namespace tervano

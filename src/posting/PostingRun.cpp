/*
 * Drives one posting run over the pending batch files, or over a single file when reconciling.
 * ProcessPendingBatches calls StartRun to open the links and check tax code accounts and mapping.
 * It then calls RunBatch for each file in turn and finishes through EndRun, which refreshes the
 * pending count, sets Process and records the run time. RunBatch loads the file into the staging
 * database, reads what MYOB already holds and checks supplier cards. It posts each module through
 * ModulePoster into its row of the shared ProgressGrid, then validates the batch and, outside
 * reconciliation, disposes of it.
 */
#include "posting/PostingRun.h"

#include "app/LinkSession.h"
#include "app/UserInterface.h"
#include "checks/AlreadyPosted.h"
#include "checks/CardChecks.h"
#include "checks/TaxCodeChecks.h"
#include "checks/Validation.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleCatalogue.h"
#include "posting/ModulePoster.h"
#include "staging/BatchDisposition.h"
#include "staging/BatchFile.h"
#include "staging/BatchLoader.h"
#include "staging/PendingQueue.h"
#include "staging/TransactionStatus.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tervano {

PostingRun::PostingRun(LinkSession& session) : session_(session) {}

bool PostingRun::StartRun() {
    UserInterface& ui = session_.ui();
    if (!session_.OpenLinks()) {
        return false;
    }
    // Process is disabled only once the links are open; a failed open leaves it until
    // ProcessPendingBatches refreshes it.
    processEnabled_ = false;
    if (ui.isBackground()) {
        QDir(session_.linkFolder()).mkpath(QStringLiteral("Background_Logs"));
        ui.AddToBackgroundLog(QStringLiteral("Started processing at: ") +
                              DateText().renderDateTime(QDateTime::currentDateTime()));
    }
    // Both tax code checks report trouble by returning true; either stops the run before any batch
    // is touched.
    if (CheckTaxCodeAccounts(session_.myob().connection(), ui)) {
        return false;
    }
    if (CheckTaxCodeMapping(session_.mapping().taxCodes(), ui)) {
        return false;
    }
    return true;
}

void PostingRun::ProcessPendingBatches(bool reconcileMode, const QString& filePath) {
    reconcileMode_ = reconcileMode;
    UserInterface& ui = session_.ui();
    bool started = false;
    try {
        // A LinkError while starting is shown and leaves started false, so it ends like a failed
        // check.
        started = StartRun();
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
    }
    if (!started) {
        // Re-enabled at once: a stopped run leaves nothing that "Process" must wait for.
        session_.UpdatePendingCount();
        processEnabled_ = session_.pendingCount().processEnabled;
        return;
    }
    bool completed = true;
    try {
        // The grid is cleared once per run; each batch appends its module rows after those of
        // earlier batches.
        grid_.clear();
        QString pendingFolder;
        QStringList files;
        if (reconcileMode) {
            const QFileInfo file(filePath);
            // The file's own folder serves as the pending folder, with a trailing separator since
            // folder and file name are later joined by plain concatenation.
            pendingFolder = WithTrailingSeparator(file.absolutePath());
            files = QStringList{file.fileName()};
        } else {
            pendingFolder = session_.settings().InPath();
            files = PendingQueue(pendingFolder).PendingFiles();
        }
        for (const QString& fileName : std::as_const(files)) {
            // A false from RunBatch (a card check that asked to quit) skips the remaining files
            // and marks the run incomplete.
            if (!RunBatch(pendingFolder, fileName)) {
                completed = false;
                break;
            }
        }
    } catch (const BatchLoadAbandoned&) {
        completed = false; // reported by the loader already
    } catch (const LinkError& error) {
        completed = false;
        ui.ShowError(error.message());
    }
    // Reached after a full run and after one stopped by RunBatch, BatchLoadAbandoned or a
    // LinkError, so the pending count and Process are refreshed in each of these cases.
    EndRun(completed);
}

bool PostingRun::RunBatch(const QString& pendingFolder, const QString& fileName) {
    UserInterface& ui = session_.ui();
    const PendingQueue queue(pendingFolder);
    if (queue.SkipBatchInHistory(fileName, reconcileMode_, ui)) {
        return true;
    }
    StagingDatabase& staging = session_.stagingDatabase();
    const QString batchNumber = GetBatchNumber(fileName);
    BatchLoader loader(staging, ui, pendingFolder, reconcileMode_);
    loader.RecordBatchFile(fileName);
    BatchPostingState batch;
    batch.batchNumber = batchNumber;
    batch.cutover = session_.settings().Cutover();
    if (ui.isBackground()) {
        ui.AddToBackgroundLog(QStringLiteral("Processing Batch No: ") + batchNumber);
    }
    if (!loader.LoadBatchFile(pendingFolder + fileName)) {
        // Reported by the loader (with the offer to delete it). A batch that could not be
        // read is neither posted nor acknowledged: acknowledging it as succeeded would tell
        // the ERP that transactions nobody read had reached MYOB. It stays pending unless
        // the user deleted it.
        return true;
    }
    const QStringList loadedModules = loader.LoadBatchTables(fileName);
    batch.streamRetried = loader.StreamRetried();
    // One error list per loaded module, matched to loadedModules by index.
    QList<ModuleErrorList> moduleErrors(loadedModules.size());

    const DateText dates;
    AlreadyPostedDetection posted(staging, session_.myob().connection(), dates, batch.cutover,
                                  session_.supplierIndexes());
    ui.ShowWait(QStringLiteral("Loading pre validation data..."));
    try {
        posted.FindEarliestDates(loadedModules);
        posted.ReadPostedPurchases();
        posted.ReadPostedJournals();
    } catch (...) {
        ui.HideProgress();
        throw;
    }
    ui.HideProgress();

    // Module i of this batch is row gridRowBase + i: after an earlier batch of two modules, this
    // batch's first module is row 2.
    const int gridRowBase = grid_.rowCount();
    for (const QString& table : loadedModules) {
        grid_.appendModule(GetModuleCaption(table), batchNumber);
    }
    ui.PumpEvents();

    ui.ShowWait(QStringLiteral("Checking MYOB Cards..."));
    // The duplicate supplier check runs only if the first check passes; either failure asks the
    // interface to quit and ends the run.
    if (CheckSuppliersAreCustomers(staging, session_.myob().connection(), ui) ||
        CheckDuplicateSuppliers(staging, session_.myob().connection(), ui)) {
        ui.HideProgress();
        ui.RequestQuit();
        return false;
    }
    ui.HideProgress();
    posted.ReadSupplierIndexes(ui);

    // The composer looks up supplier card IDs through posted by reference, so posted must outlive
    // composer and poster in this call.
    JournalComposer composer(
        staging, session_.myob().importQuery(),
        session_.mapping().resolver(session_.settings().UseJobNo()), session_.myob().MYOBEdition(),
        reconcileMode_,
        [&posted](const QString& supplier) { return posted.GetSupplierCardID(supplier); }, dates);
    TransactionStatus status(staging, dates);
    ModulePoster poster(staging, session_.myob(), composer, posted, status, ui, dates,
                        session_.modes().DebugLogMode);
    for (qsizetype i = 0; i < loadedModules.size(); ++i) {
        // Modules are posted in loaded order, each with its own row and error list, all sharing
        // batch, which collects batch-wide state such as batchFailed.
        poster.PostModule(loadedModules.at(i), grid_.row(gridRowBase + static_cast<int>(i)),
                          moduleErrors[i], batch);
    }

    StagedBatch staged{loadedModules, batch.streamRetried};
    // Validation runs in reconciliation too; only disposal is skipped there, so the file stays
    // where it is.
    BatchValidation(staging, posted, composer, status, ui)
        .ValidateBatch(pendingFolder + fileName, false, staged);
    if (!reconcileMode_) {
        BatchDisposition(staging, session_.settings().InPath(), session_.settings().OutPath())
            .DisposeBatch(batchNumber, GetBatchPrefix(fileName), batch.batchFailed);
    }
    return true;
}

void PostingRun::EndRun(bool completed) {
    UserInterface& ui = session_.ui();
    // Completion is announced only for full runs that are not reconciliations.
    if (!reconcileMode_ && completed) {
        if (ui.isBackground()) {
            // StartRun logs the start and RunBatch each batch it does not skip, so a single entry
            // is taken to mean no batch was processed.
            if (session_.backgroundLog().entries().size() == 1) {
                ui.AddToBackgroundLog(QStringLiteral("No accounting batch files were processed"));
            }
            ui.AddToBackgroundLog(QStringLiteral("Processing Completed at: ") +
                                  DateText().renderDateTime(QDateTime::currentDateTime()));
        } else {
            ui.ShowInformation(QStringLiteral("Processing Completed"));
        }
    }
    session_.UpdatePendingCount();
    processEnabled_ = session_.pendingCount().processEnabled;
    try {
        // A failure to record the last run time is shown without undoing the refreshed pending
        // count and Process state.
        session_.settings().SetLastRun();
    } catch (const LinkError& error) {
        ui.ShowError(error.message());
    }
}

} // namespace tervano

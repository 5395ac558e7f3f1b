#include "posting/BatchPosting.h"

#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "checks/CardChecks.h"
#include "checks/Validation.h"
#include "common/DateText.h"
#include "common/UserInterface.h"
#include "journal/JournalComposer.h"
#include "myob/MYOBLink.h"
#include "posting/ModulePoster.h"
#include "staging/BatchDisposition.h"
#include "staging/BatchFile.h"
#include "staging/BatchLoader.h"
#include "staging/PendingQueue.h"
#include "staging/TransactionStatus.h"

namespace tervano {

namespace {

// Hides the progress window however a step is left.
struct ProgressHider {
    UserInterface& ui;
    ~ProgressHider() { ui.HideProgress(); }
};

} // namespace

BatchPosting::BatchPosting(BatchPostingContext context, ProgressGrid& grid)
    : context_(std::move(context)), grid_(grid) {}

BatchPosting::Outcome BatchPosting::Post(const Batch& batch) {
    UserInterface& ui = context_.ui;
    StagingDatabase& staging = context_.staging;
    MYOBConnection& myob = context_.myob.connection();
    const bool reconcileMode = context_.reconcileMode;

    if (PendingQueue(batch.folder).SkipBatchInHistory(batch, reconcileMode, ui)) {
        return Outcome::Done;
    }
    BatchLoader loader(staging, ui, reconcileMode);
    loader.RecordBatchFile(batch);
    BatchPostingState state;
    state.batchNumber = batch.number;
    state.cutover = context_.cutover;
    if (ui.isBackground()) {
        ui.AddToBackgroundLog(QStringLiteral("Processing Batch No: ") + batch.number);
    }
    if (!loader.LoadBatchFile(batch)) {
        // Reported by the loader (with the offer to delete it). A batch that could not be
        // read is neither posted nor acknowledged: acknowledging it as succeeded would tell
        // the ERP that transactions nobody read had reached MYOB. It stays pending unless
        // the user deleted it.
        return Outcome::Done;
    }
    const QStringList loadedModules = loader.LoadBatchTables(batch);
    state.streamRetried = loader.StreamRetried();
    QList<ModuleErrorList> moduleErrors(loadedModules.size());

    const DateText dates;
    AlreadyPostedDetection posted(staging, myob, dates, state.cutover, context_.supplierIndexes);
    {
        ui.ShowWait(QStringLiteral("Loading pre validation data..."));
        const ProgressHider hider{ui};
        posted.FindEarliestDates(loadedModules);
        posted.ReadPostedPurchases();
        posted.ReadPostedJournals();
    }

    const int gridRowBase = grid_.rowCount();
    for (const QString& table : loadedModules) {
        grid_.appendModule(GetModuleCaption(table), batch.number);
    }
    ui.PumpEvents();

    {
        ui.ShowWait(QStringLiteral("Checking MYOB Cards..."));
        const ProgressHider hider{ui};
        if (CheckSuppliersAreCustomers(staging, myob, ui) ||
            CheckDuplicateSuppliers(staging, myob, ui)) {
            ui.RequestQuit();
            return Outcome::StopRun;
        }
    }
    posted.ReadSupplierIndexes(ui);

    JournalComposer composer(
        staging, context_.myob.importQuery(), context_.resolver, context_.myob.MYOBEdition(),
        reconcileMode,
        [&posted](const QString& supplier) { return posted.GetSupplierCardID(supplier); }, dates);
    TransactionStatus status(staging, dates);
    ModulePoster poster(staging, context_.myob, composer, posted, status, ui,
                        context_.debugLogMode);
    for (qsizetype i = 0; i < loadedModules.size(); ++i) {
        poster.PostModule(loadedModules.at(i), grid_.row(gridRowBase + static_cast<int>(i)),
                          moduleErrors[i], state);
    }

    StagedBatch staged{loadedModules, state.streamRetried};
    BatchValidation(staging, posted, composer, status, ui).ValidateBatch(batch, false, staged);
    if (!reconcileMode) {
        BatchDisposition(staging, context_.inPath, context_.outPath)
            .DisposeBatch(batch, state.batchFailed);
    }
    return Outcome::Done;
}

} // namespace tervano

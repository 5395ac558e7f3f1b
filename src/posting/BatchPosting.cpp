#include "posting/BatchPosting.h"

#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "checks/CardChecks.h"
#include "checks/Validation.h"
#include "common/DateText.h"
#include "common/UserInterface.h"
#include "journal/JournalComposer.h"
#include "myob/MYOBLink.h"
#include "posting/MatchRecorder.h"
#include "posting/ModulePoster.h"
#include "staging/BatchDisposition.h"
#include "staging/BatchFile.h"
#include "staging/BatchLoader.h"
#include "staging/BatchRunRecord.h"
#include "staging/PendingQueue.h"
#include "staging/TransactionStatus.h"

#include <QFile>
#include <QThread>
#include <optional>

namespace tervano {

namespace {

// Hides the progress window however a step is left.
struct ProgressHider {
    UserInterface& ui;
    ~ProgressHider() { ui.HideProgress(); }
};

// A test hook, idle unless TERVANOMYOB_TEST_PAUSE_BEFORE_DISPOSAL names a file: after the
// last MYOB commit of each batch and before its acknowledgement, that file is written with the
// batch file name and the run waits while it exists (at most a minute), so that a test can
// kill the run or take the processed folder away at exactly that point.
void pauseBeforeDisposal(const Batch& batch) {
    const QString marker = qEnvironmentVariable("TERVANOMYOB_TEST_PAUSE_BEFORE_DISPOSAL");
    if (marker.isEmpty()) {
        return;
    }
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly) || file.write(batch.fileName.toUtf8()) < 0) {
        return;
    }
    file.close();
    for (int waited = 0; waited < 3000 && QFile::exists(marker); ++waited) {
        QThread::msleep(20);
    }
}

} // namespace

BatchPosting::BatchPosting(BatchPostingContext context, ProgressGrid& grid)
    : context_(std::move(context)), grid_(grid) {}

BatchPosting::Outcome BatchPosting::Post(const Batch& batch) {
    UserInterface& ui = context_.ui;
    StagingDatabase& staging = context_.staging;
    MYOBConnection& myob = context_.myob.connection();
    const bool reconcileMode = context_.reconcileMode;

    std::optional<BatchRunRecord> runRecord;
    if (!reconcileMode) {
        runRecord.emplace(context_.runRecordFolder, batch.fileName, FileContentHash(batch.path()));
        const QString problem = runRecord->Load();
        if (!problem.isEmpty()) {
            ui.AddToBackgroundLog(problem);
        }
    }
    if (PendingQueue(batch.folder).SkipBatchInHistory(batch, reconcileMode, ui)) {
        // Archived and acknowledged before, by the run that left the record.
        if (runRecord && !QFile::exists(batch.path())) {
            runRecord->Remove();
        }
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
    std::optional<MatchRecorder> unrecorded;
    MatchRecorder* recorder = nullptr;
    if (reconcileMode) {
        recorder = context_.matchRecorder;
        if (recorder == nullptr) {
            recorder = &unrecorded.emplace(ReconcileKind::Journals, dates);
        }
    }
    ModulePoster poster(staging, context_.myob, composer, posted, status, ui, context_.debugLogMode,
                        runRecord ? &*runRecord : nullptr, recorder);
    for (qsizetype i = 0; i < loadedModules.size(); ++i) {
        poster.PostModule(loadedModules.at(i), grid_.row(gridRowBase + static_cast<int>(i)),
                          moduleErrors[i], state);
    }

    StagedBatch staged{loadedModules, state.streamRetried};
    BatchValidation(staging, posted, composer, status, ui).ValidateBatch(batch, false, staged);
    if (!reconcileMode) {
        pauseBeforeDisposal(batch);
        if (BatchDisposition(staging, context_.inPath, context_.outPath)
                .DisposeBatch(batch, state.batchFailed)) {
            runRecord->Remove();
        } else if (QFile::exists(batch.path())) {
            // Acknowledged but still pending: the next run posts nothing again and, with the
            // record kept, acknowledges it the same way.
            ui.AddToBackgroundLog(QStringLiteral("Batch No: ") + batch.number +
                                  QStringLiteral(" could not be moved into the history folder; "
                                                 "it stays in the pending folder"));
        } else {
            runRecord->Remove();
        }
    }
    return Outcome::Done;
}

} // namespace tervano

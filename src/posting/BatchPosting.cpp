#include "posting/BatchPosting.h"

#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "checks/CardChecks.h"
#include "checks/Validation.h"
#include "common/DateText.h"
#include "common/ForwardingUserInterface.h"
#include "common/UserInterface.h"
#include "journal/JournalComposer.h"
#include "myob/MYOBLink.h"
#include "posting/MatchRecorder.h"
#include "posting/ModulePoster.h"
#include "posting/PostingProgress.h"
#include "posting/PostingTally.h"
#include "staging/BatchDisposition.h"
#include "staging/BatchFile.h"
#include "staging/BatchLoader.h"
#include "staging/BatchRunRecord.h"
#include "staging/PendingQueue.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QFile>
#include <QSqlQuery>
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

// The transactions of a staged module dated before the cutover date, which posting leaves out
// without a word; supplier records have no date and are always posted.
int countBeforeCutover(const StagingDatabase& staging, const QString& table, const QDate& cutover) {
    const ModuleInfo* module = FindModule(table);
    if (!cutover.isValid() || module == nullptr || module->number == module::Suppliers) {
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

// The transactions of a staged module that its posting takes up: one per key and date on or
// after the cutover date (supplier records: per key), and one per row that forms none, which
// the posting refuses on its own. What the progress of a batch counts towards.
int countTransactions(const StagingDatabase& staging, const QString& table, const QDate& cutover) {
    const ModuleInfo* module = FindModule(table);
    if (module == nullptr) {
        return 0;
    }
    // The table and key names are the catalogue's own, never the batch file's.
    const QString key = module->keyFieldName();
    const QString tableName = module->tableName();
    const bool dated = module->number != module::Suppliers;
    const QString noKey = key + QStringLiteral(" is null or trim(cast(") + key +
                          QStringLiteral(" as varchar(400))) = ''");
    QString keyed = QStringLiteral("select count(*) from (select distinct ") + key;
    keyed += dated ? QStringLiteral(", TRANSACTIONDATE") : QString();
    keyed += QStringLiteral(" from ") + tableName + QStringLiteral(" where not (") + noKey +
             QLatin1Char(')');
    QString unusable =
        QStringLiteral("select count(*) from ") + tableName + QStringLiteral(" where ") + noKey;
    QVariantMap parameters;
    if (dated) {
        keyed += QStringLiteral(" and TRANSACTIONDATE is not null");
        unusable += QStringLiteral(" or TRANSACTIONDATE is null");
        if (cutover.isValid()) {
            keyed += QStringLiteral(" and TRANSACTIONDATE >= :CUTOVER");
            parameters.insert(QStringLiteral("CUTOVER"), cutover);
        }
    }
    keyed += QLatin1Char(')');
    const auto countOf = [&staging](const QString& sql, const QVariantMap& values) {
        QSqlQuery query = staging.select(sql, values);
        return query.next() ? query.value(0).toInt() : 0;
    };
    return countOf(keyed, parameters) + countOf(unusable, {});
}

// The batch's counts to the run's progress at every step of its posting: the steps come
// between and within transactions, often enough for a count that follows the posting.
class ProgressSteps final : public ForwardingUserInterface {
public:
    ProgressSteps(UserInterface& next, PostingProgress& progress, const BatchPostingState& state)
        : ForwardingUserInterface(next), progress_(progress), state_(state) {}
    ~ProgressSteps() override { progress_.EndBatch(handled(), state_.posted); }
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    bool StepProgress(int position) override {
        progress_.Update(handled(), state_.posted);
        return next().StepProgress(position);
    }

private:
    int handled() const { return state_.posted + state_.alreadyInMYOB + state_.refused; }

    PostingProgress& progress_;
    const BatchPostingState& state_;
};

} // namespace

BatchResult NotABatchFile(const Batch& batch, const QString& what) {
    BatchResult result;
    result.number = batch.number;
    result.fileName = batch.fileName;
    result.fate = BatchResult::Fate::LeftPending;
    result.step = QStringLiteral("not a batch file: ") + what;
    return result;
}

BatchPosting::BatchPosting(BatchPostingContext context, ProgressGrid& grid)
    : context_(std::move(context)), grid_(grid) {}

BatchPosting::Outcome BatchPosting::Post(const Batch& batch) {
    UserInterface& ui = context_.ui;
    StagingDatabase& staging = context_.staging;
    MYOBConnection& myob = context_.myob.connection();
    const bool reconcileMode = context_.reconcileMode;
    result_ = BatchResult{};
    result_.number = batch.number;
    result_.fileName = batch.fileName;
    context_.control.StopIfRequested();

    // Reading and loading a large batch takes a while; nothing is posted yet, so a stop
    // asked for meanwhile ends it there.
    const auto checkpoint = [this] { context_.control.StopIfRequested(); };
    enterStep(QStringLiteral("history check"));
    std::optional<BatchRunRecord> runRecord;
    if (!reconcileMode) {
        runRecord.emplace(context_.runRecordFolder, batch.fileName,
                          FileContentHash(batch.path(), checkpoint));
        const QString problem = runRecord->Load();
        if (!problem.isEmpty()) {
            ui.AddToBackgroundLog(problem);
        }
    }
    if (PendingQueue(batch.folder).SkipBatchInHistory(batch, reconcileMode, ui, checkpoint)) {
        // Archived and acknowledged before, by the run that left the record.
        if (!QFile::exists(batch.path())) {
            result_.fate = BatchResult::Fate::Skipped;
            if (runRecord) {
                runRecord->Remove();
            }
        } else {
            result_.step = QStringLiteral("already processed, but differs from the archived file");
        }
        return Outcome::Done;
    }
    enterStep(QStringLiteral("loading"));
    BatchLoader loader(staging, ui, reconcileMode);
    loader.setCheckpoint(checkpoint);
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
        if (!loader.NotABatch().isEmpty()) {
            result_.step = QStringLiteral("not a batch file");
        } else if (QFile::exists(batch.path())) {
            result_.step = QStringLiteral("could not be read");
        } else {
            result_.fate = BatchResult::Fate::Deleted;
        }
        return Outcome::Done;
    }
    const QStringList loadedModules = loader.LoadBatchTables(batch);
    state.streamRetried = loader.StreamRetried();
    // Rows in a field the link does not read never reach MYOB: the ERP must not hear that
    // the batch went through.
    const QString unreadRows = loader.UnreadRowsStatus();
    if (!loader.UnreadFields().isEmpty()) {
        ui.ShowError(loader.UnreadFieldsMessage(batch.number));
    }
    state.batchFailed = !unreadRows.isEmpty();
    result_.batchFailed = state.batchFailed;
    QList<ModuleErrorList> moduleErrors(loadedModules.size());

    const DateText dates;
    AlreadyPostedDetection posted(staging, myob, dates, state.cutover, context_.supplierIndexes);
    enterStep(QStringLiteral("reading what MYOB holds"));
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

    enterStep(QStringLiteral("checking MYOB's cards"));
    {
        ui.ShowWait(QStringLiteral("Checking MYOB Cards..."));
        const ProgressHider hider{ui};
        if (CheckSuppliersAreCustomers(staging, myob, ui) ||
            CheckDuplicateSuppliers(staging, myob, ui)) {
            ui.RequestQuit();
            result_.step = QStringLiteral("stopped by the card checks");
            return Outcome::StopRun;
        }
    }
    enterStep(QStringLiteral("reading MYOB's suppliers"));
    posted.ReadSupplierIndexes(ui);

    const bool preview = reconcileMode && context_.preview;
    PostingTally* tally = context_.tally;
    // A preview composes as a posting does, record tags included, so that it finds what MYOB
    // holds already.
    JournalComposer composer(
        staging, context_.myob.importQuery(), context_.resolver, context_.myob.MYOBEdition(),
        reconcileMode && !preview,
        [&posted](const QString& supplier) { return posted.GetSupplierCardID(supplier); }, dates);
    TransactionStatus status(staging, dates);
    std::optional<MatchRecorder> unrecorded;
    MatchRecorder* recorder = nullptr;
    if (reconcileMode && !preview) {
        recorder = context_.matchRecorder;
        if (recorder == nullptr) {
            recorder = &unrecorded.emplace(ReconcileKind::Journals, dates);
        }
    }
    std::optional<ProgressSteps> progressSteps;
    if (context_.progress != nullptr) {
        int total = 0;
        for (const QString& table : loadedModules) {
            total += countTransactions(staging, table, state.cutover);
        }
        context_.progress->BeginBatch(batch.number, total);
        progressSteps.emplace(ui, *context_.progress, state);
    }
    UserInterface& posterUi = progressSteps ? static_cast<UserInterface&>(*progressSteps) : ui;
    ModulePoster poster(staging, context_.myob, composer, posted, status, posterUi,
                        context_.debugLogMode, runRecord ? &*runRecord : nullptr, context_.control,
                        recorder, tally, preview);
    // The counts follow the posting as it goes, so that a run that ends inside a module still
    // tells how far the batch got.
    const auto takeCounts = [this, &state] {
        result_.batchFailed = state.batchFailed;
        result_.posted = state.posted;
        result_.alreadyInMYOB = state.alreadyInMYOB;
        result_.refused = state.refused;
    };
    // The module's share of the batch's posted transactions, for the tally.
    const auto tallyModule = [tally, &state](const BatchPostingState& before) {
        if (tally != nullptr) {
            tally->currentModule().posted = state.posted - before.posted;
        }
    };
    for (qsizetype i = 0; i < loadedModules.size(); ++i) {
        const QString& table = loadedModules.at(i);
        enterStep(QStringLiteral("posting ") + GetModuleCaption(table));
        const BatchPostingState before = state;
        if (tally != nullptr) {
            tally->BeginModule(batch.number, table);
            tally->currentModule().beforeCutover =
                countBeforeCutover(staging, table, state.cutover);
        }
        try {
            poster.PostModule(table, grid_.row(gridRowBase + static_cast<int>(i)), moduleErrors[i],
                              state);
        } catch (const RunStopRequested&) {
            takeCounts();
            tallyModule(before);
            result_.step = QStringLiteral("stopped on request while ") + result_.step;
            throw;
        }
        takeCounts();
        tallyModule(before);
    }
    if (tally != nullptr) {
        for (const QString& note : composer.textNotes()) {
            tally->NoteText(batch.number, note);
        }
    }
    progressSteps.reset(); // the posting's end, before validation and its messages
    context_.control.StopIfRequested();
    if (!preview) {
        enterStep(QStringLiteral("validation"));
        StagedBatch staged{loadedModules, state.streamRetried};
        BatchValidation(staging, posted, composer, status, ui).ValidateBatch(batch, false, staged);
        takeCounts();
    }
    if (reconcileMode) {
        result_.fate = BatchResult::Fate::Reconciled;
    } else {
        pauseBeforeDisposal(batch);
        enterStep(QStringLiteral("acknowledgement"));
        const bool moved = BatchDisposition(staging, context_.inPath, context_.outPath)
                               .DisposeBatch(batch, state.batchFailed, unreadRows);
        result_.acknowledgement = context_.outPath + RebuiltBatchName(batch.number, batch.prefix);
        result_.fate = moved || !QFile::exists(batch.path())
                           ? BatchResult::Fate::Acknowledged
                           : BatchResult::Fate::AcknowledgedStillPending;
        if (moved) {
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
    NotePhase(QStringLiteral("done"));
    return Outcome::Done;
}

} // namespace tervano

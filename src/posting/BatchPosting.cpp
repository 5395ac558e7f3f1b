/*
 * Posts one batch file through ordered steps: history check, load into staging, reading MYOB's
 * state and checking its cards, posting module by module, validation and disposal. Each step names
 * itself in result_ through enterStep, so a stop or error thrown out of post leaves the result
 * saying where the batch was. A requested stop is honoured only at checkpoints: at the start,
 * inside history check and load, between transactions inside the poster, and after the last
 * module. With a progress sink, ProgressSteps wraps the interface so each poster step reports the
 * tally's counts against a total counted before posting.
 */
#include "posting/BatchPosting.h"

#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "checks/BatchValidation.h"
#include "checks/CardChecks.h"
#include "common/DateText.h"
#include "common/ForwardingUserInterface.h"
#include "common/ScopedProgress.h"
#include "common/UserInterface.h"
#include "intake/BatchFile.h"
#include "journal/JournalComposer.h"
#include "myob/MYOBLink.h"
#include "posting/ModulePoster.h"
#include "posting/PostingDestination.h"
#include "posting/PostingProgress.h"
#include "posting/PostingTally.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QSqlQuery>
#include <optional>
#include <utility>

namespace tervano {

namespace {

// The transactions of a staged module that its posting takes up: one per key and date on or
// after the cutover date (supplier records: per key), and one per row that forms none, which
// the posting refuses on its own. What the progress of a batch counts towards.
int countTransactions(const StagingDatabase& staging, const QString& table, const QDate& cutover) {
    const ModuleInfo* module = findModule(table);
    if (module == nullptr) {
        return 0;
    }
    // The table and key names are the catalogue's own, never the batch file's.
    const QString key = module->keyFieldName();
    const QString tableName = module->tableName();
    // Supplier records form one transaction per key alone, so they get neither the distinct date
    // nor any date filter.
    const bool dated = module->number != module::kSuppliers;
    // A key counts as missing when it is null or blank once trimmed; the cast lets numeric keys be
    // tested the same way.
    const QString noKey = key + QStringLiteral(" is null or trim(cast(") + key +
                          QStringLiteral(" as varchar(400))) = ''");
    // Counts distinct key and date pairs: rows A/1 Jan, A/1 Jan, A/2 Jan and B/1 Jan give 3.
    QString keyed = QStringLiteral("select count(*) from (select distinct ") + key;
    keyed += dated ? QStringLiteral(", TRANSACTIONDATE") : QString();
    keyed += QStringLiteral(" from ") + tableName + QStringLiteral(" where not (") + noKey +
             QLatin1Char(')');
    QString unusable =
        QStringLiteral("select count(*) from ") + tableName + QStringLiteral(" where ") + noKey;
    QVariantMap parameters;
    if (dated) {
        keyed += QStringLiteral(" and TRANSACTIONDATE is not null");
        // Appended after the no-key test with no parentheses, which is harmless because every term
        // is joined by or: no key, blank key or no date.
        unusable += QStringLiteral(" or TRANSACTIONDATE is null");
        if (cutover.isValid()) {
            // Keyed rows dated before the cutover drop out of the total, while rows with no key
            // stay counted as unusable whatever their date.
            keyed += QStringLiteral(" and TRANSACTIONDATE >= :CUTOVER");
            parameters.insert(QStringLiteral("CUTOVER"), cutover);
        }
    }
    // Closes the distinct subquery opened in the select count.
    keyed += QLatin1Char(')');
    const auto countOf = [&staging](const QString& sql, const QVariantMap& values) {
        QSqlQuery query = staging.select(sql, values);
        // A query that yields no row counts as zero.
        return query.next() ? query.value(0).toInt() : 0;
    };
    // For example, 3 keyed transactions and 2 unusable rows give a total of 5.
    return countOf(keyed, parameters) + countOf(unusable, {});
}

// The batch's counts to the run's progress at every step of its posting: the steps come
// between and within transactions, often enough for a count that follows the posting.
class ProgressSteps final : public ForwardingUserInterface {
public:
    ProgressSteps(UserInterface& next, PostingProgress& progress, const PostingTally& tally,
                  QString batchNumber)
        : ForwardingUserInterface(next), progress_(progress), tally_(tally),
          batchNumber_(std::move(batchNumber)) {}
    // Sends the batch's final counts when destroyed; post resets the optional right after posting,
    // so the end is reported before validation begins.
    ~ProgressSteps() override {
        const BatchCounts counts = tally_.batchInHand(batchNumber_);
        progress_.endBatch(handled(counts), counts.posted);
    }
    ProgressSteps(const ProgressSteps&) = delete;
    ProgressSteps& operator=(const ProgressSteps&) = delete;

    // Pushes the current counts on every step, then passes the step on and returns whatever the
    // wrapped interface answers.
    bool stepProgress(int position) override {
        const BatchCounts counts = tally_.batchInHand(batchNumber_);
        progress_.update(handled(counts), counts.posted);
        return next().stepProgress(position);
    }

private:
    // Handled is everything settled either way: 4 posted, 1 already in MYOB and 2 refused give 7
    // handled, of which 4 are posted.
    static int handled(const BatchCounts& counts) {
        return counts.posted + counts.alreadyInMYOB + counts.refused;
    }

    PostingProgress& progress_;
    const PostingTally& tally_;
    QString batchNumber_;
};

} // namespace

// The result stays LeftPending with the reason in step, so the entry is left in the folder and the
// summary says what it is.
BatchResult notABatchFile(const Batch& batch, const QString& what) {
    BatchResult result;
    result.number = batch.number;
    result.fileName = batch.fileName;
    result.fate = BatchResult::Fate::LeftPending;
    result.step = QStringLiteral("not a batch file: ") + what;
    return result;
}

BatchPosting::BatchPosting(BatchPostingContext context, ProgressGrid& grid)
    : context_(std::move(context)), grid_(grid) {}

BatchPosting::Outcome BatchPosting::post(const Batch& batch) {
    // Reset first so that result() describes only this batch, even when a later step throws.
    result_ = BatchResult{};
    result_.number = batch.number;
    result_.fileName = batch.fileName;
    // A stop asked for before this batch throws here, so the batch is left untouched.
    context_.control.stopIfRequested();

    // Only a batch never archived goes on. The other three end here: Skipped only when the pending
    // copy was deleted, otherwise left pending with the reason.
    switch (checkHistory(batch)) {
    case PendingQueue::History::NotArchived:
        break;
    case PendingQueue::History::SkippedAsArchived:
        result_.fate = BatchResult::Fate::Skipped;
        return Outcome::Done;
    case PendingQueue::History::ArchivedCopyKept:
        result_.step = QStringLiteral("already processed, but the pending copy could not be "
                                      "deleted");
        return Outcome::Done;
    case PendingQueue::History::DiffersFromArchived:
        result_.step = QStringLiteral("already processed, but differs from the archived file");
        return Outcome::Done;
    }

    const Load loaded = load(batch);
    switch (loaded.kind) {
    case Load::Kind::Loaded:
        break;
    case Load::Kind::NotABatch:
        result_.step = QStringLiteral("not a batch file");
        return Outcome::Done;
    case Load::Kind::UnreadableKept:
        // Reported by the loader. A batch that could not be read is neither posted nor
        // acknowledged: acknowledging it as succeeded would tell the ERP that transactions
        // nobody read had reached MYOB.
        result_.step = QStringLiteral("could not be read");
        return Outcome::Done;
    case Load::Kind::UnreadableDeleted:
        result_.fate = BatchResult::Fate::Deleted;
        return Outcome::Done;
    }

    // One date renderer is shared by detection, composer, status and validation, so all of them
    // render dates alike.
    const DateText dates;
    AlreadyPostedDetection posted(context_.staging, context_.myob.connection(), dates,
                                  context_.cutover, context_.supplierIndexes);
    const std::optional<int> firstGridRow = checkMYOB(posted, loaded.modules);
    // No row index means the card checks found MYOB data every later batch would trip over, so the
    // whole run stops.
    if (!firstGridRow) {
        return Outcome::StopRun;
    }

    PostingDestination& destination = context_.destination;
    // Supplier card ids are looked up through the detection, whose supplier indexes checkMYOB has
    // just read.
    JournalComposer composer(
        context_.staging, context_.myob.importQuery(), context_.resolver,
        context_.myob.myobEdition(), destination.recordTags(),
        [&posted](const QString& supplier) { return posted.getSupplierCardId(supplier); }, dates);
    TransactionStatus status(context_.staging, dates);
    // Built only when there is a progress sink; the total covers every loaded module and is summed
    // before any posting.
    std::optional<ProgressSteps> progressSteps;
    if (context_.progress != nullptr) {
        int total = 0;
        for (const QString& table : loaded.modules) {
            total += countTransactions(context_.staging, table, context_.cutover);
        }
        context_.progress->beginBatch(batch.number, total);
        progressSteps.emplace(context_.ui, *context_.progress, context_.tally, batch.number);
    }
    UserInterface& posterUi =
        progressSteps ? static_cast<UserInterface&>(*progressSteps) : context_.ui;
    ModulePoster poster(context_.staging, context_.myob.importQuery(), composer, posted, status,
                        posterUi, destination, context_.tally, context_.control);
    // The failure flag is also kept in result_ during posting, so a stop partway still reports it.
    result_.batchFailed = postModules(batch, loaded, *firstGridRow, poster);
    for (const QString& note : composer.textNotes()) {
        context_.tally.noteText(batch.number, note);
    }
    progressSteps.reset(); // the posting's end, before validation and its messages
    BatchValidation validation(context_.staging, posted, composer, status, context_.ui);
    validate(batch, loaded, validation);
    // The unread-rows text goes with the acknowledgement as its status message; it is empty when
    // every field was read.
    dispose(batch, result_.batchFailed, loaded.unreadRows);
    notePhase(QStringLiteral("done"));
    return Outcome::Done;
}

PendingQueue::History BatchPosting::checkHistory(const Batch& batch) {
    enterStep(QStringLiteral("history check"));
    // The destination begins the batch before the history check; both calls may stop at a
    // checkpoint.
    context_.destination.beginBatch(batch, context_.ui, checkpoint());
    return context_.destination.checkHistory(batch, context_.ui, checkpoint());
}

BatchPosting::Load BatchPosting::load(const Batch& batch) {
    enterStep(QStringLiteral("loading"));
    UserInterface& ui = context_.ui;
    BatchLoader loader(context_.staging, ui, context_.destination.unreadableBatch());
    // Lets a stop requested during a long read end the load before anything is posted.
    loader.setCheckpoint(checkpoint());
    loader.recordBatchFile(batch);
    if (ui.isBackground()) {
        ui.addToBackgroundLog(QStringLiteral("Processing Batch No: ") + batch.number);
    }
    Load loaded;
    // A failed load is classified in order: a non-empty notABatch reason wins; otherwise whether
    // the loader deleted the file picks between the two unreadable kinds.
    if (!loader.loadBatchFile(batch)) {
        if (!loader.notABatch().isEmpty()) {
            loaded.kind = Load::Kind::NotABatch;
        } else {
            loaded.kind = loader.batchFileDeleted() ? Load::Kind::UnreadableDeleted
                                                    : Load::Kind::UnreadableKept;
        }
        return loaded;
    }
    loaded.modules = loader.loadBatchTables(batch);
    loaded.streamRetried = loader.streamRetried();
    // Rows in a field the link does not read never reach MYOB: the ERP must not hear that
    // the batch went through.
    loaded.unreadRows = loader.unreadRowsStatus();
    if (!loader.unreadFields().isEmpty()) {
        ui.showError(loader.unreadFieldsMessage(batch.number));
    }
    return loaded;
}

std::optional<int> BatchPosting::checkMYOB(AlreadyPostedDetection& posted,
                                           const QStringList& modules) {
    UserInterface& ui = context_.ui;
    enterStep(QStringLiteral("reading what MYOB holds"));
    {
        const ScopedProgress progress(ui, QStringLiteral("Loading pre validation data..."));
        posted.findEarliestDates(modules);
        posted.readPostedPurchases();
        posted.readPostedJournals();
    }
    // This batch's grid rows start at the current row count, one per module in load order: with 5
    // rows already and 3 modules, the modules use rows 5, 6 and 7.
    const int firstGridRow = grid_.rowCount();
    for (const QString& table : modules) {
        grid_.appendModule(getModuleCaption(table), result_.number);
    }
    // Lets the new grid rows show before the card checks run.
    ui.pumpEvents();

    enterStep(QStringLiteral("checking MYOB's cards"));
    {
        const ScopedProgress progress(ui, QStringLiteral("Checking MYOB Cards..."));
        MYOBConnection& myob = context_.myob.connection();
        // The checks short-circuit: once the first finds a problem, the duplicate-supplier check
        // is not run.
        if (checkSuppliersAreCustomers(context_.staging, myob, ui) ||
            checkDuplicateSuppliers(context_.staging, myob, ui)) {
            ui.requestQuit();
            result_.step = QStringLiteral("stopped by the card checks");
            return std::nullopt;
        }
    }
    enterStep(QStringLiteral("reading MYOB's suppliers"));
    // Supplier indexes are read only after the card checks pass.
    posted.readSupplierIndexes(ui);
    return firstGridRow;
}

bool BatchPosting::postModules(const Batch& batch, const Load& loaded, int firstGridRow,
                               ModulePoster& poster) {
    BatchPostingState state;
    state.batchNumber = batch.number;
    state.cutover = context_.cutover;
    state.streamRetried = loaded.streamRetried;
    // Rows in unread fields count as a failure before any module posts.
    state.batchFailed = !loaded.unreadRows.isEmpty();
    result_.batchFailed = state.batchFailed;
    for (qsizetype i = 0; i < loaded.modules.size(); ++i) {
        const QString& table = loaded.modules.at(i);
        enterStep(QStringLiteral("posting ") + getModuleCaption(table));
        ModuleErrorList errors;
        try {
            // Module i uses the grid row made for it in checkMYOB.
            poster.postModule(table, grid_.row(firstGridRow + static_cast<int>(i)), errors, state);
        } catch (const RunStopRequested&) {
            result_.batchFailed = state.batchFailed;
            result_.step = QStringLiteral("stopped on request while ") + result_.step;
            throw;
        }
        // Kept as the posting goes, for a run that ends inside a later module.
        result_.batchFailed = state.batchFailed;
    }
    // One more safe point after the last module, before validation and disposal write anything.
    context_.control.stopIfRequested();
    return state.batchFailed;
}

void BatchPosting::validate(const Batch& batch, const Load& loaded, BatchValidation& validation) {
    // Destinations that do not validate batches skip this step entirely.
    if (!context_.destination.validatesBatches()) {
        return;
    }
    enterStep(QStringLiteral("validation"));
    StagedBatch staged{loaded.modules, loaded.streamRetried};
    validation.validateBatch(batch, false, staged);
}

void BatchPosting::dispose(const Batch& batch, bool batchFailed, const QString& statusMessage) {
    enterStep(QStringLiteral("acknowledgement"));
    const BatchDisposal disposal = context_.destination.dispose(batch, batchFailed, statusMessage);
    result_.acknowledgement = disposal.acknowledgement;
    // Maps how the destination disposed of the file to the batch's fate; the acknowledgement name
    // is copied first, whatever the kind.
    switch (disposal.kind) {
    case BatchDisposal::Kind::Archived:
        result_.fate = BatchResult::Fate::Acknowledged;
        break;
    case BatchDisposal::Kind::AcknowledgedStillPending:
        result_.fate = BatchResult::Fate::AcknowledgedStillPending;
        break;
    case BatchDisposal::Kind::ComposedOnly:
        result_.fate = BatchResult::Fate::Reconciled;
        break;
    }
}

} // namespace tervano

/*
 * Sets up the collaborators a posting run uses, all sharing one DateText, and runs BatchValidation
 * once on the batch at the path. The StagedBatch it fills is discarded.
 */
#include "diagnostics/StandaloneValidation.h"

#include "checks/AlreadyPosted.h"
#include "checks/BatchValidation.h"
#include "common/DateText.h"
#include "intake/BatchFile.h"
#include "journal/JournalComposer.h"
#include "myob/MYOBLink.h"
#include "staging/TransactionStatus.h"

namespace tervano {

void validateBatchFile(const QString& batchPath, StagingDatabase& staging, MYOBLink& myob,
                       SupplierIndexes& suppliers, const MappingResolver& resolver,
                       const QDate& cutover, UserInterface& ui) {
    const DateText dates;
    AlreadyPostedDetection posted(staging, myob.connection(), dates, cutover, suppliers);
    // The composer looks up supplier card IDs through the detection by reference, so both are
    // locals that end together.
    JournalComposer composer(
        staging, myob.importQuery(), resolver, myob.myobEdition(), RecordTags::Written,
        [&posted](const QString& supplier) { return posted.getSupplierCardId(supplier); }, dates);
    TransactionStatus status(staging, dates);
    StagedBatch staged;
    BatchValidation(staging, posted, composer, status, ui)
        .validateBatch(Batch::atPath(batchPath), true, staged);
}

} // namespace tervano

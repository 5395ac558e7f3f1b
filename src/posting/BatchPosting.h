#pragma once

#include "mapping/MappingResolver.h"
#include "posting/ProgressGrid.h"

#include <QDate>
#include <QString>

namespace tervano {

struct Batch;
class MatchRecorder;
class MYOBLink;
class StagingDatabase;
class SupplierIndexes;
class UserInterface;

// What posting a batch works with: the two links, the supplier cards MYOB is known to hold,
// the code mappings and the settings that steer a run.
struct BatchPostingContext {
    StagingDatabase& staging;
    MYOBLink& myob;
    SupplierIndexes& supplierIndexes;
    MappingResolver resolver;
    UserInterface& ui;
    QDate cutover;
    QString inPath;          // the pending folder; its History subfolder receives posted batches
    QString outPath;         // the processed folder; it receives the acknowledgements
    QString runRecordFolder; // where the run record of each batch is kept until disposal
    bool debugLogMode = false;
    bool reconcileMode = false; // compose everything, write nothing to MYOB, dispose nothing
    // Receives the composed lines in reconcile mode; without one they are composed and dropped.
    MatchRecorder* matchRecorder = nullptr;
};

// Posts one batch file: skipped when already archived, otherwise loaded into the staging
// database, checked against MYOB, posted module by module, validated and disposed of (its
// acknowledgement written and the file moved into the history folder). Each module gets its
// row in the progress grid.
class BatchPosting {
public:
    enum class Outcome {
        Done,   // posted, skipped or left pending; the run goes on with the next batch
        StopRun // a check found MYOB data that every later batch would trip over too
    };

    BatchPosting(BatchPostingContext context, ProgressGrid& grid);

    Outcome Post(const Batch& batch);

private:
    BatchPostingContext context_;
    ProgressGrid& grid_;
};

} // namespace tervano

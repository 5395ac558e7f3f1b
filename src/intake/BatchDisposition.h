#pragma once

#include "tablefile/MemTable.h"

#include <QList>
#include <QString>

namespace tervano {

struct Batch;

class StagingDatabase;

// The outcome the acknowledgement file reports in BATCHSTATUS.
inline const QString kBatchFailed = QStringLiteral("Batch Failed");
inline const QString kBatchSucceeded = QStringLiteral("Batch Succeeded");
// The field of an acknowledgement that says why a batch failed beyond its invalid rows.
inline const QString kBatchMessageField = QStringLiteral("BATCHMESSAGE");

// The fields of the acknowledgement record (tblOut_): one table-file field per module, in
// the catalogue's order, memo or blob as the ERP declares it, then BATCHSTATUS.
const QList<FieldDef>& acknowledgementFields();
// The fields of each module's list of invalid rows (tblReceivedTemplate_).
const QList<FieldDef>& receivedTemplateFields();

// The name a batch is known by once posted: prefix + "_" + batch number + ".dat".
QString rebuiltBatchName(const QString& batchNumber, const QString& prefix);

// Tells the ERP how a posted batch went and archives the batch file.
class BatchDisposition {
public:
    // inPath: the pending folder, whose subfolder History receives the batch file; outPath:
    // the processed folder that receives the acknowledgement file. Both as in the settings.
    BatchDisposition(const StagingDatabase& database, const QString& inPath,
                     const QString& outPath);

    // The acknowledgement record of the batch in the staging tables: one record, each module
    // field a table file of the module's rows marked "Transaction Invalid" (in the order the
    // database returns them), BATCHSTATUS "Batch Failed" or "Batch Succeeded". A staging
    // database error raises LinkError. A status message (why the batch failed beyond its
    // rows) goes into a BATCHMESSAGE field after BATCHSTATUS, which only such an
    // acknowledgement has; the ERP finds fields by name.
    MemTable buildAcknowledgement(bool batchFailed, const QString& statusMessage = {}) const;

    // Writes the acknowledgement file to the processed folder under the rebuilt name, then
    // moves the batch file of that name from the pending folder into the history folder,
    // replacing an older copy there. Returns whether the batch file is now in the history
    // folder; a move that cannot be made (no history folder, no such pending file) leaves the
    // batch pending, to be taken up again. A processed folder that is missing, errors reading
    // the staging tables or writing the acknowledgement raise LinkError, and then nothing is
    // moved: a batch is never archived without its acknowledgement.
    bool disposeBatch(const Batch& batch, bool batchFailed,
                      const QString& statusMessage = {}) const;

private:
    MemTable invalidRows(const QString& table) const;
    bool moveToHistory(const QString& name) const;

    const StagingDatabase& database_;
    QString inPath_;
    QString outPath_;
};

} // namespace tervano

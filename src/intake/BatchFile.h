#pragma once

#include "tablefile/MemTable.h"

#include <QString>
#include <QStringList>

namespace tervano {

// A batch file is named prefix + "_" + batch number + ".dat" (ACC_1047.dat).

// The characters after the first underscore up to the extension (everything from the last
// point on); the whole name without its extension when there is no underscore.
QString getBatchNumber(const QString& fileName);
// The characters before the first underscore; empty when there is none.
QString getBatchPrefix(const QString& fileName);

// One batch file as a run takes it up: the folder it lies in and its name, with the number and
// prefix that the name gives, worked out once when the run takes the file up.
struct Batch {
    QString folder;   // ends with the platform's separator
    QString fileName; // with its extension
    QString number;
    QString prefix;

    QString path() const { return folder + fileName; }

    static Batch inFolder(const QString& folder, const QString& fileName);
    static Batch atPath(const QString& path);
};

// The staging table of the credit terms: carried by every batch, but not a module.
inline const QString kCreditTermsTable = QStringLiteral("CREDITTERMS");

// The fields of the batch container MDData_, in load order: the suppliers first, the other
// eighteen modules alphabetically, the credit terms last. Each is named after the staging
// table whose table stream it carries.
const QList<FieldDef>& batchContainerFields();
QStringList batchContainerTables();

// An empty container with those fields.
MemTable newBatchContainer();

} // namespace tervano

#pragma once

#include "tablefile/MemTable.h"

#include <QString>
#include <QStringList>

namespace tervano {

// A batch file is named prefix + "_" + batch number + ".dat" (ACC_1047.dat).

// The characters after the first underscore up to the extension (everything from the last
// point on); the whole name without its extension when there is no underscore.
QString GetBatchNumber(const QString& fileName);
// The characters before the first underscore; empty when there is none.
QString GetBatchPrefix(const QString& fileName);

// The staging table of the credit terms: carried by every batch, but not a module.
inline const QString kCreditTermsTable = QStringLiteral("CREDITTERMS");

// The fields of the batch container MDData_, in load order: the suppliers first, the other
// eighteen modules alphabetically, the credit terms last. Each is named after the staging
// table whose table stream it carries.
const QList<FieldDef>& batchContainerFields();
QStringList batchContainerTables();

// An empty container with those fields.
MemTable NewBatchContainer();

} // namespace tervano

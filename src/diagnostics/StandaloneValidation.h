#pragma once

#include "mapping/MappingResolver.h"

#include <QDate>
#include <QString>

namespace tervano {

class MYOBLink;
class StagingDatabase;
class SupplierIndexes;
class UserInterface;

// "Run Valid": the validation run on a chosen batch file by itself, outside a posting run.
// The batch is loaded into the staging tables, MYOB is read and every transaction MYOB does
// not hold is marked there; nothing is posted and no batch file is moved.
void validateBatchFile(const QString& batchPath, StagingDatabase& staging, MYOBLink& myob,
                       SupplierIndexes& suppliers, const MappingResolver& resolver,
                       const QDate& cutover, UserInterface& ui);

} // namespace tervano

#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

class DateText;
class StagingDatabase;

// The transactions of a module as posting and validation walk them: one item per key value
// and date (key value + "," + date text; for suppliers the SUPPLIER value and today), in the
// order of the module's unfiltered debit sums. Empty for a table that is no module.
QStringList getTransactionKeys(const StagingDatabase& staging, const QString& table,
                               const DateText& dates);

} // namespace tervano

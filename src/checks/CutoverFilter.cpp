/*
 * Decides whether a staged row falls under the cutover date, leaving catalogued tables to the
 * catalogue's skippedByCutover.
 */
#include "checks/CutoverFilter.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "journal/ModuleSums.h"

#include <QDateTime>
#include <QSqlRecord>

namespace tervano {

bool isOnOrAfterCutover(const QString& table, const QDate& rowDate, const QDate& cutover) {
    if (const ModuleInfo* module = findModule(table)) {
        return !skippedByCutover(*module, rowDate, cutover);
    }
    // For a table the catalogue does not know, no valid cutover admits every row; otherwise the
    // row needs a valid date no earlier than the cutover.
    return !cutover.isValid() || (rowDate.isValid() && rowDate >= cutover);
}

bool isOnOrAfterCutover(const QString& table, const QSqlRecord& row, const QDate& cutover) {
    const QVariant value = row.value(column::kTransactionDate);
    // A date-time value keeps only its date.
    const QDate date =
        value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    return isOnOrAfterCutover(table, date, cutover);
}

} // namespace tervano

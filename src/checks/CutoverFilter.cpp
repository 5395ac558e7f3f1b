#include "checks/CutoverFilter.h"

#include "catalogue/ModuleCatalogue.h"
#include "catalogue/StagingColumns.h"
#include "journal/ModuleSums.h"

#include <QDateTime>
#include <QSqlRecord>

namespace tervano {

bool IsOnOrAfterCutover(const QString& table, const QDate& rowDate, const QDate& cutover) {
    if (const ModuleInfo* module = FindModule(table)) {
        return !SkippedByCutover(*module, rowDate, cutover);
    }
    return !cutover.isValid() || (rowDate.isValid() && rowDate >= cutover);
}

bool IsOnOrAfterCutover(const QString& table, const QSqlRecord& row, const QDate& cutover) {
    const QVariant value = row.value(column::TransactionDate);
    const QDate date =
        value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    return IsOnOrAfterCutover(table, date, cutover);
}

} // namespace tervano

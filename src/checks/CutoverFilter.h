#pragma once

#include <QDate>
#include <QString>

class QSqlRecord;

namespace tervano {

// Whether a row of the table is posted under the cutover date: supplier records always;
// other rows when dated on or after the cutover. Without a cutover date every row is; a row
// without a date counts as before any cutover. Rows answered false are left out silently.
bool isOnOrAfterCutover(const QString& table, const QDate& rowDate, const QDate& cutover);
// The same for a loader row, by its TRANSACTIONDATE.
bool isOnOrAfterCutover(const QString& table, const QSqlRecord& row, const QDate& cutover);

} // namespace tervano

#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tervano {
class StagingDatabase;
}

namespace tervano::test {

// QSqlDatabase finds its driver plugins through the application object.
void ensureApplication();

// Writes an empty staging database of the delivered shape at path. The first call of the
// process builds it; later calls copy that one.
void writeEmptyStagingDatabase(const QString& path);

// Inserts one row; the keys of values are column names.
void insertRow(StagingDatabase& database, const QString& table, const QVariantMap& values);

// "SYSUNIQUEID|TRANSACTIONSTATUS|TRANSACTIONMESSAGE" per row, ordered by SYSUNIQUEID, null
// as "<null>".
QStringList statusRows(const StagingDatabase& database, const QString& table);

} // namespace tervano::test

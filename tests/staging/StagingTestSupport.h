#pragma once

#include "staging/StagingSchemaScript.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tervano {
class StagingDatabase;
}

namespace tervano::test {

// Writes a new staging database of that shape at path. Each shape is built once per test
// process and copied, since building one runs some fifty committed statements.
void writeStagingDatabase(const QString& path, StagingShape shape = StagingShape::Current);

// Everything about the schema the link relies on, one line per fact, in a fixed order:
// tables with their columns in order (type or domain), domains with their checks and
// defaults, indexes with their columns. Two databases with equal lines have equal schemas.
QStringList schemaFacts(const StagingDatabase& database);

// Inserts one row, its values bound by column name.
void insertRow(StagingDatabase& database, const QString& table, const QVariantMap& values);

// "SYSUNIQUEID|TRANSACTIONSTATUS|TRANSACTIONMESSAGE" per row, ordered by SYSUNIQUEID; null
// as "<null>".
QStringList statusRows(const StagingDatabase& database, const QString& table);

// The rows of a table as text, one line per row, ordered by SYSUNIQUEID.
QStringList tableRows(const StagingDatabase& database, const QString& table,
                      const QStringList& columns);

} // namespace tervano::test

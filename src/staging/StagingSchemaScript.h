#pragma once

#include "staging/StagingEnvironment.h"

#include <QString>
#include <QStringList>

namespace tervano {

// The shapes a new staging database can be given: the one delivered with this release, or
// the older one the upgrade at opening must bring up to date.
enum class StagingShape { Current, Older };

// The statements of the delivered schema (schema/staging.sql, compiled into the program),
// in the order they must run.
QStringList StagingSchemaStatements();
// The statements that turn a new database into the older shapes (schema/older-shapes.sql).
QStringList OlderShapeStatements();

// Splits a script into its statements: a semicolon ends a statement unless quoted; a
// double dash starts a comment to the end of the line. Empty statements are dropped.
QStringList splitSqlScript(const QString& script);

// Writes a new staging database file at path through the Firebird client API (embedded,
// no server) and runs the schema statements of the shape, each committed on its own. The
// file is built under a temporary name beside path and moved into place only when
// complete, so a failure leaves nothing behind. Throws LinkError when path exists already
// or a step fails.
void CreateStagingDatabase(const QString& path, StagingShape shape = StagingShape::Current,
                           const StagingLogin& login = StagingLogin::fromEnvironment());

} // namespace tervano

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
QStringList stagingSchemaStatements();
// The statements that turn a new database into the older shapes (schema/older-shapes.sql).
QStringList olderShapeStatements();

// Splits a script into its statements: a semicolon ends a statement unless quoted; a
// double dash starts a comment to the end of the line. Empty statements are dropped.
QStringList splitSqlScript(const QString& script);

// The page cache the staging database asks the engine for, in 8 KB pages: room for the
// staging file of a batch of some 100 000 transactions (the file of 50 000 takes 3 700 pages;
// the engine's default of 2 048 is outgrown by about 30 000, and every page it then evicts
// during a load waits for the disk). The engine takes memory for the pages only as it fills
// them, but sets up every page's descriptor at each opening, and a run opens the database
// three times: twice this size cost some 20 to 35 ms more per opening.
inline constexpr int kStagingPageBuffers = 8192;

// Keeps pages (StagingPageBuffers unless told) in the header of the database file at path; it
// takes effect when the engine next opens the file. Throws LinkError when the engine refuses.
void setStagingPageBuffers(const QString& path,
                           const StagingLogin& login = StagingLogin::fromEnvironment(),
                           quint32 pages = kStagingPageBuffers);

// Writes a new staging database file at path through the Firebird client API (embedded,
// no server) and runs the schema statements of the shape, each committed on its own. The
// file is built under a temporary name beside path and moved into place only when
// complete, so a failure leaves nothing behind. Throws LinkError when path exists already
// or a step fails.
void createStagingDatabase(const QString& path, StagingShape shape = StagingShape::Current,
                           const StagingLogin& login = StagingLogin::fromEnvironment());

} // namespace tervano

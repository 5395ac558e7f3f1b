#pragma once

#include <QString>

namespace tervano {

// What keeps the staging database from opening, in words a bookkeeper can act on: what is
// wrong, which program holds the file when that can be told, and what to do; the engine's
// own text follows for support.
QString stagingOpenProblem(const QString& databasePath, const QString& engineText);

// The program that holds a lock on the file, as "tervanomyob (process 4711)"; empty when none
// can be told (no lock, or a system that does not show locks).
QString fileLockHolder(const QString& path);

} // namespace tervano

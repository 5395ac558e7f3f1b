#pragma once

#include <QString>

namespace tervano {

// True when offered names a later release than current. Both are dotted lists of numbers
// (major.minor.release.build) compared part by part as numbers, a missing part counting as 0,
// so 2.10.0.1 is newer than 2.9.0.12 and 8.0 newer than 7.9.0.1. A text that is not such a
// list (empty, letters, an empty part) is never newer, and nothing is newer than it.
bool isNewerVersion(const QString& current, const QString& offered);

} // namespace tervano

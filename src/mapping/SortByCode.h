#pragma once

#include "tablefile/MemTable.h"

#include <QString>

namespace tervano {

// Sorts a table's rows by the text of one field, ascending and case-sensitive; rows with equal
// codes keep their order. Returns where the row that stood at follow stands now (follow itself
// when it is no row).
int sortByCode(MemTable& table, const QString& field, int follow = -1);

} // namespace tervano

#pragma once

#include "mapping/MappingImport.h"

#include <QString>

namespace tervano {

class MappingTable;

// A mapping table's CSV file (the form is mappingcsv's): written whole from the table, or read
// into what importing it would do.
namespace mappingcsvfile {

// Writes the table's rows to path at once. Throws LinkError when the file cannot be written.
void write(const MappingTable& table, const QString& path);

// Reads the file at path for an import into the table. Throws LinkError when it cannot be
// opened, is not CSV, or does not fit the table (see MappingImport).
MappingImport read(const MappingTable& table, const QString& path);

} // namespace mappingcsvfile

} // namespace tervano

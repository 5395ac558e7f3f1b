/*
 * Moves a mapping table to and from CSV text. write serialises the rows with mappingcsv and writes
 * the file atomically with shared access. read loads the whole file and gives the parsed rows,
 * together with the table's fields, to MappingImport; the table itself is not changed.
 */
#include "app/MappingCsvFile.h"

#include "common/LinkError.h"
#include "mapping/MappingCsv.h"
#include "mapping/MappingTable.h"
#include "tablefile/TableFile.h"

#include <QFile>

namespace tervano::mappingcsvfile {

void write(const MappingTable& table, const QString& path) {
    writeFileAtomically(path, mappingcsv::writeCsv(table.table()), FileAccess::Shared);
}

MappingImport read(const MappingTable& table, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The message carries the path and Qt's own reason for the failed open.
        throw LinkError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    }
    return MappingImport(table.table().fields(), mappingcsv::parseCsv(file.readAll()));
}

} // namespace tervano::mappingcsvfile

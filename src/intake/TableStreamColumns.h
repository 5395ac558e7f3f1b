#pragma once

#include "intake/TableStream.h"
#include "staging/StagingDatabase.h"

namespace tervano {

// The descriptor a table stream gives a field that fills this staging column: the same
// data size and type code the ERP's writer uses, so that the loader can match a stream's
// head against the table's columns. Throws LinkError for a column type no stream carries.
StreamFieldType streamFieldTypeOf(const StagingColumn& column);

// Whether values of a stream field of this kind can fill the column without changing their
// meaning: texts into text columns, numbers into number columns, and so on.
bool streamFieldFitsColumn(StreamFieldKind kind, const StagingColumn& column);

// Checks a value against what its column can hold, before it is bound. The database driver
// would otherwise cut a long text to the column's length and wrap a number too large for a
// fixed-point or integer column without a word.
class StagingValueCheck {
public:
    StagingValueCheck(const QString& table, const StagingColumn& column);
    // Empty when the value fits; otherwise the text of the error, in the database's words.
    QString problem(const QVariant& value) const;

private:
    QString place_;
    StreamFieldKind kind_ = StreamFieldKind::Text;
    int byteLength_ = 0; // texts: the column's length in bytes
    double limit_ = 0;   // numbers: the largest magnitude the column stores, in its own units
    double scale_ = 1;   // fixed point: 10 to the number of decimals
};

} // namespace tervano

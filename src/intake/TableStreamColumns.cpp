/*
 * Maps a staging column's engine type code, scale, subtype and lengths to the descriptor a table
 * stream gives the field. It then uses that mapping in two ways: to decide whether a stream
 * field's kind may fill the column, and to check single values before they are bound.
 * streamFieldTypeOf is the one place that reads the type codes, and both streamFieldFitsColumn and
 * StagingValueCheck go through it, so a column type it rejects makes them throw LinkError too.
 * StagingValueCheck sets itself up once per column in its constructor, and problem then runs once
 * per value.
 */
#include "intake/TableStreamColumns.h"

#include "common/LinkError.h"

#include <cmath>

namespace tervano {

namespace {

// RDB$FIELD_TYPE codes of the engine's metadata.
enum EngineType {
    SmallIntType = 7,
    IntegerType = 8,
    FloatType = 10,
    DateType = 12,
    TimeType = 13,
    CharType = 14,
    BigIntType = 16,
    BooleanType = 23,
    DoubleType = 27,
    TimestampType = 35,
    VarCharType = 37,
    BlobType = 261,
};

// The width in characters of a text column: the character length when the engine gives a positive
// one, otherwise the byte length; for example characterLength 0 with fieldLength 40 gives 40.
int characters(const StagingColumn& column) {
    return column.characterLength > 0 ? column.characterLength : column.fieldLength;
}

} // namespace

StreamFieldType streamFieldTypeOf(const StagingColumn& column) {
    // Integer storage doubles as fixed point: a negative scale, or subtype 1 or 2, makes the
    // column Fixed, sized by its storage bytes rather than one of the integer kinds.
    const bool fixedPoint =
        column.fieldScale < 0 || column.fieldSubType == 1 || column.fieldSubType == 2;
    switch (column.fieldType) {
    case SmallIntType:
    case IntegerType:
    case BigIntType:
        if (fixedPoint) {
            return streamFieldType(StreamFieldKind::Fixed, column.fieldLength);
        }
        return streamFieldType(column.fieldType == SmallIntType  ? StreamFieldKind::SmallInt
                               : column.fieldType == IntegerType ? StreamFieldKind::Integer
                                                                 : StreamFieldKind::BigInt);
    case FloatType:
        return streamFieldType(StreamFieldKind::Float);
    case DoubleType:
        return streamFieldType(StreamFieldKind::Double);
    case DateType:
        return streamFieldType(StreamFieldKind::Date);
    case TimeType:
        return streamFieldType(StreamFieldKind::Time);
    case TimestampType:
        return streamFieldType(StreamFieldKind::Timestamp);
    case BooleanType:
        return streamFieldType(StreamFieldKind::Boolean);
    case CharType:
        return streamFieldType(StreamFieldKind::FixedText, characters(column));
    case VarCharType:
        return streamFieldType(StreamFieldKind::Text, characters(column));
    // Subtype 1 marks a text blob; every other subtype is sent as a plain Blob.
    case BlobType:
        return streamFieldType(column.fieldSubType == 1 ? StreamFieldKind::TextBlob
                                                        : StreamFieldKind::Blob);
    // Any type code not listed above ends the mapping, and the message carries the column name and
    // the raw code so the column can be found.
    default:
        throw LinkError(QStringLiteral("Column %1 has a type that no table stream carries (%2)")
                            .arg(column.name)
                            .arg(column.fieldType));
    }
}

namespace {

enum class KindGroup { Text, Number, Date, Time, Timestamp, Boolean, Blob };

// Folds stream kinds into groups of like meaning; kinds in the same group may fill each other's
// columns.
KindGroup groupOf(StreamFieldKind kind) {
    switch (kind) {
    case StreamFieldKind::FixedText:
    case StreamFieldKind::Text:
    case StreamFieldKind::TextBlob:
        return KindGroup::Text;
    case StreamFieldKind::SmallInt:
    case StreamFieldKind::Integer:
    case StreamFieldKind::BigInt:
    case StreamFieldKind::Fixed:
    case StreamFieldKind::Float:
    case StreamFieldKind::Double:
        return KindGroup::Number;
    case StreamFieldKind::Date:
        return KindGroup::Date;
    case StreamFieldKind::Time:
        return KindGroup::Time;
    case StreamFieldKind::Timestamp:
        return KindGroup::Timestamp;
    case StreamFieldKind::Boolean:
        return KindGroup::Boolean;
    case StreamFieldKind::Blob:
        return KindGroup::Blob;
    }
    // Reached only for a value outside the enum's listed kinds.
    return KindGroup::Blob;
}

// The shared start of every problem text, so that each one reads like the database's own error.
const QString kArithmetic =
    QStringLiteral("arithmetic exception, numeric overflow, or string truncation");

} // namespace

// For example, an Integer field fits a Fixed column because both are Number, while a Text field
// does not fit a Date column. A number field never fits a Boolean column; only the reverse is
// allowed.
bool streamFieldFitsColumn(StreamFieldKind kind, const StagingColumn& column) {
    const KindGroup field = groupOf(kind);
    const KindGroup target = groupOf(streamFieldTypeOf(column).kind);
    // A Boolean is stored as 0 or 1 in a small integer column (T_BOOLEAN_INT).
    return field == target || (field == KindGroup::Boolean && target == KindGroup::Number);
}

// Works out the kind, limit and scale once per column so that problem can run per value; it throws
// LinkError, through streamFieldTypeOf, for a column type no stream carries. place_ reads
// TABLE.COLUMN for the messages.
StagingValueCheck::StagingValueCheck(const QString& table, const StagingColumn& column)
    : place_(table + QLatin1Char('.') + column.name), kind_(streamFieldTypeOf(column).kind),
      byteLength_(column.fieldLength) {
    switch (kind_) {
    case StreamFieldKind::SmallInt:
        // The largest signed 16-bit and 32-bit values; for BigInt, a round figure just under the
        // signed 64-bit maximum.
        limit_ = 32767;
        break;
    case StreamFieldKind::Integer:
        limit_ = 2147483647.0;
        break;
    case StreamFieldKind::BigInt:
        limit_ = 9.2e18;
        break;
    case StreamFieldKind::Fixed:
        // fieldScale is negative for decimals, so a scale of -2 gives scale_ 100, and limit_ is
        // chosen by the storage bytes: 2, 4, or otherwise 8.
        scale_ = std::pow(10.0, -column.fieldScale);
        limit_ = column.fieldLength == 2 ? 32767 : column.fieldLength == 4 ? 2147483647.0 : 9.2e18;
        break;
    default:
        break;
    }
}

QString StagingValueCheck::problem(const QVariant& value) const {
    // A null or invalid value never fails here; whether the column accepts null is not checked.
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (kind_) {
    case StreamFieldKind::FixedText:
    case StreamFieldKind::Text: {
        // The driver sends texts as UTF-8 and cuts them to the column's bytes.
        const qsizetype bytes = value.toString().toUtf8().size();
        // Counts bytes, not characters: a ten-letter text with one two-byte letter is eleven bytes
        // and fails a ten-byte column.
        if (bytes > byteLength_) {
            return kArithmetic + QStringLiteral(" - string right truncation - expected length %1, "
                                                "actual %2 - column %3")
                                     .arg(byteLength_)
                                     .arg(bytes)
                                     .arg(place_);
        }
        return {};
    }
    case StreamFieldKind::SmallInt:
    case StreamFieldKind::Integer:
    case StreamFieldKind::BigInt:
    case StreamFieldKind::Fixed: {
        // Rounds half up to the column's own units: 3.5 into a scale -2 column gives 350, while
        // 400.00 into a two-byte one gives 40000, which is over 32767 and fails. Infinity and NaN
        // fail through isfinite.
        const double units = std::floor(0.5 + value.toDouble() * scale_);
        if (!std::isfinite(units) || std::fabs(units) > limit_) {
            return kArithmetic +
                   QStringLiteral(" - numeric value is out of range - column %1").arg(place_);
        }
        return {};
    }
    // Dates, times, booleans and blobs are not checked.
    default:
        return {};
    }
}

} // namespace tervano

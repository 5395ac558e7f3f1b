#pragma once

#include "common/ByteRegion.h"
#include "common/LittleEndian.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tervano {

// A table stream carries the field definitions and all rows of one staging table inside a
// batch file. Its head is the one the ERP's dataset layer writes and the loader reads to
// match columns:
//
//   offset 0   11 bytes  "FIB$DATASET"
//   offset 11  int32     version (5 or more is readable; we write 5)
//   offset 15  int32     N, the number of field descriptors that follow
//   offset 19  N x 5     per field: int32 data size, uint8 type code (StreamFieldKind)
//
// Our body follows the head (all integers little-endian, texts in the ANSI code page):
//
//   N x field   uint8 name length (1..255), the name's bytes, uint8 type code, int32 data
//               size; type code and size repeat the head's descriptor of the same position
//   int32       row count
//   per row     a null map of (N + 7) / 8 bytes (bit i of byte i / 8 set: field i is null),
//               then the value of every field that is not null, in field order:
//                 FixedText, Text, TextBlob, Blob: int32 byte count, then the bytes
//                 SmallInt int16; Integer int32; BigInt int64; Boolean uint8 (0 or 1)
//                 Float: IEEE-754 float; Double, Fixed: IEEE-754 double
//                 Date: int32 day number (1 January of year 1 is day 1)
//                 Time: int32 milliseconds of the day
//                 Timestamp: int32 day number, int32 milliseconds of the day
//   the stream ends right after the last row
//
// Everything is checked against the stream's own length before anything is allocated, so
// a damaged stream ends in a LinkError, never in a crash or an allocation beyond its size.

// Type code of a stream field: how the dataset layer numbers the kinds of column. The same
// numbering describes the staging database's columns (see staging/TableStreamColumns.h), so
// that a stream's descriptors can be compared with a table's columns.
enum class StreamFieldKind : std::uint8_t {
    FixedText = 1,  // CHAR(n): data size n characters
    Text = 2,       // VARCHAR(n): data size n characters
    SmallInt = 3,   // data size 2
    Integer = 4,    // data size 4
    BigInt = 5,     // data size 8
    Fixed = 6,      // NUMERIC/DECIMAL: data size of the stored integer (2, 4 or 8)
    Float = 7,      // data size 4
    Double = 8,     // data size 8
    Date = 9,       // data size 4
    Time = 10,      // data size 4
    Timestamp = 11, // data size 8
    Boolean = 12,   // data size 1
    TextBlob = 13,  // data size 8 (the size of a blob id)
    Blob = 14,      // data size 8
};

bool isKnownStreamFieldKind(int code);

// One field descriptor of the head: data size and type code.
struct StreamFieldType {
    std::int32_t dataSize = 0;
    StreamFieldKind kind = StreamFieldKind::Text;

    friend bool operator==(const StreamFieldType&, const StreamFieldType&) = default;
};

// The descriptor of a field of the given kind; length is the character length of texts and
// ignored otherwise (Fixed takes the stored integer's size, 8 unless given).
StreamFieldType streamFieldType(StreamFieldKind kind, int length = 0);

struct StreamField {
    QString name;
    StreamFieldType type;
};

// The head as the loader reads it, before any row.
struct TableStreamHead {
    std::int32_t version = 0;
    QList<StreamFieldType> descriptors; // N entries
};

// The texts raised for a head that is not one of a table stream.
QString streamSignatureMessage();
QString streamVersionMessage();

// Reads the head from the start of the stream. Throws LinkError with the signature message
// (also for a stream too short to hold one), the version message, or a message about a
// damaged head.
TableStreamHead readTableStreamHead(const QByteArray& stream);
TableStreamHead readTableStreamHead(const ByteRegion& stream);

// One table's rows with named fields. A row holds one value per field: null is an invalid
// QVariant; otherwise texts are QString, SmallInt and Integer int, BigInt qlonglong,
// Boolean bool, Float, Double and Fixed double, Date QDate, Time QTime, Timestamp
// QDateTime, blobs QByteArray.
class TableStream {
public:
    TableStream() = default;
    explicit TableStream(QList<StreamField> fields) : fields_(std::move(fields)) {}

    const QList<StreamField>& fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // Case-insensitive, whole name; -1 when the stream has no such field.
    int fieldIndex(const QString& name) const;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const QList<QVariant>& row(int index) const { return rows_.at(index); }
    QVariant value(int row, const QString& field) const;
    // Appends a row; values beyond the field count are dropped, missing ones are null.
    void appendRow(QList<QVariant> values);
    void reserveRows(qsizetype count) { rows_.reserve(count); }

private:
    QList<StreamField> fields_;
    QList<QList<QVariant>> rows_;
};

// Encodes a whole table stream, head and body. version is written as given (5 for every
// stream the ERP writes today). A value that does not convert to its field's kind is
// written as null.
QByteArray writeTableStream(const TableStream& table, std::int32_t version = 5);

// Reads a table stream row by row, so that a table of any size passes through one row at a
// time. The constructor reads the head (as ReadTableStreamHead), the field list and the row
// count; every damage (a body that is cut short, counts that do not fit, a field list that
// differs from the head, garbage after the last row) throws LinkError, at the latest from
// the next() that meets it. A stream in a file region is read in pieces of a bounded size, so
// that a stream of any length is never held whole; so is a failure to read the file.
class TableStreamReader {
public:
    explicit TableStreamReader(const QByteArray& stream);
    explicit TableStreamReader(const ByteRegion& stream);
    TableStreamReader(const TableStreamReader&) = delete;
    TableStreamReader& operator=(const TableStreamReader&) = delete;

    const QList<StreamField>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const;
    int rowCount() const { return rows_; }

    // Reads the next row into values (one value per field); false after the last row, once
    // the stream is known to end there.
    bool next(QList<QVariant>& values);

private:
    ByteRegionReader pieces_;
    LittleEndianReader in_;
    QByteArray nullMap_;
    QList<StreamField> fields_;
    int rows_ = 0;
    int read_ = 0;
};

// Reads a whole table stream into memory, as TableStreamReader does.
TableStream readTableStream(const QByteArray& stream);

} // namespace tervano

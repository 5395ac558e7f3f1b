/*
 * Encodes and decodes the table stream format laid out in the header. readHead checks the
 * signature, version and descriptor list. writeTableStream emits the head, the repeated field
 * list, the row count and each row's null map and values. TableStreamReader reads the field list
 * and row count in its constructor, then decodes one row per next() call; readTableStream drains
 * that reader into a TableStream. Values pass through toKind before writing, so each one is stored
 * in its field's kind or as null. Every count is checked against the bytes remaining, and an
 * EndOfStream from the reader is turned into a LinkError carrying the common "Can't load cache"
 * prefix.
 */
#include "intake/TableStream.h"

#include "common/AnsiCodec.h"
#include "common/LinkError.h"
#include "common/LittleEndian.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace tervano {

namespace {

constexpr char kSignature[] = "FIB$DATASET";
// This length excludes the terminating NUL of kSignature, so only the eleven visible characters
// are written and compared.
constexpr qsizetype kSignatureLength = 11;
constexpr std::int32_t kMinimumVersion = 5;
// Each head descriptor is an int32 data size followed by a uint8 type code.
constexpr qsizetype kDescriptorSize = 5;
// A name's length is stored in one byte.
constexpr int kMaxNameLength = 255;
// 24 × 60 × 60 × 1000 milliseconds.
constexpr int kMillisecondsPerDay = 86400000;

const QString kCantLoad = QStringLiteral("Can't load cache from Stream. ");

LinkError damaged(const QString& detail) {
    return LinkError(kCantLoad + detail);
}

using EndOfStream = EndOfInput;
using StreamReader = LittleEndianReader;
using StreamWriter = LittleEndianWriter;

QVariant dateValueFromDayNumber(qint32 day) {
    const QDate date = dateFromDayNumber(day);
    // A day number that gives no valid date is read as null.
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant timeFromMilliseconds(qint32 ms) {
    // 86400000 would already be the next day, so it and negative values become null instead of
    // wrapping.
    if (ms < 0 || ms >= kMillisecondsPerDay) {
        return {};
    }
    return QTime::fromMSecsSinceStartOfDay(ms);
}

// The value as the kind's QVariant type, or null when it does not convert.
QVariant toKind(StreamFieldKind kind, const QVariant& value) {
    // Null stays null. A value that fails to convert also becomes null: for example, "12" for
    // Integer gives 12, while "abc" gives null.
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    bool ok = true;
    switch (kind) {
    case StreamFieldKind::FixedText:
    case StreamFieldKind::Text:
        return value.toString();
    case StreamFieldKind::SmallInt:
    case StreamFieldKind::Integer: {
        const int v = value.toInt(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case StreamFieldKind::BigInt: {
        const qlonglong v = value.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case StreamFieldKind::Fixed:
    case StreamFieldKind::Float:
    case StreamFieldKind::Double: {
        const double v = value.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case StreamFieldKind::Date: {
        // A QDateTime contributes only its date.
        const QDate v =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return v.isValid() ? QVariant(v) : QVariant();
    }
    case StreamFieldKind::Time: {
        const QTime v = value.toTime();
        return v.isValid() ? QVariant(v) : QVariant();
    }
    case StreamFieldKind::Timestamp: {
        const QDateTime v = value.toDateTime();
        return v.isValid() ? QVariant(v) : QVariant();
    }
    case StreamFieldKind::Boolean:
        // toBool has no failure case, so a non-null Boolean value is never dropped.
        return value.toBool();
    case StreamFieldKind::TextBlob:
        // A byte array is taken as ANSI text; anything else converts through QString.
        return value.typeId() == QMetaType::QByteArray ? QVariant(decodeAnsi(value.toByteArray()))
                                                       : QVariant(value.toString());
    case StreamFieldKind::Blob:
        return value.toByteArray();
    }
    return {};
}

// Expects a value already converted by toKind and not null; null fields are written only as bits
// in the row's null map.
void writeValue(StreamWriter& out, StreamFieldKind kind, const QVariant& v) {
    switch (kind) {
    case StreamFieldKind::FixedText:
    case StreamFieldKind::Text:
    case StreamFieldKind::TextBlob:
        // All three text kinds share one layout: an int32 byte count, then the ANSI-encoded bytes.
        out.sized(encodeAnsi(v.toString()));
        return;
    case StreamFieldKind::Blob:
        out.sized(v.toByteArray());
        return;
    case StreamFieldKind::SmallInt:
        out.i16(static_cast<qint16>(v.toInt()));
        return;
    case StreamFieldKind::Integer:
        out.i32(v.toInt());
        return;
    case StreamFieldKind::BigInt:
        out.i64(v.toLongLong());
        return;
    case StreamFieldKind::Float:
        out.f32(v.toFloat());
        return;
    case StreamFieldKind::Double:
    case StreamFieldKind::Fixed:
        out.f64(v.toDouble());
        return;
    case StreamFieldKind::Date:
        out.i32(dayNumber(v.toDate()));
        return;
    case StreamFieldKind::Time:
        out.i32(v.toTime().msecsSinceStartOfDay());
        return;
    case StreamFieldKind::Timestamp: {
        const QDateTime moment = v.toDateTime();
        // A Timestamp is two int32 values, the day number followed by the milliseconds of the day,
        // matching what readValue expects.
        out.i32(dayNumber(moment.date()));
        out.i32(moment.time().msecsSinceStartOfDay());
        return;
    }
    case StreamFieldKind::Boolean:
        out.u8(v.toBool() ? 1 : 0);
        return;
    }
}

QVariant readValue(StreamReader& in, const StreamField& field) {
    switch (field.type.kind) {
    case StreamFieldKind::FixedText:
    case StreamFieldKind::Text:
    case StreamFieldKind::TextBlob:
    case StreamFieldKind::Blob: {
        const qint32 count = in.i32();
        // A negative count is rejected before anything is taken from the stream.
        if (count < 0) {
            throw damaged(QStringLiteral("Negative length in field %1").arg(field.name));
        }
        const char* data = in.take(count);
        // Only Blob keeps raw bytes; the other three kinds are decoded from ANSI into QString.
        if (field.type.kind == StreamFieldKind::Blob) {
            return QByteArray(data, count);
        }
        return decodeAnsi(data, count);
    }
    case StreamFieldKind::SmallInt:
        return static_cast<int>(in.i16());
    case StreamFieldKind::Integer:
        return static_cast<int>(in.i32());
    case StreamFieldKind::BigInt:
        return static_cast<qlonglong>(in.i64());
    case StreamFieldKind::Float:
        // Float is widened to double, so every floating kind reads back as a double.
        return static_cast<double>(in.f32());
    case StreamFieldKind::Double:
    case StreamFieldKind::Fixed:
        return in.f64();
    case StreamFieldKind::Date:
        return dateValueFromDayNumber(in.i32());
    case StreamFieldKind::Time:
        return timeFromMilliseconds(in.i32());
    case StreamFieldKind::Timestamp: {
        const QVariant date = dateValueFromDayNumber(in.i32());
        const QVariant time = timeFromMilliseconds(in.i32());
        // An out-of-range date or time makes the whole timestamp null.
        if (!date.isValid() || !time.isValid()) {
            return {};
        }
        // The stream's date and time as they stand, which is all the staging insert uses; a
        // local time would cost a time zone lookup per value.
        return QDateTime(date.toDate(), time.toTime(), Qt::UTC);
    }
    case StreamFieldKind::Boolean:
        return in.u8() != 0;
    }
    return {};
}

// The head after its signature and version checks; in stays behind the descriptors.
TableStreamHead readHead(StreamReader& in) {
    // A stream shorter than the signature gets the signature message rather than a damage message.
    if (in.remaining() < kSignatureLength ||
        std::memcmp(in.take(kSignatureLength), kSignature, kSignatureLength) != 0) {
        throw LinkError(streamSignatureMessage());
    }
    TableStreamHead head;
    try {
        head.version = in.i32();
        if (head.version < kMinimumVersion) {
            throw LinkError(streamVersionMessage());
        }
        const qint32 count = in.i32();
        // Each descriptor needs 5 bytes, so a count above remaining / 5 cannot be real. For
        // example, 100 remaining bytes allow at most 20 descriptors. The check runs before reserve
        // so a bad count never allocates.
        if (count < 0 || count > in.remaining() / kDescriptorSize) {
            throw damaged(
                QStringLiteral("The stream's field count %1 does not fit the stream").arg(count));
        }
        head.descriptors.reserve(count);
        for (qint32 i = 0; i < count; ++i) {
            StreamFieldType type;
            type.dataSize = in.i32();
            const quint8 code = in.u8();
            if (!isKnownStreamFieldKind(code)) {
                throw damaged(
                    QStringLiteral("Unknown type code %1 of field %2").arg(code).arg(i + 1));
            }
            type.kind = static_cast<StreamFieldKind>(code);
            head.descriptors.append(type);
        }
    } catch (const EndOfStream&) {
        throw damaged(QStringLiteral("The stream ends inside its head"));
    }
    return head;
}

} // namespace

bool isKnownStreamFieldKind(int code) {
    // Codes 1 to 14 are exactly the enumerators of StreamFieldKind.
    return code >= 1 && code <= 14;
}

// Examples: (Text, 40) gives {40, Text}, (Fixed, 0) gives {8, Fixed}, and (Date, 40) gives {4,
// Date} because length is ignored.
StreamFieldType streamFieldType(StreamFieldKind kind, int length) {
    switch (kind) {
    case StreamFieldKind::FixedText:
    case StreamFieldKind::Text:
        return {length, kind};
    case StreamFieldKind::SmallInt:
        return {2, kind};
    case StreamFieldKind::Integer:
    case StreamFieldKind::Float:
    case StreamFieldKind::Date:
    case StreamFieldKind::Time:
        return {4, kind};
    case StreamFieldKind::Fixed:
        return {length > 0 ? length : 8, kind};
    case StreamFieldKind::BigInt:
    case StreamFieldKind::Double:
    case StreamFieldKind::Timestamp:
    case StreamFieldKind::TextBlob:
    case StreamFieldKind::Blob:
        return {8, kind};
    case StreamFieldKind::Boolean:
        return {1, kind};
    }
    return {length, kind};
}

QString streamSignatureMessage() {
    return kCantLoad + QStringLiteral("Signature incorrect\rThe file maybe a processed file "
                                      "rather than a pending file");
}

QString streamVersionMessage() {
    return kCantLoad + QStringLiteral("Incorrect version.");
}

TableStreamHead readTableStreamHead(const QByteArray& stream) {
    StreamReader in(stream);
    return readHead(in);
}

TableStreamHead readTableStreamHead(const ByteRegion& stream) {
    ByteRegionReader pieces(stream);
    StreamReader in(pieces);
    return readHead(in);
}

// Linear scan; the first case-insensitive match wins.
int TableStream::fieldIndex(const QString& name) const {
    for (int i = 0; i < fieldCount(); ++i) {
        if (fields_.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant TableStream::value(int row, const QString& field) const {
    const int index = fieldIndex(field);
    // An unknown field name gives null. row must be in range, since at() is used.
    return index < 0 ? QVariant() : rows_.at(row).at(index);
}

void TableStream::appendRow(QList<QVariant> values) {
    // resize pads a short row with invalid QVariants, which mean null, and cuts off extra values.
    values.resize(fields_.size());
    rows_.append(std::move(values));
}

QByteArray writeTableStream(const TableStream& table, std::int32_t version) {
    StreamWriter out;
    out.bytes.append(kSignature, kSignatureLength);
    out.i32(version);
    out.i32(table.fieldCount());
    for (const auto& field : table.fields()) {
        out.i32(field.type.dataSize);
        out.u8(static_cast<quint8>(field.type.kind));
    }
    for (const auto& field : table.fields()) {
        // Names longer than 255 bytes are cut so the length fits its single byte. A name that
        // encodes to nothing is refused, because a zero length is rejected on reading.
        QByteArray name = encodeAnsi(field.name).left(kMaxNameLength);
        if (name.isEmpty()) {
            throw LinkError(QStringLiteral("A table stream field needs a name"));
        }
        out.u8(static_cast<quint8>(name.size()));
        out.bytes.append(name);
        out.u8(static_cast<quint8>(field.type.kind));
        out.i32(field.type.dataSize);
    }
    out.i32(table.rowCount());
    // One bit per field, rounded up: for example, 9 fields give 2 bytes, and field 8 is bit 0 of
    // byte 1.
    const qsizetype mapSize = (table.fieldCount() + 7) / 8;
    QList<QVariant> values(table.fieldCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        QByteArray nullMap(mapSize, '\0');
        const QList<QVariant>& row = table.row(r);
        for (int f = 0; f < table.fieldCount(); ++f) {
            // All values of a row are converted before writing, because the null map must precede
            // them and depends on each conversion's outcome.
            values[f] = toKind(table.fields().at(f).type.kind, row.at(f));
            if (!values.at(f).isValid()) {
                nullMap[f / 8] = static_cast<char>(nullMap.at(f / 8) | (1 << (f % 8)));
            }
        }
        out.bytes.append(nullMap);
        for (int f = 0; f < table.fieldCount(); ++f) {
            if (values.at(f).isValid()) {
                writeValue(out, table.fields().at(f).type.kind, values.at(f));
            }
        }
    }
    return out.bytes;
}

TableStreamReader::TableStreamReader(const QByteArray& stream)
    : TableStreamReader(ByteRegion(stream)) {}

// pieces_ is declared before in_, so it is constructed first; in_ reads through it. Reordering the
// members would hand in_ an unconstructed source.
TableStreamReader::TableStreamReader(const ByteRegion& stream) : pieces_(stream), in_(pieces_) {
    const TableStreamHead head = readHead(in_);
    const auto count = static_cast<int>(head.descriptors.size());
    fields_.reserve(count);
    try {
        for (int i = 0; i < count; ++i) {
            StreamField field;
            const quint8 nameLength = in_.u8();
            if (nameLength == 0) {
                throw damaged(QStringLiteral("Field %1 has no name").arg(i + 1));
            }
            field.name = decodeAnsi(in_.take(nameLength), nameLength);
            const quint8 code = in_.u8();
            field.type.dataSize = in_.i32();
            // The field list must repeat the head exactly, so a stream whose head and body
            // disagree is refused rather than read with mismatched columns.
            if (code != static_cast<quint8>(head.descriptors.at(i).kind) ||
                field.type.dataSize != head.descriptors.at(i).dataSize) {
                throw damaged(QStringLiteral("The field list does not fit the stream's head "
                                             "at field %1 (%2)")
                                  .arg(i + 1)
                                  .arg(field.name));
            }
            field.type.kind = head.descriptors.at(i).kind;
            // Duplicate names are refused because fieldIndex would only ever find the first of
            // them.
            for (const auto& earlier : fields_) {
                if (earlier.name.compare(field.name, Qt::CaseInsensitive) == 0) {
                    throw damaged(QStringLiteral("Field %1 appears twice").arg(field.name));
                }
            }
            fields_.append(field);
        }
        rows_ = in_.i32();
    } catch (const EndOfStream&) {
        throw damaged(QStringLiteral("The stream ends inside its field list"));
    }
    // Every row takes at least its null map, so a larger count cannot be real.
    const qsizetype mapSize = (count + 7) / 8;
    // Example: with 3 fields the map is 1 byte, so 50 remaining bytes allow at most 50 rows. With
    // no fields a row takes no bytes, so only a count of 0 is accepted.
    if (rows_ < 0 || (count == 0 && rows_ != 0) ||
        (count > 0 && rows_ > in_.remaining() / mapSize)) {
        throw damaged(QStringLiteral("The row count %1 does not fit the stream").arg(rows_));
    }
    // The null-map buffer is sized once here and reused for every row.
    nullMap_.resize(mapSize);
}

// Same lookup as TableStream::fieldIndex: case-insensitive, first match, -1 when absent.
int TableStreamReader::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

bool TableStreamReader::next(QList<QVariant>& values) {
    // After the last row, any remaining bytes are reported as damage, so false means the stream
    // ended exactly where it should.
    if (read_ >= rows_) {
        if (in_.remaining() != 0) {
            throw damaged(
                QStringLiteral("%1 bytes follow the last row of the stream").arg(in_.remaining()));
        }
        return false;
    }
    const auto count = static_cast<int>(fields_.size());
    values.resize(count);
    // The row's start is saved so a failure can rewind to it, leaving read_ and the position as
    // they were before the call.
    const qsizetype rowStart = in_.position();
    try {
        // Copied: a value read after it may bring in the next piece of the stream.
        std::memcpy(nullMap_.data(), in_.take(nullMap_.size()),
                    static_cast<std::size_t>(nullMap_.size()));
        for (int f = 0; f < count; ++f) {
            const unsigned bits = static_cast<quint8>(nullMap_.at(f / 8));
            const bool isNull = ((bits >> static_cast<unsigned>(f % 8)) & 1U) != 0;
            // A null field has no bytes in the stream, so it is skipped without reading.
            values[f] = isNull ? QVariant() : readValue(in_, fields_.at(f));
        }
    } catch (const EndOfStream&) {
        in_.seek(rowStart); // the row stays unread, and reading it again fails the same way
        throw damaged(
            QStringLiteral("The stream ends inside row %1 of %2").arg(read_ + 1).arg(rows_));
    } catch (...) {
        in_.seek(rowStart);
        throw;
    }
    ++read_;
    return true;
}

TableStream readTableStream(const QByteArray& stream) {
    TableStreamReader reader(stream);
    TableStream table(reader.fields());
    // The row count was already bounded by the stream's size in the constructor, so reserving it
    // cannot exceed what the stream could hold.
    table.reserveRows(reader.rowCount());
    QList<QVariant> values;
    while (reader.next(values)) {
        table.appendRow(values);
    }
    return table;
}

} // namespace tervano

/*
 * Reads and writes a binary table format made of a "Ver" signature, a little-endian double
 * version, a field count, one descriptor per field (declared size, type code, name length and
 * zero-terminated name), and then the records, with each value in descriptor order. saveTableFile
 * encodes a MemTable through writeValue, and writeFileAtomically puts the bytes on disk through
 * QSaveFile, so the target is replaced only on commit. Every loader goes through loadInto, which
 * parses the header with readDescriptors, matches stored fields to the table's fields by name and
 * decodes each record with readValue. LoadRules decide whether the table adopts the file's fields,
 * whether a record cut short is damage, and whether blob and memo values stay in the file as
 * ByteRegions.
 */
#include "tablefile/TableFile.h"

#include "common/AnsiCodec.h"
#include "common/LinkError.h"
#include "common/LittleEndian.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tervano {

namespace {

// Written after the signature on every save. Readers accept any finite version from 1.0 up, so
// this value is not checked on load.
constexpr double kFormatVersion = 1.91;
constexpr qint64 kMillisecondsPerDay = 86400000;
constexpr int kMaxNameLength = 255;

// Every format error goes through here so that all messages share one prefix; for example,
// invalidStream("empty field name") gives "Invalid stream format: empty field name".
LinkError invalidStream(const QString& detail = {}) {
    return LinkError(detail.isEmpty() ? QStringLiteral("Invalid stream format")
                                      : QStringLiteral("Invalid stream format: ") + detail);
}

using ByteReader = LittleEndianReader;
using ByteWriter = LittleEndianWriter;

// Gives milliseconds as a double: the day number times 86400000 plus the time of day. For example,
// day 2 at 00:00:01.000 gives 2 * 86400000 + 1000 = 172801000.
double dateTimeNumber(const QDateTime& moment) {
    return static_cast<double>(static_cast<qint64>(dayNumber(moment.date())) * kMillisecondsPerDay +
                               moment.time().msecsSinceStartOfDay());
}

// The inverse of dateTimeNumber: 172801000 splits into day 172801000 / 86400000 = 2 and 1000 ms
// into that day, which is 00:00:01. The cast drops any fraction of a millisecond, and a day number
// that gives no valid date yields null.
QVariant dateTimeFromNumber(double number) {
    // Refuse what cannot be a date before converting, so garbage never overflows.
    if (!std::isfinite(number) || number < 0 || number > 1e15) {
        return {};
    }
    const auto total = static_cast<qint64>(number);
    const QDate date = dateFromDayNumber(total / kMillisecondsPerDay);
    // The remainder is below 86400000, so narrowing it to int cannot overflow.
    const QTime time =
        QTime::fromMSecsSinceStartOfDay(static_cast<int>(total % kMillisecondsPerDay));
    if (!date.isValid()) {
        return {};
    }
    return QDateTime(date, time);
}

// Fixed-width types always write a presence byte and their payload, zero when null, so their size
// in every record is the same. A null string writes only its flag byte. Blob and memo have no
// flag, so null and empty both become length 0. readValue mirrors each of these layouts and must
// change with them.
void writeValue(ByteWriter& out, const FieldDef& field, const QVariant& value) {
    const bool has = value.isValid() && !value.isNull();
    switch (field.type) {
    case FieldType::String: {
        out.u8(has ? 1 : 0);
        if (has) {
            // The length counts the encoded bytes, not the QString's characters. It is not cut to
            // field.size here; readValue cuts it on load.
            const QByteArray text = encodeAnsi(value.toString());
            out.i32(static_cast<qint32>(text.size()));
            out.raw(text);
        }
        return;
    }
    case FieldType::Integer:
        out.u8(has ? 1 : 0);
        out.i32(has ? value.toInt() : 0);
        return;
    case FieldType::Boolean:
        out.u8(has ? 1 : 0);
        // True is stored as -1 (all bits set) and false as 0; readValue takes any nonzero value as
        // true.
        out.i16(has && value.toBool() ? qint16(-1) : qint16(0));
        return;
    case FieldType::Float:
        out.u8(has ? 1 : 0);
        out.f64(has ? value.toDouble() : 0.0);
        return;
    case FieldType::Date:
        out.u8(has ? 1 : 0);
        out.i32(has ? dayNumber(value.toDate()) : 0);
        return;
    case FieldType::DateTime:
        out.u8(has ? 1 : 0);
        out.f64(has ? dateTimeNumber(value.toDateTime()) : 0.0);
        return;
    case FieldType::Blob:
    case FieldType::Memo: {
        const QByteArray data = has ? value.toByteArray() : QByteArray();
        out.i32(static_cast<qint32>(data.size()));
        out.raw(data);
        return;
    }
    }
}

// Pairs a descriptor read from the file with its column in the target table. Values of fields the
// table lacks are still read, to keep the reader aligned, and are then dropped.
struct StoredField {
    FieldDef def;
    int tableIndex = -1; // the table's field of the same name, or -1 to skip
};

// More fields than any table of the link or the ERP has: a count beyond it is garbage, not a
// file cut short.
constexpr qint32 kMaxFieldCount = 4096;

// Builds the wording for a truncated file. For example, size 1 with "its header" gives "the file
// ends after 1 byte, inside its header", and size 0 gives only "the file is empty".
QString endsAfter(qsizetype size, const QString& where) {
    if (size == 0) {
        return QStringLiteral("the file is empty");
    }
    return QStringLiteral("the file ends after %1 %2, inside %3")
        .arg(size)
        .arg(size == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"), where);
}

// A file cut short throws EndOfInput; the caller says where it ended.
std::vector<StoredField> readDescriptors(ByteReader& in) {
    // At most three bytes are taken, so a short file is first checked against the signature
    // prefix. An empty file or "Ve" matches and is reported as cut short, while "Xy" is refused as
    // not a table file. A zero-byte memcmp compares equal.
    const qsizetype signatureBytes = std::min<qsizetype>(in.remaining(), 3);
    if (std::memcmp(in.take(signatureBytes), "Ver", static_cast<std::size_t>(signatureBytes)) !=
        0) {
        throw invalidStream(QStringLiteral("not a table file (no \"Ver\" signature)"));
    }
    if (signatureBytes < 3) {
        throw EndOfInput{};
    }
    // The version is checked only for sanity; no part of the layout depends on it.
    const double version = in.f64();
    if (!std::isfinite(version) || version < 1.0) {
        throw invalidStream(QStringLiteral("unknown table file version"));
    }
    const qint32 count = in.i32();
    // Checked before the remaining-bytes test, so an absurd count reads as garbage rather than as
    // a file cut short.
    if (count < 0 || count > kMaxFieldCount) {
        throw invalidStream(QStringLiteral("field count %1 out of range").arg(count));
    }
    // Each descriptor takes at least 9 bytes: fewer left means the file was cut short.
    if (count > in.remaining() / 9) {
        // For example, 10 fields with 80 bytes left gives 80 / 9 = 8 < 10, so the file was cut
        // short. This check also keeps reserve below what the input can hold.
        throw EndOfInput{};
    }
    std::vector<StoredField> fields;
    fields.reserve(static_cast<std::size_t>(count));
    for (qint32 i = 0; i < count; ++i) {
        StoredField field;
        field.def.size = in.i32();
        const qint16 code = in.i16();
        // The stored length counts the zero terminator that saveTableFile appends, so "Name" is
        // stored with length 5.
        const qint16 nameLength = in.i16();
        // Negative lengths fall to the next check, so only lengths from 1 to 255 pass.
        if (nameLength > kMaxNameLength) {
            throw invalidStream();
        }
        if (nameLength < 1) {
            throw invalidStream(QStringLiteral("empty field name"));
        }
        const char* name = in.take(nameLength);
        // strnlen stops at the first zero byte or at nameLength. A name without a terminator
        // therefore still decodes, and the terminator never becomes part of the name.
        field.def.name = decodeAnsi(
            name, static_cast<qsizetype>(strnlen(name, static_cast<std::size_t>(nameLength))));
        // The type is validated after the name is read so that the message can name the field.
        if (!isKnownFieldType(code)) {
            throw invalidStream(
                QStringLiteral("unknown type code %1 of field %2").arg(code).arg(field.def.name));
        }
        field.def.type = static_cast<FieldType>(code);
        // readValue uses this size as the upper bound for string values, so a string field needs a
        // positive one.
        if (field.def.type == FieldType::String && field.def.size < 1) {
            throw invalidStream(
                QStringLiteral("string field %1 without a length").arg(field.def.name));
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

// Where blob and memo values go: into the table, or (when path is set) left in the file at
// path, each value then read as the ByteRegion where it lies.
struct BlobPlace {
    // Not owned: the string it points to must outlive the load, which readTableFileRegions ensures
    // by passing its own parameter.
    const QString* path = nullptr;
};

// tableLength is the declared size of the matching table field, or 0 when the table has none. Each
// case consumes exactly the bytes writeValue wrote for that type, whether or not the value is
// null, so the next value starts where expected.
QVariant readValue(ByteReader& in, const FieldDef& field, int tableLength, BlobPlace blobs) {
    switch (field.type) {
    case FieldType::String: {
        // Only a flag of exactly 1 is followed by a length and text. Any other flag means null,
        // and nothing more is read, which matches writeValue.
        if (in.u8() != 1) {
            return {};
        }
        const qint32 count = in.i32();
        if (count < 0) {
            throw invalidStream(QStringLiteral("negative text length in field %1").arg(field.name));
        }
        // The whole stored text is taken before cutting so that the reader stays aligned. The cut
        // counts bytes before decoding: stored size 40, table size 30 and 35 bytes of text give
        // the first 30 bytes.
        const char* data = in.take(count);
        qsizetype length = count;
        const int limit = tableLength > 0 ? std::min(field.size, tableLength) : field.size;
        length = std::min<qsizetype>(length, limit);
        return decodeAnsi(data, length);
    }
    case FieldType::Integer: {
        // Presence flags of the other types treat any nonzero byte as set, and their payload is
        // read even when the flag is clear.
        const bool has = in.u8() != 0;
        const qint32 v = in.i32();
        return has ? QVariant(v) : QVariant();
    }
    case FieldType::Boolean: {
        const bool has = in.u8() != 0;
        const qint16 v = in.i16();
        return has ? QVariant(v != 0) : QVariant();
    }
    case FieldType::Float: {
        const bool has = in.u8() != 0;
        const double v = in.f64();
        return has ? QVariant(v) : QVariant();
    }
    case FieldType::Date: {
        const bool has = in.u8() != 0;
        const qint32 v = in.i32();
        if (!has) {
            return {};
        }
        const QDate date = dateFromDayNumber(v);
        // A day number that dateFromDayNumber turns into an invalid date becomes null rather than
        // an error.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::DateTime: {
        const bool has = in.u8() != 0;
        const double v = in.f64();
        return has ? dateTimeFromNumber(v) : QVariant();
    }
    case FieldType::Blob:
    case FieldType::Memo: {
        const qint32 count = in.i32();
        if (count < 0) {
            throw invalidStream(QStringLiteral("negative data length in field %1").arg(field.name));
        }
        // Empty and null blobs read back alike, since writeValue writes both as length 0.
        if (count == 0) {
            return {};
        }
        if (blobs.path != nullptr) {
            // The offset is taken before skipping, so the region starts at the first data byte;
            // the data itself is never loaded.
            const qsizetype offset = in.position();
            in.skip(count);
            return QVariant::fromValue(ByteRegion(*blobs.path, offset, count));
        }
        return QByteArray(in.take(count), count);
    }
    }
    return {};
}

// How loadInto treats what it reads.
struct LoadRules {
    bool adoptFileFields = false; // the table takes the file's fields
    bool wholeRecords = false;    // a record cut short is damage rather than dropped
    // With a path set, readValue returns ByteRegions instead of bytes. regions must then be set as
    // well, because loadInto writes through it whenever it meets one.
    BlobPlace blobs;
    QList<QList<ByteRegion>>* regions = nullptr; // with blobs.path: per row and stored field
};

// Returns the stored field names in file order, including those the table lacks. Existing rows are
// always cleared. Each record is decoded completely into a reused buffer before appendRow, so a
// record cut short never leaves a partial row.
QStringList loadInto(MemTable& table, ByteReader& in, qsizetype fileSize, const LoadRules& rules) {
    std::vector<StoredField> stored;
    try {
        // EndOfInput inside the header is turned into a format error here. Inside the records it
        // is handled according to rules.wholeRecords.
        stored = readDescriptors(in);
    } catch (const EndOfInput&) {
        throw invalidStream(endsAfter(fileSize, QStringLiteral("its header")));
    }
    QStringList names;
    for (const auto& field : stored) {
        names.append(field.def.name);
    }
    if (rules.adoptFileFields) {
        QList<FieldDef> defs;
        for (const auto& field : stored) {
            defs.append(field.def);
        }
        // The table is rebuilt from the stored descriptors, so every stored field then maps to a
        // column.
        table = MemTable(defs);
    }
    table.clearRows();
    for (auto& field : stored) {
        // Matching happens after any rebuild, so the indices refer to the table actually filled;
        // an unmatched field keeps -1.
        field.tableIndex = table.fieldIndex(field.def.name);
    }
    QList<QVariant> record(static_cast<qsizetype>(stored.size()));
    while (!in.atEnd()) {
        try {
            for (std::size_t i = 0; i < stored.size(); ++i) {
                const auto& field = stored[i];
                const int tableLength =
                    field.tableIndex >= 0 ? table.fields().at(field.tableIndex).size : 0;
                record[static_cast<qsizetype>(i)] =
                    readValue(in, field.def, tableLength, rules.blobs);
            }
        } catch (const EndOfInput&) {
            if (rules.wholeRecords) {
                throw invalidStream(
                    endsAfter(fileSize, QStringLiteral("record %1").arg(table.rowCount() + 1)));
            }
            break; // a record cut short by the end of the file is dropped
        }
        const int row = table.appendRow();
        if (rules.regions != nullptr) {
            // Adds one entry per appended row, sized to the stored fields. Entries for non-blob
            // fields and for empty blobs stay default ByteRegions.
            rules.regions->append(QList<ByteRegion>(static_cast<qsizetype>(stored.size())));
        }
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const QVariant& value = record.at(static_cast<qsizetype>(i));
            // A ByteRegion value arises only when rules.blobs.path is set, so rules.regions must
            // be non-null then. setValue is not called for that cell.
            if (value.metaType() == QMetaType::fromType<ByteRegion>()) {
                (*rules.regions)[row][static_cast<qsizetype>(i)] = value.value<ByteRegion>();
            } else if (stored[i].tableIndex >= 0) {
                table.setValue(row, stored[i].tableIndex, value);
            }
        }
        // With no fields a record consumes no bytes, so without this the loop would never reach
        // the end. One empty row is added before leaving if any bytes follow the header.
        if (stored.empty()) {
            break; // no fields: no records can follow
        }
    }
    return names;
}

// fileSize is the byte array's size and is used only for endsAfter messages.
QStringList loadInto(MemTable& table, const QByteArray& bytes, const LoadRules& rules) {
    ByteReader in(bytes);
    return loadInto(table, in, bytes.size(), rules);
}

} // namespace

// Reads the whole content into memory in one call; what is refused is left to openFileForReading.
QByteArray readWholeFile(const QString& path) {
    QFile file;
    openFileForReading(file, path);
    return file.readAll();
}

// Descriptor sizes come from storedFieldSize rather than from the field's own size. Rows are
// written in table order, with every field in field order, which is the layout readValue expects.
QByteArray saveTableFile(const MemTable& table) {
    ByteWriter out;
    out.raw(QByteArrayLiteral("Ver"));
    out.f64(kFormatVersion);
    out.i32(table.fieldCount());
    for (const auto& field : table.fields()) {
        // The appended zero byte is counted in the stored name length. readDescriptors refuses
        // lengths above 255, terminator included.
        const QByteArray name = encodeAnsi(field.name) + '\0';
        out.i32(storedFieldSize(field.type, field.size));
        out.i16(static_cast<qint16>(field.type));
        out.i16(static_cast<qint16>(name.size()));
        out.raw(name);
    }
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int f = 0; f < table.fieldCount(); ++f) {
            writeValue(out, table.fields().at(f), table.value(row, f));
        }
    }
    return out.bytes;
}

// QSaveFile writes to a temporary file and renames it over path only in commit. Each failure path
// calls cancelWriting, so the temporary file is discarded and the existing file stays as it was.
void writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw LinkError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
    // Permissions are set before any data is written, so the content is never written to a file
    // that still has wider permissions.
    if (access == FileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        throw LinkError(QStringLiteral("Cannot protect %1: %2").arg(path, file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is read before cancelWriting, which replaces the error string.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw LinkError(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
#ifdef Q_OS_UNIX
    // The rename must not reach the disk before the data does.
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        throw LinkError(
            QStringLiteral("Cannot write %1: the data did not reach the disk").arg(path));
    }
#endif
    // commit closes the temporary file and renames it. When it fails, the file at path is left in
    // place.
    if (!file.commit()) {
        throw LinkError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
}

void saveTableFile(const MemTable& table, const QString& path, FileAccess access) {
    writeFileAtomically(path, saveTableFile(table), access);
}

QStringList loadTableFile(MemTable& table, const QByteArray& bytes) {
    // Default rules: the table keeps its own fields, a record cut short is dropped, and blob
    // values are loaded as bytes.
    return loadInto(table, bytes, LoadRules{});
}

QStringList loadTableFile(MemTable& table, const QString& path) {
    return loadTableFile(table, readWholeFile(path));
}

void loadWholeTableFile(MemTable& table, const QByteArray& bytes,
                        const QStringList& requiredFields) {
    // Loads into a fresh table with the same fields, so any throw leaves table untouched; the move
    // at the end is the only change to it.
    MemTable loaded(table.fields());
    LoadRules rules;
    rules.wholeRecords = true;
    const QStringList stored = loadInto(loaded, bytes, rules);
    QStringList missing;
    for (const QString& field : requiredFields) {
        // Required names are compared case-insensitively with the names stored in the file, not
        // with the table's fields, so a stored field that the table lacks still counts.
        if (!stored.contains(field, Qt::CaseInsensitive)) {
            missing.append(field);
        }
    }
    if (!missing.isEmpty()) {
        // For example, with A and B missing and only C stored, this gives "the file lacks the
        // fields A, B (it holds C)"; with one missing field the "s" is dropped.
        throw invalidStream(QStringLiteral("the file lacks the field%1 %2 (it holds %3)")
                                .arg(missing.size() == 1 ? QString() : QStringLiteral("s"),
                                     missing.join(QStringLiteral(", ")),
                                     stored.isEmpty() ? QStringLiteral("no fields")
                                                      : stored.join(QStringLiteral(", "))));
    }
    table = std::move(loaded);
}

// The empty table is rebuilt from the file's descriptors through adoptFileFields. Any damage
// throws, and nothing is returned.
MemTable readTableFile(const QByteArray& bytes) {
    MemTable table;
    LoadRules rules;
    rules.adoptFileFields = true;
    loadInto(table, bytes, rules);
    return table;
}

// A row or field past the end, such as a field beyond those stored, gives an empty ByteRegion.
ByteRegion TableFileRegions::region(int row, int field) const {
    return row < regions.size() && field < regions.at(row).size() ? regions.at(row).at(field)
                                                                  : ByteRegion();
}

// Reads through a ByteRegionReader over the whole file and turns blob and memo values into regions
// of path; path is the string BlobPlace points to and lives through the call. wholeRecords stays
// false, so a record cut short at the end is dropped.
TableFileRegions readTableFileRegions(const QString& path) {
    ByteRegionReader pieces(ByteRegion::wholeFile(path));
    ByteReader in(pieces);
    TableFileRegions file;
    loadInto(file.table, in, static_cast<qsizetype>(pieces.size()),
             LoadRules{.adoptFileFields = true, .blobs = {&path}, .regions = &file.regions});
    return file;
}

} // namespace tervano

#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tervano {

// Field types of the in-memory table; the values are the type codes of the table file.
enum class FieldType : std::int16_t {
    String = 1,
    Integer = 3,
    Boolean = 5,
    Float = 6,
    Date = 9,
    DateTime = 11,
    Blob = 13,
    Memo = 14,
};

bool isKnownFieldType(int code);
QString fieldTypeName(FieldType type);
// Parses a name of fieldTypeName; false when unknown.
bool fieldTypeFromName(const QString& name, FieldType& type);

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    // Declared length in characters for strings; the table file's size for the other types.
    int size = 0;
};

// Descriptor size a table file stores for a field of this type.
int storedFieldSize(FieldType type, int declaredLength);

// A small table of typed fields and rows, the program's one in-memory table: settings,
// mappings, lookups, batch and acknowledgement files are all held in it. A null value is an
// invalid QVariant; otherwise strings are QString, integers int, Booleans bool, floats double,
// dates QDate, dates and times QDateTime, blobs and memos QByteArray.
class MemTable {
public:
    MemTable() = default;
    explicit MemTable(QList<FieldDef> fields);

    const QList<FieldDef>& fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // Case-insensitive, whole name; -1 when the table has no such field.
    int fieldIndex(const QString& name) const;
    // Like fieldIndex, but a missing field is a programming error reported as LinkError.
    int requireField(const QString& name) const;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    void clearRows() { rows_.clear(); }
    // Appends a row of nulls and returns its index.
    int appendRow();
    void removeRow(int row);

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    QString text(int row, const QString& field) const { return value(row, field).toString(); }
    // Stores the value converted to the field's type; a value that does not convert, or an
    // invalid QVariant, stores null. Strings are cut to the declared length.
    void setValue(int row, int field, const QVariant& value);
    void setValue(int row, const QString& field, const QVariant& value);

    // Sorts the rows by the text of one field, case-insensitively; equal keys keep their order.
    void sortByText(const QString& field);

    // The value converted to a field type, as setValue stores it.
    static QVariant coerce(const FieldDef& field, const QVariant& value);

private:
    QList<FieldDef> fields_;
    QList<QList<QVariant>> rows_;
};

} // namespace tervano

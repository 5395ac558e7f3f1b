/*
 * Defines the field types of the in-memory table, their names and the sizes a table file stores
 * for them, and MemTable itself, which keeps a field list and rows of QVariant values. Every value
 * stored through setValue passes through coerce, which converts it to its field's type or to null.
 * The constructor fixes the size of each non-string field before any value is set, and coerce uses
 * each string field's size to cut its text.
 */
#include "tablefile/MemTable.h"

#include "common/LinkError.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace tervano {

// The codes accepted are exactly the values of FieldType's enumerators, so an accepted code can be
// cast to FieldType.
bool isKnownFieldType(int code) {
    switch (code) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 9:
    case 11:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

namespace {

struct TypeName {
    FieldType type;
    const char* name;
};

constexpr TypeName kTypeNames[] = {
    {FieldType::String, "string"},   {FieldType::Integer, "integer"},
    {FieldType::Boolean, "boolean"}, {FieldType::Float, "float"},
    {FieldType::Date, "date"},       {FieldType::DateTime, "datetime"},
    {FieldType::Blob, "blob"},       {FieldType::Memo, "memo"},
};

} // namespace

QString fieldTypeName(FieldType type) {
    for (const auto& entry : kTypeNames) {
        if (entry.type == type) {
            return QString::fromLatin1(entry.name);
        }
    }
    // A value with no entry in kTypeNames is named by its number, so 7 gives "7".
    return QString::number(static_cast<int>(type));
}

bool fieldTypeFromName(const QString& name, FieldType& type) {
    for (const auto& entry : kTypeNames) {
        // Matching ignores case, so "DATE" gives Date; type is left untouched when no name
        // matches.
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

int storedFieldSize(FieldType type, int declaredLength) {
    switch (type) {
    case FieldType::String:
        return declaredLength;
    case FieldType::Integer:
    case FieldType::Date:
        return 4;
    case FieldType::Boolean:
        return 2;
    case FieldType::Float:
    case FieldType::DateTime:
        return 8;
    case FieldType::Blob:
    case FieldType::Memo:
        return 0;
    }
    return 0;
}

// Non-string sizes are replaced by the fixed stored size, so a Date field declared with 10 gets 4,
// while a string keeps its declared length as coerce's limit.
MemTable::MemTable(QList<FieldDef> fields) : fields_(std::move(fields)) {
    for (auto& field : fields_) {
        if (field.type != FieldType::String) {
            field.size = storedFieldSize(field.type, field.size);
        }
    }
}

int MemTable::fieldIndex(const QString& name) const {
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        // When several fields match, the first one wins.
        if (fields_.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int MemTable::requireField(const QString& name) const {
    const int index = fieldIndex(name);
    if (index < 0) {
        throw LinkError(QStringLiteral("Field not found: ") + name);
    }
    return index;
}

int MemTable::appendRow() {
    // The new row holds one invalid QVariant, that is a null, per field.
    rows_.append(QList<QVariant>(fields_.size()));
    return static_cast<int>(rows_.size() - 1);
}

void MemTable::removeRow(int row) {
    rows_.removeAt(row);
}

QVariant MemTable::value(int row, int field) const {
    return rows_.at(row).at(field);
}

QVariant MemTable::value(int row, const QString& field) const {
    return value(row, requireField(field));
}

void MemTable::setValue(int row, int field, const QVariant& value) {
    rows_[row][field] = coerce(fields_.at(field), value);
}

void MemTable::setValue(int row, const QString& field, const QVariant& value) {
    setValue(row, requireField(field), value);
}

QVariant MemTable::coerce(const FieldDef& field, const QVariant& value) {
    // An invalid or null value is stored as null whatever the field type.
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    QVariant converted = value;
    switch (field.type) {
    case FieldType::String: {
        QString text = value.toString();
        // A size of 0 leaves the text uncut; a size of 5 turns "Supplier" into "Suppl", counting
        // UTF-16 units.
        if (field.size > 0 && text.size() > field.size) {
            text.truncate(field.size);
        }
        return text;
    }
    case FieldType::Integer:
        // A value that does not convert, such as "abc" for an integer, becomes null rather than a
        // default number.
        return converted.convert(QMetaType(QMetaType::Int)) ? converted : QVariant();
    case FieldType::Boolean:
        return converted.convert(QMetaType(QMetaType::Bool)) ? converted : QVariant();
    case FieldType::Float:
        return converted.convert(QMetaType(QMetaType::Double)) ? converted : QVariant();
    case FieldType::Date:
        // A date and time gives its date directly; any other value must convert to a valid date,
        // or the field gets null.
        if (value.metaType().id() == QMetaType::QDateTime) {
            return value.toDateTime().date();
        }
        return converted.convert(QMetaType(QMetaType::QDate)) && converted.toDate().isValid()
                   ? converted
                   : QVariant();
    case FieldType::DateTime:
        return converted.convert(QMetaType(QMetaType::QDateTime)) &&
                       converted.toDateTime().isValid()
                   ? converted
                   : QVariant();
    case FieldType::Blob:
    case FieldType::Memo:
        return value.toByteArray();
    }
    return {};
}

void MemTable::sortByText(const QString& field) {
    const int index = requireField(field);
    // stable_sort keeps rows with equal keys in their order; a null compares as empty text and so
    // sorts before any non-empty key.
    std::stable_sort(rows_.begin(), rows_.end(), [index](const auto& a, const auto& b) {
        return a.at(index).toString().compare(b.at(index).toString(), Qt::CaseInsensitive) < 0;
    });
}

} // namespace tervano

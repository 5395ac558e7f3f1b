/*
 * Converts a MemTable to and from a JSON object that holds a "fields" array of name, type and size
 * and a "rows" array of objects keyed by field name. Each value passes through valueToJson or
 * valueFromJson according to its field's type. A blob or memo that loads as a table file is nested
 * as its own JSON table through readTableFile and tableToJson, and is built back with
 * saveTableFile, so the conversion recurses as deep as the data goes.
 */
#include "tablefile/TableJson.h"

#include "common/LinkError.h"
#include "tablefile/TableFile.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

namespace tervano {

namespace {

// At most 32 bytes, which is 64 hex characters, are shown for a blob that is not a table.
constexpr int kHexHeadBytes = 32;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QJsonValue blobToJson(const QByteArray& bytes) {
    // The signature is only a hint: a blob starting with "Ver" that fails to load throws LinkError
    // and falls through to the raw form. The size and head form is not one that blobFromJson
    // accepts, so only the table form can be read back.
    if (bytes.startsWith("Ver")) {
        try {
            return QJsonObject{{QStringLiteral("table"), tableToJson(readTableFile(bytes))}};
        } catch (const LinkError&) {
            // not a table file after all: shown as raw bytes below
        }
    }
    return QJsonObject{
        {QStringLiteral("size"), bytes.size()},
        {QStringLiteral("head"), QString::fromLatin1(bytes.left(kHexHeadBytes).toHex())}};
}

QJsonValue valueToJson(const FieldDef& field, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return QJsonValue::Null;
    }
    switch (field.type) {
    case FieldType::String:
        return value.toString();
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Date:
        return value.toDate().toString(kDateFormat);
    case FieldType::DateTime:
        return value.toDateTime().toString(kDateTimeFormat);
    case FieldType::Blob:
    case FieldType::Memo:
        // Blob values are taken as bytes via toByteArray before being shown as a nested table or
        // as raw bytes.
        return blobToJson(value.toByteArray());
    }
    return QJsonValue::Null;
}

QByteArray blobFromJson(const QJsonValue& json, const QString& fieldName) {
    if (json.isString()) {
        // A plain string stands for its UTF-8 bytes.
        return json.toString().toUtf8();
    }
    // Anything that is not an object becomes an empty object and ends in the error below. The keys
    // are tried in the order table, hex, base64, text, and the first one present wins; for
    // example, {"hex": "41", "text": "x"} gives the single byte 0x41.
    const QJsonObject object = json.toObject();
    if (object.contains(QStringLiteral("table"))) {
        return saveTableFile(tableFromJson(object.value(QStringLiteral("table")).toObject()));
    }
    if (object.contains(QStringLiteral("hex"))) {
        return QByteArray::fromHex(object.value(QStringLiteral("hex")).toString().toLatin1());
    }
    if (object.contains(QStringLiteral("base64"))) {
        return QByteArray::fromBase64(object.value(QStringLiteral("base64")).toString().toLatin1());
    }
    if (object.contains(QStringLiteral("text"))) {
        return object.value(QStringLiteral("text")).toString().toUtf8();
    }
    throw LinkError(
        QStringLiteral("Field %1: a blob is given as table, hex, base64 or text").arg(fieldName));
}

QVariant valueFromJson(const FieldDef& field, const QJsonValue& json) {
    // Both a JSON null and an absent value give a null field.
    if (json.isNull() || json.isUndefined()) {
        return {};
    }
    switch (field.type) {
    case FieldType::Date: {
        const QDate date = QDate::fromString(json.toString(), kDateFormat);
        if (!date.isValid()) {
            throw LinkError(
                QStringLiteral("Field %1: not a date: %2").arg(field.name, json.toString()));
        }
        return date;
    }
    case FieldType::DateTime: {
        // The exact format that tableToJson writes is tried first, then ISO 8601, so a value
        // written without milliseconds is still accepted.
        QDateTime moment = QDateTime::fromString(json.toString(), kDateTimeFormat);
        if (!moment.isValid()) {
            moment = QDateTime::fromString(json.toString(), Qt::ISODate);
        }
        if (!moment.isValid()) {
            throw LinkError(QStringLiteral("Field %1: not a date and time: %2")
                                .arg(field.name, json.toString()));
        }
        return moment;
    }
    case FieldType::Blob:
    case FieldType::Memo:
        return blobFromJson(json, field.name);
    default:
        // Strings, numbers and booleans go to setValue as QJsonValue::toVariant gives them, with
        // no check against the field type here; a JSON number for an integer field therefore
        // arrives as a double.
        return json.toVariant();
    }
}

} // namespace

// Every row object holds every field, nulls included. Fields with the same name share one key, so
// the later one overwrites the earlier one in the row.
QJsonObject tableToJson(const MemTable& table) {
    QJsonArray fields;
    for (const auto& field : table.fields()) {
        fields.append(QJsonObject{{QStringLiteral("name"), field.name},
                                  {QStringLiteral("type"), fieldTypeName(field.type)},
                                  {QStringLiteral("size"), field.size}});
    }
    QJsonArray rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QJsonObject values;
        for (int f = 0; f < table.fieldCount(); ++f) {
            const FieldDef& field = table.fields().at(f);
            values.insert(field.name, valueToJson(field, table.value(row, f)));
        }
        rows.append(values);
    }
    return QJsonObject{{QStringLiteral("fields"), fields}, {QStringLiteral("rows"), rows}};
}

MemTable tableFromJson(const QJsonObject& json) {
    QList<FieldDef> defs;
    // A missing "fields" array gives a table with no fields, and any row key then fails as an
    // unknown field.
    for (const QJsonValue& entry : json.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject object = entry.toObject();
        FieldDef def;
        def.name = object.value(QStringLiteral("name")).toString();
        const QJsonValue type = object.value(QStringLiteral("type"));
        if (def.name.isEmpty()) {
            throw LinkError(QStringLiteral("A field without a name"));
        }
        // The type may be a numeric code that isKnownFieldType accepts; anything else is looked up
        // as a name through fieldTypeFromName.
        if (type.isDouble() && isKnownFieldType(type.toInt())) {
            def.type = static_cast<FieldType>(type.toInt());
        } else if (!fieldTypeFromName(type.toString(), def.type)) {
            throw LinkError(QStringLiteral("Field %1: unknown type %2")
                                .arg(def.name, type.toVariant().toString()));
        }
        // Without a size, string fields get 255 and other fields 0.
        def.size =
            object.value(QStringLiteral("size")).toInt(def.type == FieldType::String ? 255 : 0);
        defs.append(def);
    }
    MemTable table(defs);
    for (const QJsonValue& entry : json.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject values = entry.toObject();
        const int row = table.appendRow();
        // Only the keys a row holds are set, so a field absent from a row keeps what appendRow
        // gave it; a key that names no field throws.
        for (auto it = values.begin(); it != values.end(); ++it) {
            const int index = table.fieldIndex(it.key());
            if (index < 0) {
                throw LinkError(QStringLiteral("A row names the unknown field %1").arg(it.key()));
            }
            table.setValue(row, index, valueFromJson(table.fields().at(index), it.value()));
        }
    }
    return table;
}

} // namespace tervano

/*
 * Builds ERP batch files for tests. A TableBuilder fills the rows of one staging table: it starts
 * each row from sensibleValue defaults, converts values the caller sets with convertFor, and
 * serialises the rows into a table stream. A BatchWriter hands out builders that refer to its own
 * identity and SYSUNIQUEID counter, keeps each finished stream under its table name, and packs the
 * streams into a one-record container table file, damaged on request. The calls run in this order:
 * builder, then newRow, set and append per row, then addTable, then fileBytes or writeFile. The
 * two lookup files are built from the reference code lists.
 */
#include "ExportBatch.h"

#include "ExportReference.h"
#include "common/LinkError.h"
#include "intake/BatchFile.h"
#include "tablefile/TableFile.h"

#include <QDir>

namespace tervano::exporter {

namespace {

// Matches either currency column regardless of case; these are the only columns stream(older)
// leaves out.
bool isCurrencyColumn(const QString& name) {
    return name.compare(QLatin1String("CURRENCYCODE"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("EXCHANGERATE"), Qt::CaseInsensitive) == 0;
}

// The value a column gets when nobody names it.
QVariant sensibleValue(const ExportColumn& column, const ModuleProfile* profile,
                       const BatchIdentity& batch, const QDate& date, qint64& nextUniqueId) {
    // Checks run in a fixed order and the first match wins. Fixed system columns come first, then
    // the module profile, QUANTITY, the schema default, the allowed list and finally the column
    // kind. So TAXCODE gets standardTaxCode even when the schema gives it a default.
    const QString& name = column.name;
    auto is = [&name](const char* other) { return name == QLatin1String(other); };
    if (is("TRANSACTIONDATE")) {
        return date;
    }
    // Both stamps use the batch's own day at a fixed time of day, not the transaction date passed
    // in.
    if (is("SYSDATECREATED") || is("SYSDATEMODIFIED")) {
        return QDateTime(batch.date, QTime(18, 30));
    }
    // Post-increment: with firstUniqueId 100001 the first row gets 100001 and the counter moves to
    // 100002. The counter is shared by every builder of one writer, so ids do not repeat across
    // the tables of a batch.
    if (is("SYSUNIQUEID")) {
        return static_cast<double>(nextUniqueId++);
    }
    // A batch number that does not parse as a number, such as "A7", becomes 0.0 rather than an
    // error.
    if (is("BATCHFILENO")) {
        bool ok = false;
        const double number = batch.number.toDouble(&ok);
        return ok ? number : 0.0;
    }
    if (is("TRANSACTIONSTATUS")) {
        return QStringLiteral("Ready to Send");
    }
    if (is("TRANSACTIONMESSAGE")) {
        return {};
    }
    if (is("CURRENCYCODE")) {
        return QString(); // the local currency
    }
    if (is("EXCHANGERATE")) {
        return 1.0;
    }
    if (is("TAXCODE") || is("FREIGHTTAXCODE")) {
        return standardTaxCode();
    }
    // A null profile means the table has no module profile, so the key, cost centre and party
    // defaults are skipped.
    if (profile) {
        // The key column starts at the profile's first number, e.g. prefix "INV" and 2001 give
        // "INV2001", until the caller sets it.
        if (name == profile->keyField) {
            return profile->keyPrefix + QString::number(profile->firstKey);
        }
        if (is("DEBITCOSTCENTRECODE") && !profile->debitCentres.isEmpty()) {
            return profile->debitCentres.first();
        }
        if (is("CREDITCOSTCENTRECODE") && !profile->creditCentres.isEmpty()) {
            return profile->creditCentres.first();
        }
        // BankReference gets a fixed text; None falls through to the generic checks below.
        if (name == profile->partyField) {
            switch (profile->party) {
            case PartyKind::Customer:
                return customers().first();
            case PartyKind::Supplier:
                return supplierCards().first().name;
            case PartyKind::AssemblyItem:
                return stockItems().first();
            case PartyKind::BankReference:
                return QStringLiteral("Daily banking");
            case PartyKind::None:
                break;
            }
        }
    }
    if (is("QUANTITY")) {
        return 1.0;
    }
    // A schema default is used only when it holds a value.
    if (column.defaultValue.isValid()) {
        return column.defaultValue;
    }
    // Takes the first allowed value. Text columns keep it as a string even if it looks numeric;
    // other kinds turn "0" into 0.0 but keep a non-numeric value such as "Y" as a string.
    if (!column.allowed.isEmpty()) {
        bool numeric = false;
        const double number = column.allowed.first().toDouble(&numeric);
        return column.streamType.kind == StreamFieldKind::Text ? QVariant(column.allowed.first())
               : numeric                                       ? QVariant(number)
                                                               : QVariant(column.allowed.first());
    }
    // Numeric kinds fall back to 0.0, while dates, timestamps and texts stay null.
    switch (column.streamType.kind) {
    case StreamFieldKind::SmallInt:
    case StreamFieldKind::Integer:
    case StreamFieldKind::BigInt:
    case StreamFieldKind::Fixed:
    case StreamFieldKind::Float:
    case StreamFieldKind::Double:
        return 0.0;
    default:
        return {}; // descriptive texts the ERP leaves empty when nobody filled them
    }
}

// Null or invalid input clears the column whatever its kind. Strings for date and timestamp
// columns must be ISO (e.g. "2026-03-02") or a LinkError names the column; non-string values pass
// through unchanged. Every numeric kind is stored as double, and text kinds store toString, so
// 12.5 becomes "12.5".
QVariant convertFor(const ExportColumn& column, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (column.streamType.kind) {
    case StreamFieldKind::Date:
        if (value.typeId() == QMetaType::QString) {
            const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
            if (!date.isValid()) {
                throw LinkError(QStringLiteral("%1: \"%2\" is not a date (yyyy-MM-dd)")
                                    .arg(column.name, value.toString()));
            }
            return date;
        }
        return value;
    case StreamFieldKind::Timestamp:
        if (value.typeId() == QMetaType::QString) {
            const QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODate);
            if (!moment.isValid()) {
                throw LinkError(QStringLiteral("%1: \"%2\" is not a date and time")
                                    .arg(column.name, value.toString()));
            }
            return moment;
        }
        return value;
    case StreamFieldKind::FixedText:
    case StreamFieldKind::Text:
    case StreamFieldKind::TextBlob:
        return value.toString();
    case StreamFieldKind::SmallInt:
    case StreamFieldKind::Integer:
    case StreamFieldKind::BigInt:
    case StreamFieldKind::Fixed:
    case StreamFieldKind::Float:
    case StreamFieldKind::Double: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok) {
            throw LinkError(
                QStringLiteral("%1: \"%2\" is not a number").arg(column.name, value.toString()));
        }
        return number;
    }
    default:
        return value;
    }
}

} // namespace

// With prefix "ACC" and number "1" this gives "ACC_1.dat"; an empty prefix gives "1.dat".
QString BatchIdentity::fileName() const {
    return (prefix.isEmpty() ? QString() : prefix + QLatin1Char('_')) + number +
           QStringLiteral(".dat");
}

// The kind is the text before the first colon, in any case. Everything after that colon, trimmed
// and upper-cased, names the table. For example, "Truncated: financialsuppliers" gives
// TruncatedStream on FINANCIALSUPPLIERS. With no colon the table stays empty and fileBytes picks
// one.
void parseDamage(const QString& text, WriteOptions& options) {
    const QString kind = text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    options.damagedTable = text.section(QLatin1Char(':'), 1).trimmed().toUpper();
    if (kind == QLatin1String("truncated")) {
        options.damage = Damage::TruncatedStream;
    } else if (kind == QLatin1String("signature")) {
        options.damage = Damage::BadSignature;
    } else if (kind == QLatin1String("file")) {
        options.damage = Damage::NotATableFile;
    } else {
        throw LinkError(
            QStringLiteral("Unknown damage \"%1\" (truncated, signature or file)").arg(text));
    }
}

// Only references are stored, so the builder must not outlive the table, identity or counter it
// was given.
TableBuilder::TableBuilder(const ExportTable& table, const BatchIdentity& batch,
                           qint64& nextUniqueId)
    : table_(table), batch_(batch), nextUniqueId_(nextUniqueId) {}

// Each call returns an unstored row in schema column order and takes one SYSUNIQUEID if the table
// has that column. The row reaches the stream only through append.
QList<QVariant> TableBuilder::newRow(const QDate& date) {
    const ModuleProfile* profile = findModuleProfile(table_.name);
    QList<QVariant> row;
    row.reserve(table_.columns.size());
    for (const auto& column : table_.columns) {
        row.append(sensibleValue(column, profile, batch_, date, nextUniqueId_));
    }
    return row;
}

// The row must come from this builder's newRow so the column indices match. Conversion failures
// also throw LinkError, before the row is changed.
void TableBuilder::set(QList<QVariant>& row, const QString& column, const QVariant& value) const {
    const int index = table_.columnIndex(column);
    if (index < 0) {
        throw LinkError(QStringLiteral("Table %1 has no column %2").arg(table_.name, column));
    }
    row[index] = convertFor(table_.columns.at(index), value);
}

// When older, the currency columns are dropped from the field list, and kept remembers which row
// positions survive. Each row is then copied in that order: with 10 columns and the currency
// columns at 7 and 8, kept is 0–6 and 9.
QByteArray TableBuilder::stream(bool older) const {
    QList<StreamField> fields;
    QList<int> kept;
    for (int i = 0; i < table_.columns.size(); ++i) {
        const auto& column = table_.columns.at(i);
        if (older && isCurrencyColumn(column.name)) {
            continue;
        }
        fields.append({column.name, column.streamType});
        kept.append(i);
    }
    TableStream table(fields);
    table.reserveRows(rows_.size());
    for (const auto& row : rows_) {
        QList<QVariant> values;
        values.reserve(kept.size());
        for (const int i : kept) {
            values.append(row.at(i));
        }
        table.appendRow(std::move(values));
    }
    return writeTableStream(table);
}

// nextUniqueId_ is declared after identity_, so identity_ has already received the moved identity
// when firstUniqueId is read.
BatchWriter::BatchWriter(BatchIdentity identity, const ExportSchema& schema)
    : identity_(std::move(identity)), schema_(schema), nextUniqueId_(identity_.firstUniqueId) {}

// The name is checked upper-cased against the container's tables. The returned builder refers to
// this writer's identity and counter, so it must be used while the writer lives.
TableBuilder BatchWriter::builder(const QString& table) {
    if (!batchContainerTables().contains(table.toUpper())) {
        throw LinkError(QStringLiteral("A batch carries no table %1").arg(table));
    }
    return TableBuilder(schema_.table(table), identity_, nextUniqueId_);
}

// Streams are keyed by the table's name; adding the same table again replaces its earlier stream.
void BatchWriter::addTable(const TableBuilder& builder, bool older) {
    streams_.insert(builder.table().name, builder.stream(older));
}

QByteArray BatchWriter::fileBytes(const WriteOptions& options) const {
    MemTable container = newBatchContainer();
    const int row = container.appendRow();
    QString damaged = options.damagedTable;
    // With no table named, truncation and bad signature hit the first container field, in
    // container order, that has a non-empty stream. NotATableFile needs no table.
    if (damaged.isEmpty() &&
        (options.damage == Damage::TruncatedStream || options.damage == Damage::BadSignature)) {
        for (const auto& field : container.fields()) {
            if (!streams_.value(field.name).isEmpty()) {
                damaged = field.name;
                break;
            }
        }
    }
    for (int f = 0; f < container.fieldCount(); ++f) {
        const QString& name = container.fields().at(f).name;
        QByteArray stream = streams_.value(name);
        // The comparison is exact; parseDamage upper-cases the name it stores.
        if (name == damaged) {
            if (stream.isEmpty()) {
                throw LinkError(
                    QStringLiteral("The batch carries no rows of %1 to damage").arg(name));
            }
            if (options.damage == Damage::TruncatedStream) {
                // Cut in the middle of the rows, so that the head and field list still read.
                const qsizetype rowsStart =
                    writeTableStream(TableStream(TableStreamReader(stream).fields())).size();
                // rowsStart is the size of a stream with the same fields and no rows, which is
                // where the rows begin. A stream no longer than that has nothing to cut.
                if (rowsStart >= stream.size()) {
                    throw LinkError(
                        QStringLiteral("The stream of %1 has no rows to cut").arg(name));
                }
                // Example: a 1000-byte stream whose rows start at 200 is cut to 200 + 800 / 2 =
                // 600 bytes.
                stream.truncate(rowsStart + (stream.size() - rowsStart) / 2);
            } else if (options.damage == Damage::BadSignature) {
                // Overwrites the first three bytes of the stream only; the rest is untouched.
                stream.replace(0, 3, "Ver");
            }
        }
        // Absent or empty streams become null, so the container field is empty rather than holding
        // a zero-length value.
        container.setValue(row, f, stream.isEmpty() ? QVariant() : QVariant(stream));
    }
    QByteArray bytes = saveTableFile(container);
    // This damage is applied to the saved container itself, after every stream is stored, and
    // ignores damagedTable.
    if (options.damage == Damage::NotATableFile) {
        bytes.replace(0, 3, "XYZ");
    }
    return bytes;
}

// fileBytes runs before the write, so a LinkError from a damage that cannot be applied leaves no
// file behind.
QString BatchWriter::writeFile(const QString& folder, const WriteOptions& options) const {
    const QString path = QDir(folder).filePath(identity_.fileName());
    writeFileAtomically(path, fileBytes(options), FileAccess::Shared);
    return path;
}

// Two string columns, 50 and 100 wide, with one row per cost centre in list order.
MemTable costCentreLookup() {
    MemTable table({{QStringLiteral("CostCentreCode"), FieldType::String, 50},
                    {QStringLiteral("CostCentreDescription"), FieldType::String, 100}});
    for (const auto& code : costCentres()) {
        const int row = table.appendRow();
        table.setValue(row, 0, code.code);
        table.setValue(row, 1, code.text);
    }
    return table;
}

// Same layout as the cost centre lookup, with one row per tax code, including the zero-rated code
// the generator uses.
MemTable taxCodeLookup() {
    MemTable table({{QStringLiteral("TaxCode"), FieldType::String, 10},
                    {QStringLiteral("CodeDescription"), FieldType::String, 50}});
    for (const auto& code : taxCodes()) {
        const int row = table.appendRow();
        table.setValue(row, 0, code.code);
        table.setValue(row, 1, code.text);
    }
    return table;
}

// The file names are fixed; the paths come back cost centres first, then tax codes.
QStringList writeLookupFiles(const QString& folder) {
    const QDir dir(folder);
    const QString costCentrePath = dir.filePath(QStringLiteral("costcentre.lup"));
    const QString taxCodePath = dir.filePath(QStringLiteral("taxcodes.lup"));
    saveTableFile(costCentreLookup(), costCentrePath);
    saveTableFile(taxCodeLookup(), taxCodePath);
    return {costCentrePath, taxCodePath};
}

} // namespace tervano::exporter

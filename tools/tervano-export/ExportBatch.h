#pragma once

#include "ExportSchema.h"
#include "tablefile/MemTable.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace tervano::exporter {

// What a batch says about itself: its file name's parts and the day it was exported.
struct BatchIdentity {
    QString prefix = QStringLiteral("ACC");
    QString number = QStringLiteral("1");
    QDate date = QDate(2026, 3, 2);
    // First SYSUNIQUEID handed out; every row of the batch gets the next one.
    qint64 firstUniqueId = 100001;

    // prefix + "_" + number + ".dat", or number + ".dat" without a prefix.
    QString fileName() const;
};

// How a batch file is damaged on purpose, for failure tests.
enum class Damage {
    None,
    TruncatedStream, // one table stream cut in the middle of its rows: it cannot be read
    BadSignature,    // one table stream starts with "Ver" instead of its signature
    NotATableFile,   // the batch file itself does not start like a table file
};

struct WriteOptions {
    bool older = false; // streams without CURRENCYCODE and EXCHANGERATE, as older releases
    Damage damage = Damage::None;
    QString damagedTable; // the stream to damage; the first non-empty one when empty
};

// Parses "truncated", "signature" or "file", optionally followed by ":" and a table name.
// Throws LinkError for anything else.
void parseDamage(const QString& text, WriteOptions& options);

// Builds the rows of one exported table in the column order of the schema, filling every
// column the caller does not set with a sensible value (status "Ready to Send", the batch
// number, a fresh SYSUNIQUEID, the creation time, the local currency, the domain's default).
class TableBuilder {
public:
    TableBuilder(const ExportTable& table, const BatchIdentity& batch, qint64& nextUniqueId);

    const ExportTable& table() const { return table_; }
    // A new row of sensible values for a transaction of the given date.
    QList<QVariant> newRow(const QDate& date);
    // Sets a column by name, converted to the column's kind. Throws LinkError for a column
    // the table does not have.
    void set(QList<QVariant>& row, const QString& column, const QVariant& value) const;
    bool hasColumn(const QString& column) const { return table_.columnIndex(column) >= 0; }
    void append(QList<QVariant> row) { rows_.append(std::move(row)); }
    qsizetype rowCount() const { return rows_.size(); }

    // The table stream; older leaves out CURRENCYCODE and EXCHANGERATE.
    QByteArray stream(bool older) const;

private:
    const ExportTable& table_;
    const BatchIdentity& batch_;
    qint64& nextUniqueId_;
    QList<QList<QVariant>> rows_;
};

// A whole batch on its way to a file: the table stream of each table it carries. A table
// that is not listed leaves its field of the batch file empty; a listed table with no rows
// is a stream without rows.
class BatchWriter {
public:
    explicit BatchWriter(BatchIdentity identity,
                         const ExportSchema& schema = ExportSchema::delivered());

    const BatchIdentity& identity() const { return identity_; }
    const ExportSchema& schema() const { return schema_; }

    // A builder for one table; its rows reach the batch with addTable.
    TableBuilder builder(const QString& table);
    void addTable(const TableBuilder& builder, bool older);
    // The streams added so far, by staging table name.
    const QMap<QString, QByteArray>& streams() const { return streams_; }

    // The batch file's bytes (a table file of one record with the twenty container
    // fields), damaged as asked. Throws LinkError for a damage that cannot be applied.
    QByteArray fileBytes(const WriteOptions& options) const;
    // Writes fileBytes into folder under identity().fileName(); returns the path.
    QString writeFile(const QString& folder, const WriteOptions& options) const;

private:
    BatchIdentity identity_;
    const ExportSchema& schema_;
    qint64 nextUniqueId_;
    QMap<QString, QByteArray> streams_;
};

// The ERP's lookup files: costcentre.lup (CostCentreCode, CostCentreDescription) and
// taxcodes.lup (TaxCode, CodeDescription), holding the codes the generated batches use.
MemTable costCentreLookup();
MemTable taxCodeLookup();
// Writes both into folder; returns their paths.
QStringList writeLookupFiles(const QString& folder);

} // namespace tervano::exporter

#pragma once

#include "intake/TableStream.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tervano::exporter {

// One column of an exported table, as the ERP declares it.
struct ExportColumn {
    QString name;
    QString sqlType; // the base type, after resolving a domain ("VARCHAR(50)", ...)
    QString domain;  // the domain's name, empty for a plain type
    StreamFieldType streamType;
    QStringList allowed;   // the values a domain's check admits, in its order
    QVariant defaultValue; // a domain's DEFAULT, or null
};

struct ExportTable {
    QString name;
    QList<ExportColumn> columns;

    int columnIndex(const QString& column) const; // case-insensitive; -1 when missing
};

// The tables the ERP exports, read from the staging schema the link is delivered with: the
// ERP fills exactly those tables, so one file describes both ends.
class ExportSchema {
public:
    // Reads the CREATE DOMAIN and CREATE TABLE statements of a schema script; other
    // statements are passed over. Throws LinkError on a type it cannot describe.
    static ExportSchema fromSql(const QString& script);
    static ExportSchema fromStatements(const QStringList& statements);
    // The schema delivered with the link (schema/staging.sql, built into the program).
    static const ExportSchema& delivered();

    const QList<ExportTable>& tables() const { return tables_; }
    // Case-insensitive; throws LinkError for a table the schema does not have.
    const ExportTable& table(const QString& name) const;
    bool hasTable(const QString& name) const;

private:
    QList<ExportTable> tables_;
};

// The stream descriptor of a declared SQL type ("VARCHAR (15)", "NUMERIC(18,2)", "DOUBLE
// PRECISION", ...): the numbering the loader uses for the staging database's columns.
// Throws LinkError for a type it does not know.
StreamFieldType streamTypeOfSql(const QString& sqlType);

} // namespace tervano::exporter

/*
 * Gives staging tests a ready database and reads it back as plain text lines for comparison.
 * writeStagingDatabase builds each shape once into a process-wide template folder and copies it to
 * the requested path. schemaFacts, tableRows and statusRows turn query results into '|'-joined
 * lines, so a test can compare a whole table or schema with one equality. insertRow builds a
 * named-parameter insert from a map. Reading goes through StagingDatabase::select and writing
 * through execute, so the database must already be open.
 */
#include "StagingTestSupport.h"

#include "staging/StagingDatabase.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>
#include <stdexcept>

namespace tervano::test {

void writeStagingDatabase(const QString& path, StagingShape shape) {
    ensureCoreApplication();
    // The template folder is static, so it lives for the whole test process; it is made on the
    // first call, and every later call reuses the files already built in it.
    static std::unique_ptr<TempFolder> templates;
    if (!templates) {
        templates = std::make_unique<TempFolder>();
    }
    const QString name = shape == StagingShape::Current ? QStringLiteral("current.fdb")
                                                        : QStringLiteral("older.fdb");
    const QString templatePath = templates->file(name);
    // Only the first request for a shape pays for building it; later requests find the file and go
    // straight to the copy.
    if (!QFile::exists(templatePath)) {
        createStagingDatabase(templatePath, shape);
    }
    // QFile::copy does not overwrite an existing file, so a file already at path makes this throw;
    // callers remove the old file first, as resetDatabase does.
    if (!QFile::copy(templatePath, path)) {
        throw std::runtime_error("cannot copy the staging database template");
    }
    // Sets owner read and write on the copy so it can be opened for writing.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

namespace {

// Renders each row as its column values joined by '|', with null shown as '<null>' and other
// values trimmed of surrounding whitespace. For example, a row (7, 'ABC  ', null) becomes
// '7|ABC|<null>'.
QStringList lines(const StagingDatabase& database, const QString& sql) {
    QSqlQuery query = database.select(sql);
    QStringList result;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            values.append(value.isNull() ? QStringLiteral("<null>") : value.toString().trimmed());
        }
        result.append(values.join(QLatin1Char('|')));
    }
    return result;
}

} // namespace

QStringList schemaFacts(const StagingDatabase& database) {
    QStringList facts;
    for (const QString& table : database.tableNames()) {
        for (const StagingColumn& column : database.columns(table)) {
            // A column based on a domain is described by its domain name; any other column is
            // described by fieldType/fieldLength/fieldScale/characterLength.
            const QString type = column.isDomain() ? column.fieldSource
                                                   : QStringLiteral("%1/%2/%3/%4")
                                                         .arg(column.fieldType)
                                                         .arg(column.fieldLength)
                                                         .arg(column.fieldScale)
                                                         .arg(column.characterLength);
            facts.append(QStringLiteral("column %1.%2 #%3 %4")
                             .arg(table, column.name)
                             .arg(column.position)
                             .arg(type));
        }
    }
    // Skips system-flagged rows and any domain whose name starts with RDB$, and orders by name so
    // the lines always come in the same order.
    for (const QString& line : lines(
             database, QStringLiteral("select RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$FIELD_LENGTH, "
                                      "RDB$FIELD_SCALE, RDB$VALIDATION_SOURCE, RDB$DEFAULT_SOURCE "
                                      "from RDB$FIELDS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                      "and RDB$FIELD_NAME not starting with 'RDB$' "
                                      "order by RDB$FIELD_NAME"))) {
        facts.append(QStringLiteral("domain ") + line);
    }
    // One line per index column, ordered by index name and then column position, so a change to an
    // index's columns or their order shows up as a different line.
    for (const QString& line :
         lines(database,
               QStringLiteral("select i.RDB$INDEX_NAME, i.RDB$RELATION_NAME, s.RDB$FIELD_POSITION, "
                              "s.RDB$FIELD_NAME from RDB$INDICES i join RDB$INDEX_SEGMENTS s on "
                              "s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                              "where coalesce(i.RDB$SYSTEM_FLAG, 0) = 0 "
                              "order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"))) {
        facts.append(QStringLiteral("index ") + line);
    }
    return facts;
}

QStringList tableRows(const StagingDatabase& database, const QString& table,
                      const QStringList& columns) {
    // Table and column names are pasted into the statement as they are, so they must be valid
    // identifiers. Ordering by SYSUNIQUEID gives a fixed row order but requires the table to have
    // that column.
    return lines(database, QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                               QStringLiteral(" from ") + table +
                               QStringLiteral(" order by SYSUNIQUEID"));
}

// Each map key serves as both column name and parameter name: {ID: 1, NAME: 'x'} becomes 'insert
// into T (ID,NAME) values (:ID,:NAME)'. QVariantMap iterates in key order, so the columns appear
// sorted.
void insertRow(StagingDatabase& database, const QString& table, const QVariantMap& values) {
    QStringList columns;
    QStringList parameters;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns.append(it.key());
        parameters.append(QLatin1Char(':') + it.key());
    }
    database.execute(
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(table, columns.join(QLatin1Char(',')), parameters.join(QLatin1Char(','))),
        values);
}

QStringList statusRows(const StagingDatabase& database, const QString& table) {
    QSqlQuery query = database.select(
        QStringLiteral("select SYSUNIQUEID, TRANSACTIONSTATUS, TRANSACTIONMESSAGE from ") + table +
        QStringLiteral(" order by SYSUNIQUEID"));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // Reads exactly the three selected columns; unlike lines(), values are not trimmed.
        for (int i = 0; i < 3; ++i) {
            values.append(query.value(i).isNull() ? QStringLiteral("<null>")
                                                  : query.value(i).toString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace tervano::test

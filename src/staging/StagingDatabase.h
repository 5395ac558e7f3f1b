#pragma once

#include "staging/StagingEnvironment.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QSqlError;

namespace tervano {

class UserInterface;

// One column of a staging table as the database's metadata describes it.
struct StagingColumn {
    QString name;
    int position = 0;     // counted from 1, in column order
    QString fieldSource;  // the domain, or the engine's own name (RDB$...) for a plain type
    int fieldType = 0;    // RDB$FIELD_TYPE: 7 smallint, 8 integer, 12 date, 13 time,
                          // 14 char, 16 bigint or numeric, 27 double, 35 timestamp,
                          // 37 varchar, 261 blob
    int fieldSubType = 0; // RDB$FIELD_SUB_TYPE (1 numeric, 2 decimal for type 16)
    int fieldLength = 0;  // bytes
    int fieldScale = 0;   // negative for numeric and decimal columns
    int fieldPrecision = 0;
    int characterLength = 0; // characters, for text columns
    bool nullable = true;

    bool isDomain() const { return !fieldSource.startsWith(QLatin1String("RDB$")); }
};

// The staging database zudavo.fdb: an embedded Firebird database (no server), reached
// through Qt's QIBASE driver in SQL dialect 3.
//
// A statement the link issues against it runs in a transaction of its own that starts before
// the statement and commits right after it (execute, StagingStatement). That is the driver's
// behaviour as long as nobody opens a transaction on the connection; code that needs one
// transaction over many statements (bulk loads, the reads and marks of one module's posting)
// opens it with StagingTransaction, prepares its statements inside it, and drops those
// statements before the transaction ends.
//
// Each object has a connection of its own, so several databases can be open at once in one
// process. Queries made on connection() must not outlive the object.
class StagingDatabase {
public:
    static const QString kFileName;         // "zudavo.fdb", the name the file is delivered under
    static const QString kReportedFileName; // "ZUDAVO.FDB", the name messages give

    StagingDatabase();
    ~StagingDatabase();
    StagingDatabase(const StagingDatabase&) = delete;
    StagingDatabase& operator=(const StagingDatabase&) = delete;

    // Opens the database file at path (closing any other first). Throws LinkError with the
    // engine's text when the file cannot be opened. Runs no upgrade.
    void open(const QString& path, const StagingLogin& login = StagingLogin::fromEnvironment());
    void close();
    bool isOpen() const;
    const QString& filePath() const { return filePath_; }

    // "The accounting link database was not found\r" + folder + "ZUDAVO.FDB".
    static QString missingDatabaseMessage(const QString& linkFolder);

    // The connection for queries of the other subsystems.
    QSqlDatabase connection() const;

    // Runs one statement in its own transaction; parameters by name (":NAME" in the text,
    // key "NAME" or ":NAME"). Throws LinkError with the database's error text.
    void execute(const QString& sql, const QVariantMap& parameters = {});
    // A plain read: a forward-only query, already executed, in a fresh transaction that ends
    // when the query is destroyed. Throws LinkError with the database's error text.
    QSqlQuery select(const QString& sql, const QVariantMap& parameters = {}) const;

    // Runs a select and reads its rows whole (see ReadAllRows).
    QList<QSqlRecord> selectRows(const QString& sql, const QVariantMap& parameters = {}) const;

    // The page cache of the open database, in pages.
    int pageBuffers() const;
    // Whether a domain of that name is defined, with or without a check.
    bool domainExists(const QString& name) const;
    // Whether the name is among the database's tables (letter case ignored).
    bool stagingTableExists(const QString& name) const;
    // Whether the column is among the table's columns (letter case ignored).
    bool stagingColumnExists(const QString& table, const QString& column) const;

    // The user tables, in name order.
    QStringList tableNames() const;
    // The table's columns in column order; empty for an unknown table.
    QList<StagingColumn> columns(const QString& table) const;
    QStringList columnNames(const QString& table) const;

    // The text the user sees for a database error: the engine's own message when there is
    // one, otherwise the driver's.
    static QString errorText(const QSqlError& error);

private:
    QString connectionName_;
    QString filePath_;
};

// Reads the rest of an executed select whole. The record, with its column descriptions, is
// asked of the driver once per result set and only its values are filled per row: Qt's
// Firebird driver looks up the catalogue for every NUMERIC column on each record() call.
QList<QSqlRecord> readAllRows(QSqlQuery& query);

// One transaction of the connection over every statement run while the object lives, from
// the statements of this object's caller down to the status marks they lead to. Commits when
// the object goes (or at commit()); when a transaction is already open it adds nothing, and
// the outer one decides. Statements prepared inside it must be dropped before it ends.
class StagingTransaction {
public:
    explicit StagingTransaction(const StagingDatabase& database);
    ~StagingTransaction();
    StagingTransaction(const StagingTransaction&) = delete;
    StagingTransaction& operator=(const StagingTransaction&) = delete;

    // Commits now; throws LinkError with the database's text when the commit fails.
    void commit();

private:
    QSqlDatabase connection_;
    bool owned_ = false;
};

// A select prepared once and executed any number of times with other values, each time read
// whole. Throws LinkError with the database's error text.
class StagingQuery {
public:
    StagingQuery(const StagingDatabase& database, const QString& sql);

    QList<QSqlRecord> rows(const QVariantMap& parameters);

private:
    QSqlQuery query_;
    QSqlRecord record_; // the columns, asked for once
};

// A select executed once and read a row at a time, for results too large to hold whole. It
// must go before the transaction it reads in ends. Throws LinkError with the database's error
// text.
class StagingCursor {
public:
    StagingCursor(const StagingDatabase& database, const QString& sql,
                  const QVariantMap& parameters = {});

    // The columns of the result.
    const QSqlRecord& columns() const { return record_; }
    // Moves to the next row; false at the end.
    bool next();
    // A value of the current row.
    QVariant value(int column) const { return query_.value(column); }

private:
    QSqlQuery query_;
    QSqlRecord record_;
};

// A statement prepared once and executed any number of times, each execution in a
// transaction of its own that commits right after it (inside a StagingTransaction, in that
// one). Throws LinkError with the database's error text when preparing or executing fails; a
// failed execution leaves nothing behind.
class StagingStatement {
public:
    StagingStatement(const StagingDatabase& database, const QString& sql);

    // name with or without the leading colon.
    void bindValue(const QString& name, const QVariant& value);
    void bindValues(const QVariantMap& values);
    void execute();
    // Rows changed by the last execution.
    int numRowsAffected() const { return query_.numRowsAffected(); }
    const QString& sql() const { return sql_; }

private:
    QString sql_;
    QSqlQuery query_;
};

} // namespace tervano

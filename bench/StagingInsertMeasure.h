#pragma once

// Measures how fast rows reach a staging table through one prepared insert executed once per
// row inside one transaction: the yardstick the batch loader is compared against. Header
// only, so that every benchmark executable can run it beside its own figures.

#include "common/LinkError.h"
#include "staging/StagingDatabase.h"
#include "staging/StagingSchemaScript.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace tervano::bench {

// A fresh staging database in a temporary folder, removed with the object.
class BenchStagingDatabase {
public:
    BenchStagingDatabase() {
        if (!folder_.isValid()) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        const QString path = QDir(folder_.path()).filePath(StagingDatabase::kFileName);
        createStagingDatabase(path);
        database_.open(path);
    }
    StagingDatabase& database() { return database_; }

private:
    QTemporaryDir folder_;
    StagingDatabase database_;
};

// A value for a column that its type and domain accept; row makes values differ per row.
inline QVariant benchValue(const StagingColumn& column, int row) {
    static const QHash<QString, QVariant> kDomainValues = {
        {QStringLiteral("FINANCIALTRANS_STATUS"), QStringLiteral("Ready to Send")},
        {QStringLiteral("CODE_TYPE"), QStringLiteral("Item")},
        {QStringLiteral("PURCHASEINVOICE_STYLE"), QStringLiteral("Invoice")},
        {QStringLiteral("ACTIVE_INACTIVE"), QStringLiteral("Active")},
        {QStringLiteral("T_BOOLEAN_INT"), 0},
        {QStringLiteral("INSERTED_UPDATED"), QStringLiteral("Inserted")},
        {QStringLiteral("LOCAL_EXCHANGE"), QStringLiteral("Local")},
        {QStringLiteral("PAYMENT_ROUNDING"), QStringLiteral("Payment")},
        {QStringLiteral("APPLY_DISCOUNT"), QStringLiteral("Apply")},
    };
    const auto known = kDomainValues.constFind(column.fieldSource);
    if (known != kDomainValues.constEnd()) {
        return *known;
    }
    switch (column.fieldType) {
    case 7: // smallint
    case 8: // integer
        return row % 100;
    case 12: // date
        return QDate(2024, 1, 1).addDays(row % 365);
    case 35: // timestamp
        return QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(row);
    case 14: // char
    case 37: // varchar
        return QStringLiteral("%1%2")
            .arg(column.name.left(4))
            .arg(row)
            .left(column.characterLength > 0 ? column.characterLength : column.fieldLength);
    case 16: // bigint, numeric, decimal
        return column.fieldScale < 0 ? QVariant(row * 1.25 + 0.01) : QVariant(row);
    case 10: // float
    case 27: // double precision
        return row * 1.5 + 1;
    default:
        return {};
    }
}

struct InsertMeasurement {
    int rows = 0;
    double seconds = 0;
    double rowsPerSecond() const { return seconds > 0 ? rows / seconds : 0; }
};

// Empties table, then inserts rows rows with one prepared insert over all its columns, all
// in one transaction that is committed at the end. The time covers preparing, every
// execution and the commit; making the row values does not count.
inline InsertMeasurement measurePreparedInsert(StagingDatabase& database, const QString& table,
                                               int rows) {
    database.execute(QStringLiteral("delete from ") + table);
    const QList<StagingColumn> columns = database.columns(table);
    QStringList names;
    QStringList placeholders;
    for (const StagingColumn& column : columns) {
        names.append(column.name);
        placeholders.append(QLatin1Char(':') + column.name);
    }
    // Values made beforehand, so that only the database's work is timed.
    QList<QVariantList> values;
    values.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVariantList rowValues;
        for (const StagingColumn& column : columns) {
            rowValues.append(column.name == QLatin1String("SYSUNIQUEID") ? QVariant(row + 1.0)
                                                                         : benchValue(column, row));
        }
        values.append(rowValues);
    }

    QSqlDatabase connection = database.connection();
    const auto start = std::chrono::steady_clock::now();
    if (!connection.transaction()) {
        throw LinkError(StagingDatabase::errorText(connection.lastError()));
    }
    {
        // Prepared inside the transaction, so that every execution joins it.
        QSqlQuery insert(connection);
        if (!insert.prepare(QStringLiteral("Insert into ") + table + QStringLiteral(" (") +
                            names.join(QLatin1Char(',')) + QStringLiteral(") Values (") +
                            placeholders.join(QLatin1Char(',')) + QLatin1Char(')'))) {
            connection.rollback();
            throw LinkError(StagingDatabase::errorText(insert.lastError()));
        }
        for (const QVariantList& rowValues : values) {
            for (qsizetype i = 0; i < rowValues.size(); ++i) {
                insert.bindValue(static_cast<int>(i), rowValues[i]);
            }
            if (!insert.exec()) {
                const QString text = StagingDatabase::errorText(insert.lastError());
                connection.rollback();
                throw LinkError(text);
            }
        }
    }
    if (!connection.commit()) {
        throw LinkError(StagingDatabase::errorText(connection.lastError()));
    }
    const auto end = std::chrono::steady_clock::now();
    QSqlQuery count = database.select(QStringLiteral("select count(*) from ") + table);
    if (!count.next() || count.value(0).toInt() != rows) {
        throw std::runtime_error("the insert measurement did not store every row");
    }
    return {rows, std::chrono::duration<double>(end - start).count()};
}

// The staging table the yardstick is measured on: the widest module table.
inline QString benchTable() {
    return QStringLiteral("FINANCIALSALESINVOICES");
}

} // namespace tervano::bench

/*
 * Every lookup starts from tableNames, which asks the open connection for its table list and sorts
 * it without regard to case. listedTable then maps the given name to the driver's own spelling. As
 * a result, fieldNames, sizeAndType and selectStatement only touch listed tables and always use
 * that spelling. While the connection is closed the list is empty, so every lookup returns empty.
 */
#include "diagnostics/MYOBStructure.h"

#include "myob/MYOBConnection.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>

namespace tervano {

namespace {

// The listed spelling of a table name, or empty.
QString listedTable(const QStringList& tables, const QString& name) {
    // Linear scan returning the first case-insensitive match; "customers" yields "Customers" when
    // the driver lists it that way.
    for (const QString& table : tables) {
        if (table.compare(name, Qt::CaseInsensitive) == 0) {
            return table;
        }
    }
    return {};
}

} // namespace

MYOBStructure::MYOBStructure(MYOBConnection& myob) : myob_(myob) {}

QStringList MYOBStructure::tableNames() const {
    if (!myob_.isOpen()) {
        return {};
    }
    // AllTables takes in system tables and views as well as user tables.
    QStringList tables = myob_.database().tables(QSql::AllTables);
    tables.sort(Qt::CaseInsensitive);
    return tables;
}

QStringList MYOBStructure::fieldNames(const QString& table) const {
    // The driver's table list is fetched again on each call.
    const QString listed = listedTable(tableNames(), table);
    if (listed.isEmpty()) {
        return {};
    }
    const QSqlRecord record = myob_.database().record(listed);
    QStringList fields;
    for (int i = 0; i < record.count(); ++i) {
        fields.append(record.fieldName(i));
    }
    fields.sort(Qt::CaseInsensitive);
    return fields;
}

QString MYOBStructure::sizeAndType(const QString& table, const QString& field) const {
    const QString listed = listedTable(tableNames(), table);
    if (listed.isEmpty()) {
        return {};
    }
    const QSqlRecord record = myob_.database().record(listed);
    const int index = record.indexOf(field);
    if (index < 0) {
        return {};
    }
    const QSqlField column = record.field(index);
    // A length the driver cannot report comes back negative and is shown as 0, as in "Size: 0
    // Type: String".
    return QStringLiteral("Size: ") + QString::number(std::max(column.length(), 0)) +
           QStringLiteral("      Type: ") + fieldTypeName(column.metaType());
}

QString MYOBStructure::selectStatement(const QString& table) const {
    const QString listed = listedTable(tableNames(), table);
    return listed.isEmpty() ? QString() : QStringLiteral("Select * from ") + listed;
}

// Signed and unsigned types of one width share a name, and Float and Double both show as "Float".
// Any other type, such as QTime or QByteArray, gets an empty name.
QString fieldTypeName(QMetaType type) {
    switch (type.id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("Unknown");
    case QMetaType::QString:
        return QStringLiteral("String");
    case QMetaType::Short:
    case QMetaType::UShort:
        return QStringLiteral("Smallint");
    case QMetaType::Int:
    case QMetaType::UInt:
        return QStringLiteral("Integer");
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("Float");
    case QMetaType::QDate:
        return QStringLiteral("Date");
    case QMetaType::QDateTime:
        return QStringLiteral("DateTime");
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("Largeint");
    default:
        return {};
    }
}

} // namespace tervano

#include "checks/TransactionWalk.h"

#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleSums.h"
#include "journal/TransactionKeys.h"
#include "staging/StagingDatabase.h"

#include <QSqlQuery>

namespace tervano {

namespace {

QList<QSqlRecord> readRows(const StagingDatabase& staging, const StagingSelect& statement) {
    QList<QSqlRecord> rows;
    if (statement.isEmpty()) {
        return rows;
    }
    QSqlQuery query = staging.select(statement.text(), statement.parameters);
    while (query.next()) {
        rows.append(query.record());
    }
    return rows;
}

bool isSuppliers(const QString& table) {
    return ModuleNumber(table) == module::Suppliers;
}

} // namespace

TransactionWalk::TransactionWalk(JournalComposer& composer, const AlreadyPostedDetection& posted)
    : composer_(composer), posted_(posted) {}

QStringList TransactionWalk::Transactions(const QString& table) const {
    QStringList items = GetTransactionKeys(posted_.staging(), table, posted_.dates());
    // Rows without the key or date a transaction is grouped by form none; the poster marks
    // them invalid, and neither posting nor validation walks them.
    items.removeIf([&table](const QString& item) {
        const TransactionKey key = SplitTransactionItem(item);
        return key.key.isEmpty() || (!isSuppliers(table) && key.dateText.isEmpty());
    });
    return items;
}

SummedTransaction TransactionWalk::Open(const QString& table, const QString& item) const {
    const TransactionKey key = SplitTransactionItem(item);
    SummedTransaction transaction{item, key.key, posted_.dates().parse(key.dateText)};
    if (!isSuppliers(table)) {
        composer_.OpenRecordIdSums(table, transaction.key, transaction.date);
    }
    return transaction;
}

QList<QSqlRecord> TransactionWalk::Lines(const QString& table, JournalSide side,
                                         const SummedTransaction& transaction) const {
    const StagingSelect select =
        side == JournalSide::Debit
            ? sums::DebitSumsStatement(table, transaction.key, transaction.date)
            : sums::CreditSumsStatement(table, transaction.key, transaction.date);
    QList<QSqlRecord> lines;
    for (const QSqlRecord& row : readRows(posted_.staging(), select)) {
        if (posted_.IsOnOrAfterCutover(table, row)) {
            lines.append(row);
        }
    }
    return lines;
}

QList<QSqlRecord> TransactionWalk::PurchaseRows(const QString& table) const {
    QList<QSqlRecord> rows = readRows(posted_.staging(), sums::TransactionListStatement(table));
    rows.removeIf([](const QSqlRecord& row) {
        return row.value(QStringLiteral("INVOICEBATCHNO")).toString().trimmed().isEmpty() ||
               row.value(QStringLiteral("TRANSACTIONDATE")).isNull();
    });
    return rows;
}

bool TransactionWalk::IsPosted(const QString& table, const QSqlRecord& row) const {
    return posted_.IsAlreadyPosted(table, row, composer_.GetRecordTag(true), true) ||
           posted_.IsAlreadyPosted(table, row, composer_.GetRecordTag(false), false);
}

} // namespace tervano

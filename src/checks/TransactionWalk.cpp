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
    return GetTransactionKeys(posted_.staging(), table, posted_.dates());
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
    return readRows(posted_.staging(), sums::TransactionListStatement(table));
}

bool TransactionWalk::IsPosted(const QString& table, const QSqlRecord& row) const {
    return posted_.IsAlreadyPosted(table, row, composer_.GetRecordTag(true), true) ||
           posted_.IsAlreadyPosted(table, row, composer_.GetRecordTag(false), false);
}

} // namespace tervano

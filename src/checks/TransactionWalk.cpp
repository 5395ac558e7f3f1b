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

// The first value of the first row; null when there is no row.
QVariant firstValue(const QList<QSqlRecord>& rows) {
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().value(0);
}

bool isSuppliers(const QString& table) {
    return ModuleNumber(table) == module::Suppliers;
}

} // namespace

TransactionWalk::TransactionWalk(JournalComposer& composer, const AlreadyPostedDetection& posted)
    : composer_(composer), posted_(posted) {}

TransactionWalk::~TransactionWalk() = default;

TransactionWalk::ModuleSession::ModuleSession(TransactionWalk& walk)
    : walk_(walk), transaction_(std::make_unique<StagingTransaction>(walk.posted_.staging())) {
    walk_.session_ = this;
}

TransactionWalk::ModuleSession::~ModuleSession() {
    walk_.session_ = nullptr;
    statements_.clear();
    transaction_.reset();
}

QList<QSqlRecord> TransactionWalk::ModuleSession::rows(const StagingSelect& statement) {
    const QString text = statement.text();
    auto found = statements_.find(text);
    if (found == statements_.end()) {
        found =
            statements_.emplace(text, std::make_unique<StagingQuery>(walk_.posted_.staging(), text))
                .first;
    }
    return found->second->rows(statement.parameters);
}

QList<QSqlRecord> TransactionWalk::read(const StagingSelect& statement) const {
    if (statement.isEmpty()) {
        return {};
    }
    if (session_ != nullptr) {
        return session_->rows(statement);
    }
    return posted_.staging().selectRows(statement.text(), statement.parameters);
}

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
        // The same sums the composer's own OpenRecordIdSums reads, through the walk's
        // prepared statements; a reconcile run's memos carry no tag and read none.
        RecordIdSums sums;
        if (!composer_.ReconcileMode()) {
            sums.current =
                firstValue(read(sums::RecordIdStatement(table, transaction.key, transaction.date)));
            sums.older = firstValue(read(sums::OlderRecordIdStatement(table, transaction.key)));
        }
        composer_.setRecordIdSums(sums);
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
    for (const QSqlRecord& row : read(select)) {
        if (posted_.IsOnOrAfterCutover(table, row)) {
            lines.append(row);
        }
    }
    return lines;
}

QList<QSqlRecord> TransactionWalk::PurchaseRows(const QString& table) const {
    QList<QSqlRecord> rows = read(sums::TransactionListStatement(table));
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

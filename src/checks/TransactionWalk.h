#pragma once

#include "journal/JournalAmounts.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace tervano {

class AlreadyPostedDetection;
class JournalComposer;

// One source transaction of a summed module: its item in the transaction list, the key value
// the sums are filtered on, and its date.
struct SummedTransaction {
    QString item;
    QString key;
    QDate date;
};

// The walk over a module's transactions that posting and validation share, so that both see
// the same transactions, the same lines and the same record tags. Rows are read whole before
// the caller composes, writes to MYOB or marks anything, so no staging cursor stays open.
class TransactionWalk {
public:
    TransactionWalk(JournalComposer& composer, const AlreadyPostedDetection& posted);

    // The module's transactions, one item per key value and date.
    QStringList Transactions(const QString& table) const;
    // Takes an item apart and, except for supplier records, reads the record-id sums behind
    // the transaction's record tag into the composer.
    SummedTransaction Open(const QString& table, const QString& item) const;
    // The summed rows of one side of the transaction that the cutover date lets through.
    // Supplier records and purchase invoices have no credit side.
    QList<QSqlRecord> Lines(const QString& table, JournalSide side,
                            const SummedTransaction& transaction) const;
    // The purchase invoice rows in posting order (the cutover is the caller's to apply: it
    // decides per row what a row before the cutover means).
    QList<QSqlRecord> PurchaseRows(const QString& table) const;
    // Whether MYOB holds the line just composed from row, under the transaction's current
    // record tag or under its older one.
    bool IsPosted(const QString& table, const QSqlRecord& row) const;

private:
    JournalComposer& composer_;
    const AlreadyPostedDetection& posted_;
};

} // namespace tervano

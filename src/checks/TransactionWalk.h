#pragma once

#include "journal/JournalAmounts.h"
#include "journal/JournalMemo.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace tervano {

class AlreadyPostedDetection;
class JournalComposer;
class ModuleSumsStream;
struct KeyedSumsRow;
class StagingQuery;
class StagingTransaction;
struct StagingSelect;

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
    ~TransactionWalk();
    TransactionWalk(const TransactionWalk&) = delete;
    TransactionWalk& operator=(const TransactionWalk&) = delete;

    // While it lives, every staging statement of the walk's caller (the walk's reads and the
    // marks written on the way) runs in one staging transaction, and the walk prepares each of
    // its statements once instead of once per transaction. Open one per module; it commits
    // when it goes.
    class ModuleSession;
    // How many listed keys one ordered sums select of a session reads at a time.
    static constexpr qsizetype kKeysPerRange = 2000;

    // The module's transactions, one item per key value and date.
    QStringList transactions(const QString& table) const;
    // Takes an item apart and, except for supplier records, reads the record-id sums behind
    // the transaction's record tag into the composer.
    SummedTransaction open(const QString& table, const QString& item) const;
    // The summed rows of one side of the transaction that the cutover date lets through.
    // Supplier records and purchase invoices have no credit side.
    QList<QSqlRecord> sideRows(const QString& table, JournalSide side,
                               const SummedTransaction& transaction) const;
    // The purchase invoice rows in posting order (the cutover is the caller's to apply: it
    // decides per row what a row before the cutover means).
    QList<QSqlRecord> purchaseRows(const QString& table) const;
    // Whether MYOB holds the line just composed from row, under the transaction's current
    // record tag or under its older one.
    bool isPosted(const QString& table, const QSqlRecord& row) const;
    // Whether IsPosted will find one of the transaction's debit lines once it is opened: what
    // MYOB held when the batch's posting began. Reads ahead without touching the composer, so
    // the transaction in hand stays as it is opened. Supplier records: never.
    bool foundInMYOB(const QString& table, const QString& item) const;

private:
    SummedTransaction transactionOf(const QString& item) const;
    // The record-id sums behind the transaction's record tags (none in a reconcile run).
    RecordIdSums recordIdSums(const QString& table, const SummedTransaction& transaction) const;
    bool isPostedUnder(const QString& table, const QSqlRecord& row, const QString& currentTag,
                       const QString& olderTag) const;
    QList<QSqlRecord> read(const StagingSelect& statement) const;
    // The session's rows of the transaction's key on one side, or nullptr: then the
    // transaction's own selects are read.
    const QList<KeyedSumsRow>* keyedRows(const QString& table, JournalSide side,
                                         const SummedTransaction& transaction) const;

    QDate parsedDate(const QString& text) const;

    JournalComposer& composer_;
    const AlreadyPostedDetection& posted_;
    ModuleSession* session_ = nullptr;
    mutable QHash<QString, QDate> parsedDates_;
};

class TransactionWalk::ModuleSession {
public:
    // keysPerRange: how many listed keys one ordered sums select reads at a time; keysKept:
    // how many keys' sums stay at hand once read, for a caller that reads ahead of the
    // transaction it posts (FoundInMYOB).
    explicit ModuleSession(TransactionWalk& walk, qsizetype keysPerRange = kKeysPerRange,
                           qsizetype keysKept = 1);
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    QList<QSqlRecord> rows(const StagingSelect& statement);
    // The module's transaction list was read: its sums may now be streamed.
    void listed(const QString& table, const QStringList& items);
    const QList<KeyedSumsRow>* keyRows(const QString& table, JournalSide side, const QString& key);

private:
    TransactionWalk& walk_;
    qsizetype keysPerRange_;
    qsizetype keysKept_;
    std::unique_ptr<StagingTransaction> transaction_;
    // Declared after the transaction: the statements and streams go before it ends.
    std::map<QString, std::unique_ptr<StagingQuery>> statements_;
    std::map<QString, QStringList> listedKeys_;
    // One per table and side once asked for; null where the module has no ordered sums.
    std::map<std::pair<QString, JournalSide>, std::unique_ptr<ModuleSumsStream>> streams_;
};

} // namespace tervano

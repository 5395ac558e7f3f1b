#pragma once

#include "catalogue/ModuleCatalogue.h"
#include "journal/JournalAmounts.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace tervano {

class DateText;

// A select on the staging database: its text as lines, and the values bound to its named
// parameters (by name, without the colon). Values are always bound, never written into the
// text, so that a key value cannot change what the statement does.
struct StagingSelect {
    QStringList lines;
    QVariantMap parameters;

    bool isEmpty() const { return lines.isEmpty(); }
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// One transaction of a module: a key value on one date.
struct TransactionKey {
    QString key;      // the value bound to FLT
    QString dateText; // the date in the program's date text form
};

// The statements of the sums of one module. Each takes the staging table name; for a name that
// is no module, and for a statement the module does not have, the statement is empty. The table
// name written into the text is always the catalogue's own, never the caller's text.
namespace sums {

// The debit sums of the whole table, unfiltered: the rows the transaction list is taken from.
// For purchase invoices this is also the statement their rows are read with.
StagingSelect transactionListStatement(const QString& tableName);
// The groups of TransactionListStatement with only the key and TRANSACTIONDATE columns: the
// same groups in the same order, since the grouping (which the database sorts by) is the
// same, without the sums and the other columns the list does not use. Where the grouping does
// not hold both columns, TransactionListStatement itself.
StagingSelect transactionKeysStatement(const QString& tableName);
// The debit sums of one transaction. Purchase invoices have no filter; supplier records are
// filtered by supplier only.
StagingSelect debitSumsStatement(const QString& tableName, const QString& key,
                                 const QDate& transactionDate);
// The credit sums of one transaction (not for purchase invoices and suppliers).
StagingSelect creditSumsStatement(const QString& tableName, const QString& key,
                                  const QDate& transactionDate);
// The record-id sum behind the current record tag (qryTerRecID_): key value and date.
StagingSelect recordIdStatement(const QString& tableName, const QString& key,
                                const QDate& transactionDate);
// The record-id sums behind the older record tag (qryOldTerRecID_): the key value on any date.
StagingSelect olderRecordIdStatement(const QString& tableName, const QString& key);

// The sums of one side of every transaction of a journal module in one select over the whole
// table, ordered by the side's grouping columns. The key column leads the grouping, so the
// rows of one key value come together, each transaction's rows in the order its own sums
// select gives them (that select sorts by the same columns to group). The debit side of a
// module with record ids adds each group's record-id sum as the first column, TERRECID.
// Empty for other modules, and for a grouping that does not lead with the key.
//
// keysFrom and keysBelow, when not empty, limit the select to the key values from the one
// (inclusive) and below the other, as the database compares text, so that a large module is
// read in parts that each sort only their own rows.
StagingSelect orderedSumsStatement(const QString& tableName, JournalSide side,
                                   const QString& keysFrom = {}, const QString& keysBelow = {});

} // namespace sums

// A staged value as the transaction list writes it: null as empty text, numbers in the
// general form with a full stop, dates in the program's date text form.
QString stagedValueText(const QVariant& value, const DateText& dates);

// The item of a transaction in the transaction list: key value, a comma, date text.
QString transactionItem(const QString& key, const QString& dateText);

// The item a debit sums row adds to the transaction list: the key field's value and the row's
// TRANSACTIONDATE; for supplier records the SUPPLIER value and today.
QString transactionItemForRow(const ModuleInfo& module, const QVariant& keyValue,
                              const QVariant& transactionDate, const QDate& today,
                              const DateText& dates);

// Appends the item unless the very same item is already listed. Keys that differ only in
// letter case are different transactions: the sums filter on the key exactly, so each
// spelling must be walked, posted and marked on its own.
void addTransactionItem(QStringList& items, const QString& item);
// The same with the items listed so far kept in listed, so that a long list is not searched
// from its start for every item.
void addTransactionItem(QStringList& items, QSet<QString>& listed, const QString& item);

// Takes an item apart into key and date text, both trimmed. The date text never holds a comma,
// so the item is split at its last comma and a key that holds commas stays whole.
TransactionKey splitTransactionItem(const QString& item);

// The list as one comma text: items that hold a comma, a blank, a double quote or a control
// character are enclosed in double quotes with their double quotes doubled. FromCommaText
// reads it back item for item.
QString toCommaText(const QStringList& items);
QStringList fromCommaText(const QString& text);

// Whether a summed row (or, for purchase invoices, a staging row) dated rowDate is left out of
// posting by the cutover date: rows dated before it are; supplier records never are. Without
// a cutover date nothing is left out; a row without a date counts as before any cutover.
bool skippedByCutover(const ModuleInfo& module, const QDate& rowDate, const QDate& cutover);

} // namespace tervano

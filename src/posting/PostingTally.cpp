#include "posting/PostingTally.h"

#include "catalogue/ModuleCatalogue.h"
#include "common/DateText.h"
#include "myob/MYOBQuery.h"
#include "staging/TransactionStatus.h"

namespace tervano {

namespace {

void add(PurchaseTotals& totals, double exTax, double tax, double incTax) {
    totals.exTax += exTax;
    totals.tax += tax;
    totals.incTax += incTax;
}

double amountOf(const MYOBQuery& statement, const QString& name) {
    const MYOBParam* param = statement.FindParam(name);
    return param != nullptr && param->value.isValid() ? param->value.toDouble() : 0.0;
}

} // namespace

void PostingTally::BeginModule(const QString& batchNumber, const QString& table) {
    table_ = table;
    dropPending();
    ModuleTally module;
    module.batchNumber = batchNumber;
    module.module = GetModuleCaption(table);
    modules_.append(module);
}

ModuleTally& PostingTally::currentModule() {
    if (modules_.isEmpty()) {
        modules_.append(ModuleTally{});
    }
    return modules_.last();
}

void PostingTally::LineWritten(const MYOBQuery& statement) {
    const MYOBParam* account = statement.FindParam(QStringLiteral("AccountNumber"));
    if (account == nullptr) {
        return; // no journal line
    }
    // Transaction journals carry one amount per side, general journals the amounts with and
    // without tax; MYOB balances and books the amount with tax.
    const bool transactionJournal = statement.FindParam(QStringLiteral("DebitAmount")) != nullptr;
    PendingLine line;
    line.account = account->valueText();
    line.debit = amountOf(statement, transactionJournal ? QStringLiteral("DebitAmount")
                                                        : QStringLiteral("DebitIncTaxAmount"));
    line.credit = amountOf(statement, transactionJournal ? QStringLiteral("CreditAmount")
                                                         : QStringLiteral("CreditIncTaxAmount"));
    pending_.append(line);
}

void PostingTally::NotePurchaseDate(const QString& purchaseNumber, const QDate& date) {
    purchaseDates_.insert(purchaseNumber, date);
}

void PostingTally::PurchaseSent(const PurchaseAmounts& amounts) {
    pendingPurchases_.append(amounts);
}

void PostingTally::TransactionCommitted() {
    for (const PendingLine& line : std::as_const(pending_)) {
        AccountTotals& totals = accounts_[line.account];
        totals.debit += line.debit;
        totals.credit += line.credit;
    }
    for (const PurchaseAmounts& purchase : std::as_const(pendingPurchases_)) {
        for (const PurchaseLineAmounts& line : purchase.lines) {
            // A line without an account can only be one of no amount: MYOB refuses the
            // purchase otherwise.
            if (!line.account.isEmpty()) {
                add(purchaseAccounts_[line.account], line.exTax, line.tax, line.incTax);
            }
        }
        add(purchaseFreight_, purchase.freightExTax, purchase.freightTax, purchase.freightIncTax);
    }
    dropPending();
}

void PostingTally::TransactionDropped() {
    dropPending();
}

void PostingTally::dropPending() {
    pending_.clear();
    pendingPurchases_.clear();
}

void PostingTally::TransactionRefused(const QString& keyText, const QString& message) {
    dropPending();
    RefusedTransaction refused;
    refused.batchNumber = currentModule().batchNumber;
    refused.module = currentModule().module;
    refused.message = message;
    const int number = ModuleNumber(table_);
    if (number == module::PurchaseInvoices) {
        refused.key = keyText.trimmed();
        const QDate date = purchaseDates_.value(refused.key);
        refused.date = date.isValid() ? DateText().render(date) : QString();
    } else {
        const StatusKey key = SplitStatusKey(keyText);
        refused.key = key.keyValue;
        refused.date = number == module::Suppliers ? QString() : key.dateText;
    }
    // A purchase is refused once per row it has; the report counts transactions.
    for (const RefusedTransaction& earlier : std::as_const(refused_)) {
        if (earlier.batchNumber == refused.batchNumber && earlier.module == refused.module &&
            earlier.key == refused.key && earlier.date == refused.date &&
            earlier.message == refused.message) {
            return;
        }
    }
    ++(message == status::RecordExistsInMYOB ? currentModule().alreadyInMYOB
                                             : currentModule().refused);
    refused_.append(refused);
}

void PostingTally::RowsRefused(int rows, const QString& message) {
    RefusedTransaction refused;
    refused.batchNumber = currentModule().batchNumber;
    refused.module = currentModule().module;
    refused.key = rows == 1 ? QStringLiteral("(1 row)") : QStringLiteral("(%1 rows)").arg(rows);
    refused.message = message;
    currentModule().refused += rows;
    refused_.append(refused);
}

} // namespace tervano

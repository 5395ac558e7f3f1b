/*
 * Keeps the running account of a posting run. Journal lines and purchases arrive through
 * lineWritten and purchaseSent into pending lists. settle then decides by outcome whether
 * bookPending moves them into the totals by account, by tax booking and by purchase account, and
 * into entries_. Otherwise dropPending discards them, and for AlreadyInMYOB and Refused a
 * RefusedTransaction is recorded. beginModule must open each module: it appends a new ModuleTally,
 * clears the settled keys and drops anything pending. Batch counts are summed from modules_,
 * either all modules of a batch number or only the trailing ones.
 */
#include "posting/PostingTally.h"

#include "catalogue/ModuleCatalogue.h"
#include "common/DateText.h"
#include "common/NumberText.h"
#include "myob/MYOBQuery.h"
#include "staging/TransactionStatus.h"

namespace tervano {

namespace {

void add(PurchaseTotals& totals, double exTax, double tax, double incTax) {
    totals.exTax += exTax;
    totals.tax += tax;
    totals.incTax += incTax;
}

// An absent parameter, or one without a valid value, counts as 0.0, so a side a statement leaves
// unset adds nothing.
double amountOf(const MYOBQuery& statement, const QString& name) {
    const MYOBParam* param = statement.findParam(name);
    return param != nullptr && param->value.isValid() ? param->value.toDouble() : 0.0;
}

} // namespace

// Purchase entries carry debits only, so their credit total stays 0.
AccountTotals PostedEntry::totals() const {
    AccountTotals totals;
    for (const EntryLine& line : lines) {
        totals.debit += line.debit;
        totals.credit += line.credit;
    }
    return totals;
}

void PostingTally::beginModule(const QString& batchNumber, const QString& table) {
    table_ = table;
    // Anything still pending from the previous module is dropped and settled_ cleared, so the same
    // key may settle again in a new module.
    dropPending();
    settled_.clear();
    ModuleTally module;
    module.batchNumber = batchNumber;
    module.module = getModuleCaption(table);
    modules_.append(module);
}

void PostingTally::setBeforeCutover(int transactions) {
    if (!modules_.isEmpty()) {
        modules_.last().beforeCutover = transactions;
    }
}

const ModuleTally& PostingTally::currentModule() const {
    // A static empty tally stands in before the first module, giving empty batch number and module
    // to callers such as bookPending.
    static const ModuleTally kNone;
    return modules_.isEmpty() ? kNone : modules_.last();
}

namespace {

void add(BatchCounts& counts, const ModuleTally& module) {
    // posted includes postedEarlier, which is also kept alone: 3 posted and 2 earlier add 5 and 2.
    counts.posted += module.posted + module.postedEarlier;
    counts.postedEarlier += module.postedEarlier;
    counts.alreadyInMYOB += module.alreadyInMYOB;
    counts.refused += module.refused;
}

} // namespace

BatchCounts PostingTally::batch(const QString& batchNumber) const {
    BatchCounts counts;
    for (const ModuleTally& module : modules_) {
        if (module.batchNumber == batchNumber) {
            add(counts, module);
        }
    }
    return counts;
}

BatchCounts PostingTally::batchInHand(const QString& batchNumber) const {
    BatchCounts counts;
    // Walks back from the last module and stops at the first of another batch, so only the
    // trailing modules of that number count.
    for (auto module = modules_.crbegin();
         module != modules_.crend() && module->batchNumber == batchNumber; ++module) {
        add(counts, *module);
    }
    return counts;
}

void PostingTally::lineWritten(const MYOBQuery& statement) {
    const MYOBParam* account = statement.findParam(QStringLiteral("AccountNumber"));
    if (account == nullptr) {
        return; // no journal line
    }
    // Transaction journals carry one amount per side, general journals the amounts with and
    // without tax; MYOB balances and books the amount with tax.
    const bool transactionJournal = statement.findParam(QStringLiteral("DebitAmount")) != nullptr;
    PendingLine line;
    line.account = account->valueText();
    line.debit = amountOf(statement, transactionJournal ? QStringLiteral("DebitAmount")
                                                        : QStringLiteral("DebitIncTaxAmount"));
    line.credit = amountOf(statement, transactionJournal ? QStringLiteral("CreditAmount")
                                                         : QStringLiteral("CreditIncTaxAmount"));
    line.booking.account = line.account;
    if (transactionJournal) {
        // A transaction journal line's single amount serves as its ex-tax amount on whichever side
        // carries it; its tax stays 0.
        line.exTax = line.debit != 0.0 ? line.debit : line.credit;
    } else {
        // The side is debit when either debit amount is non-zero: DebitIncTaxAmount and
        // DebitExTaxAmount both 0 with CreditExTaxAmount 100 takes 100 as a credit.
        const bool debit =
            line.debit != 0.0 || amountOf(statement, QStringLiteral("DebitExTaxAmount")) != 0.0;
        line.exTax = amountOf(statement, debit ? QStringLiteral("DebitExTaxAmount")
                                               : QStringLiteral("CreditExTaxAmount"));
        line.tax = amountOf(statement, QStringLiteral("TaxAmount"));
        const MYOBParam* code = statement.findParam(QStringLiteral("TaxCode"));
        line.booking.taxCode = code != nullptr ? code->valueText().trimmed() : QString();
        const MYOBParam* reporting = statement.findParam(QStringLiteral("GSTReporting"));
        // Paid only when GSTReporting is P, ignoring case and surrounding spaces; any other value,
        // or none, leaves paid false.
        line.booking.paid =
            reporting != nullptr &&
            reporting->valueText().trimmed().compare(QStringLiteral("P"), Qt::CaseInsensitive) == 0;
    }
    // Date and memo come from the first line of each pending transaction; those of later lines are
    // not read.
    if (pending_.isEmpty()) {
        const MYOBParam* date = statement.findParam(QStringLiteral("JournalDate"));
        const MYOBParam* memo = statement.findParam(QStringLiteral("Memo"));
        pendingJournal_.date = date != nullptr ? date->value.toDate() : QDate();
        pendingJournal_.memo = memo != nullptr ? memo->valueText() : QString();
    }
    pending_.append(line);
}

void PostingTally::notePurchaseDate(const QString& purchaseNumber, const QDate& date) {
    purchaseDates_.insert(purchaseNumber, date);
}

void PostingTally::purchaseSent(const PurchaseAmounts& amounts) {
    pendingPurchases_.append(amounts);
}

void PostingTally::transactionDropped() {
    dropPending();
}

void PostingTally::dropPending() {
    pending_.clear();
    pendingPurchases_.clear();
}

void PostingTally::bookPending(bool byInterruptedRun) {
    PostedEntry entry;
    entry.batchNumber = currentModule().batchNumber;
    entry.module = currentModule().module;
    entry.byInterruptedRun = byInterruptedRun;
    // All pending journal lines form one entry, made only when some are pending; each pending
    // purchase becomes an entry of its own.
    if (!pending_.isEmpty()) {
        PostedEntry journal = entry;
        journal.date = pendingJournal_.date;
        journal.memo = pendingJournal_.memo;
        for (const PendingLine& line : std::as_const(pending_)) {
            journal.lines.append(
                {line.account, line.debit, line.credit, line.booking.taxCode, line.tax});
        }
        entries_.append(journal);
    }
    for (const PurchaseAmounts& purchase : std::as_const(pendingPurchases_)) {
        PostedEntry bought = entry;
        bought.kind = PostedEntry::Kind::Purchase;
        bought.number = purchase.number.trimmed();
        // The date is looked up by the trimmed number; a number never noted gives an invalid
        // QDate.
        bought.date = purchaseDates_.value(bought.number);
        bought.memo = purchase.memo;
        for (const PurchaseLineAmounts& line : purchase.lines) {
            bought.lines.append({line.account, line.incTax, 0.0, line.taxCode, line.tax});
        }
        // Freight becomes a line without account only when centsOf gives a non-zero value for it.
        if (centsOf(purchase.freightIncTax) != 0) {
            bought.lines.append({QString(), purchase.freightIncTax, 0.0, purchase.freightTaxCode,
                                 purchase.freightTax});
        }
        entries_.append(bought);
    }
    for (const PendingLine& line : std::as_const(pending_)) {
        AccountTotals& totals = accounts_[line.account];
        totals.debit += line.debit;
        totals.credit += line.credit;
        TaxBooking& booking = taxBookings_[line.booking];
        (line.debit != 0.0 ? booking.exTax.debit : booking.exTax.credit) += line.exTax;
        (line.debit != 0.0 ? booking.tax.debit : booking.tax.credit) += line.tax;
    }
    for (const PurchaseAmounts& purchase : std::as_const(pendingPurchases_)) {
        for (const PurchaseLineAmounts& line : purchase.lines) {
            // A line without an account can only be one of no amount: MYOB refuses the
            // purchase otherwise.
            if (!line.account.isEmpty()) {
                add(purchaseAccounts_[line.account], line.exTax, line.tax, line.incTax);
            }
        }
        // Freight amounts are added for every purchase, without the cents test used for its entry
        // line.
        add(purchaseFreight_, purchase.freightExTax, purchase.freightTax, purchase.freightIncTax);
    }
    dropPending();
}

RefusedTransaction PostingTally::refusal(const QString& keyText, const QString& message) const {
    RefusedTransaction refused;
    refused.batchNumber = currentModule().batchNumber;
    refused.module = currentModule().module;
    refused.message = message;
    const int number = moduleNumber(table_);
    // A purchase key is the number alone, so its date comes from notePurchaseDate; other keys
    // split into key value and date text, and suppliers get no date.
    if (number == module::kPurchaseInvoices) {
        refused.key = keyText.trimmed();
        const QDate date = purchaseDates_.value(refused.key);
        refused.date = date.isValid() ? DateText().render(date) : QString();
    } else {
        const StatusKey key = splitStatusKey(keyText);
        refused.key = key.keyValue;
        refused.date = number == module::kSuppliers ? QString() : key.dateText;
    }
    return refused;
}

void PostingTally::settle(const QString& keyText, TransactionOutcome outcome,
                          const QString& message, const QStringList& advice) {
    // A settle before any module opens an unnamed one, so the count has a tally to go to.
    if (modules_.isEmpty()) {
        modules_.append(ModuleTally{});
    }
    // Purchase keys are trimmed, so rows of one purchase that differ only in padding settle once.
    const QString key =
        moduleNumber(table_) == module::kPurchaseInvoices ? keyText.trimmed() : keyText;
    // A key already settled in this module changes no count, and its pending lines are dropped so
    // a later transaction does not book them.
    if (settled_.contains(key)) {
        dropPending();
        return;
    }
    settled_.insert(key);
    ModuleTally& module = modules_.last();
    switch (outcome) {
    case TransactionOutcome::Posted:
        // Posted and PostedEarlier book the pending lines and return before the refusal record;
        // they differ only in byInterruptedRun and in which count grows.
        bookPending(false);
        ++module.posted;
        return;
    case TransactionOutcome::PostedEarlier:
        bookPending(true);
        ++module.postedEarlier;
        return;
    case TransactionOutcome::AlreadyInMYOB:
        ++module.alreadyInMYOB;
        break;
    case TransactionOutcome::Refused:
        ++module.refused;
        break;
    }
    dropPending();
    // AlreadyInMYOB also yields a refusal record; the advice is attached to the record just
    // appended.
    refused_.append(refusal(keyText, message));
    refused_.last().advice = advice;
}

void PostingTally::rowsRefused(int rows, const QString& message) {
    if (modules_.isEmpty()) {
        modules_.append(ModuleTally{});
    }
    RefusedTransaction refused;
    refused.batchNumber = currentModule().batchNumber;
    refused.module = currentModule().module;
    // Three rows give the key "(3 rows)" and add 3 to refused, but produce a single record.
    refused.key = rows == 1 ? QStringLiteral("(1 row)") : QStringLiteral("(%1 rows)").arg(rows);
    refused.message = message;
    modules_.last().refused += rows;
    refused_.append(refused);
}

} // namespace tervano

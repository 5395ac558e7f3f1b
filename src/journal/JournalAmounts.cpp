/*
 * Works out the amounts, the tax code choice and the currency values that a journal line sends to
 * MYOB from a staged row's summed figures. Amounts are rounded to two decimals, and the general
 * journal decides for each side whether a line is the transaction's tax line.
 */
#include "journal/JournalAmounts.h"

#include "common/TextHelpers.h"
#include "journal/RoundAmount.h"

#include <cmath>

namespace tervano {

// For example, a credit sum of -50.1 gives a debit of 0 and a credit of 50.1.
TransactionJournalAmounts transactionJournalLineAmounts(JournalSide side, double summedAmount) {
    const double amount = roundAmount(2, std::fabs(summedAmount));
    if (side == JournalSide::Debit) {
        return {amount, 0};
    }
    return {0, amount};
}

namespace {

// Income and other-income accounts: a zero-tax invoice line on them still carries its tax code,
// so that MYOB reports the sale under that code.
bool isIncomeAccount(const QVariant& accountNumber) {
    // A null account reads as empty text and so is never an income account.
    const QString text =
        accountNumber.isValid() && !accountNumber.isNull() ? accountNumber.toString() : QString();
    return text.startsWith(QLatin1Char('4')) || text.startsWith(QLatin1Char('8'));
}

bool isTaxLine(int moduleNumber, JournalSide side, bool negative, double tax,
               const QVariant& accountNumber) {
    // Sales freight puts the tax on the debit side when the tax is negative, and on the credit
    // side otherwise.
    if (moduleNumber == module::kSalesFreight) {
        return side == JournalSide::Debit ? negative : !negative;
    }
    if (side == JournalSide::Debit) {
        // In other modules the debit side carries the tax when it is negative, or when it is zero
        // on an income account.
        return negative || (tax == 0.0 && isIncomeAccount(accountNumber));
    }
    return !negative && (tax != 0.0 || isIncomeAccount(accountNumber));
}

} // namespace

GeneralJournalAmounts generalJournalLineAmounts(int moduleNumber, JournalSide side,
                                                double summedAmount, double summedTax,
                                                const QVariant& accountNumber) {
    const bool negative = summedTax < 0.0;
    const double tax = roundAmount(2, std::fabs(summedTax));
    const double signedTax = roundAmount(2, summedTax);
    const double value = roundAmount(2, summedAmount);

    GeneralJournalAmounts result;
    result.taxLine = isTaxLine(moduleNumber, side, negative, tax, accountNumber);
    QVariant exTax;
    QVariant incTax;
    // For example, on the credit side with amount 100, tax 10 and an account starting with 4, this
    // is a tax line: ex-tax 100, inc-tax 110 and tax 10, with its code. The debit side of the same
    // row is not a tax line and sends 110 on both amounts with no code.
    if (result.taxLine) {
        exTax = value;
        incTax = side == JournalSide::Debit ? value + tax : value + signedTax;
        result.sendsTaxCode = side == JournalSide::Credit || moduleNumber == module::kSalesInvoices;
        result.taxAmount = signedTax;
    } else {
        exTax = value + tax;
        incTax = value + tax;
        result.sendsTaxCode = false;
        result.taxAmount = 0;
    }
    if (side == JournalSide::Debit) {
        result.debitExTaxAmount = exTax;
        result.debitIncTaxAmount = incTax;
        result.creditExTaxAmount = 0;
        result.creditIncTaxAmount = 0;
    } else {
        result.debitExTaxAmount = 0;
        result.debitIncTaxAmount = 0;
        result.creditExTaxAmount = exTax;
        result.creditIncTaxAmount = incTax;
    }
    return result;
}

LineCurrency journalLineCurrency(const ModuleInfo& module, StreamRead streamRetried,
                                 const QVariant& rowCurrencyCode, const QVariant& rowExchangeRate) {
    // Empty text, not a null one: a null code would reach MYOB as a null parameter.
    if (!takesCurrencyFromRow(module, streamRetried)) {
        return {QStringLiteral(""), 1};
    }
    const QString code = rowCurrencyCode.isNull() ? QString() : rowCurrencyCode.toString();
    const double rate = rowExchangeRate.isNull() ? 0.0 : rowExchangeRate.toDouble();
    // A null code becomes empty text for the same reason, and a null rate stays 0.0.
    return {code.isNull() ? QStringLiteral("") : code, rate};
}

} // namespace tervano

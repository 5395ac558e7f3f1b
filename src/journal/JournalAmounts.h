#pragma once

#include "catalogue/ModuleCatalogue.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace tervano {

// The account side a summed row comes from.
enum class JournalSide { Debit, Credit };

// Amounts of a transaction-journal line. The sign of the sum is dropped: a negative sum gives
// a positive amount on the same side. The other side's amount is the integer 0.
struct TransactionJournalAmounts {
    QVariant debitAmount;
    QVariant creditAmount;
};
TransactionJournalAmounts transactionJournalLineAmounts(JournalSide side, double summedAmount);

// Amounts and tax of a general-journal line (sales freight and sales invoices). One line of a
// transaction is its tax line, which carries the tax code and the tax amount; the others carry
// the inc-tax value on both amounts of their side. The other side's pair is the integer 0 twice.
struct GeneralJournalAmounts {
    bool taxLine = false;
    QVariant debitExTaxAmount;
    QVariant debitIncTaxAmount;
    QVariant creditExTaxAmount;
    QVariant creditIncTaxAmount;
    // Whether TaxCode is the mapped code of the row's TAXCODE; otherwise it is empty text.
    bool sendsTaxCode = false;
    QVariant taxAmount;
};
// summedAmount is FINANCIALVALUE (freight) or FINANCIALINCOME (invoices); accountNumber is the
// resolved account of the line's side (null when unmapped).
GeneralJournalAmounts generalJournalLineAmounts(int moduleNumber, JournalSide side,
                                                double summedAmount, double summedTax,
                                                const QVariant& accountNumber);

// Currency code and exchange rate of a journal line. From the row: the code as text and the rate
// as a floating-point number (a null rate reads as 0); otherwise empty text and the integer 1.
struct LineCurrency {
    QVariant code;
    QVariant rate;
};
LineCurrency journalLineCurrency(const ModuleInfo& module, StreamRead streamRetried,
                                 const QVariant& rowCurrencyCode, const QVariant& rowExchangeRate);

} // namespace tervano

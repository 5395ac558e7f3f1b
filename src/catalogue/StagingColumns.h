#pragma once

#include <QString>

namespace tervano {

// The names of the staging tables' columns the link reads or writes by name. They are the
// batch file's field names, kept as the ERP writes them.
namespace column {
inline const QString TransactionDate = QStringLiteral("TRANSACTIONDATE");
inline const QString InvoiceBatchNo = QStringLiteral("INVOICEBATCHNO");
inline const QString Supplier = QStringLiteral("SUPPLIER");
inline const QString CurrencyCode = QStringLiteral("CURRENCYCODE");
inline const QString ExchangeRate = QStringLiteral("EXCHANGERATE");
inline const QString TaxCode = QStringLiteral("TAXCODE");
inline const QString FinancialTax = QStringLiteral("FINANCIALTAX");
inline const QString FreightCost = QStringLiteral("FREIGHTCOST");
inline const QString FreightTax = QStringLiteral("FREIGHTTAX");
inline const QString FreightTaxCode = QStringLiteral("FREIGHTTAXCODE");
inline const QString DebitCostCentreCode = QStringLiteral("DEBITCOSTCENTRECODE");
inline const QString CreditCostCentreCode = QStringLiteral("CREDITCOSTCENTRECODE");
inline const QString BankAccountNumber = QStringLiteral("BANKACCOUNTNUMBER");
inline const QString BankAccountName = QStringLiteral("BANKACCOUNTNAME");
// The link's own columns: the record's id, the batch file it came in, and what became of it.
inline const QString RecordId = QStringLiteral("TERRECID");
inline const QString BatchFileNo = QStringLiteral("BATCHFILENO");
inline const QString SysUniqueId = QStringLiteral("SYSUNIQUEID");
inline const QString TransactionStatus = QStringLiteral("TRANSACTIONSTATUS");
inline const QString TransactionMessage = QStringLiteral("TRANSACTIONMESSAGE");
inline const QString BatchStatus = QStringLiteral("BATCHSTATUS");
} // namespace column

} // namespace tervano

#pragma once

#include <QString>

namespace tervano {

// The names of the staging tables' columns the link reads or writes by name. They are the
// batch file's field names, kept as the ERP writes them.
namespace column {
inline const QString kTransactionDate = QStringLiteral("TRANSACTIONDATE");
inline const QString kInvoiceBatchNo = QStringLiteral("INVOICEBATCHNO");
inline const QString kSupplier = QStringLiteral("SUPPLIER");
inline const QString kCurrencyCode = QStringLiteral("CURRENCYCODE");
inline const QString kExchangeRate = QStringLiteral("EXCHANGERATE");
inline const QString kTaxCode = QStringLiteral("TAXCODE");
inline const QString kFinancialTax = QStringLiteral("FINANCIALTAX");
inline const QString kFreightCost = QStringLiteral("FREIGHTCOST");
inline const QString kFreightTax = QStringLiteral("FREIGHTTAX");
inline const QString kFreightTaxCode = QStringLiteral("FREIGHTTAXCODE");
inline const QString kDebitCostCentreCode = QStringLiteral("DEBITCOSTCENTRECODE");
inline const QString kCreditCostCentreCode = QStringLiteral("CREDITCOSTCENTRECODE");
inline const QString kBankAccountNumber = QStringLiteral("BANKACCOUNTNUMBER");
inline const QString kBankAccountName = QStringLiteral("BANKACCOUNTNAME");
// The link's own columns: the record's id, the batch file it came in, and what became of it.
inline const QString kRecordId = QStringLiteral("TERRECID");
inline const QString kBatchFileNo = QStringLiteral("BATCHFILENO");
inline const QString kSysUniqueId = QStringLiteral("SYSUNIQUEID");
inline const QString kTransactionStatus = QStringLiteral("TRANSACTIONSTATUS");
inline const QString kTransactionMessage = QStringLiteral("TRANSACTIONMESSAGE");
inline const QString kBatchStatus = QStringLiteral("BATCHSTATUS");
} // namespace column

} // namespace tervano

#pragma once

#include <string>
#include <vector>

namespace odbcmyob {

enum class ImportKind { TransactionJournal, GeneralJournal, ServicePurchase, SupplierCard };

// What a column of an import table means to the driver, independent of its edition's name
// (GSTAmount, VATAmount and TaxAmount are all TaxAmount).
enum class Role {
    JournalNumber,
    JournalDate,
    Memo,
    Reporting,
    Inclusive,
    AccountNumber,
    DebitEx,
    DebitInc,
    CreditEx,
    CreditInc,
    Job,
    TaxCode,
    TaxAmount,
    CurrencyCode,
    ExchangeRate,
    AllocationMemo,
    CoLastName,
    FirstName,
    CardID,
    PurchaseNumber,
    PurchaseDate,
    SuppliersNumber,
    AmountPaid,
    DeliveryStatus,
    Description,
    FreightEx,
    FreightInc,
    FreightTaxCode,
    FreightTaxAmount,
    Comment,
    Address,
    PaymentIsDue,
    DiscountDays,
    BalanceDueDays,
    PercentDiscount,
    BankAccountNumber,
    BankAccountName,
    Notes,
};

enum class ColumnType { Text, Date, Amount, Integer };

struct ImportColumn {
    std::string name;
    Role role;
    ColumnType type;
    int location = 0;          // address columns: 1 postal, 2 physical
    std::string addressField;  // address columns: the column of the Address table
    std::size_t maxLength = 0; // text columns: the most characters MYOB holds (0: no limit)
};

struct ImportTable {
    std::string name;
    ImportKind kind;
    std::vector<ImportColumn> columns;

    const ImportColumn* column(const std::string& columnName) const;
};

// The import tables a company file of this edition offers:
// 0 Import_General_Journals with GSTReporting; 1 with GSTBASReporting; 2 no
// Import_General_Journals but Import_Nominal_Journals with VAT names; 3 neither reporting
// column. Every edition has Import_Transaction_Journals, Import_Service_Purchases and
// Import_Supplier_Cards.
std::vector<ImportTable> importTables(int edition);

// SQL type names the company file declares for import table columns (for column listings);
// text columns with MYOB's field size.
std::string declaredType(const ImportColumn& column);

} // namespace odbcmyob

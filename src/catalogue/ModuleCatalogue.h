#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// Module numbers the composition chooses by. A module is always named by its staging table;
// its number is the table's position in ModuleTables().
namespace module {
inline constexpr int kApplyDeposit = 0;
inline constexpr int kApplyPayment = 1;
inline constexpr int kAssemblyIssues = 2;
inline constexpr int kAssemblyReceipts = 3;
inline constexpr int kAssemblyWipVariance = 4;
inline constexpr int kBankDeposits = 5;
inline constexpr int kCustomerDeposits = 6;
inline constexpr int kCustomerPayments = 7;
inline constexpr int kInventory = 8;
inline constexpr int kJobIssues = 9;
inline constexpr int kJobWipVariance = 10;
inline constexpr int kPurchaseInvoices = 11;
inline constexpr int kPurchaseReceipts = 12;
inline constexpr int kPurchaseVariance = 13;
inline constexpr int kSalesCosts = 14;
inline constexpr int kSalesFreight = 15;
inline constexpr int kSalesInvoices = 16;
inline constexpr int kSalesIssues = 17;
inline constexpr int kSuppliers = 18;
inline constexpr int kCount = 19;
} // namespace module

// What a module's staged rows become in MYOB.
enum class ModuleOutput {
    TransactionJournal,    // one line per summed row, no tax
    GeneralJournalWithTax, // one line per summed row with ex-tax and inc-tax amounts
    ServicePurchase,       // one statement per purchase
    SupplierCard,          // one card per supplier
};

// Where a line's currency code and exchange rate come from. When a module does not take them
// from the row, the line carries an empty code and the rate 1.
enum class CurrencySource {
    None,
    Row,
    // The row's, but only when the batch's last table stream was read at the first attempt:
    // a retried stream cannot be trusted to carry the currency columns.
    RowUnlessStreamRetried,
    // Supplier cards carry a currency code but no rate.
    CodeOnlyUnlessStreamRetried,
};

// One module of the catalogue: its identity, the facts composition looks up, and the query
// fragments its sums are built from. Texts are Latin-1 literals.
struct ModuleInfo {
    int number;
    const char* table;
    const char* caption;
    const char* keyField;
    ModuleOutput output;
    const char* memoPrefix; // empty where the line has no journal memo
    const char* partyField; // shown in parentheses in the memo; empty when the module has none
    const char* batchLabel; // begins with a blank
    const char* amountField;
    bool carriesTax; // FINANCIALTAX is summed beside the amount
    CurrencySource currency;
    const char* debitSelect;   // ends with " from ", the table name follows
    const char* debitGrouping; // begins with a blank, or is empty
    // Null where the credit fragment is the debit one on the credit cost centre.
    const char* creditSelect;
    const char* creditGrouping;
    bool hasRecordId; // rows summed into a record tag

    QString tableName() const { return QLatin1String(table); }
    QString keyFieldName() const { return QLatin1String(keyField); }
    QString partyFieldName() const { return QLatin1String(partyField); }
    QString amountFieldName() const { return QLatin1String(amountField); }
    bool hasParty() const { return partyField[0] != '\0'; }
    bool isJournal() const {
        return output == ModuleOutput::TransactionJournal ||
               output == ModuleOutput::GeneralJournalWithTax;
    }
};

// The nineteen staging table names by module number.
const QStringList& moduleTables();
// The module number of a staging table name (letter case ignored, whole name), or -1.
int moduleNumber(const QString& tableName);
// The module of a staging table name, or null when the name is no module.
const ModuleInfo* findModule(const QString& tableName);
// The module of a number 0 to 18.
const ModuleInfo& moduleAt(int number);

// Per-module lookups by staging table name; empty text for a name that is no module.
QString getKeyField(const QString& tableName);
QString getModuleCaption(const QString& tableName);
QString getDebitSelect(const QString& tableName);
QString getDebitGrouping(const QString& tableName);
QString getCreditSelect(const QString& tableName);
QString getCreditGrouping(const QString& tableName);
QString getRecordIdSelect(const QString& tableName);

// How the batch's last table stream was read (the loader's StreamRetried flag, 0 or 1). A
// stream that needed a second read is taken for the older batch layout, whose currency
// columns cannot be trusted.
enum class StreamRead { FirstAttempt = 0, Retried = 1 };

// Whether a line of the module takes CURRENCYCODE (and, unless the module carries the code
// only, EXCHANGERATE) from its row.
bool takesCurrencyFromRow(const ModuleInfo& module, StreamRead streamRetried);

} // namespace tervano

#pragma once

#include <QString>
#include <QStringList>

namespace tervano {

// Module numbers the composition chooses by. A module is always named by its staging table;
// its number is the table's position in ModuleTables().
namespace module {
inline constexpr int ApplyDeposit = 0;
inline constexpr int ApplyPayment = 1;
inline constexpr int AssemblyIssues = 2;
inline constexpr int AssemblyReceipts = 3;
inline constexpr int AssemblyWipVariance = 4;
inline constexpr int BankDeposits = 5;
inline constexpr int CustomerDeposits = 6;
inline constexpr int CustomerPayments = 7;
inline constexpr int Inventory = 8;
inline constexpr int JobIssues = 9;
inline constexpr int JobWipVariance = 10;
inline constexpr int PurchaseInvoices = 11;
inline constexpr int PurchaseReceipts = 12;
inline constexpr int PurchaseVariance = 13;
inline constexpr int SalesCosts = 14;
inline constexpr int SalesFreight = 15;
inline constexpr int SalesInvoices = 16;
inline constexpr int SalesIssues = 17;
inline constexpr int Suppliers = 18;
inline constexpr int Count = 19;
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
const QStringList& ModuleTables();
// The module number of a staging table name (letter case ignored, whole name), or -1.
int ModuleNumber(const QString& tableName);
// The module of a staging table name, or null when the name is no module.
const ModuleInfo* FindModule(const QString& tableName);
// The module of a number 0 to 18.
const ModuleInfo& ModuleAt(int number);

// Per-module lookups by staging table name; empty text for a name that is no module.
QString GetKeyField(const QString& tableName);
QString GetModuleCaption(const QString& tableName);
QString GetDebitSelect(const QString& tableName);
QString GetDebitGrouping(const QString& tableName);
QString GetCreditSelect(const QString& tableName);
QString GetCreditGrouping(const QString& tableName);
QString GetRecordIdSelect(const QString& tableName);

// How the batch's last table stream was read (the loader's StreamRetried flag, 0 or 1). A
// stream that needed a second read is taken for the older batch layout, whose currency
// columns cannot be trusted.
enum class StreamRead { FirstAttempt = 0, Retried = 1 };

// Whether a line of the module takes CURRENCYCODE (and, unless the module carries the code
// only, EXCHANGERATE) from its row.
bool TakesCurrencyFromRow(const ModuleInfo& module, StreamRead streamRetried);

} // namespace tervano

/*
 * Holds a compile-time catalogue of 19 ledger modules and answers questions about them by source
 * table name. Each record carries its number, table name, caption, journal kind, currency source,
 * record-id flag and SQL fragments that wrap a table name to sum its debit side and its credit
 * side. moduleNumber maps a name to a position, first by exact match and then ignoring case.
 * findModule and the get helpers build on it and return null or an empty string for an unknown
 * name. A static_assert keeps each record at the index of its number, so moduleAt and moduleNumber
 * agree. A record with no credit text of its own has it derived from its debit text by swapping
 * the cost-centre column.
 */
#include "catalogue/ModuleCatalogue.h"

#include "common/TextHelpers.h"

#include <array>

namespace tervano {

namespace {

using enum ModuleOutput;
using enum CurrencySource;

// Returned by getRecordIdSelect for modules whose record-id flag is set: it sums SYSUNIQUEID into
// TERRECID over the table named after "from ".
constexpr const char* kRecordIdSelect = "select sum(SYSUNIQUEID) as TERRECID from ";

// Shared fragments of modules that sum the same columns.
constexpr const char* kDepositSelect =
    "select sum(FINANCIALVALUE) as FINANCIALVALUE,DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,"
    "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ";
// Each grouping lists every column its select returns unsummed, so the query yields one summed row
// per distinct combination of those columns.
constexpr const char* kDepositGrouping =
    " group by DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
    "EXCHANGERATE";
constexpr const char* kPaymentSelect =
    "select sum(FINANCIALVALUE) as FINANCIALVALUE,PAYMENTNUMBER,CUSTOMER,TRANSACTIONDATE,"
    "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ";
constexpr const char* kPaymentGrouping =
    " group by PAYMENTNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
    "EXCHANGERATE";
// Shared by Assembly Issues, Receipts and WIP Variance (modules 2 to 4), which differ only in
// table, caption and batch text.
constexpr const char* kAssemblySelect =
    "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,ASSEMBLYITEMCODE,TRANSACTIONDATE,"
    "DEBITCOSTCENTRECODE from ";
constexpr const char* kAssemblyGrouping =
    " group by ORDERNUMBER,ASSEMBLYITEMCODE,TRANSACTIONDATE,DEBITCOSTCENTRECODE";
// Shared by Job Issues, Job WIP Variance and Sales Issues (modules 9, 10 and 17).
constexpr const char* kOrderCustomerSelect =
    "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,"
    "DEBITCOSTCENTRECODE from ";
constexpr const char* kOrderCustomerGrouping =
    " group by ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE";

// The catalogue, one record per module in module-number order.
constexpr std::array<ModuleInfo, module::kCount> kModules{{
    {0, "FINANCIALAPPLYDEPOSIT", "Apply Deposits", "DEPOSITNUMBER", TransactionJournal,
     "Deposit No: ", "CUSTOMER", " Deposit Batch No: ", "FINANCIALVALUE", false, Row,
     kDepositSelect, kDepositGrouping, nullptr, nullptr, true},
    {1, "FINANCIALAPPLYPAYMENT", "Apply Payments", "PAYMENTNUMBER", TransactionJournal,
     "Payment No: ", "CUSTOMER", " Payment Batch No: ", "FINANCIALVALUE", false, Row,
     kPaymentSelect, kPaymentGrouping, nullptr, nullptr, true},
    {2, "FINANCIALASSYISSUES", "Assembly Issues", "ORDERNUMBER", TransactionJournal,
     "Order No: ", "ASSEMBLYITEMCODE", " Assembly Issue Batch No: ", "FINANCIALCOST", false, None,
     kAssemblySelect, kAssemblyGrouping, nullptr, nullptr, true},
    {3, "FINANCIALASSYRECEIPTS", "Assembly Receipts", "ORDERNUMBER", TransactionJournal,
     "Order No: ", "ASSEMBLYITEMCODE", " Assembly Receipt Batch No: ", "FINANCIALCOST", false, None,
     kAssemblySelect, kAssemblyGrouping, nullptr, nullptr, true},
    {4, "FINANCIALASSYWIPVAR", "Assembly WIP Variance", "ORDERNUMBER", TransactionJournal,
     "Order No: ", "ASSEMBLYITEMCODE", " Assembly Var Batch No: ", "FINANCIALCOST", false, None,
     kAssemblySelect, kAssemblyGrouping, nullptr, nullptr, true},
    {5, "FINANCIALBANKDEPOSITS", "Bank Deposits", "BANKINGNUMBER", TransactionJournal,
     "Bank Deposit: ", "BANKINGREFERENCE", " Banking Batch No: ", "FINANCIALVALUE", false, None,
     "select sum(FINANCIALVALUE) as FINANCIALVALUE,BANKINGNUMBER,BANKINGREFERENCE,"
     "TRANSACTIONDATE,DEBITCOSTCENTRECODE from ",
     " group by BANKINGNUMBER,BANKINGREFERENCE,TRANSACTIONDATE,DEBITCOSTCENTRECODE", nullptr,
     nullptr, true},
    {6, "FINANCIALCUSTDEPOSIT", "Customer Deposits", "DEPOSITNUMBER", TransactionJournal,
     "Deposit No: ", "CUSTOMER", " Deposit Batch No: ", "FINANCIALVALUE", false, Row,
     kDepositSelect, kDepositGrouping, nullptr, nullptr, true},
    {7, "FINANCIALCUSTPAYMENT", "Customer Payments", "PAYMENTNUMBER", TransactionJournal,
     "Payment No: ", "CUSTOMER", " Payment Batch No: ", "FINANCIALVALUE", false, Row,
     kPaymentSelect, kPaymentGrouping, nullptr, nullptr, true},
    {8, "FINANCIALINVENTORY", "Inventory", "TRANSACTIONREFERENCE", TransactionJournal,
     "Source: ", "", " Inventory Batch No: ", "FINANCIALCOST", false, None,
     "select sum(FINANCIALCOST) as FINANCIALCOST,TRANSACTIONREFERENCE,TRANSACTIONDATE,"
     "DEBITCOSTCENTRECODE from ",
     " group by TRANSACTIONREFERENCE,TRANSACTIONDATE,DEBITCOSTCENTRECODE", nullptr, nullptr, true},
    {9, "FINANCIALJOBISSUES", "Job Issues", "ORDERNUMBER", TransactionJournal,
     "Order No: ", "CUSTOMER", " Job Issue Batch No: ", "FINANCIALCOST", false, None,
     kOrderCustomerSelect, kOrderCustomerGrouping, nullptr, nullptr, true},
    {10, "FINANCIALJOBWIPVAR", "Job WIP Variance", "ORDERNUMBER", TransactionJournal,
     "Order No: ", "CUSTOMER", " Job Var Batch No: ", "FINANCIALCOST", false, None,
     kOrderCustomerSelect, kOrderCustomerGrouping, nullptr, nullptr, true},
    {11, "FINANCIALPURCHASEINVOICES", "Purchase Invoices", "INVOICEBATCHNO", ServicePurchase, "",
     "", "", "FINANCIALCOST", true, RowUnlessStreamRetried, "select * from ",
     " Order By INVOICEBATCHNO", "select * from ", " order By INVOICEBATCHNO", false},
    {12, "FINANCIALPURCHASERECEIPTS", "Purchase Receipts", "ORDERNUMBER", TransactionJournal,
     "Receipt No: ", "SUPPLIER", " Purchase Receipt Batch No: ", "FINANCIALCOST", false,
     RowUnlessStreamRetried,
     "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,"
     "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ",
     " group by ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
     "EXCHANGERATE",
     nullptr, nullptr, true},
    {13, "FINANCIALPURCHASEVAR", "Purchase Variance", "ORDERNUMBER", TransactionJournal,
     "Order No: ", "SUPPLIER", " Purchase Var Batch No: ", "FINANCIALCOST", false, None,
     "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,"
     "DEBITCOSTCENTRECODE from ",
     " group by ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,DEBITCOSTCENTRECODE", nullptr, nullptr, true},
    {14, "FINANCIALSALESCOSTS", "Sales Costs", "INVOICENUMBER", TransactionJournal,
     "Invoice No: ", "INVOICECUSTOMER", " COGS Batch No: ", "FINANCIALCOST", false, None,
     "select sum(FINANCIALCOST) as FINANCIALCOST,INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,"
     "DEBITCOSTCENTRECODE from ",
     " group by INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE", nullptr,
     nullptr, true},
    // Freight is split by tax code on the credit side only; its debit sums have no TAXCODE.
    {15, "FINANCIALSALESFREIGHT", "Sales Freight", "INVOICENUMBER", GeneralJournalWithTax,
     "Invoice No: ", "INVOICECUSTOMER", " Freight Batch No: ", "FINANCIALVALUE", true, Row,
     "select sum(FINANCIALVALUE) as FINANCIALVALUE, sum(FINANCIALTAX) as FINANCIALTAX,"
     "INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
     "EXCHANGERATE from ",
     " group by INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
     "EXCHANGERATE",
     "select sum(FINANCIALVALUE) as FINANCIALVALUE, sum(FINANCIALTAX) as FINANCIALTAX,"
     "INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,CURRENCYCODE,"
     "EXCHANGERATE from ",
     " group by INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,"
     "CURRENCYCODE,EXCHANGERATE",
     true},
    {16, "FINANCIALSALESINVOICES", "Sales Invoices", "INVOICENUMBER", GeneralJournalWithTax,
     "Invoice No: ", "INVOICECUSTOMER", " Income Batch No: ", "FINANCIALINCOME", true, Row,
     "select sum(FINANCIALINCOME) as FINANCIALINCOME, sum(FINANCIALTAX) as FINANCIALTAX,"
     "INVOICENUMBER,TAXCODE,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
     "EXCHANGERATE from ",
     " group by INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,DEBITCOSTCENTRECODE,"
     "CURRENCYCODE,EXCHANGERATE",
     "select sum(FINANCIALINCOME) as FINANCIALINCOME, sum(FINANCIALTAX) as FINANCIALTAX,"
     "INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,CURRENCYCODE,"
     "EXCHANGERATE from ",
     " group by INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,"
     "CURRENCYCODE,EXCHANGERATE",
     true},
    {17, "FINANCIALSALESISSUES", "Sales Issues", "ORDERNUMBER", TransactionJournal,
     "Order No: ", "CUSTOMER", " Sales Issue Batch No: ", "FINANCIALCOST", false, None,
     kOrderCustomerSelect, kOrderCustomerGrouping, nullptr, nullptr, true},
    {18, "FINANCIALSUPPLIERS", "Suppliers", "SUPPLIER", SupplierCard, "", "", "", "", false,
     CodeOnlyUnlessStreamRetried, "select * from ", "", nullptr, nullptr, false},
}};

// Runs at compile time over every record. If two records were swapped, say 2 and 3, index 2 would
// hold number 3 and the assert below would stop the build. A record left out would leave a
// zero-filled last record whose number 0 also fails the check.
constexpr bool numbersMatchPositions() {
    for (std::size_t i = 0; i < kModules.size(); ++i) {
        if (kModules[i].number != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(numbersMatchPositions(), "module records must stand at their module number");

// Every occurrence of DEBITCOSTCENTRECODE is replaced and nothing else changes; kAssemblyGrouping,
// for example, becomes " group by
// ORDERNUMBER,ASSEMBLYITEMCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE". Latin-1 is enough because
// every fragment is plain ASCII.
QString onCreditSide(const char* debitFragment) {
    return QString::fromLatin1(debitFragment)
        .replace(QLatin1String("DEBITCOSTCENTRECODE"), QLatin1String("CREDITCOSTCENTRECODE"));
}

// Gives an empty QString for a name not in the catalogue, so no getter needs its own null check.
template <typename Pick> QString lookUp(const QString& tableName, Pick pick) {
    const ModuleInfo* module = findModule(tableName);
    return module ? pick(*module) : QString();
}

} // namespace

const QStringList& moduleTables() {
    // Built once, on first use, in record order, so a name's index in this list is its module
    // number.
    static const QStringList kTables = [] {
        QStringList names;
        for (const ModuleInfo& module : kModules) {
            names.append(QLatin1String(module.table));
        }
        return names;
    }();
    return kTables;
}

int moduleNumber(const QString& tableName) {
    // Asked several times for every line posted, mostly with the catalogue's own spelling:
    // compared whole first (a name of another length is passed over at once, cheaper than
    // hashing it), then without regard to letter case.
    const QStringList& tables = moduleTables();
    // An exact comparison first, so the usual spelling avoids the case-insensitive search.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (tables.at(i) == tableName) {
            return static_cast<int>(i);
        }
    }
    // findModule takes any negative result to mean that no module has this name.
    return indexOfText(tableName, tables);
}

const ModuleInfo* findModule(const QString& tableName) {
    const int number = moduleNumber(tableName);
    // The pointer refers into the static array and stays valid for the life of the program.
    return number < 0 ? nullptr : &kModules.at(static_cast<std::size_t>(number));
}

const ModuleInfo& moduleAt(int number) {
    // at() throws std::out_of_range for a number outside 0 to 18 instead of reading past the
    // array.
    return kModules.at(static_cast<std::size_t>(number));
}

QString getKeyField(const QString& tableName) {
    return lookUp(tableName, [](const ModuleInfo& m) { return m.keyFieldName(); });
}

QString getModuleCaption(const QString& tableName) {
    return lookUp(tableName, [](const ModuleInfo& m) { return QString::fromLatin1(m.caption); });
}

QString getDebitSelect(const QString& tableName) {
    // The fragment ends in "from ", so the table name followed by getDebitGrouping's text
    // completes the statement.
    return lookUp(tableName,
                  [](const ModuleInfo& m) { return QString::fromLatin1(m.debitSelect); });
}

QString getDebitGrouping(const QString& tableName) {
    return lookUp(tableName,
                  [](const ModuleInfo& m) { return QString::fromLatin1(m.debitGrouping); });
}

QString getCreditSelect(const QString& tableName) {
    // Only Purchase Invoices (11), Sales Freight (15) and Sales Invoices (16) carry credit text of
    // their own; every other module gets its debit select with the credit cost centre swapped in.
    return lookUp(tableName, [](const ModuleInfo& m) {
        return m.creditSelect ? QString::fromLatin1(m.creditSelect) : onCreditSide(m.debitSelect);
    });
}

QString getCreditGrouping(const QString& tableName) {
    return lookUp(tableName, [](const ModuleInfo& m) {
        // The derived grouping keeps the same columns as the derived select; Suppliers' empty
        // debit grouping stays empty.
        return m.creditGrouping ? QString::fromLatin1(m.creditGrouping)
                                : onCreditSide(m.debitGrouping);
    });
}

QString getRecordIdSelect(const QString& tableName) {
    // Purchase Invoices and Suppliers have the flag cleared and get an empty string, the same
    // value an unknown name gives.
    return lookUp(tableName, [](const ModuleInfo& m) {
        return m.hasRecordId ? QString::fromLatin1(kRecordIdSelect) : QString();
    });
}

// Row modules always take the row's currency and None modules never do. The two StreamRetried
// kinds take it only on the first attempt: Purchase Receipts (12), for example, reads it from the
// row on a first read but not once the stream read is retried. The return after the switch covers
// a value outside the enum.
bool takesCurrencyFromRow(const ModuleInfo& module, StreamRead streamRetried) {
    switch (module.currency) {
    case CurrencySource::None:
        return false;
    case CurrencySource::Row:
        return true;
    case CurrencySource::RowUnlessStreamRetried:
    case CurrencySource::CodeOnlyUnlessStreamRetried:
        return streamRetried == StreamRead::FirstAttempt;
    }
    return false;
}

} // namespace tervano

/*
 * Checks the module catalogue, which knows one module for each staging table by a number from 0 up
 * to module::kCount, and the sums statements built from it. Lookups by table name give a module's
 * caption, key field, currency rule and four SQL fragments. The sums functions join a fragment,
 * the table name, where lines and a grouping into a StagingSelect, whose lines text() joins with
 * newlines and whose key and date go in a parameter map. Expected SQL is written out in full so
 * that any change to a fragment shows here.
 */
#include "catalogue/ModuleCatalogue.h"
#include "journal/ModuleSums.h"

#include "support/QtPrinters.h"
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Turns the Latin-1 literals of the case tables into QString for comparison.
QString latin(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

// The rows must stay in module number order, since the loop reads cases[number] and checks that
// moduleTables().at(number) and moduleNumber agree with it.
TEST(ModuleCatalogue, NamesEveryModuleByItsStagingTable) {
    const struct {
        const char* table;
        const char* caption;
        const char* keyField;
    } cases[] = {
        {"FINANCIALAPPLYDEPOSIT", "Apply Deposits", "DEPOSITNUMBER"},
        {"FINANCIALAPPLYPAYMENT", "Apply Payments", "PAYMENTNUMBER"},
        {"FINANCIALASSYISSUES", "Assembly Issues", "ORDERNUMBER"},
        {"FINANCIALASSYRECEIPTS", "Assembly Receipts", "ORDERNUMBER"},
        {"FINANCIALASSYWIPVAR", "Assembly WIP Variance", "ORDERNUMBER"},
        {"FINANCIALBANKDEPOSITS", "Bank Deposits", "BANKINGNUMBER"},
        {"FINANCIALCUSTDEPOSIT", "Customer Deposits", "DEPOSITNUMBER"},
        {"FINANCIALCUSTPAYMENT", "Customer Payments", "PAYMENTNUMBER"},
        {"FINANCIALINVENTORY", "Inventory", "TRANSACTIONREFERENCE"},
        {"FINANCIALJOBISSUES", "Job Issues", "ORDERNUMBER"},
        {"FINANCIALJOBWIPVAR", "Job WIP Variance", "ORDERNUMBER"},
        {"FINANCIALPURCHASEINVOICES", "Purchase Invoices", "INVOICEBATCHNO"},
        {"FINANCIALPURCHASERECEIPTS", "Purchase Receipts", "ORDERNUMBER"},
        {"FINANCIALPURCHASEVAR", "Purchase Variance", "ORDERNUMBER"},
        {"FINANCIALSALESCOSTS", "Sales Costs", "INVOICENUMBER"},
        {"FINANCIALSALESFREIGHT", "Sales Freight", "INVOICENUMBER"},
        {"FINANCIALSALESINVOICES", "Sales Invoices", "INVOICENUMBER"},
        {"FINANCIALSALESISSUES", "Sales Issues", "ORDERNUMBER"},
        {"FINANCIALSUPPLIERS", "Suppliers", "SUPPLIER"},
    };
    // ASSERT rather than EXPECT, so a size mismatch stops the test before any row is compared.
    ASSERT_EQ(moduleTables().size(), std::size(cases));
    for (int number = 0; number < module::kCount; ++number) {
        const auto& c = cases[number];
        EXPECT_EQ(moduleTables().at(number), latin(c.table));
        EXPECT_EQ(moduleNumber(latin(c.table)), number);
        EXPECT_EQ(getModuleCaption(latin(c.table)), latin(c.caption));
        EXPECT_EQ(getKeyField(latin(c.table)), latin(c.keyField));
    }
}

// Lookup ignores case, so the lower-case name finds sales invoices, but a leading blank, another
// table, an empty string or the bare FINANCIAL prefix find nothing. Every accessor then answers
// with -1, nullptr or an empty string, and the debit sums statement is empty rather than a query
// on an unknown table.
TEST(ModuleCatalogue, FindsModulesIgnoringCaseButNeverTrimmed) {
    EXPECT_EQ(moduleNumber(QStringLiteral("financialsalesinvoices")), module::kSalesInvoices);
    for (const char* noModule : {" FINANCIALSALESINVOICES", "CREDITTERMS", "", "FINANCIAL"}) {
        EXPECT_EQ(moduleNumber(latin(noModule)), -1) << noModule;
        EXPECT_EQ(findModule(latin(noModule)), nullptr);
        EXPECT_EQ(getKeyField(latin(noModule)), QString());
        EXPECT_EQ(getModuleCaption(latin(noModule)), QString());
        EXPECT_EQ(getDebitSelect(latin(noModule)), QString());
        EXPECT_EQ(getCreditGrouping(latin(noModule)), QString());
        EXPECT_TRUE(sums::debitSumsStatement(latin(noModule), QStringLiteral("1"), {}).isEmpty());
    }
}

// Each row gives the answer for the first and the retried stream read: apply deposits, customer
// payments, sales freight and sales invoices take the row's currency on both, purchase receipts,
// purchase invoices and suppliers only on the first, and bank deposits, inventory and sales issues
// on neither.
TEST(ModuleCatalogue, CurrencyComesFromTheRowOnlyWhereTheModuleCarriesIt) {
    const struct {
        int module;
        bool firstRead;  // StreamRetried 0
        bool secondRead; // StreamRetried 1
    } cases[] = {
        {module::kApplyDeposit, true, true},      {module::kCustomerPayments, true, true},
        {module::kBankDeposits, false, false},    {module::kInventory, false, false},
        {module::kPurchaseReceipts, true, false}, {module::kPurchaseInvoices, true, false},
        {module::kSalesFreight, true, true},      {module::kSalesInvoices, true, true},
        {module::kSuppliers, true, false},        {module::kSalesIssues, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takesCurrencyFromRow(moduleAt(c.module), StreamRead::FirstAttempt), c.firstRead)
            << c.module;
        EXPECT_EQ(takesCurrencyFromRow(moduleAt(c.module), StreamRead::Retried), c.secondRead)
            << c.module;
    }
}

// Every fragment of every module, written out in full, so that a fragment derived in the
// catalogue (the credit side) is checked character for character as well.
TEST(SumsFragments, MatchTheFragmentTableOfEveryModule) {
    // Each select ends in from and a blank so the table name can follow, and each non-empty
    // grouping starts with a blank so it can follow the where lines.
    struct Fragments {
        const char* debitSelect;
        const char* debitGrouping;
        const char* creditSelect;
        const char* creditGrouping;
    };
    // The record-id select that every summed module shares; it adds up SYSUNIQUEID as TERRECID.
    const char* const recordId = "select sum(SYSUNIQUEID) as TERRECID from ";
    // Shared by apply deposits and customer deposits; in this and the other shared sets the credit
    // side differs from the debit only in CREDITCOSTCENTRECODE.
    const Fragments deposit{
        "select sum(FINANCIALVALUE) as FINANCIALVALUE,DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,"
        "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ",
        " group by DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
        "EXCHANGERATE",
        "select sum(FINANCIALVALUE) as FINANCIALVALUE,DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,"
        "CREDITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ",
        " group by DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,CREDITCOSTCENTRECODE,CURRENCYCODE,"
        "EXCHANGERATE"};
    const Fragments payment{
        "select sum(FINANCIALVALUE) as FINANCIALVALUE,PAYMENTNUMBER,CUSTOMER,TRANSACTIONDATE,"
        "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ",
        " group by PAYMENTNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
        "EXCHANGERATE",
        "select sum(FINANCIALVALUE) as FINANCIALVALUE,PAYMENTNUMBER,CUSTOMER,TRANSACTIONDATE,"
        "CREDITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ",
        " group by PAYMENTNUMBER,CUSTOMER,TRANSACTIONDATE,CREDITCOSTCENTRECODE,CURRENCYCODE,"
        "EXCHANGERATE"};
    const Fragments assembly{
        "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,ASSEMBLYITEMCODE,TRANSACTIONDATE,"
        "DEBITCOSTCENTRECODE from ",
        " group by ORDERNUMBER,ASSEMBLYITEMCODE,TRANSACTIONDATE,DEBITCOSTCENTRECODE",
        "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,ASSEMBLYITEMCODE,TRANSACTIONDATE,"
        "CREDITCOSTCENTRECODE from ",
        " group by ORDERNUMBER,ASSEMBLYITEMCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE"};
    const Fragments orderCustomer{
        "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,"
        "DEBITCOSTCENTRECODE from ",
        " group by ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE",
        "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,"
        "CREDITCOSTCENTRECODE from ",
        " group by ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,CREDITCOSTCENTRECODE"};
    // Listed in module number order: deposit and payment fragments serve both the apply and the
    // customer modules, assembly serves all three assembly modules, and the order-customer set
    // serves job issues, job WIP variance and sales issues. Sales freight's credit side adds
    // TAXCODE to its select and grouping, and sales invoices select TAXCODE before INVOICECUSTOMER
    // while grouping them the other way round. Purchase invoices and suppliers read every column
    // with select *.
    const Fragments expected[module::kCount] = {
        deposit,
        payment,
        assembly,
        assembly,
        assembly,
        {"select sum(FINANCIALVALUE) as FINANCIALVALUE,BANKINGNUMBER,BANKINGREFERENCE,"
         "TRANSACTIONDATE,DEBITCOSTCENTRECODE from ",
         " group by BANKINGNUMBER,BANKINGREFERENCE,TRANSACTIONDATE,DEBITCOSTCENTRECODE",
         "select sum(FINANCIALVALUE) as FINANCIALVALUE,BANKINGNUMBER,BANKINGREFERENCE,"
         "TRANSACTIONDATE,CREDITCOSTCENTRECODE from ",
         " group by BANKINGNUMBER,BANKINGREFERENCE,TRANSACTIONDATE,CREDITCOSTCENTRECODE"},
        deposit,
        payment,
        {"select sum(FINANCIALCOST) as FINANCIALCOST,TRANSACTIONREFERENCE,TRANSACTIONDATE,"
         "DEBITCOSTCENTRECODE from ",
         " group by TRANSACTIONREFERENCE,TRANSACTIONDATE,DEBITCOSTCENTRECODE",
         "select sum(FINANCIALCOST) as FINANCIALCOST,TRANSACTIONREFERENCE,TRANSACTIONDATE,"
         "CREDITCOSTCENTRECODE from ",
         " group by TRANSACTIONREFERENCE,TRANSACTIONDATE,CREDITCOSTCENTRECODE"},
        orderCustomer,
        orderCustomer,
        {"select * from ", " Order By INVOICEBATCHNO", "select * from ",
         " order By INVOICEBATCHNO"},
        {"select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,"
         "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ",
         " group by ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
         "EXCHANGERATE",
         "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,"
         "CREDITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from ",
         " group by ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,CREDITCOSTCENTRECODE,CURRENCYCODE,"
         "EXCHANGERATE"},
        {"select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,"
         "DEBITCOSTCENTRECODE from ",
         " group by ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,DEBITCOSTCENTRECODE",
         "select sum(FINANCIALCOST) as FINANCIALCOST,ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,"
         "CREDITCOSTCENTRECODE from ",
         " group by ORDERNUMBER,SUPPLIER,TRANSACTIONDATE,CREDITCOSTCENTRECODE"},
        {"select sum(FINANCIALCOST) as FINANCIALCOST,INVOICENUMBER,INVOICECUSTOMER,"
         "TRANSACTIONDATE,DEBITCOSTCENTRECODE from ",
         " group by INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE",
         "select sum(FINANCIALCOST) as FINANCIALCOST,INVOICENUMBER,INVOICECUSTOMER,"
         "TRANSACTIONDATE,CREDITCOSTCENTRECODE from ",
         " group by INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,CREDITCOSTCENTRECODE"},
        {"select sum(FINANCIALVALUE) as FINANCIALVALUE, sum(FINANCIALTAX) as FINANCIALTAX,"
         "INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
         "EXCHANGERATE from ",
         " group by INVOICENUMBER,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,"
         "CURRENCYCODE,EXCHANGERATE",
         "select sum(FINANCIALVALUE) as FINANCIALVALUE, sum(FINANCIALTAX) as FINANCIALTAX,"
         "INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,"
         "CURRENCYCODE,EXCHANGERATE from ",
         " group by INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,"
         "CURRENCYCODE,EXCHANGERATE"},
        {"select sum(FINANCIALINCOME) as FINANCIALINCOME, sum(FINANCIALTAX) as FINANCIALTAX,"
         "INVOICENUMBER,TAXCODE,INVOICECUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE,CURRENCYCODE,"
         "EXCHANGERATE from ",
         " group by INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,DEBITCOSTCENTRECODE,"
         "CURRENCYCODE,EXCHANGERATE",
         "select sum(FINANCIALINCOME) as FINANCIALINCOME, sum(FINANCIALTAX) as FINANCIALTAX,"
         "INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,"
         "CURRENCYCODE,EXCHANGERATE from ",
         " group by INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,CREDITCOSTCENTRECODE,"
         "CURRENCYCODE,EXCHANGERATE"},
        orderCustomer,
        {"select * from ", "", "select * from ", ""},
    };
    // Each module's fragments are looked up by its table name from moduleTables, so the
    // catalogue's order and its lookups are checked together.
    for (int number = 0; number < module::kCount; ++number) {
        const QString table = moduleTables().at(number);
        const Fragments& e = expected[number];
        EXPECT_EQ(getDebitSelect(table), latin(e.debitSelect)) << number;
        EXPECT_EQ(getDebitGrouping(table), latin(e.debitGrouping)) << number;
        EXPECT_EQ(getCreditSelect(table), latin(e.creditSelect)) << number;
        EXPECT_EQ(getCreditGrouping(table), latin(e.creditGrouping)) << number;
        // Purchase invoices and suppliers have no record-id select; every other module gets the
        // shared one.
        const bool summed = number != module::kPurchaseInvoices && number != module::kSuppliers;
        EXPECT_EQ(getRecordIdSelect(table), summed ? latin(recordId) : QString()) << number;
    }
}

// The key carries a quote and SQL text, yet only :FLT reaches the statement; the key goes into the
// parameters along with the date as :TRANSDATE. The table name comes out upper case whatever case
// it was given in, and the lines run select plus table, key filter, date filter, then grouping.
TEST(SumsStatements, FilterOneTransactionByBoundKeyAndDate) {
    const QDate date(2026, 3, 12);
    const QString key = QStringLiteral("1047'; drop table X --");

    const StagingSelect debit =
        sums::debitSumsStatement(QStringLiteral("financialapplydeposit"), key, date);
    EXPECT_EQ(debit.lines,
              QStringList({QStringLiteral("select sum(FINANCIALVALUE) as FINANCIALVALUE,"
                                          "DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,"
                                          "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from "
                                          "FINANCIALAPPLYDEPOSIT"),
                           QStringLiteral("where DEPOSITNUMBER=:FLT"),
                           QStringLiteral("and TRANSACTIONDATE=:TRANSDATE"),
                           QStringLiteral(" group by DEPOSITNUMBER,CUSTOMER,TRANSACTIONDATE,"
                                          "DEBITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE")}));
    EXPECT_FALSE(debit.text().contains(QStringLiteral("drop")));
    EXPECT_EQ(debit.parameters,
              QVariantMap({{QStringLiteral("FLT"), key}, {QStringLiteral("TRANSDATE"), date}}));

    // The credit statement takes the module's credit select, here with TAXCODE, and filters on the
    // module's key field INVOICENUMBER.
    const StagingSelect credit =
        sums::creditSumsStatement(QStringLiteral("FINANCIALSALESFREIGHT"), key, date);
    EXPECT_EQ(credit.lines.first(),
              QStringLiteral("select sum(FINANCIALVALUE) as FINANCIALVALUE, sum(FINANCIALTAX) as "
                             "FINANCIALTAX,INVOICENUMBER,INVOICECUSTOMER,TAXCODE,TRANSACTIONDATE,"
                             "CREDITCOSTCENTRECODE,CURRENCYCODE,EXCHANGERATE from "
                             "FINANCIALSALESFREIGHT"));
    EXPECT_EQ(credit.lines.at(1), QStringLiteral("where INVOICENUMBER=:FLT"));

    // The record-id statement puts the shared sum select in front of the module's debit grouping;
    // the older form drops the date line and the :TRANSDATE parameter, so it sums over every date
    // of the key.
    const StagingSelect current =
        sums::recordIdStatement(QStringLiteral("FINANCIALJOBISSUES"), key, date);
    EXPECT_EQ(current.text(),
              QStringLiteral("select sum(SYSUNIQUEID) as TERRECID from FINANCIALJOBISSUES\n"
                             "where ORDERNUMBER=:FLT\n"
                             "and TRANSACTIONDATE=:TRANSDATE\n"
                             " group by ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE"));
    const StagingSelect older =
        sums::olderRecordIdStatement(QStringLiteral("FINANCIALJOBISSUES"), key);
    EXPECT_EQ(older.text(),
              QStringLiteral("select sum(SYSUNIQUEID) as TERRECID from FINANCIALJOBISSUES\n"
                             "where ORDERNUMBER=:FLT\n"
                             " group by ORDERNUMBER,CUSTOMER,TRANSACTIONDATE,DEBITCOSTCENTRECODE"));
    EXPECT_EQ(older.parameters, QVariantMap({{QStringLiteral("FLT"), key}}));
}

// Purchase invoices ignore the key and date: the whole table is read in batch order with no
// parameters. Suppliers filter on SUPPLIER alone with no date line, binding the quoted name as
// :FLT.
TEST(SumsStatements, PurchasesAreReadWholeAndSuppliersByKeyOnly) {
    const QDate date(2026, 3, 12);
    const StagingSelect purchases = sums::debitSumsStatement(
        QStringLiteral("FINANCIALPURCHASEINVOICES"), QStringLiteral("7"), date);
    EXPECT_EQ(purchases.text(),
              QStringLiteral("select * from FINANCIALPURCHASEINVOICES\n Order By INVOICEBATCHNO"));
    EXPECT_TRUE(purchases.parameters.isEmpty());

    const StagingSelect suppliers = sums::debitSumsStatement(
        QStringLiteral("FINANCIALSUPPLIERS"), QStringLiteral("O'Brien Plumbing"), date);
    EXPECT_EQ(suppliers.text(),
              QStringLiteral("select * from FINANCIALSUPPLIERS\nwhere SUPPLIER=:FLT"));
    EXPECT_EQ(suppliers.parameters,
              QVariantMap({{QStringLiteral("FLT"), QStringLiteral("O'Brien Plumbing")}}));

    // The transaction list is the debit select and grouping with no where lines, so it covers the
    // whole table.
    EXPECT_EQ(sums::transactionListStatement(QStringLiteral("FINANCIALINVENTORY")).text(),
              QStringLiteral("select sum(FINANCIALCOST) as FINANCIALCOST,TRANSACTIONREFERENCE,"
                             "TRANSACTIONDATE,DEBITCOSTCENTRECODE from FINANCIALINVENTORY\n"
                             " group by TRANSACTIONREFERENCE,TRANSACTIONDATE,DEBITCOSTCENTRECODE"));

    // The keys statement selects only the key and date columns yet keeps the full debit grouping,
    // DEBITCOSTCENTRECODE included.
    EXPECT_EQ(sums::transactionKeysStatement(QStringLiteral("FINANCIALINVENTORY")).text(),
              QStringLiteral("select TRANSACTIONREFERENCE,TRANSACTIONDATE from FINANCIALINVENTORY\n"
                             " group by TRANSACTIONREFERENCE,TRANSACTIONDATE,DEBITCOSTCENTRECODE"));
    // For the two modules without summed fragments the keys statement is the same text as the list
    // statement.
    for (const char* table : {"FINANCIALPURCHASEINVOICES", "FINANCIALSUPPLIERS"}) {
        EXPECT_EQ(sums::transactionKeysStatement(latin(table)).text(),
                  sums::transactionListStatement(latin(table)).text());
    }

    // These two modules have no credit, record-id or older record-id statement; each comes back
    // empty.
    for (const char* table : {"FINANCIALPURCHASEINVOICES", "FINANCIALSUPPLIERS"}) {
        EXPECT_TRUE(sums::creditSumsStatement(latin(table), QStringLiteral("7"), date).isEmpty());
        EXPECT_TRUE(sums::recordIdStatement(latin(table), QStringLiteral("7"), date).isEmpty());
        EXPECT_TRUE(sums::olderRecordIdStatement(latin(table), QStringLiteral("7")).isEmpty());
    }
}

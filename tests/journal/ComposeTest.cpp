/*
 * Checks how JournalComposer turns single staged rows into import statements without executing
 * anything. Each case builds a row with stagedRecord, composes it into the fixture's import query,
 * and inspects the SQL text and each named parameter's value and type. Journal modules fill a
 * parameterised insert per line, while purchase invoices build up in the composer until
 * finishPurchase writes one literal multi-row insert with quoted values. Further tests pin the
 * general journal and supplier card statement texts for each edition, the null-parameter check,
 * and the text cleaning and quoting used in purchase values.
 */
#include "ComposeTestSupport.h"

#include "StagingTestSupport.h"
#include "common/LinkError.h"
#include "journal/ImportChecks.h"
#include "journal/ImportStatements.h"
#include "journal/JournalComposer.h"
#include "journal/PurchaseStatement.h"
#include "journal/StagedRow.h"
#include "journal/SupplierCards.h"
#include "myob/MYOBConnection.h"
#include "myob/MYOBQuery.h"
#include "staging/StagingDatabase.h"

#include <QLocale>

#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tervano;
using namespace tervano::test;

namespace {

// The batch number and day every case uses; memos contain "Batch No: 213", and the en_AU date text
// prints the day as 2/3/2026.
const QString kBatch = QStringLiteral("213");
const QDate kDay(2026, 3, 2);

QString s(const char* text) {
    return QString::fromLatin1(text);
}

// Turns C literals into a QStringList so the expected statement lines can be spelled out.
QStringList lines(std::initializer_list<const char*> texts) {
    QStringList result;
    for (const char* text : texts) {
        result.append(QString::fromLatin1(text));
    }
    return result;
}

// A composer over an import query that is never executed; the staging database stays closed
// (nothing here reads credit terms or record-id sums from it).
class ComposeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        // Maps the cost centres the cases use; NOT-A-NUMBER maps to a code with letters, which
        // cannot become a numeric AccountNumber and so leaves that parameter null for the null
        // check to stop.
        mappings_.mapAccounts({{"UNDEPOSITED", "1-1200"},
                               {"DEBTORS", "1-1300"},
                               {"BANK-MAIN", "1-1100"},
                               {"GRNI", "2-1200"},
                               {"STOCK-AKL", "1-1400"},
                               {"SALES-AKL", "4-1000"},
                               {"FREIGHT-REC", "4-2000"},
                               {"PURCH-SERV", "5-1000"},
                               {"OFFICE-EXP", "6-1000"},
                               {"INTEREST", "8-1000"},
                               {"WIP-JOBS", "1-1400"},
                               {"NOT-A-NUMBER", "1-ABCD"}});
        mappings_.mapTaxCodes({{"S15", "GST"}, {"Z", "FRE"}});
    }

    // Each call gives a fresh composer over the same shared query; record tags are written unless
    // reconcile is asked for, and only the supplier with the apostrophe resolves, whatever its
    // case, to card SUP002.
    JournalComposer composer(int edition, bool reconcile = false) {
        JournalComposer result(
            staging_, query_, mappings_.codes.resolver(false), edition,
            reconcile ? RecordTags::LeftOut : RecordTags::Written,
            [](const QString& name) {
                return name.compare(QLatin1String("O'Brien Plumbing"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("SUP002")
                           : QString();
            },
            DateText(QLocale(QStringLiteral("en_AU"))));
        // Setting the record-id sums directly means no staging read is needed, and every tag in
        // these tests reads [ID_53107].
        result.setRecordIdSums({53107.0, 99.0});
        return result;
    }

    // Compares a parameter's type as well as its value, so an integer 0 and a double 0.0 count as
    // different; several cases below depend on that.
    void expectParam(const char* name, const QVariant& expected) const {
        const MYOBParam* param = query_.findParam(s(name));
        ASSERT_NE(param, nullptr) << name;
        EXPECT_EQ(param->value.typeId(), expected.typeId()) << name;
        EXPECT_EQ(param->value, expected) << name;
    }

    TempFolder folder_;
    TestMappings mappings_{folder_.path()};
    StagingDatabase staging_;
    MYOBConnection connection_;
    MYOBQuery query_{connection_, QStringLiteral("qryMYOBImport_")};
};

// A summed row of a module with its defaults, changed where a case says.
RowValues paymentRow(double amount) {
    // Field order matters here because tests edit entries by index, and index 4 is
    // DEBITCOSTCENTRECODE.
    return {{"FINANCIALVALUE", amount},
            {"PAYMENTNUMBER", s("P5501")},
            {"CUSTOMER", s("Harbour Foods")},
            {"TRANSACTIONDATE", kDay},
            {"DEBITCOSTCENTRECODE", s("UNDEPOSITED")},
            {"CURRENCYCODE", s("USD")},
            {"EXCHANGERATE", 0.65}};
}

} // namespace

using ComposeJournalLine = ComposeFixture;

// The worked examples of the journal lines, through the whole composition: the statement, the
// memo with its tag, the resolved account and the value kinds MYOB receives.
TEST_F(ComposeJournalLine, TransactionJournalLinesOfTheWorkedExamples) {
    // streamRetried is cast to StreamRead, and the cases with 1 are the ones named as stream
    // retried.
    const struct {
        const char* name;
        const char* table;
        JournalSide side;
        int streamRetried;
        RowValues row;
        std::vector<std::pair<const char*, QVariant>> expected;
    } cases[] = {
        {"customer payment of -250",
         "FINANCIALCUSTPAYMENT",
         JournalSide::Debit,
         0,
         paymentRow(-250.0),
         {{"JournalDate", kDay},
          {"Memo", s("Payment No: P5501 (Harbour Foods) Payment Batch No: 213 [ID_53107]")},
          {"AccountNumber", 11200},
          {"DebitAmount", 250.0},
          {"CreditAmount", 0},
          {"Job", s("")},
          {"CurrencyCode", s("USD")},
          {"ExchangeRate", 0.65}}},
        {"bank deposit in a currency",
         "FINANCIALBANKDEPOSITS",
         JournalSide::Credit,
         0,
         {{"FINANCIALVALUE", 1200.004},
          {"BANKINGNUMBER", s("BD801")},
          {"BANKINGREFERENCE", s("Banking 2026-03-02")},
          {"TRANSACTIONDATE", kDay},
          {"CREDITCOSTCENTRECODE", s("UNDEPOSITED")},
          {"CURRENCYCODE", s("USD")},
          {"EXCHANGERATE", 0.65}},
         {{"Memo", s("Bank Deposit: BD801 (Banking 2026-03-02) Banking Batch No: 213 [ID_53107]")},
          {"AccountNumber", 11200},
          {"DebitAmount", 0},
          {"CreditAmount", 1200.0},
          {"CurrencyCode", s("")},
          {"ExchangeRate", 1}}},
        {"purchase receipt, stream read at once",
         "FINANCIALPURCHASERECEIPTS",
         JournalSide::Debit,
         0,
         {{"FINANCIALCOST", 80.0},
          {"ORDERNUMBER", s("PO3001")},
          {"SUPPLIER", s("Acme Supplies")},
          {"TRANSACTIONDATE", kDay},
          {"DEBITCOSTCENTRECODE", s("STOCK-AKL")},
          {"CURRENCYCODE", s("NZD")},
          {"EXCHANGERATE", 1.08}},
         {{"Memo",
           s("Receipt No: PO3001 (Acme Supplies) Purchase Receipt Batch No: 213 [ID_53107]")},
          {"AccountNumber", 11400},
          {"CurrencyCode", s("NZD")},
          {"ExchangeRate", 1.08}}},
        {"purchase receipt, stream retried",
         "FINANCIALPURCHASERECEIPTS",
         JournalSide::Debit,
         1,
         {{"FINANCIALCOST", 80.0},
          {"ORDERNUMBER", s("PO3001")},
          {"SUPPLIER", s("Acme Supplies")},
          {"TRANSACTIONDATE", kDay},
          {"DEBITCOSTCENTRECODE", s("STOCK-AKL")},
          {"CURRENCYCODE", s("NZD")},
          {"EXCHANGERATE", 1.08}},
         {{"CurrencyCode", s("")}, {"ExchangeRate", 1}}},
        {"inventory has no party",
         "FINANCIALINVENTORY",
         JournalSide::Debit,
         0,
         {{"FINANCIALCOST", 12.5},
          {"TRANSACTIONREFERENCE", s("ADJ301")},
          {"TRANSACTIONDATE", kDay},
          {"DEBITCOSTCENTRECODE", s("STOCK-AKL")}},
         {{"Memo", s("Source: ADJ301 Inventory Batch No: 213 [ID_53107]")}, {"DebitAmount", 12.5}}},
    };
    // A fresh composer per case carries no purchase or tag state between cases; the query is
    // shared and must hold only this case's insert afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalComposer lineComposer = composer(0);
        lineComposer.composeImportLine(stagedRecord(c.row), c.side, kBatch, s(c.table),
                                       static_cast<StreamRead>(c.streamRetried));
        EXPECT_EQ(query_.sql(), QStringList{import::transactionJournalInsertLine()});
        // From the cases: a payment of -250 on the debit side is expected as DebitAmount 250 with
        // an integer 0 credit, and account 1-1200 arrives as the number 11200. A deposit of
        // 1200.004 arrives as 1200.0. Bank deposits send a blank currency and rate 1 even for a
        // USD row, and purchase receipts do so only when the stream was retried.
        for (const auto& [name, value] : c.expected) {
            expectParam(name, value);
        }
        // Every composed line in these cases has all of its parameters set.
        EXPECT_NO_THROW(checkNullParameters(query_));
    }
}

TEST_F(ComposeJournalLine, GeneralJournalTaxLinesAndReportingByEdition) {
    // A sales invoice of 100 income and 15 tax under S15, debited to debtors and credited to
    // sales; its null currency code is expected to arrive as empty text with rate 1.
    const RowValues invoice{{"FINANCIALINCOME", 100.0},
                            {"FINANCIALTAX", 15.0},
                            {"INVOICENUMBER", s("INV2001")},
                            {"TAXCODE", s("S15")},
                            {"INVOICECUSTOMER", s("Tui Hardware")},
                            {"TRANSACTIONDATE", kDay},
                            {"DEBITCOSTCENTRECODE", s("DEBTORS")},
                            {"CREDITCOSTCENTRECODE", s("SALES-AKL")},
                            {"CURRENCYCODE", QVariant()},
                            {"EXCHANGERATE", 1.0}};
    // Index 1 is FINANCIALTAX and index 3 is TAXCODE, so this copy is the same invoice zero-rated
    // under Z.
    RowValues zeroTax = invoice;
    zeroTax[1].second = 0.0;
    zeroTax[3].second = s("Z");
    // Index 7 is CREDITCOSTCENTRECODE, so the zero-rated credit now lands on PURCH-SERV, account
    // 51000, instead of an income account.
    RowValues zeroTaxElsewhere = zeroTax;
    zeroTaxElsewhere[7].second = s("PURCH-SERV");
    // The debit sums of freight have no TAXCODE column.
    const RowValues freight{{"FINANCIALVALUE", 10.0},        {"FINANCIALTAX", -1.5},
                            {"INVOICENUMBER", s("INV1501")}, {"INVOICECUSTOMER", s("Tui Hardware")},
                            {"TRANSACTIONDATE", kDay},       {"DEBITCOSTCENTRECODE", s("DEBTORS")},
                            {"CURRENCYCODE", s("")},         {"EXCHANGERATE", 1.0}};
    // Replaces the debit cost centre at index 5 with the freight income credit and adds the
    // TAXCODE column that only the credit sums carry.
    RowValues freightCredit = freight;
    freightCredit[5] = {"CREDITCOSTCENTRECODE", s("FREIGHT-REC")};
    freightCredit.push_back({"TAXCODE", s("S15")});

    const struct {
        const char* name;
        const char* table;
        JournalSide side;
        int edition;
        RowValues row;
        std::vector<std::pair<const char*, QVariant>> expected;
    } cases[] = {
        {"invoice credit carries the tax",
         "FINANCIALSALESINVOICES",
         JournalSide::Credit,
         0,
         invoice,
         {{"Memo", s("Invoice No: INV2001 (Tui Hardware) Income Batch No: 213 [ID_53107]")},
          {"GSTReporting", s("S")},
          {"AccountNumber", 41000},
          {"DebitExTaxAmount", 0},
          {"DebitIncTaxAmount", 0},
          {"CreditExTaxAmount", 100.0},
          {"CreditIncTaxAmount", 115.0},
          {"TaxCode", s("GST")},
          {"TaxAmount", 15.0},
          {"CurrencyCode", s("")},
          {"ExchangeRate", 1.0},
          {"Job", s("")}}},
        {"invoice debit is plain",
         "FINANCIALSALESINVOICES",
         JournalSide::Debit,
         1,
         invoice,
         {{"GSTReporting", s("S")},
          {"AccountNumber", 11300},
          {"DebitExTaxAmount", 115.0},
          {"DebitIncTaxAmount", 115.0},
          {"CreditExTaxAmount", 0},
          {"TaxCode", s("")},
          {"TaxAmount", 0}}},
        {"zero tax on an income account sends its code",
         "FINANCIALSALESINVOICES",
         JournalSide::Credit,
         2,
         zeroTax,
         {{"GSTReporting", s("S")}, {"TaxCode", s("FRE")}, {"TaxAmount", 0.0}}},
        {"zero tax elsewhere is plain",
         "FINANCIALSALESINVOICES",
         JournalSide::Credit,
         3,
         zeroTaxElsewhere,
         {{"AccountNumber", 51000}, {"TaxCode", s("")}, {"TaxAmount", 0}}},
        {"freight debit with negative tax",
         "FINANCIALSALESFREIGHT",
         JournalSide::Debit,
         0,
         freight,
         {{"DebitExTaxAmount", 10.0},
          {"DebitIncTaxAmount", 11.5},
          {"TaxCode", s("")},
          {"TaxAmount", -1.5}}},
        {"freight credit with negative tax",
         "FINANCIALSALESFREIGHT",
         JournalSide::Credit,
         0,
         freightCredit,
         {{"AccountNumber", 42000},
          {"CreditExTaxAmount", 11.5},
          {"CreditIncTaxAmount", 11.5},
          {"TaxCode", s("")},
          {"TaxAmount", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalComposer lineComposer = composer(c.edition);
        lineComposer.composeImportLine(stagedRecord(c.row), c.side, kBatch, s(c.table),
                                       StreamRead::FirstAttempt);
        EXPECT_EQ(query_.sql(), import::generalJournalInsertLines(c.edition));
        // Worked numbers from the cases: the invoice credit sends 100 ex-tax, 115 inc-tax and 15
        // tax under GST, while its debit sends 115 for both with no code and tax 0. Freight of 10
        // with tax -1.5 debits 10 ex and 11.5 inc with tax -1.5, and its credit sends 11.5 for
        // both with tax 0. A zero-rated credit on the income account still sends FRE with a double
        // 0.0, but elsewhere it sends no code and an integer 0.
        for (const auto& [name, value] : c.expected) {
            expectParam(name, value);
        }
        // Edition 3's statement has no reporting column, so it binds 12 parameters against 13 in
        // editions 0 to 2.
        EXPECT_EQ(query_.findParam(QStringLiteral("GSTReporting")) != nullptr, c.edition != 3);
        EXPECT_EQ(query_.parameters().size(), c.edition == 3 ? 12 : 13);
        EXPECT_NO_THROW(checkNullParameters(query_));
    }
}

TEST_F(ComposeJournalLine, ReconcileMemoEndsWithTheBatchNumberAndABlank) {
    // With reconcile on, the record tag is left out of the memo, which then ends in the batch
    // number followed by a blank.
    JournalComposer lineComposer = composer(0, true);
    // The sums are set again on top of the fixture's, yet the tag must still come back empty.
    lineComposer.setRecordIdSums({53107.0, 99.0});
    lineComposer.composeImportLine(stagedRecord({{"FINANCIALCOST", 5.0},
                                                 {"ORDERNUMBER", s("J9001")},
                                                 {"CUSTOMER", s("Rimu Joinery")},
                                                 {"TRANSACTIONDATE", kDay},
                                                 {"DEBITCOSTCENTRECODE", s("WIP-JOBS")}}),
                                   JournalSide::Debit, kBatch, s("FINANCIALJOBISSUES"),
                                   StreamRead::FirstAttempt);
    expectParam("Memo", s("Order No: J9001 (Rimu Joinery) Job Issue Batch No: 213 "));
    EXPECT_EQ(lineComposer.getRecordTag(true), QString());
}

// What the parameter check stops, and what it lets through.
TEST_F(ComposeJournalLine, NullParametersStopTheLineExceptTheCurrencyCode) {
    const struct {
        const char* name;
        const char* costCentre;
        JournalSide side;
        const char* stoppedBy; // empty: the line passes
    } cases[] = {
        {"mapped", "UNDEPOSITED", JournalSide::Debit, ""},
        {"unmapped cost centre", "NOWHERE", JournalSide::Debit, "AccountNumber"},
        {"MYOB code that is no number", "NOT-A-NUMBER", JournalSide::Debit, "AccountNumber"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 4 is the debit cost centre, swapped for each case; an unmapped centre and a code
        // with letters both leave AccountNumber null.
        RowValues row = paymentRow(10.0);
        row[4].second = s(c.costCentre);
        JournalComposer lineComposer = composer(0);
        lineComposer.composeImportLine(stagedRecord(row), c.side, kBatch, s("FINANCIALCUSTPAYMENT"),
                                       StreamRead::FirstAttempt);
        // An empty stoppedBy marks the case that must pass the check.
        if (*c.stoppedBy == '\0') {
            EXPECT_NO_THROW(checkNullParameters(query_));
            continue;
        }
        try {
            checkNullParameters(query_);
            ADD_FAILURE() << "not stopped";
        } catch (const LinkError& error) {
            // The check throws LinkError whose message names the null parameter.
            EXPECT_EQ(error.message(), s("Null value in parameter: ") + s(c.stoppedBy));
        }
    }
    // A null currency code passes.
    query_.setSQL({s("values(:JournalDate,:CurrencyCode,:TheCurrencyCodeToo)")});
    query_.setParam(QStringLiteral("JournalDate"), kDay);
    EXPECT_NO_THROW(checkNullParameters(query_));
}

TEST_F(ComposeJournalLine, UnknownTablesComposeNothingAndMissingColumnsAreErrors) {
    JournalComposer lineComposer = composer(0);
    // The query is given a marker statement so the test can see that an unknown table leaves it
    // untouched.
    query_.setSQL({s("select 1")});
    lineComposer.composeImportLine(stagedRecord(paymentRow(1.0)), JournalSide::Debit, kBatch,
                                   s("FINANCIALNOTHING"), StreamRead::FirstAttempt);
    EXPECT_EQ(query_.sql(), QStringList{s("select 1")});

    RowValues withoutCostCentre = paymentRow(1.0);
    // Erasing index 4 drops DEBITCOSTCENTRECODE, which a debit line of a customer payment reads,
    // so composing throws LinkError naming that field.
    withoutCostCentre.erase(withoutCostCentre.begin() + 4);
    try {
        lineComposer.composeImportLine(stagedRecord(withoutCostCentre), JournalSide::Debit, kBatch,
                                       s("FINANCIALCUSTPAYMENT"), StreamRead::FirstAttempt);
        ADD_FAILURE() << "composed without a cost centre";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.message(), s("Field 'DEBITCOSTCENTRECODE' not found"));
    }
}

// Editions 0 to 3 differ in table and column names: GSTBASReporting in 1, VAT names and
// Import_Nominal_Journals in 2, and no reporting column in 3. The values line is shared by
// editions 0 to 2, and any other edition throws LinkError.
TEST(ImportStatements, GeneralJournalTextsPerEdition) {
    const char* values =
        " values(:JournalDate,:Memo,:GSTReporting,:AccountNumber,:DebitExTaxAmount,"
        ":DebitIncTaxAmount,:CreditExTaxAmount,:CreditIncTaxAmount,:TaxCode,:TaxAmount,:Job,"
        ":CurrencyCode,:ExchangeRate)";
    const struct {
        int edition;
        const char* columns;
        const char* values;
    } cases[] = {
        {0,
         "Insert into Import_General_Journals (JournalDate,Memo,GSTReporting,AccountNumber,"
         "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
         "GSTAmount,Job,CurrencyCode,ExchangeRate)",
         values},
        {1,
         "Insert into Import_General_Journals (JournalDate,Memo,GSTBASReporting,AccountNumber,"
         "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
         "GSTAmount,Job,CurrencyCode,ExchangeRate)",
         values},
        {2,
         "Insert into Import_Nominal_Journals (JournalDate,Memo,VATReporting,AccountNumber,"
         "DebitExVATAmount,DebitIncVATAmount,CreditExVATAmount,CreditIncVATAmount,VATCode,"
         "VATAmount,Job,CurrencyCode,ExchangeRate)",
         values},
        {3,
         "Insert into Import_General_Journals (JournalDate,Memo,AccountNumber,DebitExTaxAmount,"
         "DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,TaxAmount,Job,"
         "CurrencyCode,ExchangeRate)",
         " values(:JournalDate,:Memo,:AccountNumber,:DebitExTaxAmount,:DebitIncTaxAmount,"
         ":CreditExTaxAmount,:CreditIncTaxAmount,:TaxCode,:TaxAmount,:Job,:CurrencyCode,"
         ":ExchangeRate)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(import::generalJournalInsertLines(c.edition), lines({c.columns, c.values}))
            << c.edition;
    }
    EXPECT_THROW(import::generalJournalInsertLines(4), LinkError);
}

namespace {

// One purchase-invoice row for the supplier with the apostrophe, with fixed freight of 20 plus 3
// tax under S15; the cases expect a rate of 0 to be sent as 1.
RowValues purchaseRow(const char* number, const char* description, const char* costCentre,
                      double cost, double tax, const char* taxCode, double rate = 0.0) {
    return {{"TRANSACTIONDATE", kDay},
            {"INVOICEBATCHNO", s(number)},
            {"SUPPLIERINVNO", s("O'B-77")},
            {"SUPPLIER", s("O'Brien Plumbing")},
            {"LINEDESCRIPTION", s(description)},
            {"FINANCIALCOST", cost},
            {"TAXCODE", s(taxCode)},
            {"FINANCIALTAX", tax},
            {"DEBITCOSTCENTRECODE", s(costCentre)},
            {"FREIGHTCOST", 20.0},
            {"FREIGHTTAX", 3.0},
            {"FREIGHTTAXCODE", s("S15")},
            {"CURRENCYCODE", s("")},
            {"EXCHANGERATE", rate}};
}

// The six head lines of the service purchase insert for editions 0 and 1; adjacent literals in one
// entry join into a single line, and the value lines follow the last entry.
const char* const kPurchaseHead[] = {
    "Insert into Import_Service_Purchases (CoLastName,CardID,PurchaseNumber,PurchaseDate",
    ",SuppliersNumber,AmountPaid,DeliveryStatus,Description",
    ",AccountNumber",
    ",ExTaxAmount,IncTaxAmount,TaxCode,GSTAmount,FreightExTaxAmount,FreightIncTaxAmount,"
    "FreightTaxCode,FreightGSTAmount,Memo",
    ",CurrencyCode,ExchangeRate)",
    "values(",
};

QStringList purchaseHead() {
    QStringList head;
    for (const char* line : kPurchaseHead) {
        head.append(s(line));
    }
    return head;
}

// Restores the default locale a test changed.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(previous_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    // Captures the default locale before the constructor body changes it, because member
    // initialisers run before that body.
    QLocale previous_ = QLocale();
};

} // namespace

using ComposePurchase = ComposeFixture;

// Apostrophes are doubled in every quoted value, so O'Brien stays a value; numbers carry a
// full stop even where the locale writes a comma.
TEST_F(ComposePurchase, ThreeRowsGiveTheHeadOneHeaderGroupAndTwoLaterGroups) {
    // A German default locale writes decimal commas; the expected values keep full stops, so the
    // composer's number text does not follow the default locale.
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    JournalComposer purchaseComposer = composer(0);
    // The marker shows that composing purchase rows writes nothing into the query until the
    // purchase is finished.
    query_.setSQL({s("kept until the purchase is finished")});
    for (const RowValues& row :
         {purchaseRow("INV-55", "Pipe & fittings, 15mm", "PURCH-SERV", 100.1, 15.02, "S15"),
          purchaseRow("INV-55", "Plumber's call-out", "OFFICE-EXP", 80.0, 12.0, "S15"),
          purchaseRow("INV-55", "Disposal", "PURCH-SERV", -10.5, 0.0, "Z")}) {
        purchaseComposer.composeImportLine(stagedRecord(row), JournalSide::Debit, kBatch,
                                           s("FINANCIALPURCHASEINVOICES"),
                                           StreamRead::FirstAttempt);
    }
    EXPECT_EQ(query_.sql(), QStringList{s("kept until the purchase is finished")});
    // Three rows build up into the six head lines plus one value line each: 6 + 3 = 9.
    EXPECT_EQ(purchaseComposer.purchase().lines().size(), 9);

    ASSERT_TRUE(purchaseComposer.finishPurchase());
    QStringList expected = purchaseHead();
    // Only the first value line carries supplier, card, number, date, supplier invoice number and
    // delivery status; later lines send them as empty text. Quoted values double apostrophes,
    // while descriptions turn apostrophes and other punctuation into blanks. Inc-tax is 100.1 +
    // 15.02 = 115.12, 80 + 12 = 92, and -10.5 with no tax stays -10.5; freight repeats on every
    // line as 20 and 23.
    expected.append(lines({
        "('O''Brien Plumbing','SUP002','INV-55','2/3/2026','O''B-77',0,'A','Pipe   fittings  "
        "15mm',51000,100.1,115.12,'GST',15.02,20,23,'GST',3,'O''Brien Plumbing - INV-55','',1)",
        ",('','','','','',0,'','Plumber s call out',61000,80,92,'GST',12,20,23,'GST',3,"
        "'O''Brien Plumbing - INV-55','',1)",
        ",('','','','','',0,'','Disposal',51000,-10.5,-10.5,'FRE',0,20,23,'GST',3,"
        "'O''Brien Plumbing - INV-55','',1)",
        ")",
    }));
    EXPECT_EQ(query_.sql(), expected);
    // The finished statement is literal text, so no parameters are bound; the composer's purchase
    // is emptied, and a second finish reports nothing to send.
    EXPECT_TRUE(query_.parameters().isEmpty());
    EXPECT_TRUE(purchaseComposer.purchase().isEmpty());
    EXPECT_FALSE(purchaseComposer.finishPurchase());
}

TEST_F(ComposePurchase, HeadAndValueColumnsFollowEditionAndStreamFlag) {
    const struct {
        int edition;
        int streamRetried;
        const char* taxColumns;
        const char* closing;
        const char* lineEnd;
    } cases[] = {
        {1, 0, kPurchaseHead[3], ",CurrencyCode,ExchangeRate)",
         ",'O''Brien Plumbing - INV-55','',1)"},
        {2, 0,
         ",ExVATAmount,IncVATAmount,VATCode,VATAmount,CarriageExVATAmount,CarriageIncVATAmount,"
         "CarriageVATCode,CarriageVATAmount,Memo",
         ",CurrencyCode,ExchangeRate)", ",'O''Brien Plumbing - INV-55','',0.65)"},
        {3, 1,
         ",ExTaxAmount,IncTaxAmount,TaxCode,TAXAmount,FreightExTaxAmount,FreightIncTaxAmount,"
         "FreightTaxCode,FreightTaxAmount,Memo",
         ")", ",3,'O''Brien Plumbing - INV-55')"},
    };
    // Edition 1 shares the default tax columns, edition 2 uses VAT and carriage names, and edition
    // 3 with the stream retried drops the currency columns, closing right after Memo.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        JournalComposer purchaseComposer = composer(c.edition);
        // Only edition 2 is given a real rate, so its line ends in 0.65, while the cases with rate
        // 0 send 1.
        const double rate = c.edition == 2 ? 0.65 : 0.0;
        purchaseComposer.composeImportLine(
            stagedRecord(purchaseRow("INV-55", "x", "PURCH-SERV", 1.0, 0.0, "Z", rate)),
            JournalSide::Debit, kBatch, s("FINANCIALPURCHASEINVOICES"),
            static_cast<StreamRead>(c.streamRetried));
        const QStringList statement = purchaseComposer.purchase().lines();
        // Before finishing, the purchase holds the six head lines and one value line: index 3
        // holds the tax columns, index 4 the closing, and index 6 the value line.
        ASSERT_EQ(statement.size(), 7);
        EXPECT_EQ(statement.at(3), s(c.taxColumns));
        EXPECT_EQ(statement.at(4), s(c.closing));
        EXPECT_TRUE(statement.at(6).endsWith(s(c.lineEnd))) << statement.at(6).toStdString();
    }
}

// 100 value lines are sent in full; from 101 the purchase becomes one totals line made of the
// unrounded sums and the first row's codes, with its memo quoted.
TEST_F(ComposePurchase, MoreThanAHundredRowsBecomeTheTotalsLine) {
    // 100 rows stay line by line: 6 head lines, 100 value lines and the closing make 107. At 101
    // the unrounded sums go as one line, 101 × 10.25 = 1035.25 and 101 × 1.5 = 151.5, inc-tax
    // 1186.75, under the first row's PURCH-SERV account and S15 code, with the invoice number
    // alone as memo.
    for (const int rows : {100, 101}) {
        SCOPED_TRACE(rows);
        JournalComposer purchaseComposer = composer(0);
        for (int i = 0; i < rows; ++i) {
            purchaseComposer.composeImportLine(
                stagedRecord(purchaseRow("INV-56", "Fitting", i == 0 ? "PURCH-SERV" : "OFFICE-EXP",
                                         10.25, 1.5, i == 0 ? "S15" : "Z")),
                JournalSide::Debit, kBatch, s("FINANCIALPURCHASEINVOICES"),
                StreamRead::FirstAttempt);
        }
        ASSERT_TRUE(purchaseComposer.finishPurchase());
        const QStringList& statement = query_.sql();
        if (rows == 100) {
            EXPECT_EQ(statement.size(), 107);
            EXPECT_TRUE(statement.at(6).startsWith(s("('O''Brien Plumbing','SUP002','INV-56'")));
            continue;
        }
        QStringList expected = purchaseHead();
        expected.append(
            s("('O''Brien Plumbing','SUP002','INV-56','2/3/2026','O''B-77',0,'A','Totals for "
              "Purchase Invoice of 100 lines or more',51000,1035.25,1186.75,'GST',151.5,20,23,"
              "'GST',3,'INV-56','',1)"));
        expected.append(s(")"));
        EXPECT_EQ(statement, expected);
    }
}

TEST(PurchaseText, CleanTextKeepsLettersDigitsAndLength) {
    // Characters other than ASCII letters and digits become blanks one for one, so the length is
    // kept; in the second case the accented e and both quotes turn into spaces.
    EXPECT_EQ(cleanText(s("A-1/B")), s("A 1 B"));
    EXPECT_EQ(cleanText(QStringLiteral(u"Caf\u00e9 'x'")), s("Caf   x "));
    // quotedValue wraps the text in single quotes and doubles each apostrophe.
    EXPECT_EQ(quotedValue(s("O'Brien's")), s("'O''Brien''s'"));
}

// The supplier card insert is parameterised with 25 fixed columns. The cases expect bank columns
// for editions 0 and 2 but not 3, and the currency column for editions 0 and 3 but not for edition
// 2 with the stream retried.
TEST(SupplierCardStatement, ColumnsAndParametersByEditionAndStreamFlag) {
    ensureCoreApplication();
    MYOBConnection connection;
    MYOBQuery query(connection, QStringLiteral("qryMYOBImport_"));
    RowValues values{{"SUPPLIER", s("O'Brien Plumbing")},
                     {"SUPPLIERADDRESS1", s("3 Pipe Street")},
                     {"SUPPLIERADDRESS2", QVariant()},
                     {"SUPPLIERADDRESS3", s("")},
                     {"SUPPLIERCITY", s("Brisbane")},
                     {"SUPPLIERSTATE", s("QLD")},
                     {"SUPPLIERPOSTALCODE", s("4000")},
                     {"SUPPLIERCOUNTRY", s("Australia")},
                     {"SUPPLIERPHONE", s("07 3000 0005")},
                     {"SUPPLIERMOBILE", s("")},
                     {"SUPPLIERFAX", s("")},
                     {"SUPPLIEREMAIL", s("ap@obrien.example")},
                     {"SUPPLIERWEB", s("")},
                     {"PRIMARYCONTACT", s("Pat O'Brien")},
                     {"PHYSICALADDRESS1", s("3 Pipe St")},
                     {"PHYSICALADDRESS2", s("Fortitude Valley")},
                     {"PHYSICALADDRESS3", QVariant()},
                     {"PHYSICALCITY", s("Brisbane")},
                     {"PHYSICALSTATE", s("QLD")},
                     {"PHYSICALPOSTALCODE", s("4006")},
                     {"PHYSICALCOUNTRY", s("Australia")},
                     {"BANKACCOUNTNUMBER", s("012345678")},
                     {"BANKACCOUNTNAME", s("O'Brien")},
                     {"CURRENCYCODE", s("AUD")},
                     {"CREDITTERM", s("30 Days")}};
    const StagedRow row(stagedRecord(values));
    const DateText dates;

    const QStringList head = lines({
        "Insert into Import_Supplier_Cards (CoLastName,Address1AddressLine1,Address1AddressLine2",
        ",Address1AddressLine3,Address1City,Address1State",
        ",Address1PostCode,Address1Country,Address1Phone1",
        ",Address1Phone2,Address1Fax,Address1Email",
        ",Address1Website,Address1ContactName,Address2AddressLine1",
        ",Address2AddressLine2,Address2AddressLine3,Address2City",
        ",Address2State,Address2PostCode,Address2Country",
        ",PaymentIsDue,BalanceDueDays,CardID,PercentDiscount",
    });
    const QStringList valueLines = lines({
        "values(:CoLastName,:Address1AddressLine1,:Address1AddressLine2",
        ",:Address1AddressLine3,:Address1City,:Address1State",
        ",:Address1PostCode,:Address1Country,:Address1Phone1",
        ",:Address1Phone2,:Address1Fax,:Address1Email",
        ",:Address1Website,:Address1ContactName,:Address2AddressLine1",
        ",:Address2AddressLine2,:Address2AddressLine3,:Address2City",
        ",:Address2State,:Address2PostCode,:Address2Country",
        ",:PaymentIsDue,:BalanceDueDays,:CardID,:PercentDiscount",
    });
    const struct {
        int edition;
        int streamRetried;
        bool bank;
        bool currency;
    } cases[] = {{0, 0, true, true}, {2, 1, true, false}, {3, 0, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        // The credit terms {2, 30, 0.0} are passed in directly and expected back as PaymentIsDue 2
        // and BalanceDueDays 30; the card id *None comes through unchanged.
        writeSupplierCard(query, row, c.edition, static_cast<StreamRead>(c.streamRetried),
                          {2, 30, 0.0}, QStringLiteral("*None"), dates);
        QStringList expected = head;
        if (c.bank) {
            expected.append(s(",AccountNumber,AccountName"));
        }
        if (c.currency) {
            expected.append(s(",CurrencyCode"));
        }
        expected.append(s(")"));
        expected.append(valueLines);
        if (c.bank) {
            expected.append(s(",:AccountNumber,:AccountName"));
        }
        if (c.currency) {
            expected.append(s(",:CurrencyCode"));
        }
        expected.append(s(")"));
        EXPECT_EQ(query.sql(), expected);
        EXPECT_EQ(query.parameters().size(), 25 + (c.bank ? 2 : 0) + (c.currency ? 1 : 0));

        // The name is sent as a bound parameter, so its apostrophe stays single rather than
        // doubled.
        EXPECT_EQ(query.findParam(s("CoLastName"))->value, QVariant(s("O'Brien Plumbing")));
        // Staged nulls go as empty text, never as null parameters.
        EXPECT_EQ(query.findParam(s("Address1AddressLine2"))->kind(), MYOBParamKind::Text);
        // The Address2 fields are filled from the PHYSICAL columns, not from the SUPPLIERADDRESS
        // ones.
        EXPECT_EQ(query.findParam(s("Address2AddressLine2"))->value,
                  QVariant(s("Fortitude Valley")));
        EXPECT_EQ(query.findParam(s("Address2AddressLine3"))->value.toString(), QString());
        EXPECT_EQ(query.findParam(s("PaymentIsDue"))->value, QVariant(2));
        EXPECT_EQ(query.findParam(s("BalanceDueDays"))->value, QVariant(30));
        EXPECT_EQ(query.findParam(s("CardID"))->value, QVariant(s("*None")));
        // PercentDiscount is bound as a double, matching the terms' third value of 0.0.
        EXPECT_EQ(query.findParam(s("PercentDiscount"))->kind(), MYOBParamKind::Double);
        if (c.bank) {
            EXPECT_EQ(query.findParam(s("AccountNumber"))->value, QVariant(s("012345678")));
        }
        EXPECT_NO_THROW(checkNullParameters(query));
    }
}

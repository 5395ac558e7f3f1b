/*
 * Checks the helpers that turn staged sums into journal line values: two-place rounding, the
 * record tag, the memo, the debit and credit amounts of transaction and general journal lines, a
 * line's currency and credit terms. Each test walks a table of cases through one helper and
 * streams or traces the row, so a failure names the case that broke. Amounts go through
 * expectAmount, which checks each QVariant's type as well as its number, since a line sends either
 * an integer 0 or 1 or a floating-point amount.
 */
#include "catalogue/ModuleCatalogue.h"
#include "journal/CreditTerms.h"
#include "journal/JournalAmounts.h"
#include "journal/JournalMemo.h"
#include "journal/RoundAmount.h"

#include "support/QtPrinters.h"
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// An amount of a composed line: the integer 0 (or 1) where the line sends an integer, else a
// floating-point number.
struct Amount {
    // True where the line must carry a QMetaType::Int, false where it must carry a Double.
    bool integer;
    double value;
};
// The integer zero that the unused side of a line carries, as opposed to money(0.0), which is a
// Double zero.
constexpr Amount kZero{true, 0.0};
constexpr Amount money(double value) {
    return {false, value};
}

void expectAmount(const QVariant& actual, Amount expected, const char* what) {
    if (expected.integer) {
        EXPECT_EQ(actual.metaType().id(), QMetaType::Int) << what;
    } else {
        EXPECT_EQ(actual.metaType().id(), QMetaType::Double) << what;
    }
    EXPECT_DOUBLE_EQ(actual.toDouble(), expected.value) << what;
}

} // namespace

// With 2 the results come out at two decimals. A double holds 1.005 as slightly less than 1.005,
// so these rows pin that roundAmount still gives 1.01 and, mirrored, -1.01; 99.995 carries to
// 100.0 while 0.004999 falls to 0.0.
TEST(RoundAmount, RoundsHalfAwayFromZeroAfterItsLift) {
    const struct {
        double value;
        double rounded;
    } cases[] = {
        {1.005, 1.01},    {2.345, 2.35}, {-1.005, -1.01}, {10.0 / 3.0, 3.33},
        {-250.0, -250.0}, {0.0, 0.0},    {0.004999, 0.0}, {99.995, 100.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(roundAmount(2, c.value), c.rounded) << c.value;
    }
}

// Written tags show the sum in general form: 53107.0 loses its decimals, 1234.5 keeps one, the
// 18-digit sum turns to exponent form with fifteen significant digits, and a null sum leaves
// [ID_]. LeftOut gives an empty string whatever the sum.
TEST(RecordTag, IsTheSumInGeneralFormOrNothingWhenReconciling) {
    const struct {
        QVariant sum;
        RecordTags tags;
        const char* tag;
    } cases[] = {
        {53107.0, RecordTags::Written, "[ID_53107]"},
        {1234.5, RecordTags::Written, "[ID_1234.5]"},
        {123456789012345678.0, RecordTags::Written, "[ID_1.23456789012346e+17]"},
        {QVariant(), RecordTags::Written, "[ID_]"},
        {53107.0, RecordTags::LeftOut, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recordTagText(c.sum, c.tags), QString::fromLatin1(c.tag)) << c.tag;
    }
    // getRecordTag takes the first sum when its flag is true and the second when false, so the
    // same sums give [ID_53107] or [ID_99].
    const RecordIdSums sums{53107.0, 99.0};
    EXPECT_EQ(getRecordTag(sums, true, RecordTags::Written), QStringLiteral("[ID_53107]"));
    EXPECT_EQ(getRecordTag(sums, false, RecordTags::Written), QStringLiteral("[ID_99]"));
    EXPECT_EQ(getRecordTag(sums, false, RecordTags::LeftOut), QString());
}

// The memo joins the module's prefix and key, the party in parentheses, the module's label with
// Batch No, and the tag; an empty party drops the parentheses, as the inventory row shows.
TEST(JournalMemo, JoinsPrefixKeyPartyLabelBatchAndTag) {
    EXPECT_EQ(journalMemo(moduleAt(module::kApplyDeposit), QStringLiteral("1047"),
                          QStringLiteral("Harbour Foods"), QStringLiteral("213"),
                          QStringLiteral("[ID_53107]")),
              QStringLiteral("Deposit No: 1047 (Harbour Foods) Deposit Batch No: 213 [ID_53107]"));
    EXPECT_EQ(journalMemo(moduleAt(module::kInventory), QStringLiteral("ADJ-9"), QString(),
                          QStringLiteral("213"), QStringLiteral("[ID_5]")),
              QStringLiteral("Source: ADJ-9 Inventory Batch No: 213 [ID_5]"));
    // A reconcile run's memo ends with the batch number and one blank.
    EXPECT_EQ(journalMemo(moduleAt(module::kJobIssues), QStringLiteral("J7"),
                          QStringLiteral("Acme"), QStringLiteral("213"),
                          recordTagText(5.0, RecordTags::LeftOut)),
              QStringLiteral("Order No: J7 (Acme) Job Issue Batch No: 213 "));
    // Suppliers yield no memo even when a key and a batch number are given.
    EXPECT_EQ(journalMemo(moduleAt(module::kSuppliers), QStringLiteral("S"), QString(),
                          QStringLiteral("213"), QString()),
              QString());
}

// -250.0 on the debit side becomes a Double 250.0 and 1.005 on the credit side is rounded to 1.01;
// the other column stays integer zero in both.
TEST(TransactionJournal, AmountDropsTheSignAndStaysOnItsSide) {
    const auto debit = transactionJournalLineAmounts(JournalSide::Debit, -250.0);
    expectAmount(debit.debitAmount, money(250.0), "DebitAmount");
    expectAmount(debit.creditAmount, kZero, "CreditAmount");
    const auto credit = transactionJournalLineAmounts(JournalSide::Credit, 1.005);
    expectAmount(credit.debitAmount, kZero, "DebitAmount");
    expectAmount(credit.creditAmount, money(1.01), "CreditAmount");
}

// Bank deposits don't take the row's currency on the first read, purchase receipts take it only on
// the first read (0), and customer payments and sales invoices take it on the reads shown. When
// not from the row, the code is an empty string and the rate an integer 1.
TEST(JournalCurrency, FromTheRowOnlyWhereTheModuleTakesIt) {
    const QVariant code = QStringLiteral("USD");
    const QVariant rate = 0.65;
    const struct {
        int module;
        int streamRetried;
        bool fromRow;
    } cases[] = {
        {module::kBankDeposits, 0, false},    {module::kCustomerPayments, 0, true},
        {module::kPurchaseReceipts, 0, true}, {module::kPurchaseReceipts, 1, false},
        {module::kSalesInvoices, 1, true},
    };
    for (const auto& c : cases) {
        const LineCurrency currency = journalLineCurrency(
            moduleAt(c.module), static_cast<StreamRead>(c.streamRetried), code, rate);
        EXPECT_FALSE(currency.code.toString().isNull()) << c.module; // never a null parameter
        if (c.fromRow) {
            EXPECT_EQ(currency.code, code) << c.module;
            expectAmount(currency.rate, money(0.65), "ExchangeRate");
        } else {
            EXPECT_EQ(currency.code.toString(), QString()) << c.module;
            expectAmount(currency.rate, {true, 1.0}, "ExchangeRate");
        }
    }
}

// Worked rows: an invoice credit of 100 with 15 tax on income sends 100 ex and 115 inc with a tax
// line and tax code, while its debit on receivables sends 115 in both columns with no tax line.
// With zero tax the account decides: income and other income get a tax line, expense or a null
// account don't. A credit-note debit of -100 with -15 tax gives -85 inc, and freight with -1.5 tax
// on the debit gives 11.5 inc and a tax line that sends no tax code.
TEST(GeneralJournal, TaxLineRulesOfFreightAndInvoices) {
    const QVariant receivables = 11200;
    const QVariant income = 41000;
    const QVariant otherIncome = 81000;
    const QVariant expense = 61000;
    const struct {
        const char* name;
        int module;
        JournalSide side;
        double amount;
        double tax;
        QVariant account;
        bool taxLine;
        Amount debitEx, debitInc, creditEx, creditInc;
        bool sendsTaxCode;
        Amount taxAmount;
    } cases[] = {
        {"invoice credit with tax", module::kSalesInvoices, JournalSide::Credit, 100.0, 15.0,
         income, true, kZero, kZero, money(100.0), money(115.0), true, money(15.0)},
        {"invoice debit with tax", module::kSalesInvoices, JournalSide::Debit, 100.0, 15.0,
         receivables, false, money(115.0), money(115.0), kZero, kZero, false, kZero},
        {"zero tax credit on income", module::kSalesInvoices, JournalSide::Credit, 50.0, 0.0,
         income, true, kZero, kZero, money(50.0), money(50.0), true, money(0.0)},
        {"zero tax credit elsewhere", module::kSalesInvoices, JournalSide::Credit, 50.0, 0.0,
         expense, false, kZero, kZero, money(50.0), money(50.0), false, kZero},
        {"zero tax debit on other income", module::kSalesInvoices, JournalSide::Debit, 50.0, 0.0,
         otherIncome, true, money(50.0), money(50.0), kZero, kZero, true, money(0.0)},
        {"zero tax debit unmapped", module::kSalesInvoices, JournalSide::Debit, 50.0, 0.0,
         QVariant(), false, money(50.0), money(50.0), kZero, kZero, false, kZero},
        {"invoice credit note debit", module::kSalesInvoices, JournalSide::Debit, -100.0, -15.0,
         income, true, money(-100.0), money(-85.0), kZero, kZero, true, money(-15.0)},
        {"freight negative tax debit", module::kSalesFreight, JournalSide::Debit, 10.0, -1.5,
         receivables, true, money(10.0), money(11.5), kZero, kZero, false, money(-1.5)},
        {"freight negative tax credit", module::kSalesFreight, JournalSide::Credit, 10.0, -1.5,
         income, false, kZero, kZero, money(11.5), money(11.5), false, kZero},
        {"freight credit with tax", module::kSalesFreight, JournalSide::Credit, 10.0, 1.5, income,
         true, kZero, kZero, money(10.0), money(11.5), true, money(1.5)},
    };
    // SCOPED_TRACE puts the case name on every failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeneralJournalAmounts line =
            generalJournalLineAmounts(c.module, c.side, c.amount, c.tax, c.account);
        EXPECT_EQ(line.taxLine, c.taxLine);
        expectAmount(line.debitExTaxAmount, c.debitEx, "DebitExTaxAmount");
        expectAmount(line.debitIncTaxAmount, c.debitInc, "DebitIncTaxAmount");
        expectAmount(line.creditExTaxAmount, c.creditEx, "CreditExTaxAmount");
        expectAmount(line.creditIncTaxAmount, c.creditInc, "CreditIncTaxAmount");
        EXPECT_EQ(line.sendsTaxCode, c.sendsTaxCode);
        expectAmount(line.taxAmount, c.taxAmount, "TaxAmount");
    }
}

// Days and what they count from are read together: Invoice Date keeps the days, End of Month with
// 0 days turns to 31, End of Next Month gives 31 whatever the days, and negative days give all
// zeros. The from text must match exactly, so lower case or a trailing blank gives zeros, and null
// days with End of Month act like 0.
TEST(CreditTerms, TranslatesDaysAndWhatTheyCountFrom) {
    const struct {
        QVariant days;
        QVariant from;
        CreditTerms terms;
    } cases[] = {
        {30, QStringLiteral("Invoice Date"), {2, 30, 0.0}},
        {0, QStringLiteral("Invoice Date"), {0, 0, 0.0}},
        {0, QStringLiteral("End of Month"), {3, 31, 0.0}},
        {20, QStringLiteral("End of Month"), {5, 20, 0.0}},
        {0, QStringLiteral("End of Next Month"), {5, 31, 0.0}},
        {45, QStringLiteral("End of Next Month"), {5, 31, 0.0}},
        {-5, QStringLiteral("End of Next Month"), {0, 0, 0.0}},
        {-5, QStringLiteral("Invoice Date"), {0, 0, 0.0}},
        {20, QStringLiteral("end of month"), {0, 0, 0.0}},
        {20, QStringLiteral("End of Month "), {0, 0, 0.0}},
        {QVariant(), QVariant(), {0, 0, 0.0}}, // the credit term is not staged
        {QVariant(), QStringLiteral("End of Month"), {3, 31, 0.0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translateCreditTerms(c.days, c.from), c.terms)
            << c.days.toString().toStdString() << " " << c.from.toString().toStdString();
    }
    // The credit term is bound as :CREDITTERM rather than written into the statement text.
    const StagingSelect statement = creditTermsStatement(QStringLiteral("30 DAYS"));
    EXPECT_EQ(statement.text(), QStringLiteral("select TERMDAYS, TERMDAYSFROM from CREDITTERMS "
                                               "where CREDITTERM=:CREDITTERM"));
    EXPECT_EQ(statement.parameters,
              QVariantMap({{QStringLiteral("CREDITTERM"), QStringLiteral("30 DAYS")}}));
}

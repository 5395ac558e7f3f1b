// The checks made before posting: tax codes and cards of a sandbox company file through the
// stand-in driver against the suppliers of a real staging database, and the cutover filter.

#include "checks/CardChecks.h"
#include "checks/CutoverFilter.h"
#include "checks/TaxCodeChecks.h"
#include "common/LinkError.h"

#include "ChecksFixture.h"

#include <QSqlField>
#include <QSqlRecord>

using namespace tervano;
using namespace tervano::test;

namespace {

// Turns a UTF-8 literal into a QString; every SQL text, name and expected message below goes
// through it.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// For each edition, breaks some tax codes in a fresh sandbox company, runs checkTaxCodeAccounts
// and compares its return value and what it shows with the case.
TEST(TaxCodeChecksTest, CodesWithoutAccountsAreListedPerEdition) {
    struct Case {
        int edition;
        const char* breakCodes; // run on the company file before connecting
        const char* message;    // empty: nothing reported
    };
    // Edition 0 shows one line per missing account, ordered by code, so N-T with both accounts
    // cleared gives two lines. Edition 2's message is null because the code min() picks is not
    // fixed here, so only the heading and the line ending are checked. Edition 3 clears every
    // account yet expects nothing.
    const Case cases[] = {
        {0,
         "update TaxCodes set TaxCodeTypeID='gst', TaxCollectedAccountID=0, TaxPaidAccountID=0 "
         "where TaxCode='N-T'; update TaxCodes set TaxPaidAccountID=0 where TaxCode='CAP'",
         "The following Tax Codes in MYOB that have either no \"Tax Collected Account\" or \"Tax "
         "Paid Account\". Please correct this in MYOB\r"
         "(CAP - Capital Acquisitions) [No Tax Paid Account]\r"
         "(N-T - Not Reportable) [No Tax Collected Account]\r"
         "(N-T - Not Reportable) [No Tax Paid Account]\r"},
        // Codes of other types are not asked for.
        {1, "update TaxCodes set TaxCollectedAccountID=0 where TaxCodeTypeID<>'GST'", ""},
        {2,
         "update VATCodes set VATCollectedAccountID=0 where VATCode=(select min(VATCode) "
         "from VATCodes where VATCodeTypeID='VAT')",
         nullptr},
        {3, "update TaxCodes set TaxCollectedAccountID=0, TaxPaidAccountID=0", ""},
    };
    // Each case gets its own folder and company file, so one edition's broken codes never reach
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        TempFolder folder;
        SandboxCompany company(folder.path(), c.edition);
        // The breaking updates run before connect, so the check sees them on its first query.
        company.sql(s(c.breakCodes));
        company.connect();
        RecordingUserInterface ui;
        const bool found = checkTaxCodeAccounts(company.connection, ui);
        // A null message checks only the shape of the VAT message. An empty one expects false and
        // no user-interface output at all. Otherwise the check must show exactly that one
        // information message.
        if (c.message == nullptr) {
            ASSERT_TRUE(found);
            ASSERT_EQ(ui.information.size(), 1);
            EXPECT_TRUE(ui.information.first().startsWith(taxCodeAccountsHeading(2)));
            EXPECT_TRUE(ui.information.first().endsWith(s(") [No VAT Collected Account]\r")));
            EXPECT_TRUE(taxCodeAccountsHeading(2).startsWith(s("The following VAT Codes")));
        } else if (*c.message == '\0') {
            EXPECT_FALSE(found);
            EXPECT_TRUE(ui.all().isEmpty());
        } else {
            EXPECT_TRUE(found);
            EXPECT_EQ(ui.information, QStringList{s(c.message)});
        }
    }
}

// Adds helpers that stage purchase rows naming a supplier and that insert supplier cards straight
// into the sandbox company file.
class CardChecksTest : public ChecksTest {
protected:
    void supplierRow(const QString& table, int id, const char* supplier) {
        stage(table, {{s("SYSUNIQUEID"), id}, {s("SUPPLIER"), s(supplier)}});
    }
    void invoice(int id, const char* supplier) {
        supplierRow(s("FINANCIALPURCHASEINVOICES"), id, supplier);
    }
    void receipt(int id, const char* supplier) {
        supplierRow(s("FINANCIALPURCHASERECEIPTS"), id, supplier);
    }
    // The id becomes the card's CardRecordID; quoted wraps the card id and the name for the SQL
    // text.
    void addSupplierCard(int id, const char* cardId, const char* name) {
        company_.sql(s("insert into Suppliers (CardRecordID, CardIdentification, Name) values "
                       "(%1, %2, %3)")
                         .arg(QString::number(id), quoted(s(cardId)), quoted(s(name))));
    }
};

// Four invoices name three suppliers, Smith Ltd twice. The test expects one message in which Smith
// Ltd appears once and corner cafe appears. Neither Acme nor the receipt-only Harbour Foods may
// appear.
TEST_F(CardChecksTest, SuppliersThatAreCustomersAreListedOnce) {
    invoice(1, "Smith Ltd");
    invoice(2, "Acme Supplies");
    invoice(3, "Smith Ltd");
    invoice(4, "corner cafe");
    receipt(5, "Harbour Foods"); // receipts are not asked for
    // Connects after staging. The check reads supplier names through staging_ and asks the company
    // file through the connection.
    company_.connect();

    EXPECT_TRUE(checkSuppliersAreCustomers(staging_, company_.connection, ui_));
    ASSERT_EQ(ui_.information.size(), 1);
    const QString& message = ui_.information.first();
    EXPECT_TRUE(message.startsWith(
        s("The following Suppliers are also Customers in MYOB, please correct this.\r")));
    EXPECT_EQ(message.count(s("Smith Ltd\r")), 1);
    EXPECT_TRUE(message.contains(s("corner cafe\r")));
    EXPECT_FALSE(message.contains(s("Acme")));
    EXPECT_FALSE(message.contains(s("Harbour")));
}

// Two supplier cards share a name, and the check says whether their card ids collide. Ids that
// differ only in case collide, two "*None" ids collide, and distinct ids do not. The last case
// names the supplier only in a receipt, so receipts count here, unlike in the customer check.
TEST_F(CardChecksTest, DuplicateSupplierCards) {
    struct Case {
        const char* name;
        const char* firstCardId;
        const char* secondCardId;
        bool inReceipts;
        bool duplicated;
    };
    const Case cases[] = {
        {"Twin Traders", "TT1", "TT2", false, false},
        {"Twin Traders", "TT1", "tt1", false, true},
        {"Twin Traders", "*None", "*None", false, true},
        {"Twin Traders", "TT1", "TT1", true, true},
    };
    // Incremented before each insert, so the first case's cards get 21 and 22 and every later case
    // gets new CardRecordIDs.
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstCardId << " " << c.secondCardId);
        // Clears both staging tables and the previous case's cards, so each case sees only its own
        // two cards and rows.
        staging_.execute(s("delete from FINANCIALPURCHASEINVOICES"));
        staging_.execute(s("delete from FINANCIALPURCHASERECEIPTS"));
        company_.sql(s("delete from Suppliers where Name='Twin Traders'"));
        addSupplierCard(++id, c.firstCardId, c.name);
        addSupplierCard(++id, c.secondCardId, c.name);
        invoice(1, "Acme Supplies");
        if (c.inReceipts) {
            receipt(2, c.name);
        } else {
            // The invoice spells the supplier in lower case while the cards say "Twin Traders",
            // and the duplicate must still be found.
            invoice(2, "twin traders");
        }
        // Reconnects after inserting the cards and drops earlier messages, so only this case's
        // output is compared.
        company_.connect();
        ui_.information.clear();

        EXPECT_EQ(checkDuplicateSuppliers(staging_, company_.connection, ui_), c.duplicated);
        if (c.duplicated) {
            // The message names the supplier as the staged row spells it: lower case from the
            // invoice, as written from the receipt.
            EXPECT_EQ(ui_.information, QStringList{duplicateSupplierMessage(
                                           s(c.inReceipts ? c.name : "twin traders"))});
        } else {
            EXPECT_TRUE(ui_.information.isEmpty());
        }
    }
    // Pins the exact wording of duplicateSupplierMessage.
    EXPECT_EQ(duplicateSupplierMessage(s("X")),
              s("The Supplier (X) is duplicated with the same Card ID in MYOB, please correct "
                "this"));
}

// With nothing staged, both checks must return false without running any statement; the connection
// that fails every statement proves this. After one invoice is staged, the customer check has to
// query, and the failure reaches the caller as LinkError.
TEST_F(CardChecksTest, BatchWithoutPurchasesAsksMYOBNothing) {
    // Every statement the connection executes fails from now on.
    company_.fault(s("statement"), 0, s("No statement expected"));
    company_.connect();
    EXPECT_FALSE(checkSuppliersAreCustomers(staging_, company_.connection, ui_));
    EXPECT_FALSE(checkDuplicateSuppliers(staging_, company_.connection, ui_));
    EXPECT_TRUE(ui_.all().isEmpty());

    // A check that must ask gets the driver's refusal, which ends the run.
    invoice(1, "Acme Supplies");
    EXPECT_THROW(checkSuppliersAreCustomers(staging_, company_.connection, ui_), LinkError);
}

// isOnOrAfterCutover has a date form and a record form, and each case checks that both give the
// same answer. An invoice dated the day before the cutover is left out, and the cutover day and
// later are kept. An invoice with no date is left out. FINANCIALSUPPLIERS rows are kept whatever
// their date, and an invalid cutover keeps everything.
TEST(CutoverFilterTest, RowsBeforeTheCutoverAreLeftOut) {
    const QDate july1(2026, 7, 1);
    struct Case {
        const char* table;
        QDate rowDate;
        QDate cutover;
        bool posted;
    };
    const Case cases[] = {
        {"FINANCIALSALESINVOICES", QDate(2026, 6, 30), july1, false},
        {"FINANCIALSALESINVOICES", july1, july1, true},
        {"FINANCIALPURCHASEINVOICES", QDate(2026, 7, 2), july1, true},
        {"FINANCIALPURCHASEINVOICES", QDate(), july1, false},
        {"FINANCIALSUPPLIERS", QDate(), july1, true},
        {"FINANCIALSUPPLIERS", QDate(2020, 1, 1), july1, true},
        {"FINANCIALCUSTPAYMENT", QDate(2000, 1, 1), QDate(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table << " " << c.rowDate.toString().toStdString());
        EXPECT_EQ(isOnOrAfterCutover(s(c.table), c.rowDate, c.cutover), c.posted);
        // Builds a record with TRANSACTIONDATE typed as a date. An invalid date becomes a null
        // value, so the record form also sees a missing date.
        QSqlRecord row;
        QSqlField date(s("TRANSACTIONDATE"), QMetaType(QMetaType::QDate));
        date.setValue(c.rowDate.isValid() ? QVariant(c.rowDate) : QVariant());
        row.append(date);
        EXPECT_EQ(isOnOrAfterCutover(s(c.table), row, c.cutover), c.posted);
    }
}

} // namespace

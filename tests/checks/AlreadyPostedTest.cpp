// Already-posted detection: the lists read from a sandbox company file through the stand-in
// driver, the staged rows of a real staging database, the supplier indexes.

#include "checks/AlreadyPosted.h"
#include "checks/SupplierIndexes.h"
#include "journal/JournalMemo.h"
#include "journal/ModuleSums.h"

#include "ChecksFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace tervano;
using namespace tervano::test;

namespace {

// These are the names of the staging tables the tests fill and ask about.
const QString kCustomerPayments = QStringLiteral("FINANCIALCUSTPAYMENT");
const QString kInventory = QStringLiteral("FINANCIALINVENTORY");
const QString kPurchaseInvoices = QStringLiteral("FINANCIALPURCHASEINVOICES");
const QString kSuppliers = QStringLiteral("FINANCIALSUPPLIERS");

QString s(const char* text) {
    return QString::fromUtf8(text);
}

TEST(MemoTextTest, DocumentNumberAndRecordTag) {
    struct Case {
        const char* memo;
        const char* number;
        const char* tag;
    };
    // The number runs from after its label up to " (". The tag is the bracketed [ID_...] part.
    const Case cases[] = {
        {"Payment No: 4711 (Smith Ltd) Payment Batch No: 88 [ID_12345]", "4711", "[ID_12345]"},
        {"Deposit No: D-9 (Corner Cafe) Deposit Batch No: 3 [ID_7]", "D-9", "[ID_7]"},
        {"Order No: WO12 (Kit A) Assembly Issue Batch No: 3 [ID_8]", "WO12", "[ID_8]"},
        {"Bank Deposit: BD4 (Night safe) Banking Batch No: 3 [ID_9]", "BD4", "[ID_9]"},
        {"Invoice No: INV1007 (Harbour Foods) Sales Batch No: 3 [ID_1.5]", "INV1007", "[ID_1.5]"},
        // Inventory memos carry no document number.
        {"Source: ADJ-7 Inventory Batch No: 88 [ID_500]", "", "[ID_500]"},
        // The tag ends at its "]", whatever follows; without one it runs to the end.
        {"Payment No: 1 (X) Payment Batch No: 2 [ID_3] edited in MYOB", "1", "[ID_3]"},
        {"Payment No: 1 (X) [ID_3", "1", "[ID_3"},
        // No " (" after the number's start: no number.
        {"Payment No: 4711 Payment Batch No: 88 [ID_1]", "", "[ID_1]"},
        {"Opening balances", "", ""},
    };
    for (const Case& c : cases) {
        // The memo labels any failure, so a failing case can be picked out of the list.
        SCOPED_TRACE(c.memo);
        EXPECT_EQ(getMemoDocumentNumber(s(c.memo)), s(c.number));
        EXPECT_EQ(memoRecordTag(s(c.memo)), s(c.tag));
    }
}

class AlreadyPostedTest : public ChecksTest {
protected:
    // The Australian English locale fixes how dates are rendered in the posted-list entries
    // compared below.
    DateText dates_{QLocale(QLocale::English, QLocale::Australia)};
    // The supplier index is a fixture member, so one test can read it twice and see what the
    // second read adds.
    SupplierIndexes suppliers_;

    AlreadyPostedDetection detection() {
        // A null date is passed where ValidationTest passes its cutover.
        return AlreadyPostedDetection(staging_, company_.connection, dates_, QDate(), suppliers_);
    }

    // Each staged payment has the same customer, cost centres 1100 and 4000, and a value of 100.
    // Only the id, number and date vary.
    void payment(int id, const char* number, const QDate& date) {
        stage(kCustomerPayments, {{s("SYSUNIQUEID"), id},
                                  {s("PAYMENTNUMBER"), s(number)},
                                  {s("CUSTOMER"), s("Smith Ltd")},
                                  {s("TRANSACTIONDATE"), date},
                                  {s("DEBITCOSTCENTRECODE"), s("1100")},
                                  {s("CREDITCOSTCENTRECODE"), s("4000")},
                                  {s("FINANCIALVALUE"), 100.0}});
    }

    // A purchase row carries only what matching reads: its id, number, date and supplier.
    void purchase(int id, const char* number, const QDate& date, const char* supplier) {
        stage(kPurchaseInvoices, {{s("SYSUNIQUEID"), id},
                                  {s("INVOICEBATCHNO"), s(number)},
                                  {s("TRANSACTIONDATE"), date},
                                  {s("SUPPLIER"), s(supplier)}});
    }

    // The first debit sums row of a transaction and its two record tags, as posting opens
    // them, then both questions.
    std::pair<bool, bool> askJournal(const AlreadyPostedDetection& posted, const QString& table,
                                     const char* key, const QDate& date) {
        RecordIdSums sums;
        // The current sum is limited to the given date, while the older sum is not.
        sums.current = firstValue(sums::recordIdStatement(table, s(key), date));
        sums.older = firstValue(sums::olderRecordIdStatement(table, s(key)));
        // The debit sums statement is run as posting would run it, and its first row is the one
        // asked about.
        const StagingSelect debit = sums::debitSumsStatement(table, s(key), date);
        QSqlQuery rows = staging_.select(debit.text(), debit.parameters);
        EXPECT_TRUE(rows.next());
        const QSqlRecord row = rows.record();
        // The first answer uses the current tag, the second the older one. Each is asked with the
        // matching flag.
        return {
            posted.isAlreadyPosted(table, row, getRecordTag(sums, true, RecordTags::Written), true),
            posted.isAlreadyPosted(table, row, getRecordTag(sums, false, RecordTags::Written),
                                   false)};
    }

    // The result is the first column of the first row. A null QVariant is returned when the select
    // gives no rows.
    QVariant firstValue(const StagingSelect& select) {
        QSqlQuery query = staging_.select(select.text(), select.parameters);
        return query.next() ? query.value(0) : QVariant();
    }
};

TEST_F(AlreadyPostedTest, JournalsAreRecognisedByTheirRecordTags) {
    const QDate may3(2026, 5, 3);
    payment(12000, "4711", may3);
    payment(345, "4711", may3); // the tag sums both rows: [ID_12345]
    payment(20, "4712", QDate(2026, 5, 4));
    // The older tag of 4712 drops the date filter but keeps the grouping by date: it is the
    // sum of the first group, [ID_20], for both dates.
    payment(21, "4712", QDate(2026, 5, 5));
    // The journal for 4713 is dated 2 May, before the batch's earliest date, so it is never read.
    payment(30, "4713", may3);
    // The staged id is 40, but the journal carries [ID_39], so the tags differ.
    payment(40, "4714", may3);
    // Inventory rows are keyed by TRANSACTIONREFERENCE. With id 500 alone, the tag is [ID_500].
    stage(kInventory, {{s("SYSUNIQUEID"), 500},
                       {s("TRANSACTIONREFERENCE"), s("ADJ-7")},
                       {s("TRANSACTIONDATE"), may3},
                       {s("DEBITCOSTCENTRECODE"), s("1300")},
                       {s("CREDITCOSTCENTRECODE"), s("5000")},
                       {s("FINANCIALCOST"), 10.0}});
    company_.addJournal(s("2026-05-03"),
                        s("Payment No: 4711 (Smith Ltd) Payment Batch No: 88 [ID_12345]"));
    company_.addJournal(s("2026-05-10"),
                        s("Payment No: 4712 (Smith Ltd) Payment Batch No: 87 [ID_20] note"));
    company_.addJournal(s("2026-05-03"), s("Source: ADJ-7 Inventory Batch No: 88 [ID_500]"));
    // Before the batch's earliest date: not read.
    company_.addJournal(s("2026-05-02"),
                        s("Payment No: 4713 (Smith Ltd) Payment Batch No: 80 [ID_30]"));
    // The same payment exported again with new row ids has another tag.
    company_.addJournal(s("2026-05-03"),
                        s("Payment No: 4714 (Smith Ltd) Payment Batch No: 80 [ID_39]"));
    // The sandbox connection is opened only after all the company rows are in.
    company_.connect();

    AlreadyPostedDetection posted = detection();
    // The earliest date over both modules is 3 May, because the 4712 rows are later.
    posted.findEarliestDates({kCustomerPayments, kInventory});
    EXPECT_EQ(posted.journalsFrom(), may3);
    posted.readPostedJournals();
    const QString may3Text = dates_.render(may3);
    // Entries take the form tag;number;date, with the date rendered by dates_. The 2 May journal
    // is missing. The " note" after [ID_20] is not part of the tag.
    EXPECT_EQ(posted.postedJournals(),
              (QStringList{s("[ID_12345];4711;") + may3Text,
                           s("[ID_20];4712;") + dates_.render(QDate(2026, 5, 10)),
                           s("[ID_500];;") + may3Text, s("[ID_39];4714;") + may3Text}));
    // Keyed entries drop the date, so the inventory journal's entry ends at the empty number.
    EXPECT_EQ(posted.postedJournalsByKey().at(2), s("[ID_500];"));

    struct Case {
        QString table;
        const char* key;
        QDate date;
        bool current;
        bool older;
    };
    // Both dates of 4712 give the older tag [ID_20]. The 4 May current tag is [ID_20] as well, yet
    // only the older question finds the journal dated 10 May.
    const Case cases[] = {
        {kCustomerPayments, "4711", may3, true, true},
        {kCustomerPayments, "4712", QDate(2026, 5, 4), false, true},
        {kCustomerPayments, "4712", QDate(2026, 5, 5), false, true},
        {kCustomerPayments, "4713", may3, false, false},
        {kCustomerPayments, "4714", may3, false, false},
        {kInventory, "ADJ-7", may3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(askJournal(posted, c.table, c.key, c.date), std::make_pair(c.current, c.older));
    }
}

// The staged numbers 123, 124 and 126 appear in the company file padded to eight digits. The
// nine-digit number appears as it stands.
TEST_F(AlreadyPostedTest, PurchasesAreRecognisedByPaddedNumberDateAndCard) {
    const QDate june1(2026, 6, 1);
    purchase(1, "123", june1, "ACME SUPPLIES");
    purchase(2, "123", QDate(2026, 6, 2), "Acme Supplies");
    purchase(3, "124", june1, "Unknown Trader");
    purchase(4, "123456789", june1, "Acme Supplies");
    purchase(5, "126", june1, "O'Brien Plumbing");
    // Card record 4 belongs to Acme Supplies, as the supplier index test shows.
    company_.addPurchase(s("00000123"), s("2026-06-01"), 4);
    company_.addPurchase(s("00000123"), s("2026-06-02"), 5); // another supplier's card
    company_.addPurchase(s("00000124"), s("2026-06-01"), 4);
    company_.addPurchase(s("123456789"), s("2026-06-01"), 4);
    company_.addPurchase(s("00000126"), s("2026-05-31"), 5); // before the batch: not read
    company_.connect();

    AlreadyPostedDetection posted = detection();
    posted.findEarliestDates({kSuppliers, kPurchaseInvoices});
    // purchasesFrom is 1 June, the earliest staged purchase date.
    EXPECT_EQ(posted.purchasesFrom(), june1);
    posted.readPostedPurchases();
    posted.readSupplierIndexes(ui_);
    // Four of the five company purchases are read. The one dated 31 May falls before the batch.
    EXPECT_EQ(posted.postedPurchases().size(), 4);

    QSqlQuery rows =
        staging_.select(s("select * from FINANCIALPURCHASEINVOICES order by SYSUNIQUEID"));
    QList<bool> found;
    while (rows.next()) {
        // Purchases are matched without a record tag, so an empty tag is passed.
        found.append(posted.isAlreadyPosted(kPurchaseInvoices, rows.record(), QString(), true));
    }
    // Row 1 matches despite its upper-case supplier. Row 2 is refused because the 2 June purchase
    // has card 5. Row 3 is refused because its 124 purchase has card 4. Row 5's purchase was never
    // read.
    EXPECT_EQ(found, (QList<bool>{true, false, false, true, false}));
}

// When the batch holds no journal modules, journalsFrom falls back to kDateZero, so even the 1999
// journal is read.
TEST_F(AlreadyPostedTest, BatchWithoutJournalModulesReadsEveryJournal) {
    purchase(1, "1", QDate(2026, 6, 1), "Acme Supplies");
    company_.addJournal(s("1999-12-31"), s("Payment No: 1 (X) Payment Batch No: 1 [ID_1]"));
    company_.addJournal(s("2026-01-01"), s("Opening balances")); // no tag: no entry
    company_.connect();

    AlreadyPostedDetection posted = detection();
    posted.findEarliestDates({kSuppliers, kPurchaseInvoices});
    EXPECT_EQ(posted.journalsFrom(), AlreadyPostedDetection::kDateZero);
    posted.readPostedJournals();
    // Here the keyed entry carries the number 1 after the tag.
    EXPECT_EQ(posted.postedJournalsByKey(), QStringList{s("[ID_1];1")});

    // An empty batch reads every purchase too.
    staging_.execute(s("delete from FINANCIALPURCHASEINVOICES"));
    posted.findEarliestDates({});
    EXPECT_EQ(posted.purchasesFrom(), AlreadyPostedDetection::kDateZero);
}

TEST_F(AlreadyPostedTest, SupplierIndexesOnlyGrow) {
    // A second company card, 9, is added with Acme's name in upper case. The lookups below still
    // give SUP001 and 4, from the card already indexed.
    company_.sql(s("insert into Suppliers (CardRecordID, CardIdentification, Name) values "
                   "(9, 'SUP009', 'ACME SUPPLIES')"));
    // Staged suppliers are indexed by name. New Timber Co is not in the company file, and acme
    // supplies is in lower case.
    stage(kSuppliers, {{s("SYSUNIQUEID"), 1}, {s("SUPPLIER"), s("New Timber Co")}});
    stage(kSuppliers, {{s("SYSUNIQUEID"), 2}, {s("SUPPLIER"), s("acme supplies")}});
    company_.connect();

    suppliers_.readSupplierIndexes(company_.connection, staging_, ui_);
    // Reading shows one progress message and then hides it.
    EXPECT_EQ(ui_.progress, (QStringList{s("show:Reading Supplier ID's..."), s("hide")}));
    EXPECT_EQ(suppliers_.getSupplierCardId(s("acme supplies")), s("SUP001"));
    EXPECT_EQ(suppliers_.getSupplierRecordId(s("Acme Supplies")), s("4"));
    EXPECT_EQ(suppliers_.getSupplierCardId(s("Bayside Stationery")), s("*None"));
    // The staged name is known in any case. It has no card id yet, and its record id is empty.
    EXPECT_TRUE(suppliers_.supplierCardExists(s("NEW TIMBER CO")));
    EXPECT_EQ(suppliers_.getSupplierCardId(s("New Timber Co")), s("*None"));
    EXPECT_EQ(suppliers_.getSupplierRecordId(s("New Timber Co")), QString());
    EXPECT_FALSE(suppliers_.supplierCardExists(s("Nobody")));
    EXPECT_EQ(suppliers_.getSupplierCardId(s("Nobody")), s("*None"));

    // The batch created the card: its record id arrives, its card id stays as first met.
    company_.sql(s("insert into Suppliers (CardRecordID, CardIdentification, Name) values "
                   "(10, 'SUP010', 'New Timber Co')"));
    // A second read over the same fixture must keep what the first one built.
    suppliers_.readSupplierIndexes(company_.connection, staging_, ui_);
    EXPECT_EQ(suppliers_.getSupplierCardId(s("New Timber Co")), s("*None"));
    EXPECT_EQ(suppliers_.getSupplierRecordId(s("New Timber Co")), s("10"));
    // After both reads the index holds four names.
    EXPECT_EQ(suppliers_.supplierCardIndex().size(), 4);
}

} // namespace

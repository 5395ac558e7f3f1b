// The validation after posting: staged transactions of a real staging database looked for in
// a sandbox company file through the stand-in driver, and the marks written back.

#include "checks/BatchValidation.h"
#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "checks/SupplierIndexes.h"
#include "intake/BatchFile.h"
#include "journal/JournalComposer.h"
#include "journal/JournalMemo.h"
#include "mapping/CodeMapping.h"
#include "myob/MYOBQuery.h"
#include "staging/TransactionStatus.h"

#include "ChecksFixture.h"

#include <QDir>
#include <QFile>

using namespace tervano;
using namespace tervano::test;

namespace {

// These are the staging tables that take part in the validated batch.
const QString kSalesInvoices = QStringLiteral("FINANCIALSALESINVOICES");
const QString kPurchaseInvoices = QStringLiteral("FINANCIALPURCHASEINVOICES");
const QString kSuppliers = QStringLiteral("FINANCIALSUPPLIERS");
// This is a posting error that a row already carries. Validation must leave it as it is.
const QString kPostingError = QStringLiteral("Null value in parameter: AccountNumber");

QString s(const char* text) {
    return QString::fromUtf8(text);
}

class ValidationTest : public ChecksTest {
protected:
    DateText dates_{QLocale(QLocale::English, QLocale::Australia)};
    SupplierIndexes suppliers_;
    // The account and tax-code mappings are kept in the test folder.
    CodeMapping mappings_{folder_.path()};
    // Rows dated before the cutover are left unmarked. Invoice 7, dated 20 February, tests this.
    const QDate cutover_{2026, 3, 1};

    // The mapping tables are opened up front because the composer resolves codes through them.
    ValidationTest() {
        mappings_.accounts().open();
        mappings_.taxCodes().open();
    }

    // The message defaults to a null QVariant, which statusRows shows as <null>.
    void invoice(int id, const char* number, const QDate& date, const QVariant& status,
                 const QVariant& message = {}) {
        stage(kSalesInvoices, {{s("SYSUNIQUEID"), id},
                               {s("INVOICENUMBER"), s(number)},
                               {s("INVOICECUSTOMER"), s("Harbour Foods")},
                               {s("TAXCODE"), s("GST")},
                               {s("TRANSACTIONDATE"), date},
                               {s("DEBITCOSTCENTRECODE"), s("1200")},
                               {s("CREDITCOSTCENTRECODE"), s("4100")},
                               {s("FINANCIALINCOME"), 100.0},
                               {s("FINANCIALTAX"), 10.0},
                               {s("TRANSACTIONSTATUS"), status},
                               {s("TRANSACTIONMESSAGE"), message}});
    }
    void purchase(int id, const char* number, const QDate& date) {
        stage(kPurchaseInvoices, {{s("SYSUNIQUEID"), id},
                                  {s("INVOICEBATCHNO"), s(number)},
                                  {s("TRANSACTIONDATE"), date},
                                  {s("SUPPLIER"), s("Acme Supplies")},
                                  {s("DEBITCOSTCENTRECODE"), s("5100")},
                                  {s("CREDITCOSTCENTRECODE"), s("2100")},
                                  {s("FINANCIALCOST"), 50.0},
                                  {s("FINANCIALTAX"), 5.0},
                                  {s("TAXCODE"), s("GST")},
                                  {s("TRANSACTIONSTATUS"), s("Ready to Send")}});
    }
    // A sales invoice journal as posting writes its memo.
    void postedInvoice(const char* isoDate, const char* number, const char* tag) {
        // The memo is built with the same journalMemo posting uses, for the sales invoices module
        // and batch 12, carrying the given tag.
        company_.addJournal(s(isoDate), journalMemo(moduleAt(module::kSalesInvoices), s(number),
                                                    s("Harbour Foods"), s("12"), s(tag)));
    }

    // Validates the staged batch as a posting run does after posting it.
    void validate(bool reconcileMode) {
        // The connection is opened here, so every company row added before validate is visible.
        company_.connect();
        MYOBQuery importQuery(company_.connection, s("qryMYOBImport_"));
        AlreadyPostedDetection posted(staging_, company_.connection, dates_, cutover_, suppliers_);
        // The loaded modules are listed in the order in which the progress captions below validate
        // them.
        StagedBatch batch{{kSuppliers, kPurchaseInvoices, kSalesInvoices},
                          StreamRead::FirstAttempt};
        posted.findEarliestDates(batch.loadedModules);
        // In reconcile mode the composer writes LeftOut tags instead of Written ones. Supplier
        // card ids come through the detection object.
        JournalComposer composer(
            staging_, importQuery,
            MappingResolver(mappings_.accounts(), mappings_.taxCodes(), false), 0,
            reconcileMode ? RecordTags::LeftOut : RecordTags::Written,
            [&posted](const QString& name) { return posted.getSupplierCardId(name); }, dates_);
        TransactionStatus status(staging_, dates_);
        // The batch path ends in ACC_12.dat. False is passed here, where the standalone test
        // passes true.
        BatchValidation(staging_, posted, composer, status, ui_)
            .validateBatch(Batch::atPath(folder_.file(s("ACC_12.dat"))), false, batch);
    }

    void stageBatch() {
        const QDate march12(2026, 3, 12);
        const QDate march13(2026, 3, 13);
        const QString ready = s("Ready to Send");
        // Rows 1 and 2 share INV1. Their ids sum to 3, which is the tag the journal below carries.
        invoice(1, "INV1", march12, ready);
        invoice(2, "INV1", march12, ready); // posted: [ID_3]
        invoice(4, "INV2", march12, ready); // refused by MYOB, unnoticed while posting
        // This row is already invalid from posting and carries kPostingError.
        invoice(5, "INV3", march12, s("Transaction Invalid"), kPostingError);
        // Posted before under the older tag, the first date group of the key: [ID_6].
        invoice(6, "INV4", march12, ready, s("Record exists in MYOB"));
        invoice(8, "INV4", march13, ready, s("Record exists in MYOB"));
        invoice(7, "INV5", QDate(2026, 2, 20), ready); // before the cutover
        postedInvoice("2026-03-12", "INV1", "[ID_3]");
        // The INV4 journal is dated 20 March, a date that neither staged INV4 row has.
        postedInvoice("2026-03-20", "INV4", "[ID_6]");

        // The two rows numbered 56 make one transaction that the company file lacks. Number 55 is
        // posted under its padded number with card 4.
        purchase(11, "56", march12); // missing in MYOB
        purchase(12, "56", march12);
        purchase(13, "55", march12);
        company_.addPurchase(s("00000055"), s("2026-03-12"), 4);

        // Supplier rows are staged so the batch includes a module that is composed and not looked
        // up.
        stage(kSuppliers, {{s("SYSUNIQUEID"), 21},
                           {s("SUPPLIER"), s("New Timber Co")},
                           {s("TRANSACTIONSTATUS"), s("Ready to Send")}});
    }
};

TEST_F(ValidationTest, TransactionsMYOBLacksAreMarked) {
    stageBatch();
    validate(false);

    const QString notFound = s("Transaction Invalid|Record not found in MYOB");
    // Only row 4 is newly marked. Row 5 keeps its own error, rows 6 and 8 keep their message, and
    // row 7 is before the cutover.
    EXPECT_EQ(statusRows(kSalesInvoices),
              (QStringList{s("1|Ready to Send|<null>"), s("2|Ready to Send|<null>"),
                           s("4|") + notFound, s("5|Transaction Invalid|") + kPostingError,
                           s("6|Ready to Send|Record exists in MYOB"), s("7|Ready to Send|<null>"),
                           s("8|Ready to Send|Record exists in MYOB")}));
    // Both rows of purchase 56 are marked, because the mark covers every row of the transaction.
    EXPECT_EQ(statusRows(kPurchaseInvoices), (QStringList{s("11|") + notFound, s("12|") + notFound,
                                                          s("13|Ready to Send|<null>")}));
    // Supplier cards are composed, never looked for.
    EXPECT_EQ(statusRows(kSuppliers), QStringList{s("21|Ready to Send|<null>")});
    // One caption is shown per module, in batch order, between a single wait and a single hide.
    EXPECT_EQ(ui_.progress,
              (QStringList{s("wait:Loading post validation data..."), s("hide"),
                           s("show:Reading Supplier ID's..."), s("hide"),
                           s("wait:Validating : Suppliers"), s("caption:Validating : Suppliers"),
                           s("caption:Validating : Purchase Invoices"),
                           s("caption:Validating : Sales Invoices"), s("hide")}));
    // No message, error or question is raised on the way.
    EXPECT_TRUE(ui_.all().isEmpty());
}

TEST_F(ValidationTest, ReconciliationMemosCarryNoTagSoNoJournalIsFound) {
    stageBatch();
    validate(true);
    const QStringList rows = statusRows(kSalesInvoices);
    // In reconcile mode the INV1 journal is not recognised, so row 1 is marked as well.
    EXPECT_EQ(rows.at(0), s("1|Transaction Invalid|Record not found in MYOB"));
    EXPECT_EQ(rows.at(3), s("5|Transaction Invalid|") + kPostingError);
    // With the ids in order 1, 2, 4, 5, 6, 7, 8, index 3 is row 5 and index 5 is row 7.
    EXPECT_EQ(rows.at(5), s("7|Ready to Send|<null>"));
}

TEST_F(ValidationTest, StandaloneRunReportsAnUnreadableBatchFileAndKeepsIt) {
    invoice(1, "INV1", QDate(2026, 3, 12), s("Ready to Send"));
    // A folder with an underscore: the batch number still comes from the file's name.
    const QString pending = folder_.file(s("Pending_Files"));
    QDir().mkpath(pending);
    const QString batchFile = pending + s("/ACC_12.dat");
    // The file's content cannot be read as a batch.
    writeBytes(batchFile, QByteArray("not a batch file"));
    company_.connect();
    MYOBQuery importQuery(company_.connection, s("qryMYOBImport_"));
    AlreadyPostedDetection posted(staging_, company_.connection, dates_, cutover_, suppliers_);
    // The supplier lookup returns an empty string, because no purchase is staged.
    JournalComposer composer(
        staging_, importQuery, MappingResolver(mappings_.accounts(), mappings_.taxCodes(), false),
        0, RecordTags::Written, [](const QString&) { return QString(); }, dates_);
    TransactionStatus status(staging_, dates_);
    StagedBatch batch{{kSalesInvoices}, StreamRead::Retried};

    // True selects the standalone run, which reads the batch file itself.
    BatchValidation(staging_, posted, composer, status, ui_)
        .validateBatch(Batch::atPath(batchFile), true, batch);

    ASSERT_EQ(ui_.errors.size(), 1);
    // The error names batch 12, taken from ACC_12.dat.
    EXPECT_TRUE(ui_.errors.first().endsWith(s("\rerror with Batch No: 12")));
    EXPECT_TRUE(ui_.questions.isEmpty());
    // The unreadable batch file is kept in place.
    EXPECT_TRUE(QFile::exists(batchFile));
    // The load went on with an empty batch: the tables are emptied, nothing is validated.
    EXPECT_TRUE(batch.loadedModules.isEmpty());
    EXPECT_TRUE(statusRows(kSalesInvoices).isEmpty());
    // With no modules loaded, journalsFrom falls back to kDateZero.
    EXPECT_EQ(posted.journalsFrom(), AlreadyPostedDetection::kDateZero);
}

} // namespace

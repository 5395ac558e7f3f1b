// Acknowledgement files and the move into the history folder, on real staging databases and
// folders.

#include "intake/BatchDisposition.h"

#include "StagingTestSupport.h"
#include "catalogue/ModuleCatalogue.h"
#include "common/LinkError.h"
#include "intake/BatchFile.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"
#include "support/TestSupport.h"
#include "tablefile/TableFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

using namespace tervano;
using namespace tervano::test;

namespace {

// The module table that SetUp fills and that the acknowledgement tests read back.
const QString kSalesInvoices = QStringLiteral("FINANCIALSALESINVOICES");
// Message written onto the INV1 rows, expected verbatim in their TRANSACTIONMESSAGE.
const QString kDriverError = QStringLiteral("Null value in parameter: AccountNumber");
// Every staged row carries this date, and mark() renders it with dates_ to form the invoice,date
// key that selects one transaction's rows.
const QDate kMarch12(2026, 3, 12);

// Fixture that opens a fresh staging database inside a temporary folder, with the pending folder
// in/, its History subfolder and the processed folder out/ beside it.
class BatchDispositionTest : public ::testing::Test {
protected:
    TempFolder folder_;
    StagingDatabase db_;
    // The same DateText is handed to TransactionStatus and used in mark(), so the key text and the
    // status writer share one date format.
    DateText dates_{QLocale(QLocale::English, QLocale::Australia)};
    // The paths end in a slash because file names are appended straight on, e.g. inPath_ +
    // "ACC_12.dat".
    QString inPath_ = folder_.path() + QStringLiteral("/in/");
    QString historyPath_ = inPath_ + QStringLiteral("History/");
    QString outPath_ = folder_.path() + QStringLiteral("/out/");

    // The database file has to be written before open(). mkpath on History also creates in/, so
    // every test starts with all three folders present.
    void SetUp() override {
        const QString path = folder_.file(StagingDatabase::kFileName);
        writeStagingDatabase(path);
        db_.open(path);
        QDir().mkpath(historyPath_);
        QDir().mkpath(outPath_);
        // Two transactions of two rows and one of one row.
        const QStringList invoices{QStringLiteral("INV1"), QStringLiteral("INV1"),
                                   QStringLiteral("INV2"), QStringLiteral("INV3"),
                                   QStringLiteral("INV3")};
        for (int i = 0; i < invoices.size(); ++i) {
            // SYSUNIQUEID runs 101 to 105, so INV1 is rows 101 and 102, INV2 is 103 and INV3 is
            // 104 and 105; these are the ids the acknowledgements are expected to list.
            // BATCHFILENO 12.5 comes back as the text "12.5".
            insertRow(db_, kSalesInvoices,
                      {{QStringLiteral("SYSUNIQUEID"), 101 + i},
                       {QStringLiteral("BATCHFILENO"), 12.5},
                       {QStringLiteral("INVOICENUMBER"), invoices.at(i)},
                       {QStringLiteral("TRANSACTIONDATE"), kMarch12},
                       {QStringLiteral("TRANSACTIONSTATUS"), status::kReadyToSend}});
        }
    }

    // Writes one status onto every row of an invoice dated kMarch12, keyed as "INVn,<rendered
    // date>"; keepInvalid and message pass straight through to writeTransactionStatus.
    void mark(const char* invoice, bool keepInvalid, const QString& message) {
        TransactionStatus(db_, dates_)
            .writeTransactionStatus(kSalesInvoices,
                                    QString::fromLatin1(invoice) + QLatin1Char(',') +
                                        dates_.render(kMarch12),
                                    keepInvalid, message);
    }
    // Disposes of the batch of a pending file name as the run does.
    void dispose(const QString& fileName, bool batchFailed) {
        // A fresh BatchDisposition per call, and Batch::inFolder resolves the pending name inside
        // inPath_, as a posting run would.
        BatchDisposition(db_, inPath_, outPath_)
            .disposeBatch(Batch::inFolder(inPath_, fileName), batchFailed);
    }
    // Parses the acknowledgement saved under the same name in the processed folder.
    MemTable acknowledgement(const QString& name) const {
        return readTableFile(readBytes(outPath_ + name));
    }
    // Only files, sorted by name, so the History subfolder never shows up in in/ and the
    // comparisons do not depend on directory order.
    static QStringList entries(const QString& path) {
        return QDir(path).entryList(QDir::Files, QDir::Name);
    }
};

// "BATCHFILENO|SYSUNIQUEID|TRANSACTIONSTATUS|TRANSACTIONMESSAGE" per row of a module field.
QStringList listedRows(const MemTable& acknowledgement, const QString& table) {
    // Each module field of the acknowledgement holds a whole table file as bytes, so row 0's value
    // is parsed a second time.
    const MemTable rows = readTableFile(acknowledgement.value(0, table).toByteArray());
    QStringList lines;
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList values;
        for (int field = 0; field < rows.fieldCount(); ++field) {
            values.append(rows.value(row, field).toString());
        }
        lines.append(values.join(QLatin1Char('|')));
    }
    return lines;
}

// A failed batch, with INV1 marked invalid and INV2 marked with a status that leaves it unlisted.
// Only rows 101 and 102 should appear, and the batch file should still be archived.
TEST_F(BatchDispositionTest, AcknowledgesInvalidRowsOfEveryModule) {
    mark("INV1", false, kDriverError);
    mark("INV2", false, status::kRecordExistsInMYOB); // ready to send: not listed
    writeBytes(inPath_ + QStringLiteral("ACC_12.dat"), "batch 12");
    dispose(QStringLiteral("ACC_12.dat"), true);

    const MemTable ack = acknowledgement(QStringLiteral("ACC_12.dat"));
    // An acknowledgement holds exactly one row.
    ASSERT_EQ(ack.rowCount(), 1);
    QStringList names;
    // Collects name:type for each field; the expected list puts the module tables first and
    // BATCHSTATUS last.
    for (const FieldDef& field : ack.fields()) {
        names.append(QStringLiteral("%1:%2").arg(field.name).arg(static_cast<int>(field.type)));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("FINANCIALAPPLYDEPOSIT:14"),
                                  QStringLiteral("FINANCIALAPPLYPAYMENT:14"),
                                  QStringLiteral("FINANCIALASSYISSUES:13"),
                                  QStringLiteral("FINANCIALASSYRECEIPTS:13"),
                                  QStringLiteral("FINANCIALASSYWIPVAR:13"),
                                  QStringLiteral("FINANCIALBANKDEPOSITS:14"),
                                  QStringLiteral("FINANCIALCUSTDEPOSIT:13"),
                                  QStringLiteral("FINANCIALCUSTPAYMENT:14"),
                                  QStringLiteral("FINANCIALINVENTORY:13"),
                                  QStringLiteral("FINANCIALJOBISSUES:13"),
                                  QStringLiteral("FINANCIALJOBWIPVAR:13"),
                                  QStringLiteral("FINANCIALPURCHASEINVOICES:13"),
                                  QStringLiteral("FINANCIALPURCHASERECEIPTS:13"),
                                  QStringLiteral("FINANCIALPURCHASEVAR:13"),
                                  QStringLiteral("FINANCIALSALESCOSTS:13"),
                                  QStringLiteral("FINANCIALSALESFREIGHT:13"),
                                  QStringLiteral("FINANCIALSALESINVOICES:13"),
                                  QStringLiteral("FINANCIALSALESISSUES:13"),
                                  QStringLiteral("FINANCIALSUPPLIERS:13"),
                                  QStringLiteral("BATCHSTATUS:1")}));
    // BATCHSTATUS is declared 20 wide.
    EXPECT_EQ(ack.fields().last().size, 20);
    EXPECT_EQ(ack.text(0, QStringLiteral("BATCHSTATUS")), QStringLiteral("Batch Failed"));

    // Every module table gets a field, including the tables that have nothing staged.
    for (const QString& table : moduleTables()) {
        SCOPED_TRACE(table.toStdString());
        // Every module field is a whole table file with the four fields, empty or not.
        const MemTable rows = readTableFile(ack.value(0, table).toByteArray());
        QStringList fields;
        for (const FieldDef& field : rows.fields()) {
            fields.append(QStringLiteral("%1:%2:%3")
                              .arg(field.name)
                              .arg(static_cast<int>(field.type))
                              .arg(storedFieldSize(field.type, field.size)));
        }
        // Sizes are compared through storedFieldSize, i.e. as stored for each field type.
        EXPECT_EQ(fields,
                  (QStringList{QStringLiteral("BATCHFILENO:6:8"), QStringLiteral("SYSUNIQUEID:6:8"),
                               QStringLiteral("TRANSACTIONSTATUS:1:20"),
                               QStringLiteral("TRANSACTIONMESSAGE:1:300")}));
        // Only the sales invoices hold invalid rows, 101 and 102 from INV1, each listed with the
        // batch number and the driver's message.
        const QStringList expected =
            table == kSalesInvoices
                ? QStringList{QStringLiteral("12.5|101|Transaction Invalid|") + kDriverError,
                              QStringLiteral("12.5|102|Transaction Invalid|") + kDriverError}
                : QStringList{};
        EXPECT_EQ(listedRows(ack, table), expected);
    }
    // After disposal in/ holds no files, and History holds the batch under its own name with its
    // bytes unchanged.
    EXPECT_EQ(entries(inPath_), QStringList{});
    EXPECT_EQ(readBytes(historyPath_ + QStringLiteral("ACC_12.dat")), QByteArray("batch 12"));
}

// A succeeded batch still lists rows whose invalid status was kept, here both INV3 rows (104 and
// 105). No batch file exists in in/, yet the acknowledgement is still written.
TEST_F(BatchDispositionTest, ASucceededBatchListsWhatValidationFoundMissing) {
    mark("INV3", true, QStringLiteral("Record not found in MYOB"));
    dispose(QStringLiteral("ACC_13.dat"), false);
    const MemTable ack = acknowledgement(QStringLiteral("ACC_13.dat"));
    EXPECT_EQ(ack.text(0, QStringLiteral("BATCHSTATUS")), QStringLiteral("Batch Succeeded"));
    EXPECT_EQ(
        listedRows(ack, kSalesInvoices),
        (QStringList{QStringLiteral("12.5|104|Transaction Invalid|Record not found in MYOB"),
                     QStringLiteral("12.5|105|Transaction Invalid|Record not found in MYOB")}));
}

// One scenario of folder state before disposal, and the file listings expected after it.
struct FateCase {
    const char* name;
    QString pendingFile;     // the name the run took up; created unless deletedBefore
    bool deletedBefore;      // the user deleted the unreadable batch during the run
    bool processedFolder;    // OutPath exists
    bool historyFolder;      // InPath + "History" exists
    QString olderCopy;       // a file of this name lies in History already, holding "old"
    QString acknowledgement; // the file expected in the processed folder, or empty
    // File names expected to remain in in/.
    QStringList pendingAfter;
    // Name-to-contents map expected in History; the contents tell the new batch apart from an
    // untouched "old" copy.
    QMap<QString, QByteArray> historyAfter;
};

TEST_F(BatchDispositionTest, TheBatchFileEndsInHistoryOrStaysPending) {
    const QString acc12 = QStringLiteral("ACC_12.dat");
    const QByteArray batch("new batch");
    // Each case names the outcome it checks.
    const QList<FateCase> cases{
        {"moved", acc12, false, true, true, {}, acc12, {}, {{acc12, batch}}},
        {"an older copy in history is replaced",
         acc12,
         false,
         true,
         true,
         acc12,
         acc12,
         {},
         {{acc12, batch}}},
        {"a name without underscore is acknowledged as _1047.dat and stays pending",
         QStringLiteral("1047.dat"),
         false,
         true,
         true,
         {},
         QStringLiteral("_1047.dat"),
         {QStringLiteral("1047.dat")},
         {}},
        {"no processed folder: refused, and the batch is not archived unacknowledged",
         acc12,
         false,
         false,
         true,
         {},
         {},
         {acc12},
         {}},
        {"no history folder: the batch stays pending",
         acc12,
         false,
         true,
         false,
         {},
         acc12,
         {acc12},
         {}},
        {"an upper-case extension is found and archived under the rebuilt name",
         QStringLiteral("ACC_15.DAT"),
         false,
         true,
         true,
         {},
         QStringLiteral("ACC_15.dat"),
         {},
         {{QStringLiteral("ACC_15.dat"), batch}}},
        {"a batch deleted during the run leaves the older history copy alone",
         acc12,
         true,
         true,
         true,
         acc12,
         acc12,
         {},
         {{acc12, QByteArray("old")}}},
    };
    // Every case rebuilds the folders from nothing; removing in/ also removes History, since
    // History sits inside it.
    for (const FateCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& path : {inPath_, outPath_}) {
            QDir(path).removeRecursively();
        }
        QDir().mkpath(inPath_);
        if (c.processedFolder) {
            QDir().mkpath(outPath_);
        }
        if (c.historyFolder) {
            QDir().mkpath(historyPath_);
        }
        if (!c.olderCopy.isEmpty()) {
            writeBytes(historyPath_ + c.olderCopy, "old");
        }
        if (!c.deletedBefore) {
            writeBytes(inPath_ + c.pendingFile, batch);
        }

        // Without a processed folder, disposal has to throw LinkError; every other case must
        // return normally.
        if (c.processedFolder) {
            dispose(c.pendingFile, false);
        } else {
            EXPECT_THROW(dispose(c.pendingFile, false), LinkError);
        }

        // At most one acknowledgement is expected; in the case without a processed folder the
        // listing is empty.
        EXPECT_EQ(entries(outPath_),
                  c.acknowledgement.isEmpty() ? QStringList{} : QStringList{c.acknowledgement});
        EXPECT_EQ(entries(inPath_), c.pendingAfter);
        QMap<QString, QByteArray> history;
        for (const QString& name : entries(historyPath_)) {
            history.insert(name, readBytes(historyPath_ + name));
        }
        EXPECT_EQ(history, c.historyAfter);
    }
}

// Two separate failures in turn, and neither may move the batch or leave an acknowledgement.
TEST_F(BatchDispositionTest, NothingMovesWhenTheAcknowledgementCannotBeMade) {
    const QString acc12 = QStringLiteral("ACC_12.dat");
    writeBytes(inPath_ + acc12, "batch 12");

    // The acknowledgement cannot replace what is in its place.
    QDir().mkpath(outPath_ + acc12);
    EXPECT_THROW(dispose(acc12, false), LinkError);
    // The directory is removed so that the next throw comes only from the dropped table.
    QDir(outPath_ + acc12).removeRecursively();

    // A staging table cannot be read.
    db_.execute(QStringLiteral("drop table FINANCIALSUPPLIERS"));
    EXPECT_THROW(dispose(acc12, false), LinkError);

    // These checks cover both failures: out/ is empty, the batch is still pending, and nothing was
    // archived.
    EXPECT_EQ(entries(outPath_), QStringList{});
    EXPECT_EQ(entries(inPath_), QStringList{acc12});
    EXPECT_EQ(entries(historyPath_), QStringList{});
}

} // namespace

/*
 * Checks that BatchLoader brings a pending batch file into the staging database and lists the
 * modules it loaded. The batch file is a table file whose fields hold one table stream per staging
 * table, and each test builds it from JSON through IntakeFixture's writeBatch. A load calls
 * recordBatchFile, then loadBatchFile, then loadBatchTables, all on the same Batch. The fixture
 * supplies database_, the recording ui_ and the pending_ folder. The tests cover load order,
 * emptying tables, older streams, acknowledgement files, damaged streams and files, retried stream
 * reads, values that do not fit a column, and rows that repeat values.
 */
#include "intake/BatchLoader.h"
#include "ExportGenerator.h"
#include "IntakeFixture.h"
#include "app/BackgroundLog.h"
#include "app/BackgroundUserInterface.h"
#include "intake/BatchFile.h"
#include "intake/TableStreamColumns.h"
#include "tablefile/TableFile.h"

#include <QFile>

using namespace tervano;
using namespace tervano::test;

namespace {

// The prefix and batch number give the file name ACC_1047.dat. The first customer name holds quote
// and statement text that must be stored as plain text. The second row carries non-ASCII text, a
// null tax and omitted columns. CREDITTERMS is loaded but is not counted as a module.
const char* const kExampleBatch = R"({
  "prefix": "ACC", "batch": "1047", "date": "2026-03-12",
  "tables": {
    "FINANCIALSALESINVOICES": [
      {"INVOICENUMBER": "INV1007", "TRANSACTIONDATE": "2026-03-12",
       "INVOICECUSTOMER": "O'Brien'); delete from CREDITTERMS; --",
       "FINANCIALINCOME": 100.0, "FINANCIALTAX": 15.0, "TAXCODE": "S15",
       "DEBITCOSTCENTRECODE": "DEBTORS", "CREDITCOSTCENTRECODE": "SALES-AKL",
       "CURRENCYCODE": "AUD", "EXCHANGERATE": 0.92, "SYSUNIQUEID": 11},
      {"INVOICENUMBER": "INV1007", "TRANSACTIONDATE": "2026-03-12",
       "INVOICECUSTOMER": "Caf\u00e9 \u20ac1", "FINANCIALINCOME": 40.5, "FINANCIALTAX": null,
       "SYSUNIQUEID": 12}],
    "FINANCIALPURCHASERECEIPTS": [
      {"ORDERNUMBER": "PO3001", "SUPPLIER": "Kauri Timber Supplies",
       "FINANCIALCOST": 250.0, "SYSUNIQUEID": 21}],
    "FINANCIALSUPPLIERS": [
      {"SUPPLIER": "Kauri Timber Supplies", "CREDITTERM": "30 Days", "SYSUNIQUEID": 31}],
    "CREDITTERMS": [
      {"CREDITTERM": "30 Days", "TERMDAYS": 30, "TERMDAYSFROM": "Invoice Date",
       "SYSUNIQUEID": 41}]}})";

// The sales invoice module, which most of the checks read back.
const QString kSales = QStringLiteral("FINANCIALSALESINVOICES");

// Loads one pending batch the way a posting run does.
QStringList loadBatch(BatchLoader& loader, const QString& pending, const QString& name) {
    const Batch batch = Batch::inFolder(pending, name);
    loader.recordBatchFile(batch);
    loader.loadBatchFile(batch);
    return loader.loadBatchTables(batch);
}

} // namespace

class BatchLoading : public IntakeFixture {};

// The expected order is suppliers, then purchase receipts, then sales, unlike the JSON's order, so
// the order comes from the loader and not from the file.
TEST_F(BatchLoading, LoadsTheBatchsTablesInLoadOrder) {
    const QString name = writeBatch(kExampleBatch);
    ASSERT_EQ(name, QStringLiteral("ACC_1047.dat"));
    BatchLoader loader(database_, ui_);
    loader.recordBatchFile(pendingBatch(name));
    ASSERT_TRUE(loader.loadBatchFile(pendingBatch(name)));
    const QStringList loaded = loader.loadBatchTables(pendingBatch(name));

    EXPECT_EQ(loaded, (QStringList{QStringLiteral("FINANCIALSUPPLIERS"),
                                   QStringLiteral("FINANCIALPURCHASERECEIPTS"), kSales}));
    EXPECT_EQ(loader.loadedModules(), loaded);
    // No stream read needed a second attempt.
    EXPECT_EQ(loader.streamRetried(), StreamRead::FirstAttempt);
    // The user sees only the wait message and then its hiding; all() being empty means no question
    // or error was raised.
    EXPECT_EQ(ui_.progress, (QStringList{QStringLiteral("wait:Loading data from batch file..."),
                                         QStringLiteral("hide")}));
    EXPECT_TRUE(ui_.all().isEmpty());

    // Values arrive bound, never as statement text; unnamed columns get the ERP's values.
    EXPECT_EQ(rows(kSales, "INVOICENUMBER,TRANSACTIONDATE,INVOICECUSTOMER,FINANCIALINCOME,"
                           "FINANCIALTAX,TAXCODE,CURRENCYCODE,EXCHANGERATE,TRANSACTIONSTATUS,"
                           "TRANSACTIONMESSAGE,BATCHFILENO,SYSUNIQUEID"),
              (QStringList{QStringLiteral("INV1007|2026-03-12|O'Brien'); delete from CREDITTERMS; "
                                          "--|100|15|S15|AUD|0.92|Ready to Send|<null>|1047|11"),
                           QStringLiteral("INV1007|2026-03-12|Caf\u00e9 \u20ac1|40.5|<null>|S15||1|"
                                          "Ready to Send|<null>|1047|12")}));
    EXPECT_EQ(rows(QStringLiteral("FINANCIALPURCHASERECEIPTS"),
                   "ORDERNUMBER,SUPPLIER,FINANCIALCOST,DEBITCOSTCENTRECODE,LOCALOREXCHANGE"),
              QStringList{QStringLiteral("PO3001|Kauri Timber Supplies|250|STOCK-AKL|Local")});
    EXPECT_EQ(rows(QStringLiteral("FINANCIALSUPPLIERS"), "SUPPLIER,CREDITTERM,SUPPLIERSTATUS"),
              QStringList{QStringLiteral("Kauri Timber Supplies|30 Days|Active")});
    // The credit terms are loaded, but they are no module.
    EXPECT_EQ(rows(kCreditTermsTable, "CREDITTERM,TERMDAYS,TERMDAYSFROM"),
              QStringList{QStringLiteral("30 Days|30|Invoice Date")});
    // FINANCIALMASTER records the whole file name ACC_1047.dat, while the module rows keep only
    // the batch number 1047.
    QSqlQuery master = database_.select(QStringLiteral("select BATCHFILENO from FINANCIALMASTER"));
    ASSERT_TRUE(master.next());
    EXPECT_EQ(master.value(0).toString(), name);
}

// One loader handles two batches in a row. The second batch has no job-issue stream, so that table
// drops from 2 rows to 0. Its inventory stream is present with no rows, so inventory is still
// listed while holding 0 rows, and the credit terms are emptied as well.
TEST_F(BatchLoading, EveryTableIsEmptiedAndOnlyNonEmptyStreamsAreListed) {
    BatchLoader loader(database_, ui_);
    loadBatch(loader, pending_, writeBatch(R"({"batch": "1", "tables": {
        "FINANCIALJOBISSUES": [{"ORDERNUMBER": "J9001"}, {"ORDERNUMBER": "J9002"}],
        "FINANCIALINVENTORY": [{"TRANSACTIONREFERENCE": "ADJ301"}]}})"));
    ASSERT_EQ(count(QStringLiteral("FINANCIALJOBISSUES")), 2);

    // The next batch has no job issues at all, and an inventory stream without rows.
    const QStringList loaded = loadBatch(loader, pending_, writeBatch(R"({"batch": "2", "tables": {
        "FINANCIALINVENTORY": [],
        "FINANCIALSALESCOSTS": [{"INVOICENUMBER": "INV1001"}]}})"));
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("FINANCIALINVENTORY"),
                                   QStringLiteral("FINANCIALSALESCOSTS")}));
    EXPECT_EQ(count(QStringLiteral("FINANCIALJOBISSUES")), 0);
    EXPECT_EQ(count(QStringLiteral("FINANCIALINVENTORY")), 0);
    EXPECT_EQ(count(QStringLiteral("FINANCIALSALESCOSTS")), 1);
    EXPECT_EQ(count(kCreditTermsTable), 0);
}

// An older batch whose streams lack CURRENCYCODE and EXCHANGERATE; all three module streams must
// still load.
TEST_F(BatchLoading, OlderStreamsLoadWithTheCurrencyColumnsEmpty) {
    const QString name = writeBatch(R"({"batch": "88", "older": true, "tables": {
        "FINANCIALSALESINVOICES": [{"INVOICENUMBER": "INV2001", "FINANCIALINCOME": 10.0,
                                    "SYSUNIQUEID": 5}],
        "FINANCIALSUPPLIERS": [{"SUPPLIER": "Kea Fasteners", "SYSUNIQUEID": 6}],
        "FINANCIALPURCHASEINVOICES": [{"INVOICEBATCHNO": "6001", "FREIGHTTAXCODE": "Z",
                                       "SYSUNIQUEID": 7}]}})");
    BatchLoader loader(database_, ui_);
    EXPECT_EQ(loadBatch(loader, pending_, name).size(), 3);

    // After loading, mdData row 0 still holds each table's raw stream bytes.
    const QByteArray stream = loader.mdData().value(0, kSales).toByteArray();
    QStringList columns = database_.columnNames(kSales);
    // The stream head describes two columns fewer than the table has.
    ASSERT_EQ(readTableStreamHead(stream).descriptors.size(), columns.size() - 2);
    columns.removeAll(QStringLiteral("CURRENCYCODE"));
    columns.removeAll(QStringLiteral("EXCHANGERATE"));
    // The select lists the table's columns in table order without the two missing ones, so the
    // stream's fields line up with its head.
    EXPECT_EQ(loader.buildStreamSelect(stream, kSales),
              QStringLiteral("Select ") + columns.join(QLatin1Char(',')) +
                  QStringLiteral(" from FINANCIALSALESINVOICES"));

    // The columns the stream lacks are stored as null. SYSDATECREATED, which the JSON leaves out,
    // is expected at the time shown.
    EXPECT_EQ(
        rows(kSales, "INVOICENUMBER,FINANCIALINCOME,CURRENCYCODE,EXCHANGERATE,SYSDATECREATED"),
        QStringList{QStringLiteral("INV2001|10|<null>|<null>|2026-03-02T18:30:00.000")});
    EXPECT_EQ(rows(QStringLiteral("FINANCIALSUPPLIERS"), "SUPPLIER,CURRENCYCODE,INSERTEDORUPDATED"),
              QStringList{QStringLiteral("Kea Fasteners|<null>|Inserted")});
    EXPECT_EQ(rows(QStringLiteral("FINANCIALPURCHASEINVOICES"),
                   "INVOICEBATCHNO,FREIGHTTAXCODE,CURRENCYCODE,EXCHANGERATE"),
              QStringList{QStringLiteral("6001|Z|<null>|<null>")});
}

// A generated batch with seed 3 and three transactions must load into every module in
// batchContainerTables order, leaving out only the credit terms.
TEST_F(BatchLoading, GeneratedBatchLoadsEveryRowOfEveryModule) {
    exporter::BatchWriter writer(exporter::BatchIdentity{});
    exporter::GenerateOptions options;
    options.seed = 3;
    options.transactions = 3;
    exporter::generateBatch(writer, options);
    writer.writeFile(pending_, {});

    BatchLoader loader(database_, ui_);
    QStringList modules = batchContainerTables();
    modules.removeAll(kCreditTermsTable);
    EXPECT_EQ(loadBatch(loader, pending_, writer.identity().fileName()), modules);
    // Each table's row count has to equal the row count of the stream written for it, credit terms
    // included.
    for (const QString& table : batchContainerTables()) {
        EXPECT_EQ(count(table), readTableStream(writer.streams().value(table)).rowCount())
            << table.toStdString();
    }
    EXPECT_EQ(count(kCreditTermsTable), 6);
}

// Builds a file shaped like an acknowledgement, not a batch. loadBatchFile accepts it because it
// is a readable table file, and the streams' signature is what rejects it.
TEST_F(BatchLoading, AnAcknowledgementFileEndsTheLoadWithTheSignatureMessage) {
    // The acknowledgement's module fields hold table files, not table streams.
    QList<FieldDef> fields;
    for (const QString& table : batchContainerTables()) {
        if (table != kCreditTermsTable) {
            fields.append({table, FieldType::Blob, 0});
        }
    }
    fields.append({QStringLiteral("BATCHSTATUS"), FieldType::String, 20});
    MemTable acknowledgement(fields);
    const MemTable received({{QStringLiteral("BATCHFILENO"), FieldType::Float, 8},
                             {QStringLiteral("SYSUNIQUEID"), FieldType::Float, 8},
                             {QStringLiteral("TRANSACTIONSTATUS"), FieldType::String, 20},
                             {QStringLiteral("TRANSACTIONMESSAGE"), FieldType::String, 300}});
    const int row = acknowledgement.appendRow();
    // f + 1 stops before the last field, BATCHSTATUS, which holds text and not a table file.
    for (int f = 0; f + 1 < acknowledgement.fieldCount(); ++f) {
        acknowledgement.setValue(row, f, saveTableFile(received));
    }
    acknowledgement.setValue(row, QStringLiteral("BATCHSTATUS"), QStringLiteral("Batch Succeeded"));
    saveTableFile(acknowledgement, pendingFile(QStringLiteral("ACC_12.dat")));

    BatchLoader loader(database_, ui_);
    ASSERT_TRUE(loader.loadBatchFile(pendingBatch(QStringLiteral("ACC_12.dat"))));
    // The rejection must be a plain LinkError with the signature message; BatchLoadAbandoned,
    // meaning a failed read, would be wrong here.
    try {
        loader.loadBatchTables(pendingBatch(QStringLiteral("ACC_12.dat")));
        FAIL() << "loaded an acknowledgement file";
    } catch (const BatchLoadAbandoned&) {
        FAIL() << "a wrong signature is not a failed read";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Can't load cache from Stream. Signature incorrect\rThe file "
                                 "maybe a processed file rather than a pending file"));
    }
    // Nothing was loaded, nothing was asked, the progress ends hidden and the file stays where it
    // is.
    EXPECT_TRUE(loader.loadedModules().isEmpty());
    EXPECT_TRUE(ui_.all().isEmpty());
    EXPECT_EQ(ui_.progress.last(), QStringLiteral("hide"));
    EXPECT_TRUE(QFile::exists(pendingFile(QStringLiteral("ACC_12.dat"))));
}

// The sales stream is damaged. The loader must warn, offer deletion when interactive, and abandon
// the load, after the suppliers stream, which is loaded earlier, has been stored.
TEST_F(BatchLoading, AStreamThatFailsTwiceOffersToDeleteTheBatchAndAbandons) {
    const char* const damaged = R"({"prefix": "ACC", "batch": "2_15",
        "damage": "truncated:FINANCIALSALESINVOICES", "tables": {
        "FINANCIALSUPPLIERS": [{"SUPPLIER": "Aoraki Freight"}],
        "FINANCIALSALESINVOICES": [{"INVOICENUMBER": "INV1"}, {"INVOICENUMBER": "INV2"}]}})";
    const QString first = writeBatch(damaged);
    ASSERT_EQ(first, QStringLiteral("ACC_2_15.dat"));
    // The stream is read directly to get the reader's own reason, so the expected log line and
    // question are built from it rather than copied.
    QString reason;
    try {
        readTableStream(
            readTableFile(readBytes(pendingFile(first))).value(0, kSales).toByteArray());
    } catch (const LinkError& error) {
        reason = error.message();
    }
    ASSERT_TRUE(reason.startsWith(QStringLiteral("Can't load cache from Stream. The stream ends")));
    const QString logLine = reason + QStringLiteral("\rerror with Batch No: 2_15");
    const QString question =
        logLine + QStringLiteral(", the batch file is not useable and should be deleted. The "
                                 "Batch can be reposted within Tervano, do you wish to delete "
                                 "this batch file");
    struct Case {
        const char* what;
        bool background;
        bool answer;
        bool deleted;
    };
    // Three cases: Yes deletes the file, No keeps it, and a background run only logs the line and
    // keeps the file.
    for (const Case& c :
         {Case{"interactive, Yes", false, true, true}, Case{"interactive, No", false, false, false},
          Case{"background", true, false, false}}) {
        SCOPED_TRACE(c.what);
        // The batch is rewritten each pass because the Yes case deletes it.
        const QString name = writeBatch(damaged);
        ASSERT_EQ(name, QStringLiteral("ACC_2_15.dat"));
        RecordingUserInterface interactive;
        interactive.answer = c.answer;
        BackgroundLog log;
        BackgroundUserInterface background(log);
        // The static_cast gives both branches of ?: one type.
        UserInterface& chosen =
            c.background ? static_cast<UserInterface&>(background) : interactive;
        BatchLoader loader(database_, chosen);
        ASSERT_TRUE(loader.loadBatchFile(pendingBatch(name)));
        EXPECT_THROW(loader.loadBatchTables(pendingBatch(name)), BatchLoadAbandoned);
        if (c.background) {
            EXPECT_EQ(log.entries(), QStringList{logLine});
        } else {
            EXPECT_EQ(interactive.questions, QStringList{question});
            EXPECT_EQ(interactive.progress.last(), QStringLiteral("hide"));
        }
        EXPECT_EQ(QFile::exists(pendingFile(name)), !c.deleted);
        // Tables done before the failure hold the new batch; the failed one stays empty.
        EXPECT_EQ(count(QStringLiteral("FINANCIALSUPPLIERS")), 1);
        EXPECT_EQ(count(kSales), 0);
    }
}

TEST_F(BatchLoading, AStreamWhoseFieldsContradictTheTableCannotBeRead) {
    // Fewer fields than the table has columns, with CURRENCYCODE declared wider than the
    // column: the head matching passes the column over, yet the stream names it.
    QList<StreamField> fields;
    for (const StagingColumn& column : database_.columns(kSales)) {
        if (column.name == QLatin1String("EXCHANGERATE")) {
            continue;
        }
        fields.append({column.name, column.name == QLatin1String("CURRENCYCODE")
                                        ? streamFieldType(StreamFieldKind::Text, 10)
                                        : streamFieldTypeOf(column)});
    }
    // The container holds only the sales stream; the other fields stay unset.
    MemTable container = newBatchContainer();
    container.setValue(container.appendRow(), kSales, writeTableStream(TableStream(fields)));
    saveTableFile(container, pendingFile(QStringLiteral("ACC_3.dat")));

    // Answering No keeps the file; the test needs only the question's text, which names batch 3
    // for ACC_3.dat.
    ui_.answer = false;
    BatchLoader loader(database_, ui_);
    ASSERT_TRUE(loader.loadBatchFile(pendingBatch(QStringLiteral("ACC_3.dat"))));
    EXPECT_THROW(loader.loadBatchTables(pendingBatch(QStringLiteral("ACC_3.dat"))),
                 BatchLoadAbandoned);
    ASSERT_EQ(ui_.questions.size(), 1);
    EXPECT_TRUE(ui_.questions.first().startsWith(
        QStringLiteral("Can't load cache from Stream. Field CURRENCYCODE does not match column "
                       "CURRENCYCODE of FINANCIALSALESINVOICES\rerror with Batch No: 3,")));
}

// After a good batch has loaded one row, a damaged file must be reported, deleted when the user
// says Yes, and then leave the tables empty.
TEST_F(BatchLoading, AnUnreadableBatchFileIsReportedAndLoadsNothing) {
    BatchLoader loader(database_, ui_);
    loadBatch(loader, pending_, writeBatch(R"({"batch": "1", "tables": {
        "FINANCIALSALESCOSTS": [{"INVOICENUMBER": "INV1001"}]}})"));
    ASSERT_EQ(count(QStringLiteral("FINANCIALSALESCOSTS")), 1);

    const QString name = writeBatch(R"({"batch": "1047", "damage": "file", "tables": {
        "FINANCIALSALESCOSTS": [{"INVOICENUMBER": "INV1002"}]}})");
    // The copy is taken before the loader deletes the original, for the reconciliation check
    // below.
    QFile::copy(pendingFile(name), pendingFile(QStringLiteral("copy.dat")));
    ui_.answer = true;
    EXPECT_FALSE(loader.loadBatchFile(pendingBatch(name)));
    ASSERT_EQ(ui_.questions.size(), 1);
    const QString& question = ui_.questions.first();
    EXPECT_TRUE(question.startsWith(QStringLiteral("Invalid stream format")));
    EXPECT_TRUE(question.endsWith(
        QStringLiteral("\rerror with Batch No: 1047, the batch file is not useable and should be "
                       "deleted. The Batch can be reposted within Tervano, do you wish to delete "
                       "this batch file")));
    EXPECT_FALSE(QFile::exists(pendingFile(name)));
    // The run goes on with an empty container: every table is emptied, none is filled.
    EXPECT_TRUE(loader.loadBatchTables(pendingBatch(name)).isEmpty());
    EXPECT_EQ(count(QStringLiteral("FINANCIALSALESCOSTS")), 0);

    // A reconciliation shows the error's text alone and keeps the file.
    RecordingUserInterface reconcileUi;
    // In Reported mode the loader shows only the error text, i.e. the question up to its first
    // carriage return, asks nothing and keeps the file.
    BatchLoader reconciling(database_, reconcileUi, BatchLoader::UnreadableBatch::Reported);
    EXPECT_FALSE(reconciling.loadBatchFile(pendingBatch(QStringLiteral("copy.dat"))));
    EXPECT_TRUE(reconcileUi.questions.isEmpty());
    ASSERT_EQ(reconcileUi.errors.size(), 1);
    EXPECT_EQ(question.left(question.indexOf(QLatin1Char('\r'))), reconcileUi.errors.first());
    EXPECT_TRUE(QFile::exists(pendingFile(QStringLiteral("copy.dat"))));

    // A batch file cut short holds no record: unreadable too, not an empty batch.
    exporter::BatchWriter good(exporter::BatchIdentity{});
    // A good file cut ten bytes past the length of a saved empty container, so it holds no
    // complete record.
    writeBytes(pendingFile(QStringLiteral("ACC_9.dat")),
               good.fileBytes({}).left(saveTableFile(newBatchContainer()).size() + 10));
    ui_.questions.clear();
    ui_.answer = false;
    EXPECT_FALSE(loader.loadBatchFile(pendingBatch(QStringLiteral("ACC_9.dat"))));
    ASSERT_EQ(ui_.questions.size(), 1);
    EXPECT_TRUE(ui_.questions.first().startsWith(
        QStringLiteral("Invalid stream format: the batch file holds no complete record\r")));
}

// The hook runs before each table's stream read, and throwing on the first read of one table
// forces a second read. streamRetried reflects only the last table loaded: a retry on CREDITTERMS
// shows as Retried, while a retry on the sales invoices is overwritten by a later table's first
// attempt.
TEST_F(BatchLoading, StreamRetriedIsLeftByTheLastTableLoaded) {
    struct Case {
        const char* failingFirstRead;
        StreamRead streamRetried;
    };
    for (const Case& c :
         {Case{"", StreamRead::FirstAttempt}, Case{"CREDITTERMS", StreamRead::Retried},
          Case{"FINANCIALSALESINVOICES", StreamRead::FirstAttempt}}) {
        SCOPED_TRACE(c.failingFirstRead);
        const QString name = writeBatch(kExampleBatch);
        BatchLoader loader(database_, ui_);
        QStringList reads;
        loader.setBeforeStreamRead([&](const QString& table) {
            reads.append(table);
            if (table == QLatin1String(c.failingFirstRead) && reads.count(table) == 1) {
                throw LinkError(QStringLiteral("first read failed"));
            }
        });
        // A retried read still loads everything and asks the user nothing.
        EXPECT_EQ(loadBatch(loader, pending_, name).size(), 3);
        EXPECT_EQ(loader.streamRetried(), c.streamRetried);
        EXPECT_EQ(count(kSales), 2);
        EXPECT_EQ(count(kCreditTermsTable), 1);
        EXPECT_TRUE(ui_.questions.isEmpty());
    }
}

// A value its column cannot hold must end the load with the database's message and the column it
// names, as a LinkError and not as an abandoned read.
TEST_F(BatchLoading, AValueTheColumnCannotHoldEndsTheLoadWithTheDatabasesText) {
    // The driver would cut the text and wrap the number without a word; neither may reach
    // the table changed.
    struct Case {
        const char* json;
        const char* detail;
    };
    const Case cases[] = {
        {R"({"batch": "5", "tables": {"FINANCIALSALESINVOICES": [{"INVOICENUMBER": "INV1"},
            {"INVOICENUMBER": "INV-FAR-TOO-LONG-FOR-ITS-COLUMN"}]}})",
         " - string right truncation - expected length 15, actual 31 - column "
         "FINANCIALSALESINVOICES.INVOICENUMBER"},
        {R"({"batch": "6", "tables": {"FINANCIALSALESINVOICES": [{"INVOICENUMBER": "INV1"},
            {"FINANCIALINCOME": 1e300}]}})",
         " - numeric value is out of range - column FINANCIALSALESINVOICES.FINANCIALINCOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        const QString name = writeBatch(c.json);
        BatchLoader loader(database_, ui_);
        ASSERT_TRUE(loader.loadBatchFile(pendingBatch(name)));
        try {
            loader.loadBatchTables(pendingBatch(name));
            ADD_FAILURE() << "stored a value its column cannot hold";
        } catch (const BatchLoadAbandoned&) {
            ADD_FAILURE() << "a value that does not fit is not a failed read";
        } catch (const LinkError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("arithmetic exception, numeric overflow, or string "
                                     "truncation") +
                          QLatin1String(c.detail));
        }
        // Even the first row, INV1, which fits, is not stored.
        EXPECT_EQ(count(kSales), 0); // the table's one transaction was rolled back
        EXPECT_TRUE(ui_.questions.isEmpty());
        EXPECT_EQ(ui_.progress.last(), QStringLiteral("hide"));
    }
}

// Five rows whose values repeat, empty or go null from one row to the next. Each stored row must
// match its own JSON, with null shown as <null>, empty text as nothing and 1.0 as 1.
TEST_F(BatchLoading, EveryRowKeepsItsOwnValuesWhicheverRepeatFromTheRowBefore) {
    // Values that repeat, turn empty or null, and come back, row after row, in every kind of
    // column: each row must be stored with its own.
    const QString name = writeBatch(R"({"batch": "7", "tables": {"FINANCIALSALESINVOICES": [
      {"INVOICENUMBER": "INV1", "TRANSACTIONDATE": "2026-03-12", "INVOICECUSTOMER": "Alpha",
       "FINANCIALINCOME": 10.0, "FINANCIALTAX": 1.5, "TAXCODE": "S15", "CURRENCYCODE": "AUD",
       "EXCHANGERATE": 0.92, "SYSDATECREATED": "2026-03-02T18:30:00", "SYSUNIQUEID": 1},
      {"INVOICENUMBER": "INV1", "TRANSACTIONDATE": "2026-03-12", "INVOICECUSTOMER": "Alpha",
       "FINANCIALINCOME": 10.0, "FINANCIALTAX": null, "TAXCODE": "S15", "CURRENCYCODE": null,
       "EXCHANGERATE": 0.92, "SYSDATECREATED": "2026-03-02T18:30:00", "SYSUNIQUEID": 2},
      {"INVOICENUMBER": "INV2", "TRANSACTIONDATE": "2026-03-13", "INVOICECUSTOMER": "",
       "FINANCIALINCOME": 10.0, "FINANCIALTAX": null, "TAXCODE": "", "CURRENCYCODE": null,
       "EXCHANGERATE": 1.0, "SYSDATECREATED": "2026-03-03T09:15:00", "SYSUNIQUEID": 3},
      {"INVOICENUMBER": "INV2", "TRANSACTIONDATE": null, "INVOICECUSTOMER": null,
       "FINANCIALINCOME": 0.0, "FINANCIALTAX": 1.5, "TAXCODE": "", "CURRENCYCODE": "",
       "EXCHANGERATE": 1.0, "SYSDATECREATED": "2026-03-03T09:15:01", "SYSUNIQUEID": 4},
      {"INVOICENUMBER": "INV1", "TRANSACTIONDATE": "2026-03-12", "INVOICECUSTOMER": "Alpha",
       "FINANCIALINCOME": 10.0, "FINANCIALTAX": 1.5, "TAXCODE": "S15", "CURRENCYCODE": "AUD",
       "EXCHANGERATE": 0.92, "SYSDATECREATED": "2026-03-02T18:30:00", "SYSUNIQUEID": 5}]}})");
    BatchLoader loader(database_, ui_);
    loadBatch(loader, pending_, name);

    EXPECT_EQ(rows(kSales, "INVOICENUMBER,TRANSACTIONDATE,INVOICECUSTOMER,FINANCIALINCOME,"
                           "FINANCIALTAX,TAXCODE,CURRENCYCODE,EXCHANGERATE,SYSDATECREATED,"
                           "SYSUNIQUEID"),
              (QStringList{
                  QStringLiteral("INV1|2026-03-12|Alpha|10|1.5|S15|AUD|0.92|"
                                 "2026-03-02T18:30:00.000|1"),
                  QStringLiteral("INV1|2026-03-12|Alpha|10|<null>|S15|<null>|0.92|"
                                 "2026-03-02T18:30:00.000|2"),
                  QStringLiteral("INV2|2026-03-13||10|<null>||<null>|1|2026-03-03T09:15:00.000|3"),
                  QStringLiteral("INV2|<null>|<null>|0|1.5|||1|2026-03-03T09:15:01.000|4"),
                  QStringLiteral("INV1|2026-03-12|Alpha|10|1.5|S15|AUD|0.92|"
                                 "2026-03-02T18:30:00.000|5")}));
}

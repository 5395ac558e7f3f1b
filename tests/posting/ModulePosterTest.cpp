// Module posting in-process: batches written by the export simulator, loaded into a real
// staging database and posted by the link's ModulePoster through the stand-in driver into
// sandbox company files of every edition.

#include "posting/ModulePoster.h"
#include "ComposeTestSupport.h"
#include "StagingTestSupport.h"
#include "app/RunReport.h"
#include "catalogue/ModuleCatalogue.h"
#include "checks/AlreadyPosted.h"
#include "checks/SupplierIndexes.h"
#include "common/CsvText.h"
#include "common/DateText.h"
#include "common/TextHelpers.h"
#include "intake/BatchFile.h"
#include "intake/BatchLoader.h"
#include "intake/BatchRunRecord.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleSums.h"
#include "journal/TransactionKeys.h"
#include "myob/MYOBConnection.h"
#include "myob/MYOBLink.h"
#include "myob/MYOBQuery.h"
#include "posting/MatchRecorder.h"
#include "posting/PostingDestination.h"
#include "posting/PostingTally.h"
#include "posting/ProgressGrid.h"
#include "reconcile/MatchRules.h"
#include "staging/StagingDatabase.h"
#include "staging/TransactionStatus.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <cmath>
#include <map>
#include <memory>

#include "support/QtPrinters.h"
#include "support/RecordingUserInterface.h"
#include "support/SandboxCompany.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tervano;
using namespace tervano::test;

namespace {

QString s(const char* text) {
    return QString::fromLatin1(text);
}

// The generated batch's cost centres on the demo company file's postable accounts.
const std::vector<std::pair<const char*, const char*>> kAccounts{
    {"ASSY-VAR", "9-1000"},      {"BANK-MAIN", "1-1100"},    {"COGS-AKL", "5-1000"},
    {"COGS-CHC", "5-1000"},      {"CREDITORS", "2-1200"},    {"CUST-DEPOSITS", "2-1200"},
    {"DEBTORS", "1-1300"},       {"DISC-ALLOWED", "9-1000"}, {"FREIGHT-REC", "4-2000"},
    {"GRNI", "2-1200"},          {"JOB-VAR", "9-1000"},      {"OFFICE-EXP", "6-1000"},
    {"PURCH-FREIGHT", "5-2000"}, {"PURCH-SERV", "5-1000"},   {"PURCH-VAR", "9-1000"},
    {"REPAIRS", "6-2000"},       {"SALES-AKL", "4-1000"},    {"SALES-CHC", "4-1000"},
    {"SALES-WEB", "4-1000"},     {"STOCK-ADJ", "9-1000"},    {"STOCK-AKL", "1-1400"},
    {"STOCK-CHC", "1-1400"},     {"UNDEPOSITED", "1-1200"},  {"WIP-ASSY", "1-1400"},
    {"WIP-JOBS", "1-1400"},
};

// The ERP's tax codes on the tax codes each edition's demo file holds.
std::vector<std::pair<const char*, const char*>> taxCodesFor(int edition) {
    switch (edition) {
    case 2:
        return {{"S15", "S"}, {"Z", "Z"}, {"E", "E"}, {"N", "N-T"}};
    case 3:
        return {{"S15", "TAX"}, {"Z", "N-T"}, {"E", "N-T"}, {"N", "N-T"}};
    default:
        return {{"S15", "GST"}, {"Z", "FRE"}, {"E", "FRE"}, {"N", "N-T"}};
    }
}

// What one posting run left in its progress grid: a row and the distinct errors per loaded
// module, in loading order.
struct PostingRun {
    QStringList modules;
    QList<ProgressRow> rows;
    QList<ModuleErrorList> errors;
    bool batchFailed = false;
    PostingTally tally;
    QStringList textNotes; // what the composer changed so that MYOB holds the texts whole

    const ProgressRow& row(int moduleNumber) const {
        return rows.at(modules.indexOf(moduleAt(moduleNumber).tableName()));
    }
    // The transactions the run went through in a module.
    int processed(int moduleNumber) const { return row(moduleNumber).recordsProcessed.value_or(0); }
    // Over the journal modules (neither purchase invoices nor suppliers).
    int journalsProcessed() const {
        int count = 0;
        for (qsizetype i = 0; i < modules.size(); ++i) {
            if (findModule(modules.at(i))->isJournal()) {
                count += rows.at(i).recordsProcessed.value_or(0);
            }
        }
        return count;
    }
    // "table: message" per distinct error of every module.
    QStringList errorLines() const {
        QStringList lines;
        for (qsizetype i = 0; i < modules.size(); ++i) {
            for (const QString& message : errors.at(i).messages()) {
                lines.append(modules.at(i) + QStringLiteral(": ") + message);
            }
        }
        return lines;
    }
};

// A link folder with a staging database and the batch tervano-export writes into its pending
// folder, loaded; each posting run reads what MYOB holds and posts every loaded module with
// the link's ModulePoster, as a run posts a batch after its checks.
class ModulePosting : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        const QString path = folder_.file(StagingDatabase::kFileName);
        writeStagingDatabase(path);
        staging_.open(path);
        pending_ = folder_.file(QStringLiteral("In"));
        ASSERT_TRUE(QDir().mkpath(pending_));
    }

    // Runs tervano-export into the pending folder and loads the batch it wrote.
    void exportAndLoad(QStringList arguments) {
        arguments << s("--out") << pending_ << s("--no-lookups");
        const ProcessResult result =
            runProgram(binPath(QStringLiteral("tervano-export")), arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QStringList batches = QDir(pending_).entryList({s("*.dat")}, QDir::Files);
        ASSERT_EQ(batches.size(), 1);
        BatchLoader loader(staging_, ui_);
        batchFile_ = Batch::inFolder(pending_, batches.first());
        ASSERT_TRUE(loader.loadBatchFile(batchFile_));
        modules_ = loader.loadBatchTables(batchFile_);
        streamRetried_ = loader.streamRetried();
        ASSERT_TRUE(ui_.errors.isEmpty()) << ui_.errors.join(QLatin1Char('\n')).toStdString();
    }

    void exportScenario(const QJsonObject& scenario) {
        const QString file = folder_.file(QStringLiteral("scenario.json"));
        writeBytes(file, QJsonDocument(scenario).toJson());
        exportAndLoad({s("--scenario"), file, s("--batch"), batch_});
    }

    // The generated batch's codes mapped onto an edition's demo accounts and tax codes; made
    // once per edition, since the mapping tables keep their rows.
    const TestMappings& mappingsFor(int edition) {
        std::unique_ptr<TestMappings>& mappings = mappings_[edition];
        if (!mappings) {
            const QString where = folder_.file(QStringLiteral("mapping%1").arg(edition));
            QDir().mkpath(where);
            mappings = std::make_unique<TestMappings>(where);
            mappings->mapAccounts(kAccounts);
            mappings->mapTaxCodes(taxCodesFor(edition));
        }
        return *mappings;
    }

    // One posting run of the staged batch into the company file over a connection of its
    // own: the already-posted lists and supplier indexes read from MYOB first, then each
    // loaded module posted into its grid row; with a run record kept in runRecords.
    PostingRun postBatch(const SandboxCompany& company, int edition,
                         const QString& runRecords = {}) {
        return runBatch(company, edition, [this, &runRecords](MYOBLink& link) {
            return std::make_unique<PostingIntoMYOB>(staging_, link, ui_, RunControl{}, pending_,
                                                     QString(), runRecords, false);
        });
    }
    // The same composed and checked, sent nowhere.
    PostingRun previewBatch(const SandboxCompany& company, int edition) {
        return runBatch(company, edition,
                        [](MYOBLink&) { return std::make_unique<PreviewingRun>(QString()); });
    }
    // The same composed for a reconciliation, its lines handed to recorder.
    PostingRun reconcileBatch(const SandboxCompany& company, int edition, MatchRecorder& recorder) {
        return runBatch(company, edition, [&recorder](MYOBLink&) {
            return std::make_unique<ReconcilingWithExport>(recorder);
        });
    }

    template <typename MakeDestination>
    PostingRun runBatch(const SandboxCompany& company, int edition,
                        const MakeDestination& makeDestination) {
        PostingRun run;
        run.modules = modules_;
        QStringList debugLog;
        MYOBLink link(false, debugLog);
        company.connect(link.connection(), SandboxCompany::kPostingOptions + connectOptions_);
        SupplierIndexes suppliers;
        const DateText dates;
        AlreadyPostedDetection posted(staging_, link.connection(), dates, QDate(), suppliers);
        posted.findEarliestDates(modules_);
        posted.readPostedPurchases();
        posted.readPostedJournals();
        posted.readSupplierIndexes(ui_);
        const auto destination = makeDestination(link);
        JournalComposer composer(
            staging_, link.importQuery(), mappingsFor(edition).codes.resolver(false),
            link.myobEdition(), destination->recordTags(),
            [&posted](const QString& name) { return posted.getSupplierCardId(name); }, dates);
        TransactionStatus status(staging_, dates);
        destination->beginBatch(batchFile_, ui_);
        ModulePoster poster(staging_, link.importQuery(), composer, posted, status, ui_,
                            *destination, run.tally);
        ProgressGrid grid;
        BatchPostingState state;
        state.batchNumber = batch_;
        state.streamRetried = streamRetried_;
        run.errors.resize(modules_.size());
        for (qsizetype i = 0; i < modules_.size(); ++i) {
            grid.appendModule(getModuleCaption(modules_.at(i)), batch_);
            poster.postModule(modules_.at(i), grid.row(static_cast<int>(i)), run.errors[i], state);
        }
        run.rows = grid.rows();
        run.batchFailed = state.batchFailed;
        run.textNotes = composer.textNotes();
        return run;
    }

    TempFolder folder_;
    StagingDatabase staging_;
    RecordingUserInterface ui_;
    QString pending_;
    Batch batchFile_;
    QString batch_ = QStringLiteral("213");
    QString connectOptions_; // the driver's own options, after the link's
    QStringList modules_;
    StreamRead streamRetried_ = StreamRead::FirstAttempt;

private:
    std::map<int, std::unique_ptr<TestMappings>> mappings_;
};

// A service purchase row of 2 March 2026 on PURCH-SERV, taxed S15, without freight.
QJsonObject purchaseRow(const char* number, const char* supplier, const char* supplierNumber,
                        const QString& description, double cost) {
    return QJsonObject{{s("INVOICEBATCHNO"), s(number)},
                       {s("SUPPLIER"), s(supplier)},
                       {s("SUPPLIERINVNO"), s(supplierNumber)},
                       {s("TRANSACTIONDATE"), s("2026-03-02")},
                       {s("LINEDESCRIPTION"), description},
                       {s("DEBITCOSTCENTRECODE"), s("PURCH-SERV")},
                       {s("FINANCIALCOST"), cost},
                       {s("FINANCIALTAX"), cost * 0.15},
                       {s("TAXCODE"), s("S15")},
                       {s("FREIGHTCOST"), 0.0},
                       {s("FREIGHTTAX"), 0.0},
                       {s("FREIGHTTAXCODE"), s("S15")}};
}

int stagedCount(const StagingDatabase& staging, const QString& sql) {
    QSqlQuery query = staging.select(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Every module of a generated batch, posted into a company file of every edition: every line
// passes the parameter check and the driver's validation, every journal balances, and MYOB
// holds one journal entry per source transaction.
TEST_F(ModulePosting, EveryModuleOfAGeneratedBatchPostsIntoEveryEdition) {
    exportAndLoad({s("--generate"), s("--transactions"), s("8"), s("--batch"), batch_});
    ASSERT_EQ(modules_.size(), module::kCount);
    const int purchases = stagedCount(
        staging_,
        QStringLiteral("select count(distinct INVOICEBATCHNO) from FINANCIALPURCHASEINVOICES"));
    const int suppliers = stagedCount(
        staging_, QStringLiteral("select count(distinct SUPPLIER) from FINANCIALSUPPLIERS"));
    ASSERT_GT(purchases, 0);

    for (const int edition : {0, 1, 2, 3}) {
        SCOPED_TRACE(edition);
        SandboxCompany company(folder_.path(), edition);
        company.connect(SandboxCompany::kPostingOptions);
        ASSERT_EQ(company.connection.myobEdition(), edition);
        const int demoSuppliers = company.count(s("select count(*) as A from Suppliers"));

        const PostingRun run = postBatch(company, edition);
        EXPECT_TRUE(run.errorLines().isEmpty())
            << run.errorLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(run.batchFailed);
        for (int number = 0; number < module::kCount; ++number) {
            EXPECT_TRUE(run.row(number).processed);
            EXPECT_GT(run.processed(number), 0) << moduleAt(number).tableName().toStdString();
        }
        EXPECT_EQ(company.count(s("select count(*) as A from GeneralJournals")),
                  run.journalsProcessed());
        const int taxed =
            run.processed(module::kSalesFreight) + run.processed(module::kSalesInvoices);
        EXPECT_EQ(
            company.count(s("select count(*) as A from GeneralJournals where ImportTable = :T"),
                          {{s("T"), edition == 2 ? s("Import_Nominal_Journals")
                                                 : s("Import_General_Journals")}}),
            taxed);
        EXPECT_EQ(company.count(s("select count(*) as A from Purchases")), purchases);
        EXPECT_EQ(company.count(s("select count(*) as A from Suppliers")),
                  demoSuppliers + suppliers);
        // Every journal entry carries its transaction's record tag.
        EXPECT_EQ(company.count(s("select count(*) as A from GeneralJournals where Memo like :M"),
                                {{s("M"), s("% Batch No: 213 [ID_%]")}}),
                  run.journalsProcessed());
    }
}

// Posting the same staged batch again (as a run that finds it exported once more) writes
// nothing more: every journal and purchase is found in MYOB, its staging rows are marked ready
// with "Record exists in MYOB", and the batch counts as failed; supplier cards are updated in
// place.
TEST_F(ModulePosting, ASecondPostingOfTheSameBatchWritesNothingAndMarksEveryTransactionPosted) {
    exportAndLoad({s("--generate"), s("--transactions"), s("8"), s("--batch"), batch_});
    SandboxCompany company(folder_.path(), 0);
    const auto held = [&company] {
        return company.sql(
            s("select (select count(*) from GeneralJournals), (select count(*) from "
              "GeneralJournalLines), (select count(*) from Purchases), (select count(*) from "
              "ServicePurchaseLines), (select count(*) from Suppliers)"));
    };
    const PostingRun first = postBatch(company, 0);
    ASSERT_TRUE(first.errorLines().isEmpty())
        << first.errorLines().join(QLatin1Char('\n')).toStdString();
    const QStringList afterFirst = held();

    const PostingRun second = postBatch(company, 0);
    EXPECT_EQ(held(), afterFirst);
    EXPECT_TRUE(second.batchFailed);
    for (qsizetype i = 0; i < modules_.size(); ++i) {
        const QString& table = modules_.at(i);
        SCOPED_TRACE(table.toStdString());
        const QStringList marks = statusRows(staging_, table);
        ASSERT_FALSE(marks.isEmpty());
        if (moduleNumber(table) == module::kSuppliers) {
            EXPECT_TRUE(second.errors.at(i).messages().isEmpty());
            EXPECT_TRUE(marks.filter(s("Record exists")).isEmpty())
                << marks.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        EXPECT_EQ(second.errors.at(i).messages(), QStringList{status::kRecordExistsInMYOB});
        EXPECT_GT(second.rows.at(i).errorCount, 0);
        for (const QString& mark : marks) {
            EXPECT_TRUE(mark.endsWith(s("|Ready to Send|Record exists in MYOB")))
                << mark.toStdString();
        }
    }
}

// A statement the driver refuses part-way through a transaction: that transaction is rolled
// back whole, its staging rows are marked invalid with the driver's message, the module's grid
// row counts the error, and every other transaction of the module arrives as a clean posting
// gives it.
TEST_F(ModulePosting, ARefusedStatementRollsBackItsTransactionOnly) {
    exportAndLoad({s("--generate"), s("--transactions"), s("3"), s("--modules"),
                   s("FINANCIALCUSTPAYMENT"), s("--batch"), batch_});
    ASSERT_EQ(modules_, QStringList{s("FINANCIALCUSTPAYMENT")});
    const QString entries =
        s("select j.Memo, count(l.GeneralJournalLineID) from GeneralJournals j join "
          "GeneralJournalLines l on l.GeneralJournalID = j.GeneralJournalID "
          "group by j.GeneralJournalID order by j.Memo");

    TempFolder cleanFolder;
    SandboxCompany clean(cleanFolder.path(), 0);
    ASSERT_TRUE(postBatch(clean, 0).errorLines().isEmpty());
    const QStringList cleanEntries = clean.sql(entries);
    ASSERT_EQ(cleanEntries.size(), 3);
    ASSERT_TRUE(statusRows(staging_, modules_.first()).filter(s("Transaction Invalid")).isEmpty());

    // Every transaction has a debit and a credit line: the second insert falls inside the
    // first transaction, after its first line was written.
    SandboxCompany company(folder_.path(), 0);
    company.fault(s("insert"), 2, s("Refused by the test"));
    const PostingRun run = postBatch(company, 0);

    ASSERT_EQ(run.errors.first().messages().size(), 1);
    const QString message = run.errors.first().messages().first();
    EXPECT_TRUE(message.contains(s("Refused by the test"))) << message.toStdString();
    EXPECT_EQ(run.rows.first().errorCount, 1);
    EXPECT_EQ(run.rows.first().lastError, s("Last Error: ") + message);
    EXPECT_EQ(run.rows.first().errorList, message);
    EXPECT_EQ(run.rows.first().recordsProcessed, 3);
    EXPECT_TRUE(run.batchFailed);

    const QStringList marks = statusRows(staging_, modules_.first());
    const QStringList invalid = marks.filter(s("|Transaction Invalid|") + message);
    EXPECT_FALSE(invalid.isEmpty()) << marks.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(marks.filter(s("|Ready to Send|<null>")).size() + invalid.size(), marks.size())
        << marks.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(invalid.size(), marks.size());

    // The two other transactions arrived whole, and nothing of the refused one.
    const QStringList posted = company.sql(entries);
    EXPECT_EQ(posted.size(), 2) << posted.join(QLatin1Char('\n')).toStdString();
    for (const QString& entry : posted) {
        EXPECT_TRUE(cleanEntries.contains(entry)) << entry.toStdString();
    }
}

// A posting run notes its transactions in the run record ahead of their commits, many with
// one sync. A transaction MYOB already held is never among them: a later run of the batch
// would take it for this batch's own commit and not report it. Enough transactions for
// several windows of notes, of a journal module and of purchase invoices; MYOB keeps every
// fifth entry of a first posting.
TEST_F(ModulePosting, TheRunRecordNamesWhatTheRunCommittedAndNothingMYOBAlreadyHeld) {
    struct Case {
        const char* modules;
        int module;
        const char* forget; // what of the first posting MYOB loses
        const char* held;   // what MYOB keeps, one transaction per row
    };
    const Case cases[] = {
        {"FINANCIALSALESINVOICES", module::kSalesInvoices,
         "delete from GeneralJournalLines where GeneralJournalID % 5 <> 0; "
         "delete from GeneralJournals where GeneralJournalID % 5 <> 0;",
         "select Memo from GeneralJournals"},
        {"FINANCIALSUPPLIERS,FINANCIALPURCHASEINVOICES", module::kPurchaseInvoices,
         "delete from ServicePurchaseLines where PurchaseID % 5 <> 0; "
         "delete from Purchases where PurchaseID % 5 <> 0;",
         "select PurchaseNumber from Purchases"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.modules);
        TempFolder where;
        exportAndLoad({s("--generate"), s("--transactions"), s("300"), s("--modules"),
                       s(test.modules), s("--batch"), batch_});
        const QString table = moduleAt(test.module).tableName();
        const bool purchases = test.module == module::kPurchaseInvoices;
        SandboxCompany company(where.path(), 0);
        ASSERT_TRUE(postBatch(company, 0).errorLines().isEmpty());
        company.sql(s(test.forget));
        const QSet<QString> held = [&] {
            QSet<QString> keys;
            for (const QString& value : company.sql(s(test.held))) {
                keys.insert(purchases ? value : getMemoDocumentNumber(value));
            }
            return keys;
        }();
        const QStringList items = [&] {
            if (!purchases) {
                return getTransactionKeys(staging_, table, DateText());
            }
            QStringList invoices;
            QSqlQuery query =
                staging_.select(s("select distinct INVOICEBATCHNO from FINANCIALPURCHASEINVOICES"));
            while (query.next()) {
                invoices.append(query.value(0).toString());
            }
            return invoices;
        }();
        const auto heldBefore = [&](const QString& item) {
            return held.contains(purchases ? padPurchaseNumber(item)
                                           : splitTransactionItem(item).key.trimmed());
        };
        // A purchase MYOB holds is reported once, whatever its rows, as a journal is.
        const int refusals = static_cast<int>(held.size());
        ASSERT_GT(held.size(), items.size() / 8);
        ASSERT_LT(held.size(), items.size());
        ASSERT_GT(items.size(), 128);

        const QString runs = where.file(s("Runs"));
        const QByteArray hash = fileContentHash(batchFile_.path());
        const int entries = company.sqlCount(s(purchases ? "select count(*) from Purchases"
                                                         : "select count(*) from GeneralJournals"));
        const PostingRun second = postBatch(company, 0, runs);
        EXPECT_EQ(second.row(test.module).errorCount, refusals);
        EXPECT_EQ(entries + items.size() - held.size(),
                  company.sqlCount(s(purchases ? "select count(*) from Purchases"
                                               : "select count(*) from GeneralJournals")));

        BatchRunRecord reread(runs, batchFile_.fileName, hash);
        ASSERT_EQ(reread.load(), QString());
        for (const QString& item : items) {
            EXPECT_NE(reread.postedEarlier(table, item), heldBefore(item)) << item.toStdString();
        }
        // Taken up again with the record: what this batch committed counts as its own, what
        // MYOB held before is reported again.
        const PostingRun third = postBatch(company, 0, runs);
        EXPECT_EQ(third.row(test.module).errorCount, refusals);
        EXPECT_EQ(third.errorLines(), QStringList{table + s(": Record exists in MYOB")});
        QDir(pending_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pending_));
    }
}

// One purchase of three rows counts once, whatever becomes of it: sent again, one already in
// MYOB; with a supplier MYOB has no card for, one refused and nothing of it in MYOB. The grid
// row and the run's summary show the tally's counts.
TEST_F(ModulePosting, AThreeRowPurchaseCountsOnceWhateverBecomesOfIt) {
    struct Case {
        const char* name;
        const char* supplier;
        int runs;
        const char* summary; // of the last run: the supplier card is sent each time
        int purchasesInMYOB;
    };
    const Case cases[] = {
        {"sent again", "Harbour Hardware", 2, "1 posted, 1 already in MYOB, 0 refused", 1},
        {"unknown supplier", "Nobody Known Ltd", 1, "1 posted, 0 already in MYOB, 1 refused", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray rows;
        for (const double cost : {10.0, 20.0, 30.0}) {
            rows.append(purchaseRow("7001", c.supplier, "H-1", s("Line"), cost));
        }
        QDir(pending_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pending_));
        exportScenario(QJsonObject{
            {s("tables"),
             QJsonObject{{s("FINANCIALSUPPLIERS"),
                          QJsonArray{QJsonObject{{s("SUPPLIER"), s("Harbour Hardware")},
                                                 {s("CREDITTERM"), s("30 Days")}}}},
                         {s("CREDITTERMS"),
                          QJsonArray{QJsonObject{{s("CREDITTERM"), s("30 Days")},
                                                 {s("TERMDAYS"), 30},
                                                 {s("TERMDAYSFROM"), s("Invoice Date")}}}},
                         {s("FINANCIALPURCHASEINVOICES"), rows}}}});
        TempFolder where;
        SandboxCompany company(where.path(), 0);
        PostingRun run;
        for (int i = 0; i < c.runs; ++i) {
            run = postBatch(company, 0);
        }
        const ModuleTally& purchases = run.tally.modules().last();
        EXPECT_EQ(purchases.taken(), 1);
        EXPECT_EQ(run.row(module::kPurchaseInvoices).recordsProcessed, 1);
        EXPECT_EQ(run.row(module::kPurchaseInvoices).errorCount, 1);
        RunReport report;
        BatchResult result;
        result.number = batch_;
        report.batches.append(result);
        report.tally = run.tally;
        EXPECT_TRUE(report.summaryLines({}).first().endsWith(s(c.summary)))
            << report.summaryLines({}).first().toStdString();
        EXPECT_EQ(company.sqlCount(s("select count(*) from Purchases where PurchaseNumber = "
                                     "'00007001'")),
                  c.purchasesInMYOB);
    }
}

// A supplier with an apostrophe in every kind of value: its card is updated under the card id
// MYOB holds, and both its purchases (one of three lines, one of 101 lines sent as its totals
// line) arrive under its name intact.
TEST_F(ModulePosting, OBrienPlumbingArrivesWithItsNameIntact) {
    const auto purchaseLine = [](const char* number, const char* supplierNumber,
                                 const QString& description, double cost) {
        return purchaseRow(number, "O'Brien Plumbing", supplierNumber, description, cost);
    };
    QJsonArray purchaseRows{
        purchaseLine("INV-55", "O'B-77", s("Plumber's call-out"), 120.0),
        purchaseLine("INV-55", "O'B-77", s("Pipe & fittings, 15mm"), 45.5),
        purchaseLine("INV-55", "O'B-77", s("Disposal"), 10.0),
    };
    for (int i = 0; i < 101; ++i) {
        QJsonObject row =
            purchaseLine("INV-56", "O'B-78", QStringLiteral("Fitting %1").arg(i), 2.0);
        if (i % 2 == 1) { // the totals line is on the first row's account
            row[s("DEBITCOSTCENTRECODE")] = s("REPAIRS");
        }
        purchaseRows.append(row);
    }
    exportScenario(QJsonObject{
        {s("tables"),
         QJsonObject{
             {s("FINANCIALSUPPLIERS"),
              QJsonArray{QJsonObject{{s("SUPPLIER"), s("O'Brien Plumbing")},
                                     {s("PRIMARYCONTACT"), s("Pat O'Brien")},
                                     {s("PHYSICALADDRESS1"), s("3 Pipe Street")},
                                     {s("PHYSICALADDRESS2"), s("Fortitude Valley")},
                                     {s("CREDITTERM"), s("30 Days")}}}},
             {s("CREDITTERMS"), QJsonArray{QJsonObject{{s("CREDITTERM"), s("30 Days")},
                                                       {s("TERMDAYS"), 30},
                                                       {s("TERMDAYSFROM"), s("Invoice Date")}}}},
             {s("FINANCIALPURCHASEINVOICES"), purchaseRows},
         }}});

    SandboxCompany company(folder_.path(), 0);
    company.connect(SandboxCompany::kPostingOptions);
    const PostingRun run = postBatch(company, 0);
    EXPECT_TRUE(run.errorLines().isEmpty())
        << run.errorLines().join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(company.rows(s("select s.Name as A, s.CardIdentification as B, t.BalanceDueDays as C "
                             "from Suppliers s join Terms t on t.TermsID = s.TermsID "
                             "where s.Name = :N"),
                           3, {{s("N"), s("O'Brien Plumbing")}}),
              QStringList{s("O'Brien Plumbing|SUP002|30")});
    EXPECT_EQ(
        company.rows(s("select p.PurchaseNumber as A, s.Name as B, p.SupplierInvoiceNumber as C, "
                       "p.Memo as D from Purchases p join Suppliers s on s.CardRecordID = "
                       "p.CardRecordID order by p.PurchaseNumber"),
                     4),
        QStringList({s("00INV-55|O'Brien Plumbing|O'B-77|O'Brien Plumbing - INV-55"),
                     s("00INV-56|O'Brien Plumbing|O'B-78|INV-56")}));
    EXPECT_EQ(
        company.rows(s("select l.Description as A, l.TaxExclusiveAmount as B from "
                       "ServicePurchaseLines l join Purchases p on p.PurchaseID = l.PurchaseID "
                       "where p.PurchaseNumber = :N order by l.LineNumber"),
                     2, {{s("N"), s("00INV-56")}}),
        QStringList{s("Totals for Purchase Invoice of 100 lines or more|202")});
    EXPECT_EQ(
        company.count(s("select count(*) as A from ServicePurchaseLines l join Purchases p on "
                        "p.PurchaseID = l.PurchaseID where p.PurchaseNumber = :N"),
                      {{s("N"), s("00INV-55")}}),
        3);

    // The tally holds what MYOB took: the long purchase whole on its first row's account.
    const auto cents = [](const QString& amount) { return std::llround(amount.toDouble() * 100); };
    QStringList inCompany;
    for (const QString& row :
         company.rows(s("select a.AccountNumber as A, sum(l.TaxExclusiveAmount) as B, "
                        "sum(l.TaxAmount) as C, sum(l.TaxInclusiveAmount) as D from "
                        "ServicePurchaseLines l join Accounts a on a.AccountID = l.AccountID "
                        "group by a.AccountNumber order by a.AccountNumber"),
                      4)) {
        const QStringList f = row.split(QLatin1Char('|'));
        inCompany << QStringLiteral("%1|%2|%3|%4")
                         .arg(QString(f.at(0)).remove(QLatin1Char('-')))
                         .arg(cents(f.at(1)))
                         .arg(cents(f.at(2)))
                         .arg(cents(f.at(3)));
    }
    QStringList tallied;
    const QMap<QString, PurchaseTotals>& accounts = run.tally.purchaseAccounts();
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
        tallied << QStringLiteral("%1|%2|%3|%4")
                       .arg(it.key())
                       .arg(std::llround(it->exTax * 100))
                       .arg(std::llround(it->tax * 100))
                       .arg(std::llround(it->incTax * 100));
    }
    EXPECT_EQ(tallied, inCompany);
    EXPECT_EQ(inCompany.size(), 1);
}

// Rows lacking the key or the date their transaction is grouped by are marked invalid, each
// with what it lacks, and the module's other transactions post as usual. A batch with only
// one kind of such row shows that each kind is looked for on its own.
TEST_F(ModulePosting, RowsWithoutKeyOrDateAreMarkedAndTheOthersPost) {
    const QString noDate = s("The row has no TRANSACTIONDATE, which its transaction is grouped by");
    const QString noKey = s("The row has no PAYMENTNUMBER, which its transaction is grouped by");
    struct Case {
        const char* name;
        QJsonValue number;
        QJsonValue date;
        QString message;
    };
    const QList<Case> cases{{"no date", s("P5502"), QJsonValue(), noDate},
                            {"blank key", s("  "), s("2026-03-02"), noKey},
                            {"no key and no date", QJsonValue(), QJsonValue(), noKey}};
    for (const Case& lacking : cases) {
        SCOPED_TRACE(lacking.name);
        const auto payment = [](const QJsonValue& number, const QJsonValue& date, double id) {
            return QJsonObject{{s("PAYMENTNUMBER"), number},
                               {s("CUSTOMER"), s("Harbour Foods")},
                               {s("TRANSACTIONDATE"), date},
                               {s("DEBITCOSTCENTRECODE"), s("BANK-MAIN")},
                               {s("CREDITCOSTCENTRECODE"), s("DEBTORS")},
                               {s("FINANCIALVALUE"), 25.0},
                               {s("SYSUNIQUEID"), id}};
        };
        for (const QString& file : QDir(pending_).entryList({s("*.dat")}, QDir::Files)) {
            QFile::remove(QDir(pending_).filePath(file));
        }
        exportScenario(QJsonObject{
            {s("tables"), QJsonObject{{s("FINANCIALCUSTPAYMENT"),
                                       QJsonArray{payment(s("P5501"), s("2026-03-02"), 1),
                                                  payment(lacking.number, lacking.date, 2)}}}}});
        TempFolder companyFolder;
        SandboxCompany company(companyFolder.path(), 0);
        company.connect(SandboxCompany::kPostingOptions);
        const PostingRun run = postBatch(company, 0);

        const QStringList marks = statusRows(staging_, s("FINANCIALCUSTPAYMENT"));
        ASSERT_EQ(marks.size(), 2);
        EXPECT_FALSE(marks.at(0).contains(s("Transaction Invalid"))) << marks.at(0).toStdString();
        EXPECT_EQ(marks.at(1), s("2|Transaction Invalid|") + lacking.message);
        EXPECT_EQ(run.errorLines(), QStringList{s("FINANCIALCUSTPAYMENT: ") + lacking.message});
        EXPECT_EQ(company.sql(s("select count(*) from GeneralJournals")), QStringList{s("1")});
    }
}

// The record tag and the credit terms come from the staged batch itself.
TEST_F(ModulePosting, RecordTagsAndCreditTermsAreReadFromTheStagedBatch) {
    const auto payment = [](const char* date, double id) {
        return QJsonObject{{s("PAYMENTNUMBER"), s("P5501")},
                           {s("CUSTOMER"), s("Harbour Foods")},
                           {s("TRANSACTIONDATE"), s(date)},
                           {s("FINANCIALVALUE"), 25.0},
                           {s("SYSUNIQUEID"), id}};
    };
    exportScenario(QJsonObject{
        {s("tables"),
         QJsonObject{{s("FINANCIALCUSTPAYMENT"),
                      QJsonArray{payment("2026-03-02", 500.0), payment("2026-03-02", 52607.0),
                                 payment("2026-02-27", 7.0)}},
                     {s("CREDITTERMS"),
                      QJsonArray{QJsonObject{{s("CREDITTERM"), s("EOM")},
                                             {s("TERMDAYS"), 20},
                                             {s("TERMDAYSFROM"), s("End of Month")}}}}}}});
    TestMappings mappings(folder_.path());
    MYOBConnection connection;
    MYOBQuery query(connection, QStringLiteral("qryMYOBImport_"));
    const QString table = QStringLiteral("FINANCIALCUSTPAYMENT");
    for (const bool reconcile : {false, true}) {
        SCOPED_TRACE(reconcile);
        JournalComposer composer(staging_, query, mappings.codes.resolver(false), 0,
                                 reconcile ? RecordTags::LeftOut : RecordTags::Written, {});
        composer.openRecordIdSums(table, QStringLiteral("P5501"), QDate(2026, 3, 2));
        EXPECT_EQ(composer.getRecordTag(true), reconcile ? QString() : s("[ID_53107]"));
        EXPECT_EQ(composer.getCreditTerms(s("EOM")), (CreditTerms{5, 20, 0.0}));
        EXPECT_EQ(composer.getCreditTerms(s("30 Days")), (CreditTerms{0, 0, 0.0}));
    }
    JournalComposer composer(staging_, query, mappings.codes.resolver(false), 0,
                             RecordTags::Written, {});
    composer.openRecordIdSums(table, QStringLiteral("P5501"), QDate(2026, 2, 27));
    EXPECT_EQ(composer.getRecordTag(true), s("[ID_7]"));
    EXPECT_FALSE(composer.getRecordTag(false).isEmpty());
}

namespace {

QJsonObject purchaseRow(const QString& number, const QString& supplier) {
    return QJsonObject{{s("INVOICEBATCHNO"), number},
                       {s("SUPPLIER"), supplier},
                       {s("SUPPLIERINVNO"), s("A-1")},
                       {s("TRANSACTIONDATE"), s("2026-03-02")},
                       {s("LINEDESCRIPTION"), s("Paper")},
                       {s("DEBITCOSTCENTRECODE"), s("PURCH-SERV")},
                       {s("FINANCIALCOST"), 10.0},
                       {s("FINANCIALTAX"), 1.5},
                       {s("TAXCODE"), s("S15")},
                       {s("FREIGHTCOST"), 0.0},
                       {s("FREIGHTTAX"), 0.0},
                       {s("FREIGHTTAXCODE"), s("S15")}};
}

QJsonObject customerPayment(const QString& customer) {
    return QJsonObject{{s("PAYMENTNUMBER"), s("P5501")},
                       {s("CUSTOMER"), customer},
                       {s("TRANSACTIONDATE"), s("2026-03-02")},
                       {s("DEBITCOSTCENTRECODE"), s("BANK-MAIN")},
                       {s("CREDITCOSTCENTRECODE"), s("DEBTORS")},
                       {s("FINANCIALVALUE"), 25.0},
                       {s("SYSUNIQUEID"), 7.0}};
}

QString stagedText(const StagingDatabase& staging, const QString& sql) {
    QSqlQuery query = staging.select(sql);
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace

// A value longer than MYOB holds would be refused or cut by MYOB, and a cut purchase number
// is never found again: the link refuses such a purchase itself, before anything is sent, with
// a message that names the field, its limit and the value, whichever way the driver treats
// long text. One at the limit posts whole.
TEST_F(ModulePosting, APurchaseNumberLongerThanMYOBHoldsIsRefusedBeforeAnythingIsSent) {
    exportScenario(QJsonObject{
        {s("tables"), QJsonObject{{s("FINANCIALPURCHASEINVOICES"),
                                   QJsonArray{purchaseRow(s("PO-12345"), s("Acme Supplies")),
                                              purchaseRow(s("PO-123456"), s("Acme Supplies"))}}}}});
    const QString refused = s("FINANCIALPURCHASEINVOICES: Purchase No. \"PO-123456\" is longer "
                              "than the 8 characters MYOB holds; shorten it in the ERP and send "
                              "it again");
    for (const char* options : {"", "TEXT_TOO_LONG=CUT;"}) {
        SCOPED_TRACE(options);
        connectOptions_ = s(options);
        TempFolder where;
        SandboxCompany company(where.path(), 0);
        EXPECT_EQ(previewBatch(company, 0).errorLines(), QStringList{refused});
        EXPECT_EQ(company.sql(s("select count(*) from Purchases")), QStringList{s("0")});

        const PostingRun run = postBatch(company, 0);
        EXPECT_EQ(run.errorLines(), QStringList{refused});
        EXPECT_EQ(run.tally.refused().size(), 1);
        EXPECT_EQ(company.sql(s("select PurchaseNumber from Purchases")),
                  QStringList{s("PO-12345")});
        const QStringList marks = statusRows(staging_, s("FINANCIALPURCHASEINVOICES"));
        EXPECT_EQ(marks.filter(s("|Transaction Invalid|Purchase No. \"PO-123456\"")).size(), 1)
            << marks.join(QLatin1Char('\n')).toStdString();
    }
}

// A NUL inside a name reaches MYOB as a blank: the memo keeps its record tag and the card its
// whole name, so the same batch posted again is found in MYOB and adds nothing.
TEST_F(ModulePosting, ANulInANameNeverCutsAMemoOrACard) {
    const QString nul = QString(QChar(u'\0'));
    exportScenario(QJsonObject{
        {s("tables"),
         QJsonObject{{s("FINANCIALCUSTPAYMENT"),
                      QJsonArray{customerPayment(s("Harbour") + nul + s("Foods"))}},
                     {s("FINANCIALSUPPLIERS"),
                      QJsonArray{QJsonObject{{s("SUPPLIER"), s("Kauri") + nul + s("Timber")}}}},
                     {s("FINANCIALPURCHASEINVOICES"),
                      QJsonArray{purchaseRow(s("PO-1"), s("Kauri") + nul + s("Timber"))}}}}});
    ASSERT_EQ(stagedText(staging_, s("select CUSTOMER from FINANCIALCUSTPAYMENT")),
              s("Harbour") + nul + s("Foods"));
    SandboxCompany company(folder_.path(), 0);
    const PostingRun first = postBatch(company, 0);
    EXPECT_TRUE(first.errorLines().isEmpty())
        << first.errorLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(company.sql(s("select Memo from GeneralJournals")),
              QStringList{s("Payment No: P5501 (Harbour Foods) Payment Batch No: 213 [ID_7]")});
    EXPECT_EQ(company.sql(s("select s.Name from Purchases p join Suppliers s on s.CardRecordID = "
                            "p.CardRecordID")),
              QStringList{s("Kauri Timber")});

    const QString held = s("select (select count(*) from GeneralJournals), (select count(*) from "
                           "Purchases), (select count(*) from Suppliers)");
    const QStringList afterFirst = company.sql(held);
    const PostingRun second = postBatch(company, 0);
    EXPECT_EQ(second.errorLines(),
              (QStringList{s("FINANCIALCUSTPAYMENT: Record exists in MYOB"),
                           s("FINANCIALPURCHASEINVOICES: Record exists in MYOB")}));
    EXPECT_EQ(company.sql(held), afterFirst);
}

// Long batch numbers and names can take a memo past the 255 characters MYOB holds. The name
// gives way, never the document number, the batch number or the record tag: the report has
// the full text, reconciliation finds the entry, and the same transaction sent again under
// another batch number is found in MYOB.
TEST_F(ModulePosting, AMemoPastMYOBsLimitLosesTheEndOfItsNameAndIsFoundAgain) {
    const QString name = s("Harbour Foods Wholesale and Catering Supplies Ltd");
    const QJsonObject scenario{
        {s("tables"), QJsonObject{{s("FINANCIALCUSTPAYMENT"), QJsonArray{customerPayment(name)}}}}};
    batch_ = QString(170, QLatin1Char('7'));
    exportScenario(scenario);
    SandboxCompany company(folder_.path(), 0);
    const PostingRun run = postBatch(company, 0);
    ASSERT_TRUE(run.errorLines().isEmpty())
        << run.errorLines().join(QLatin1Char('\n')).toStdString();
    const QStringList memos = company.sql(s("select Memo from GeneralJournals"));
    ASSERT_EQ(memos.size(), 1);
    const QString memo = memos.first();
    EXPECT_EQ(memo.size(), 255);
    EXPECT_TRUE(memo.startsWith(s("Payment No: P5501 (Harbour Foods"))) << memo.toStdString();
    EXPECT_TRUE(memo.endsWith(s(") Payment Batch No: ") + batch_ + s(" [ID_7]")))
        << memo.toStdString();
    ASSERT_EQ(run.textNotes.size(), 1);
    EXPECT_TRUE(run.textNotes.first().contains(s("Payment No: P5501 (") + name +
                                               s(") Payment Batch No: ") + batch_ + s(" [ID_7]")))
        << run.textNotes.first().toStdString();

    MatchRecorder recorder(ReconcileKind::Journals);
    reconcileBatch(company, 0, recorder);
    const QStringList matchLines = recorder.matchLines();
    ASSERT_EQ(matchLines.size(), 3); // the header, a debit and a credit line
    for (const QString& line : matchLines.mid(1)) {
        EXPECT_TRUE(matchLineFound(ReconcileKind::Journals, splitCsvLine(line),
                                   {s("GJ000001"), s("2/03/2026"), memo}, 3))
            << line.toStdString();
    }

    for (const QString& file : QDir(pending_).entryList({s("*.dat")}, QDir::Files)) {
        QFile::remove(QDir(pending_).filePath(file));
    }
    batch_ = QString(170, QLatin1Char('8'));
    exportScenario(scenario);
    EXPECT_EQ(postBatch(company, 0).errorLines(),
              QStringList{s("FINANCIALCUSTPAYMENT: Record exists in MYOB")});
    EXPECT_EQ(company.sql(s("select count(*) from GeneralJournals")), QStringList{s("1")});
}

// MYOB stores a character outside code page 1252 as "?". The link sends the name in that form
// and looks it up in that form, so the supplier MYOB holds is found again: its card is updated
// in place and its purchase is recognised as posted.
TEST_F(ModulePosting, ASupplierNameWithAMacronIsFoundAgainAndCardedOnce) {
    exportScenario(QJsonObject{
        {s("tables"), QJsonObject{{s("FINANCIALSUPPLIERS"),
                                   QJsonArray{QJsonObject{{s("SUPPLIER"), s("Tamaki Timber")}}}},
                                  {s("FINANCIALPURCHASEINVOICES"),
                                   QJsonArray{purchaseRow(s("PO-7"), s("Tamaki Timber"))}}}}});
    // Batch files are in code page 1252; a macron reaches the staging tables otherwise.
    const QString macron = QString::fromUtf8("T\u0101maki Timber");
    for (const char* table : {"FINANCIALSUPPLIERS", "FINANCIALPURCHASEINVOICES"}) {
        staging_.execute(s("update ") + s(table) + s(" set SUPPLIER = :S"), {{s("S"), macron}});
    }
    ASSERT_EQ(stagedText(staging_, s("select SUPPLIER from FINANCIALPURCHASEINVOICES")), macron);

    SandboxCompany company(folder_.path(), 0);
    company.connect(SandboxCompany::kPostingOptions);
    const int suppliersBefore = company.count(s("select count(*) as A from Suppliers"));
    const PostingRun first = postBatch(company, 0);
    EXPECT_TRUE(first.errorLines().isEmpty())
        << first.errorLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(first.textNotes.join(QLatin1Char('\n'))
                    .contains(s("\"") + macron + s("\" became \"T?maki Timber\"")))
        << first.textNotes.join(QLatin1Char('\n')).toStdString();

    const PostingRun second = postBatch(company, 0);
    EXPECT_EQ(second.errorLines(),
              QStringList{s("FINANCIALPURCHASEINVOICES: Record exists in MYOB")});
    EXPECT_EQ(company.count(s("select count(*) as A from Suppliers")), suppliersBefore + 1);
    EXPECT_EQ(company.sql(s("select s.Name from Purchases p join Suppliers s on s.CardRecordID = "
                            "p.CardRecordID")),
              QStringList{s("T?maki Timber")});
}

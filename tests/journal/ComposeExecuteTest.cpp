/*
 * Drives whole batches end to end: an export program writes a batch into a pending folder, the
 * batch loader stages it, and a posting loop composes each staged row into a shared import query.
 * The loop checks each row for null parameters and executes it against a demo company file created
 * for each edition. SandboxLink owns the company file, its driver connection and the import query
 * the composer fills, while the ComposeExecute fixture owns the staging database and runs the
 * loop. Summed modules post one MYOB transaction per listed transaction item, debit rows before
 * credit rows. Purchase invoices gather consecutive rows of one invoice batch number and are sent
 * when the number changes, after which the tests count what the company file holds.
 */
#include "ComposeTestSupport.h"
#include "staging/BatchFile.h"

#include "StagingTestSupport.h"
#include "catalogue/ModuleCatalogue.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "journal/ImportChecks.h"
#include "journal/JournalComposer.h"
#include "journal/ModuleSums.h"
#include "myob/MYOBConnection.h"
#include "myob/MYOBQuery.h"
#include "staging/BatchLoader.h"
#include "staging/StagingDatabase.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include "support/QtPrinters.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace tervano;
using namespace tervano::test;

namespace {

// Converts a Latin-1 literal to QString; literals handed to Qt in this file go through it.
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
    // Edition 3's demo file is given no zero-rated or exempt code here, so Z and E both fall to
    // N-T; editions 0 and 1, and any other number, share the default list.
    switch (edition) {
    case 2:
        return {{"S15", "S"}, {"Z", "Z"}, {"E", "E"}, {"N", "N-T"}};
    case 3:
        return {{"S15", "TAX"}, {"Z", "N-T"}, {"E", "N-T"}, {"N", "N-T"}};
    default:
        return {{"S15", "GST"}, {"Z", "FRE"}, {"E", "FRE"}, {"N", "N-T"}};
    }
}

// Tally of one posting run: how many source transactions committed for each staging table, and one
// text per transaction that failed.
struct PostingOutcome {
    QHash<QString, int> committed; // per staging table: journals, purchases or suppliers
    QStringList errors;

    // Adds up only the counts of tables whose module is a journal module, so purchase invoices and
    // supplier cards are left out; a key FindModule does not know is skipped rather than
    // dereferenced.
    int journals() const {
        int count = 0;
        for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
            const ModuleInfo* module = FindModule(it.key());
            if (module && module->isJournal()) {
                count += it.value();
            }
        }
        return count;
    }
};

// A company file of one edition made by myob-sandbox, connected as the link connects.
class SandboxLink {
public:
    // The constructor uses EXPECT rather than ASSERT, so a failed creation or connection is
    // reported but construction still finishes, and later selects then fail on their own.
    SandboxLink(const QString& folder, int edition)
        : file_(folder + QStringLiteral("/edition%1.myo").arg(edition)) {
        const ProcessResult made =
            runProgram(binPath(QStringLiteral("myob-sandbox")),
                       {s("create"), file_, s("--edition"), QString::number(edition), s("--demo")});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        QString error;
        // The connection string asks for read-write access, for duplicates to be updated, for
        // cards to be identified by card id, and for no prompts or warnings, so posting can run
        // without a user.
        const bool connected = connection.Connect(
            QStringLiteral("DRIVER=") + QStringLiteral(ODBCMYOB_DRIVER_PATH) +
                QStringLiteral(";DATABASE=") + file_ +
                QStringLiteral(";TYPE=MYOB; UID=Administrator; PWD=;ACCESS_TYPE=READ_WRITE;"
                               "INSERT_TYPE=UPDATE_DUPLICATES;IDENTIFY_BY=CARD_ID;"
                               "SUPPRESS_WARNINGS=True;DRIVER_COMPLETION=DRIVER_NOPROMPT;"),
            error);
        EXPECT_TRUE(connected) << error.toStdString();
    }

    // The rows of a select through the driver: its columns A, B, ... up to the given
    // number, joined by "|".
    QStringList rows(const char* sql, int columns, const QVariantMap& parameters = {}) {
        // Each selected column must be aliased A, B, C and so on, because fields are read back by
        // those letters; with two columns each row comes back as its name and card id joined by a
        // bar.
        MYOBQuery select(connection, QStringLiteral("select"));
        select.setSQL({s(sql)});
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
            select.SetParam(it.key(), it.value());
        }
        select.Open();
        QStringList result;
        while (select.Next()) {
            QStringList fields;
            for (int column = 0; column < columns; ++column) {
                fields.append(select.FieldValue(QChar(u'A' + column)).toString());
            }
            result.append(fields.join(QLatin1Char('|')));
        }
        return result;
    }
    // Reads the first column of the first row as a number; an empty result gives -1, which no
    // count(*) returns, so a failed select shows up as a mismatch rather than as zero.
    int count(const char* sql, const QVariantMap& parameters = {}) {
        const QStringList result = rows(sql, 1, parameters);
        return result.isEmpty() ? -1 : result.first().toInt();
    }

    // The composer writes each statement and its parameters into importQuery, and the fixture's
    // execute runs it on this same connection, so one open transaction covers every line of one
    // source transaction.
    MYOBConnection connection;
    MYOBQuery importQuery{connection, QStringLiteral("qryMYOBImport_")};

private:
    QString file_;
};

// A link folder with a staging database, the batches tervano-export writes into its pending
// folder, and a small posting loop that composes every row of a loaded batch, checks it and
// executes it, one MYOB transaction per source transaction as the run does.
class ComposeExecute : public ::testing::Test {
protected:
    // The staging database file is written before it is opened, and the pending In folder must
    // exist before the export program is told to write there.
    void SetUp() override {
        ensureCoreApplication();
        const QString path = folder.file(StagingDatabase::FileName);
        writeStagingDatabase(path);
        staging.open(path);
        pending = folder.file(QStringLiteral("In"));
        ASSERT_TRUE(QDir().mkpath(pending));
    }

    // Runs tervano-export into the pending folder and loads the batch it wrote.
    void exportAndLoad(QStringList arguments) {
        // The output folder and --no-lookups are appended after the caller's arguments; the folder
        // must then hold exactly one .dat batch, so each test exports only once.
        arguments << s("--out") << pending << s("--no-lookups");
        const ProcessResult result =
            runProgram(binPath(QStringLiteral("tervano-export")), arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QStringList batches = QDir(pending).entryList({s("*.dat")}, QDir::Files);
        ASSERT_EQ(batches.size(), 1);
        BatchLoader loader(staging, ui);
        const Batch batchFile = Batch::InFolder(pending, batches.first());
        ASSERT_TRUE(loader.LoadBatchFile(batchFile));
        // The loaded table names drive postBatch's loop, and the loader's stream-retried count is
        // passed to every composed line, where it changes which currency values are sent.
        modules = loader.LoadBatchTables(batchFile);
        streamRetried = loader.StreamRetried();
        // Any error the loader reported through the recording interface fails the test here,
        // before any posting starts.
        ASSERT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    }

    void exportScenario(const QJsonObject& scenario) {
        // The scenario is written as JSON into the temporary folder and handed over by path,
        // together with the fixture's batch number.
        const QString file = folder.file(QStringLiteral("scenario.json"));
        writeBytes(file, QJsonDocument(scenario).toJson());
        exportAndLoad({s("--scenario"), file, s("--batch"), batch});
    }

    // The supplier card index as the run fills it: MYOB's cards by name, then every staged
    // supplier MYOB does not hold as "*None".
    QHash<QString, QString> supplierIndex(SandboxLink& link) {
        // Card ids come from MYOB first; keys are lower-cased, and the composer's lookup
        // lower-cases too, so names match whatever their case.
        QHash<QString, QString> index;
        for (const QString& row :
             link.rows("select Name as A, CardIdentification as B from Suppliers", 2)) {
            // Splits at the last bar because the card id is the final column; a name that itself
            // contains a bar keeps it.
            const qsizetype bar = row.lastIndexOf(QLatin1Char('|'));
            index.insert(row.left(bar).toLower(), row.mid(bar + 1));
        }
        QSqlQuery staged =
            staging.select(QStringLiteral("select SUPPLIER from FINANCIALSUPPLIERS"));
        while (staged.next()) {
            const QString name = staged.value(0).toString().toLower();
            // Staged suppliers MYOB already holds keep their MYOB card id; only the rest are given
            // *None.
            if (!index.contains(name)) {
                index.insert(name, QStringLiteral("*None"));
            }
        }
        return index;
    }

    PostingOutcome postBatch(SandboxLink& link, int edition) {
        // Each edition gets its own mapping folder, so the four company files in one test never
        // share account or tax mappings.
        TestMappings mappings(folder.file(QStringLiteral("mapping%1").arg(edition)));
        QDir().mkpath(folder.file(QStringLiteral("mapping%1").arg(edition)));
        mappings.mapAccounts(kAccounts);
        mappings.mapTaxCodes(taxCodesFor(edition));
        const QHash<QString, QString> index = supplierIndex(link);
        // The composer reads staging rows, writes into the link's import query, resolves codes
        // through the mappings and uses the edition the driver reports, with reconcile off so
        // record tags are written. Supplier names resolve through the index built above, and a
        // name found in neither MYOB nor staging gives an empty string.
        JournalComposer composer(
            staging, link.importQuery, mappings.codes.resolver(false),
            link.connection.MYOBEdition(), false,
            [&index](const QString& name) { return index.value(name.toLower()); });
        PostingOutcome outcome;
        // Tables are posted in the order the loader returned them; purchase invoices take their
        // own grouping path, other known modules are summed, and a table for which ModuleNumber
        // gives a negative number is skipped.
        for (const QString& table : modules) {
            if (ModuleNumber(table) == module::PurchaseInvoices) {
                postPurchases(link, composer, table, outcome);
            } else if (ModuleNumber(table) >= 0) {
                postSummed(link, composer, table, outcome);
            }
        }
        return outcome;
    }

    // The null check runs before the driver sees the statement, so a line with a null parameter
    // throws LinkError here and the caller rolls back instead of executing it.
    void execute(SandboxLink& link) {
        CheckNullParameters(link.importQuery);
        link.importQuery.ExecSQL();
    }

    void postSummed(SandboxLink& link, JournalComposer& composer, const QString& table,
                    PostingOutcome& outcome) {
        // Supplier cards are listed without a transaction date, so their items carry a null date
        // and no record-id sums are opened for them.
        const ModuleInfo& module = *FindModule(table);
        const bool suppliers = module.number == module::Suppliers;
        QStringList items;
        {
            // The list query lives in its own scope, so it is destroyed before the per-item
            // queries run.
            const StagingSelect list = sums::TransactionListStatement(table);
            QSqlQuery rows = staging.select(list.text(), list.parameters);
            while (rows.next()) {
                AddTransactionItem(
                    items,
                    TransactionItemForRow(module, rows.value(module.keyFieldName()),
                                          suppliers ? QVariant()
                                                    : rows.value(QStringLiteral("TRANSACTIONDATE")),
                                          QDate::currentDate(), dates));
            }
        }
        // Each item splits back into its key and date text, and the date is parsed with the same
        // DateText that formatted it.
        for (const QString& item : items) {
            const TransactionKey key = SplitTransactionItem(item);
            const QDate date = dates.parse(key.dateText);
            try {
                if (!suppliers) {
                    // Record-id sums are opened before the transaction begins, so a failure here
                    // is caught with nothing to roll back; the InTransaction check in the handler
                    // covers that case.
                    composer.OpenRecordIdSums(table, key.key, date);
                }
                link.connection.BeginTrans();
                // Debit rows are composed and executed before credit rows, each side as its own
                // sums statement; suppliers have only the one statement, read as the debit side.
                QList<StagingSelect> statements{sums::DebitSumsStatement(table, key.key, date)};
                if (!suppliers) {
                    statements.append(sums::CreditSumsStatement(table, key.key, date));
                }
                for (qsizetype side = 0; side < statements.size(); ++side) {
                    QSqlQuery rows =
                        staging.select(statements.at(side).text(), statements.at(side).parameters);
                    while (rows.next()) {
                        // Every summed row becomes one executed statement, so an item with two
                        // debit rows and one credit row sends three inserts inside one MYOB
                        // transaction.
                        composer.ComposeImportLine(
                            rows.record(), side == 0 ? JournalSide::Debit : JournalSide::Credit,
                            batch, table, streamRetried);
                        execute(link);
                    }
                }
                // The commit comes only after every line of the item succeeded, and only then is
                // the table's count raised.
                link.connection.CommitTrans();
                ++outcome.committed[table];
            } catch (const LinkError& error) {
                outcome.errors.append(table + QLatin1Char(' ') + item + QStringLiteral(": ") +
                                      error.message());
                if (link.connection.InTransaction()) {
                    link.connection.RollbackTrans();
                }
            }
        }
    }

    void postPurchases(SandboxLink& link, JournalComposer& composer, const QString& table,
                       PostingOutcome& outcome) {
        // All rows are copied out first, so the list query is destroyed before any purchase
        // statement is composed or run.
        QList<QSqlRecord> records;
        {
            const StagingSelect list = sums::TransactionListStatement(table);
            QSqlQuery rows = staging.select(list.text(), list.parameters);
            while (rows.next()) {
                records.append(rows.record());
            }
        }
        // Sends the purchase gathered so far inside its own transaction; FinishPurchase returns
        // false when nothing is pending, and then nothing is executed.
        auto finish = [&](const QString& number) {
            try {
                link.connection.BeginTrans();
                if (composer.FinishPurchase()) {
                    execute(link);
                }
                link.connection.CommitTrans();
                ++outcome.committed[table];
            } catch (const LinkError& error) {
                outcome.errors.append(table + QLatin1Char(' ') + number + QStringLiteral(": ") +
                                      error.message());
                // DiscardPurchase drops the failed invoice's gathered lines so they are not
                // carried into the next invoice.
                composer.DiscardPurchase();
                if (link.connection.InTransaction()) {
                    link.connection.RollbackTrans();
                }
            }
        };
        QString previous;
        for (const QSqlRecord& record : records) {
            const QString number = record.value(QStringLiteral("INVOICEBATCHNO")).toString();
            // Rows of one invoice batch number must be adjacent in the list order, since a change
            // of number finishes the previous invoice before the new row is composed. For numbers
            // A, A, B the first finish runs on the third row and the second after the loop.
            if (!previous.isEmpty() && number != previous) {
                finish(previous);
            }
            composer.ComposeImportLine(record, JournalSide::Debit, batch, table, streamRetried);
            previous = number;
        }
        // The last invoice is finished after the loop; with no rows at all, previous stays empty
        // and nothing is sent.
        if (!previous.isEmpty()) {
            finish(previous);
        }
    }

    TempFolder folder;
    StagingDatabase staging;
    RecordingUserInterface ui;
    QString pending;
    // The batch number given to every export; the journal memos are expected to contain "Batch No:
    // 213".
    QString batch = QStringLiteral("213");
    QStringList modules;
    // Set by exportAndLoad from the loader and passed to every composed line.
    int streamRetried = 0;
    DateText dates;
};

// Returns the first column of the first row, or -1 when the select yields no row.
int stagedCount(const StagingDatabase& staging, const QString& sql) {
    QSqlQuery query = staging.select(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Every module of a generated batch, composed and executed against a company file of every
// edition: every line passes the parameter check and the driver's validation, every journal
// balances, and MYOB holds one journal entry per source transaction.
TEST_F(ComposeExecute, EveryModuleOfAGeneratedBatchPostsIntoEveryEdition) {
    // Eight generated transactions are expected to produce a table for every module, so each
    // module's path is run in every edition.
    exportAndLoad({s("--generate"), s("--transactions"), s("8"), s("--batch"), batch});
    ASSERT_EQ(modules.size(), module::Count);
    const int purchases = stagedCount(
        staging,
        QStringLiteral("select count(distinct INVOICEBATCHNO) from FINANCIALPURCHASEINVOICES"));
    // Every distinct staged supplier is expected to be new to the demo file, so the Suppliers
    // count must grow by exactly this number.
    const int suppliers = stagedCount(
        staging, QStringLiteral("select count(distinct SUPPLIER) from FINANCIALSUPPLIERS"));
    ASSERT_GT(purchases, 0);

    // Each edition gets a fresh company file named by its edition in the same folder, so one
    // edition's postings cannot reach another's counts.
    for (const int edition : {0, 1, 2, 3}) {
        SCOPED_TRACE(edition);
        SandboxLink link(folder.path(), edition);
        ASSERT_EQ(link.connection.MYOBEdition(), edition);
        const int demoSuppliers = link.count("select count(*) as A from Suppliers");

        const PostingOutcome outcome = postBatch(link, edition);
        EXPECT_TRUE(outcome.errors.isEmpty())
            << outcome.errors.join(QLatin1Char('\n')).toStdString();
        for (int number = 0; number < module::Count; ++number) {
            EXPECT_GT(outcome.committed.value(ModuleAt(number).tableName()), 0)
                << ModuleAt(number).tableName().toStdString();
        }
        // Each committed journal transaction is one GeneralJournals entry, however many lines it
        // sent.
        EXPECT_EQ(link.count("select count(*) as A from GeneralJournals"), outcome.journals());
        // Only sales freight and sales invoices are expected under the taxed journal import table,
        // Import_Nominal_Journals in edition 2 and Import_General_Journals elsewhere, so entries
        // from every other journal module must carry a different import table.
        const int taxed = outcome.committed.value(ModuleAt(module::SalesFreight).tableName()) +
                          outcome.committed.value(ModuleAt(module::SalesInvoices).tableName());
        EXPECT_EQ(link.count("select count(*) as A from GeneralJournals where ImportTable = :T",
                             {{s("T"), edition == 2 ? s("Import_Nominal_Journals")
                                                    : s("Import_General_Journals")}}),
                  taxed);
        EXPECT_EQ(link.count("select count(*) as A from Purchases"), purchases);
        EXPECT_EQ(link.count("select count(*) as A from Suppliers"), demoSuppliers + suppliers);
        // Every journal entry carries its transaction's record tag.
        EXPECT_EQ(link.count("select count(*) as A from GeneralJournals where Memo like :M",
                             {{s("M"), s("% Batch No: 213 [ID_%]")}}),
                  outcome.journals());
    }
}

// A supplier with an apostrophe in every kind of value: its card is updated under the card id
// MYOB holds, and both its purchases (one of three lines, one of 101 lines sent as its totals
// line) arrive under its name intact.
TEST_F(ComposeExecute, OBrienPlumbingArrivesWithItsNameIntact) {
    // Builds one purchase-invoice row for the supplier with an apostrophe, with tax at 15% of cost
    // and no freight.
    const auto purchaseLine = [](const char* number, const char* supplierNumber,
                                 const QString& description, double cost) {
        return QJsonObject{{s("INVOICEBATCHNO"), s(number)},
                           {s("SUPPLIER"), s("O'Brien Plumbing")},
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
    };
    QJsonArray purchaseRows{
        purchaseLine("INV-55", "O'B-77", s("Plumber's call-out"), 120.0),
        purchaseLine("INV-55", "O'B-77", s("Pipe & fittings, 15mm"), 45.5),
        purchaseLine("INV-55", "O'B-77", s("Disposal"), 10.0),
    };
    // 101 lines crosses the hundred-line limit, so INV-56 is sent as a single totals line of 101 ×
    // 2.0 = 202.
    for (int i = 0; i < 101; ++i) {
        purchaseRows.append(
            purchaseLine("INV-56", "O'B-78", QStringLiteral("Fitting %1").arg(i), 2.0));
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

    // Only the default edition is posted; the supplier is expected to keep card id SUP002 in the
    // demo file and come out with the 30-day term.
    SandboxLink link(folder.path(), 0);
    const PostingOutcome outcome = postBatch(link, 0);
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(link.rows("select s.Name as A, s.CardIdentification as B, t.BalanceDueDays as C "
                        "from Suppliers s join Terms t on t.TermsID = s.TermsID "
                        "where s.Name = :N",
                        3, {{s("N"), s("O'Brien Plumbing")}}),
              QStringList{s("O'Brien Plumbing|SUP002|30")});
    // Purchase numbers come back with a 00 prefix; INV-55 keeps a memo of supplier and number,
    // while the totals-line purchase INV-56 has only its number.
    EXPECT_EQ(link.rows("select p.PurchaseNumber as A, s.Name as B, p.SupplierInvoiceNumber as C, "
                        "p.Memo as D from Purchases p join Suppliers s on s.CardRecordID = "
                        "p.CardRecordID order by p.PurchaseNumber",
                        4),
              QStringList({s("00INV-55|O'Brien Plumbing|O'B-77|O'Brien Plumbing - INV-55"),
                           s("00INV-56|O'Brien Plumbing|O'B-78|INV-56")}));
    // The 101 staged lines arrive as one service line with the fixed totals description and the
    // summed tax-exclusive amount.
    EXPECT_EQ(link.rows("select l.Description as A, l.TaxExclusiveAmount as B from "
                        "ServicePurchaseLines l join Purchases p on p.PurchaseID = l.PurchaseID "
                        "where p.PurchaseNumber = :N order by l.LineNumber",
                        2, {{s("N"), s("00INV-56")}}),
              QStringList{s("Totals for Purchase Invoice of 100 lines or more|202")});
    EXPECT_EQ(link.count("select count(*) as A from ServicePurchaseLines l join Purchases p on "
                         "p.PurchaseID = l.PurchaseID where p.PurchaseNumber = :N",
                         {{s("N"), s("00INV-55")}}),
              3);
}

// The record tag and the credit terms come from the staged batch itself.
TEST_F(ComposeExecute, RecordTagsAndCreditTermsAreReadFromTheStagedBatch) {
    // Builds one row of payment P5501 with the given date and unique id; two rows share 2026-03-02
    // and one is on 2026-02-27.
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
    // The connection is never opened and nothing is executed: this test only reads the tags and
    // terms the composer takes from staging.
    TestMappings mappings(folder.path());
    MYOBConnection connection;
    MYOBQuery query(connection, QStringLiteral("qryMYOBImport_"));
    const QString table = QStringLiteral("FINANCIALCUSTPAYMENT");
    for (const bool reconcile : {false, true}) {
        SCOPED_TRACE(reconcile);
        // The supplier lookup is empty because no purchase or supplier row is composed here.
        JournalComposer composer(staging, query, mappings.codes.resolver(false), 0, reconcile, {});
        composer.OpenRecordIdSums(table, QStringLiteral("P5501"), QDate(2026, 3, 2));
        // The tag sums the unique ids of the payment's rows on that date, 500 + 52607 = 53107,
        // giving [ID_53107]; with reconcile on, the tag is left out and comes back empty.
        EXPECT_EQ(composer.GetRecordTag(true), reconcile ? QString() : s("[ID_53107]"));
        // The EOM term's 20 staged days are expected back as the middle value; a term absent from
        // the staged CREDITTERMS gives all zeros.
        EXPECT_EQ(composer.GetCreditTerms(s("EOM")), (CreditTerms{5, 20, 0.0}));
        EXPECT_EQ(composer.GetCreditTerms(s("30 Days")), (CreditTerms{0, 0, 0.0}));
    }
    JournalComposer composer(staging, query, mappings.codes.resolver(false), 0, false, {});
    // On 2026-02-27 only the row with id 7 matches, so the tag is [ID_7].
    composer.OpenRecordIdSums(table, QStringLiteral("P5501"), QDate(2026, 2, 27));
    EXPECT_EQ(composer.GetRecordTag(true), s("[ID_7]"));
    // With false the tag is still expected to be non-empty, though its exact form is not checked.
    EXPECT_FALSE(composer.GetRecordTag(false).isEmpty());
}

// The delivered schema, the upgrade at opening and the opening for the link, on real
// embedded databases in temporary folders.

#include "staging/StagingSchema.h"
#include "StagingTestSupport.h"
#include "common/LinkError.h"
#include "staging/StagingDatabase.h"
#include "staging/StagingOpening.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <ostream>

using namespace tervano;
using namespace tervano::test;

namespace {

// One row of kModuleTables: the table, its index columns joined by commas in segment order, and
// the 1-based position of CURRENCYCODE, where 0 skips the position checks.
struct ModuleTable {
    const char* table;
    const char* indexColumns;
    int currencyCodePosition; // 0: none
};

// The nineteen module tables, their key field and where their currency columns stand.
const ModuleTable kModuleTables[] = {
    {"FINANCIALAPPLYDEPOSIT", "DEPOSITNUMBER,TRANSACTIONDATE", 18},
    {"FINANCIALAPPLYPAYMENT", "PAYMENTNUMBER,TRANSACTIONDATE", 17},
    {"FINANCIALASSYISSUES", "ORDERNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALASSYRECEIPTS", "ORDERNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALASSYWIPVAR", "ORDERNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALBANKDEPOSITS", "BANKINGNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALCUSTDEPOSIT", "DEPOSITNUMBER,TRANSACTIONDATE", 15},
    {"FINANCIALCUSTPAYMENT", "PAYMENTNUMBER,TRANSACTIONDATE", 16},
    {"FINANCIALINVENTORY", "TRANSACTIONREFERENCE,TRANSACTIONDATE", 0},
    {"FINANCIALJOBISSUES", "ORDERNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALJOBWIPVAR", "ORDERNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALPURCHASEINVOICES", "INVOICEBATCHNO,TRANSACTIONDATE", 25},
    {"FINANCIALPURCHASERECEIPTS", "ORDERNUMBER,TRANSACTIONDATE", 22},
    {"FINANCIALPURCHASEVAR", "ORDERNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALSALESCOSTS", "INVOICENUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALSALESFREIGHT", "INVOICENUMBER,TRANSACTIONDATE", 14},
    {"FINANCIALSALESINVOICES", "INVOICENUMBER,TRANSACTIONDATE", 25},
    {"FINANCIALSALESISSUES", "ORDERNUMBER,TRANSACTIONDATE", 0},
    {"FINANCIALSUPPLIERS", "SUPPLIER", 0},
};

// Turns the table's Latin-1 literals into QStrings for comparison.
QString text(const char* s) {
    return QString::fromLatin1(s);
}

// Lists the segment fields of the table's indices ordered by segment position; names from the
// system tables come back blank-padded, so each is trimmed.
QStringList indexColumns(const StagingDatabase& db, const QString& table) {
    QSqlQuery query =
        db.select(QStringLiteral("select s.RDB$FIELD_NAME from RDB$INDICES i "
                                 "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                 "where i.RDB$RELATION_NAME = :T order by s.RDB$FIELD_POSITION"),
                  {{QStringLiteral("T"), table}});
    QStringList columns;
    while (query.next()) {
        columns.append(query.value(0).toString().trimmed());
    }
    return columns;
}

// Gives three separate results: "<no domain>" when the domain is missing, an empty string when it
// has no check, and otherwise the CHECK text as stored.
QString validationSource(const StagingDatabase& db, const QString& domain) {
    QSqlQuery query = db.select(
        QStringLiteral("select RDB$VALIDATION_SOURCE from RDB$FIELDS where RDB$FIELD_NAME = :D"),
        {{QStringLiteral("D"), domain}});
    if (!query.next()) {
        return QStringLiteral("<no domain>");
    }
    return query.value(0).isNull() ? QString() : query.value(0).toString();
}

// db_ is not opened in SetUp: each test picks openRaw for a file as written, or openForLink for
// the link's opening with its upgrade; ui_ collects every message for the whole test.
class StagingSchemaTest : public ::testing::Test {
protected:
    TempFolder folder_;
    RecordingUserInterface ui_;
    StagingDatabase db_;

    void SetUp() override { ensureCoreApplication(); }
    QString path() const { return folder_.file(StagingDatabase::kFileName); }

    // Opens a copy of a new database of that shape without running the upgrade.
    void openRaw(StagingShape shape) {
        writeStagingDatabase(path(), shape);
        db_.open(path());
    }
    // db_ is closed first because openStagingForLink opens it again from the folder; a failing
    // ASSERT here only returns from this helper, and gtest still records the failure.
    void openForLink() {
        db_.close();
        ASSERT_EQ(openStagingForLink(db_, folder_.path(), ui_), StagingOpenOutcome::Opened)
            << ui_.errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(ui_.errors.isEmpty());
    }
    // Builds a new current-shape database in its own temporary folder and returns its facts, the
    // reference an upgraded file must match; db_ is not touched.
    QStringList currentSchemaFacts() {
        TempFolder other;
        writeStagingDatabase(other.file(StagingDatabase::kFileName), StagingShape::Current);
        StagingDatabase fresh;
        fresh.open(other.file(StagingDatabase::kFileName));
        return schemaFacts(fresh);
    }
};

TEST_F(StagingSchemaTest, DeliveredDatabaseHoldsTheModuleTablesWithTheirIndexAndCurrencyColumns) {
    openRaw(StagingShape::Current);
    for (const ModuleTable& module : kModuleTables) {
        SCOPED_TRACE(module.table);
        const QString table = text(module.table);
        ASSERT_TRUE(db_.stagingTableExists(table));
        EXPECT_EQ(indexColumns(db_, table).join(QLatin1Char(',')), text(module.indexColumns));
        const QStringList columns = db_.columnNames(table);
        for (const char* common :
             {"BATCHFILENO", "TRANSACTIONSTATUS", "TRANSACTIONMESSAGE", "SYSUNIQUEID"}) {
            EXPECT_TRUE(columns.contains(text(common))) << common;
        }
        // EXCHANGERATE must come right after CURRENCYCODE: for FINANCIALSALESINVOICES,
        // CURRENCYCODE at 25 means EXCHANGERATE at 26.
        if (module.currencyCodePosition > 0) {
            EXPECT_EQ(columns.indexOf(QStringLiteral("CURRENCYCODE")) + 1,
                      module.currencyCodePosition);
            if (table != QLatin1String("FINANCIALSUPPLIERS")) {
                EXPECT_EQ(columns.indexOf(QStringLiteral("EXCHANGERATE")) + 1,
                          module.currencyCodePosition + 1);
            }
        }
    }
    EXPECT_TRUE(db_.stagingTableExists(QStringLiteral("FINANCIALMASTER")));
    // The name is given in lower case and still found.
    EXPECT_TRUE(db_.stagingTableExists(QStringLiteral("creditterms")));
    // 21 = the nineteen module tables + FINANCIALMASTER + CREDITTERMS.
    EXPECT_EQ(db_.tableNames().size(), 21);

    // The three tables the link creates itself are delivered exactly as it creates them.
    for (int which = 0; which <= 2; ++which) {
        // recreatedTableColumns lists the columns in order, so the check also fixes their order,
        // for which = 0, 1 and 2.
        QStringList expected;
        for (const StagingColumnDefinition& column : recreatedTableColumns(which)) {
            expected.append(text(column.name));
        }
        EXPECT_EQ(db_.columnNames(recreatedTableName(which)), expected);
    }

    // A batch file's name fits FINANCIALMASTER's BATCHFILENO.
    db_.execute(QStringLiteral("Insert into FINANCIALMASTER (BATCHFILENO) values(:BATCHFILENO)"),
                {{QStringLiteral("BATCHFILENO"), QStringLiteral("ACC_1047.dat")}});
    // Reading the value back shows the whole file name was stored without being cut short.
    QSqlQuery master = db_.select(QStringLiteral("select BATCHFILENO from FINANCIALMASTER"));
    ASSERT_TRUE(master.next());
    EXPECT_EQ(master.value(0).toString(), QStringLiteral("ACC_1047.dat"));
}

// Opening a file already in the current shape changes no schema fact and keeps its rows.
TEST_F(StagingSchemaTest, OpeningTheDeliveredDatabaseChangesNothing) {
    openRaw(StagingShape::Current);
    db_.execute(QStringLiteral("insert into FINANCIALSUPPLIERS (SUPPLIER, CURRENCYCODE, "
                               "SYSUNIQUEID) values ('Acme', 'NZD', 1)"));
    const QStringList before = schemaFacts(db_);

    openForLink();
    EXPECT_EQ(schemaFacts(db_), before);
    // Suppliers have CURRENCYCODE and never get EXCHANGERATE: the table is left alone.
    EXPECT_FALSE(db_.stagingColumnExists(QStringLiteral("FINANCIALSUPPLIERS"),
                                         QStringLiteral("EXCHANGERATE")));
    EXPECT_EQ(tableRows(db_, QStringLiteral("FINANCIALSUPPLIERS"),
                        {QStringLiteral("SUPPLIER"), QStringLiteral("CURRENCYCODE")}),
              QStringList{QStringLiteral("Acme|NZD")});
}

// An older file reaches exactly the schema of a new current file; one table is recreated and
// empty, while the others get the new columns as nulls beside their old values.
TEST_F(StagingSchemaTest, OlderDatabaseIsUpgradedToTheDeliveredSchema) {
    openRaw(StagingShape::Older);
    ASSERT_FALSE(db_.domainExists(QStringLiteral("LOCAL_EXCHANGE")));
    db_.execute(QStringLiteral("insert into FINANCIALPURCHASEINVOICES (INVOICEBATCHNO, "
                               "CURRENCYCODE, SYSUNIQUEID) values ('P1', 'AUD', 1)"));
    db_.execute(QStringLiteral("insert into FINANCIALSALESINVOICES (INVOICENUMBER, CURRENCYCODE, "
                               "FINANCIALINCOME, SYSUNIQUEID) values ('S1', 'AUD', 12.5, 2)"));
    db_.execute(QStringLiteral("insert into FINANCIALAPPLYDEPOSIT (DEPOSITNUMBER, FINANCIALVALUE, "
                               "SYSUNIQUEID) values ('D1', 7.25, 3)"));

    openForLink();
    // Comparing with a freshly written current database checks every table, column, domain and
    // index at once.
    EXPECT_EQ(schemaFacts(db_), currentSchemaFacts());

    // The recreated purchase invoices lost their rows; the six tables kept theirs.
    EXPECT_TRUE(tableRows(db_, QStringLiteral("FINANCIALPURCHASEINVOICES"), {QStringLiteral("*")})
                    .isEmpty());
    // EXCHANGERATE was added to the existing row as null, and the old values stay.
    EXPECT_EQ(tableRows(db_, QStringLiteral("FINANCIALSALESINVOICES"),
                        {QStringLiteral("INVOICENUMBER"), QStringLiteral("CURRENCYCODE"),
                         QStringLiteral("EXCHANGERATE"), QStringLiteral("FINANCIALINCOME")}),
              QStringList{QStringLiteral("S1|AUD|<null>|12.5")});
    // Both currency columns were added to this table, and both are null on the old row.
    EXPECT_EQ(tableRows(db_, QStringLiteral("FINANCIALAPPLYDEPOSIT"),
                        {QStringLiteral("DEPOSITNUMBER"), QStringLiteral("CURRENCYCODE"),
                         QStringLiteral("EXCHANGERATE"), QStringLiteral("FINANCIALVALUE")}),
              QStringList{QStringLiteral("D1|<null>|<null>|7.25")});

    // The domains: LOCAL_EXCHANGE created with its default, the checks of this release.
    EXPECT_TRUE(db_.domainExists(QStringLiteral("LOCAL_EXCHANGE")));
    EXPECT_EQ(
        validationSource(db_, QStringLiteral("PAYMENT_ROUNDING")),
        QStringLiteral("CHECK (value in ('Payment','Rounding','POSExpense','POSVar','Charge'))"));
    EXPECT_EQ(validationSource(db_, QStringLiteral("APPLY_DISCOUNT")),
              QStringLiteral("CHECK (value in ('Apply','Discount','FXLossGain'))"));

    // After the first opening of an older file the next finds nothing to do.
    const QStringList upgraded = schemaFacts(db_);
    openForLink();
    EXPECT_EQ(schemaFacts(db_), upgraded);
}

// which picks the table through recreatedTableName: 0 purchase invoices, 1 purchase receipts, 2
// suppliers, as the instantiations pair them.
struct RecreateTrigger {
    const char* name;
    const char* dropped; // statements that give the table its older shape
    int which;
};

// gtest calls this to print the parameter in failure messages, which then show only its name.
void PrintTo(const RecreateTrigger& trigger, std::ostream* out) {
    *out << trigger.name;
}

class RecreateTriggerTest : public StagingSchemaTest,
                            public ::testing::WithParamInterface<RecreateTrigger> {};

// Dropping one currency column makes the opening recreate that table whole: the schema facts
// return to those from before the drop, its row is gone, and an unrelated table keeps its row.
TEST_P(RecreateTriggerTest, TableIsCreatedAnewWithItsIndexLosingItsRowsAndNothingElse) {
    const RecreateTrigger& trigger = GetParam();
    openRaw(StagingShape::Current);
    const QString table = recreatedTableName(trigger.which);
    const QStringList expected = schemaFacts(db_);
    db_.execute(QString::fromLatin1(trigger.dropped));
    // Each of the three recreated tables has a SUPPLIER column, so the same insert works for all
    // of them.
    db_.execute(QStringLiteral("insert into ") + table +
                QStringLiteral(" (SUPPLIER, SYSUNIQUEID) values ('Acme', 1)"));
    db_.execute(QStringLiteral("insert into FINANCIALSALESCOSTS (INVOICENUMBER, SYSUNIQUEID) "
                               "values ('S1', 2)"));

    openForLink();
    EXPECT_EQ(schemaFacts(db_), expected);
    EXPECT_TRUE(tableRows(db_, table, {QStringLiteral("SUPPLIER")}).isEmpty());
    EXPECT_EQ(
        tableRows(db_, QStringLiteral("FINANCIALSALESCOSTS"), {QStringLiteral("INVOICENUMBER")}),
        QStringList{QStringLiteral("S1")});
}

// The name generator uses each name as the instance suffix, so names must stay valid gtest
// identifiers: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Triggers, RecreateTriggerTest,
    ::testing::Values(RecreateTrigger{"InvoicesWithCurrencyButNoRate",
                                      "ALTER TABLE FINANCIALPURCHASEINVOICES DROP EXCHANGERATE", 0},
                      RecreateTrigger{"InvoicesWithRateButNoCurrency",
                                      "ALTER TABLE FINANCIALPURCHASEINVOICES DROP CURRENCYCODE", 0},
                      RecreateTrigger{"ReceiptsWithoutCurrency",
                                      "ALTER TABLE FINANCIALPURCHASERECEIPTS DROP CURRENCYCODE", 1},
                      RecreateTrigger{"ReceiptsWithoutRate",
                                      "ALTER TABLE FINANCIALPURCHASERECEIPTS DROP EXCHANGERATE", 1},
                      RecreateTrigger{"SuppliersWithoutCurrency",
                                      "ALTER TABLE FINANCIALSUPPLIERS DROP CURRENCYCODE", 2}),
    [](const ::testing::TestParamInfo<RecreateTrigger>& param) { return param.param.name; });

// When only EXCHANGERATE is missing the table is not recreated: the column is added at position
// 26, CURRENCYCODE stays at 3, and the count returns to 29.
TEST_F(StagingSchemaTest, SalesInvoicesWithCurrencyGetOnlyTheRateAtPosition26) {
    openRaw(StagingShape::Current);
    db_.execute(QStringLiteral("ALTER TABLE FINANCIALSALESINVOICES DROP EXCHANGERATE"));
    db_.execute(QStringLiteral("ALTER TABLE FINANCIALSALESINVOICES ALTER CURRENCYCODE POSITION 3"));

    openForLink();
    const QStringList columns = db_.columnNames(QStringLiteral("FINANCIALSALESINVOICES"));
    // CURRENCYCODE stays where it is: only the missing column is placed.
    EXPECT_EQ(columns.indexOf(QStringLiteral("CURRENCYCODE")) + 1, 3);
    EXPECT_EQ(columns.indexOf(QStringLiteral("EXCHANGERATE")) + 1, 26);
    EXPECT_EQ(columns.size(), 29);
}

// Each opening puts the delivered domain checks back, whatever was changed in between: an added
// check is removed and dropped checks return.
TEST_F(StagingSchemaTest, EveryOpeningResetsTheDomainChecks) {
    openRaw(StagingShape::Current);
    openForLink();
    const QStringList afterFirst = schemaFacts(db_);
    db_.execute(QStringLiteral("ALTER DOMAIN LOCAL_EXCHANGE ADD CHECK (value in ('Local'))"));
    db_.execute(QStringLiteral("ALTER DOMAIN PAYMENT_ROUNDING DROP CONSTRAINT"));
    db_.execute(QStringLiteral("ALTER DOMAIN PAYMENT_ROUNDING ADD CHECK (value = 'Payment')"));
    db_.execute(QStringLiteral("ALTER DOMAIN APPLY_DISCOUNT DROP CONSTRAINT"));

    openForLink();
    EXPECT_EQ(schemaFacts(db_), afterFirst);
    // An empty string, not "<no domain>": the domain remains but its added check is gone.
    EXPECT_EQ(validationSource(db_, QStringLiteral("LOCAL_EXCHANGE")), QString());
    // The check is in force again: a value outside it is refused.
    EXPECT_THROW(db_.execute(QStringLiteral("insert into FINANCIALCUSTPAYMENT (PAYMENTTYPE) "
                                            "values ('Refund')")),
                 LinkError);
    db_.execute(QStringLiteral("insert into FINANCIALCUSTPAYMENT (PAYMENTTYPE) values ('POSVar')"));
}

// The column has to be dropped before its domain; afterwards the opening leaves PAYMENT_ROUNDING
// missing but still restores the APPLY_DISCOUNT check.
TEST_F(StagingSchemaTest, WithoutPaymentRoundingTheDomainIsNotCreated) {
    openRaw(StagingShape::Current);
    db_.execute(QStringLiteral("ALTER TABLE FINANCIALCUSTPAYMENT DROP PAYMENTTYPE"));
    db_.execute(QStringLiteral("DROP DOMAIN PAYMENT_ROUNDING"));
    db_.execute(QStringLiteral("ALTER DOMAIN APPLY_DISCOUNT DROP CONSTRAINT"));

    openForLink();
    EXPECT_FALSE(db_.domainExists(QStringLiteral("PAYMENT_ROUNDING")));
    EXPECT_EQ(validationSource(db_, QStringLiteral("APPLY_DISCOUNT")),
              QStringLiteral("CHECK (value in ('Apply','Discount','FXLossGain'))"));
}

// Lookups ignore case, as the lower-case table and column names show.
TEST_F(StagingSchemaTest, DomainExistsWithOrWithoutCheck) {
    openRaw(StagingShape::Current);
    EXPECT_TRUE(db_.domainExists(QStringLiteral("LOCAL_EXCHANGE"))); // no check
    EXPECT_TRUE(db_.domainExists(QStringLiteral("APPLY_DISCOUNT"))); // a check
    EXPECT_FALSE(db_.domainExists(QStringLiteral("NO_SUCH_DOMAIN")));
    EXPECT_TRUE(db_.stagingColumnExists(QStringLiteral("financialsalesinvoices"),
                                        QStringLiteral("exchangerate")));
    EXPECT_FALSE(db_.stagingColumnExists(QStringLiteral("FINANCIALSUPPLIERS"),
                                         QStringLiteral("EXCHANGERATE")));
    EXPECT_FALSE(db_.stagingTableExists(QStringLiteral("FINANCIALNOTHING")));
}

// Without CURRENCYCODE the suppliers table has to be recreated, but the view depends on it, so
// dropping it fails.
TEST_F(StagingSchemaTest, FailingUpgradeStatementIsReportedAndAsksToQuit) {
    openRaw(StagingShape::Current);
    // A view on the table keeps the upgrade from dropping it.
    db_.execute(QStringLiteral("ALTER TABLE FINANCIALSUPPLIERS DROP CURRENCYCODE"));
    db_.execute(
        QStringLiteral("CREATE VIEW SUPPLIERNAMES AS SELECT SUPPLIER FROM FINANCIALSUPPLIERS"));
    db_.close();

    // The failure gives a single error naming the table, asks the application to quit, and leaves
    // db_ closed.
    EXPECT_EQ(openStagingForLink(db_, folder_.path(), ui_), StagingOpenOutcome::Failed);
    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_TRUE(ui_.errors[0].contains(QStringLiteral("FINANCIALSUPPLIERS")))
        << ui_.errors[0].toStdString();
    EXPECT_TRUE(ui_.quitRequested);
    EXPECT_FALSE(db_.isOpen());
}

// A missing file gives one message with the folder's absolute native path and the upper-case file
// name, and it does not ask to quit.
TEST_F(StagingSchemaTest, MissingDatabaseIsReportedWithTheExpectedPath) {
    EXPECT_EQ(openStagingForLink(db_, folder_.path(), ui_), StagingOpenOutcome::Missing);
    const QString expected = QStringLiteral("The accounting link database was not found\r") +
                             QDir::toNativeSeparators(QDir(folder_.path()).absolutePath()) +
                             QDir::separator() + QStringLiteral("ZUDAVO.FDB");
    EXPECT_EQ(ui_.errors, QStringList{expected});
    EXPECT_FALSE(ui_.quitRequested);
    EXPECT_FALSE(db_.isOpen());
}

// Each damaged file gets a fresh RecordingUserInterface, so error counts and the quit request
// belong to that case alone.
TEST_F(StagingSchemaTest, DamagedDatabaseIsReportedAndAsksToQuit) {
    struct Damage {
        const char* name;
        QByteArray bytes;
    };
    writeStagingDatabase(folder_.file(QStringLiteral("good.fdb")));
    const QByteArray good = readBytes(folder_.file(QStringLiteral("good.fdb")));
    const Damage damages[] = {
        {"empty file", QByteArray()},
        {"not a database", QByteArray(20000, 'x')},
        {"cut short", good.left(1024)},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        RecordingUserInterface damagedUi;
        // The previous case's file is removed before the next damage is written.
        QFile::remove(path());
        writeBytes(path(), damage.bytes);
        EXPECT_EQ(openStagingForLink(db_, folder_.path(), damagedUi), StagingOpenOutcome::Failed);
        ASSERT_EQ(damagedUi.errors.size(), 1);
        EXPECT_FALSE(damagedUi.errors[0].isEmpty());
        EXPECT_TRUE(damagedUi.quitRequested);
        EXPECT_FALSE(db_.isOpen());
    }
}

} // namespace

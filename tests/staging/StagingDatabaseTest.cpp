// Opening staging databases, the own-transaction statements, column metadata and the
// stagingdb tool, on real embedded databases in temporary folders.

#include "staging/StagingDatabase.h"
#include "StagingTestSupport.h"
#include "common/LinkError.h"
#include "staging/StagingOpening.h"
#include "staging/StagingSchemaScript.h"
#include "support/RecordingUserInterface.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tervano;
using namespace tervano::test;

namespace {

class StagingDatabaseTest : public ::testing::Test {
protected:
    TempFolder folder_;
    StagingDatabase db_;

    void SetUp() override {
        ensureCoreApplication();
        writeStagingDatabase(path());
        db_.open(path());
    }
    QString path() const { return folder_.file(StagingDatabase::kFileName); }
};

// A second StagingDatabase on the same file sees only committed data, so each check through
// observer shows whether the statement before it was already committed when it returned.
TEST_F(StagingDatabaseTest, EveryStatementIsCommittedRightAfterIt) {
    // A second connection sees each row as soon as its statement has run.
    StagingDatabase observer;
    observer.open(path());
    const QStringList columns{QStringLiteral("INVOICENUMBER"), QStringLiteral("FINANCIALCOST")};

    // Parameter names are given both without and with the leading colon ("NO" and ":COST"), and
    // both bind, which gives the row I1|10.5.
    db_.execute(QStringLiteral("insert into FINANCIALSALESCOSTS (INVOICENUMBER, FINANCIALCOST, "
                               "SYSUNIQUEID) values (:NO, :COST, 1)"),
                {{QStringLiteral("NO"), QStringLiteral("I1")}, {QStringLiteral(":COST"), 10.5}});
    EXPECT_EQ(tableRows(observer, QStringLiteral("FINANCIALSALESCOSTS"), columns),
              QStringList{QStringLiteral("I1|10.5")});

    // One prepared statement is reused for both rows, and bindValues sets all three parameters
    // again before each execute.
    StagingStatement insert(db_,
                            QStringLiteral("insert into FINANCIALSALESCOSTS (INVOICENUMBER, "
                                           "FINANCIALCOST, SYSUNIQUEID) values (:NO, :COST, :ID)"));
    // Row I1 is already there, so after round i the observer counts exactly i rows: 2 after I2, 3
    // after I3.
    for (int i = 2; i <= 3; ++i) {
        insert.bindValues({{QStringLiteral("NO"), QStringLiteral("I%1").arg(i)},
                           {QStringLiteral("COST"), QVariant()},
                           {QStringLiteral("ID"), i}});
        insert.execute();
        EXPECT_EQ(insert.numRowsAffected(), 1);
        EXPECT_EQ(tableRows(observer, QStringLiteral("FINANCIALSALESCOSTS"), columns).size(), i);
    }
    EXPECT_EQ(tableRows(observer, QStringLiteral("FINANCIALSALESCOSTS"), columns).last(),
              QStringLiteral("I3|<null>"));

    StagingStatement update(db_,
                            QStringLiteral("update FINANCIALSALESCOSTS set TRANSACTIONSTATUS = "
                                           "'Transaction Invalid' where INVOICENUMBER = :NO"));
    // bindValue sets a single parameter, here with the colon form of its name.
    update.bindValue(QStringLiteral(":NO"), QStringLiteral("I2"));
    update.execute();
    EXPECT_EQ(update.numRowsAffected(), 1);
    // value(1) is the second row tableRows returns, which the test expects to be I2, the only row
    // the where clause matches.
    EXPECT_EQ(tableRows(observer, QStringLiteral("FINANCIALSALESCOSTS"),
                        {QStringLiteral("TRANSACTIONSTATUS")})
                  .value(1),
              QStringLiteral("Transaction Invalid"));
}

// Rows written inside a StagingTransaction stay invisible to other connections until the outermost
// transaction object leaves its scope, and then all of them appear together.
TEST_F(StagingDatabaseTest, ATransactionHoldsItsStatementsUntilItEnds) {
    StagingDatabase observer;
    observer.open(path());
    const QString table = QStringLiteral("FINANCIALSALESCOSTS");
    const QStringList columns{QStringLiteral("INVOICENUMBER"), QStringLiteral("FINANCIALCOST")};
    const QString insert = QStringLiteral("insert into FINANCIALSALESCOSTS (INVOICENUMBER, "
                                          "FINANCIALCOST, SYSUNIQUEID) values (:NO, :COST, :ID)");
    {
        // Leaving this block ends the outer transaction; only after that does observer see both
        // rows, as the final check shows.
        StagingTransaction outer(db_);
        {
            // An inner one adds nothing: the outer transaction decides when all of it ends.
            StagingTransaction inner(db_);
            db_.execute(insert, {{QStringLiteral("NO"), QStringLiteral("I1")},
                                 {QStringLiteral("COST"), 10.5},
                                 {QStringLiteral("ID"), 1}});
        }
        db_.execute(insert, {{QStringLiteral("NO"), QStringLiteral("I2")},
                             {QStringLiteral("COST"), 7.25},
                             {QStringLiteral("ID"), 2}});
        // Both inserts have run, but neither is committed while outer is alive, so the other
        // connection sees no rows.
        EXPECT_TRUE(tableRows(observer, table, columns).isEmpty());
        {
            // A select prepared once gives each execution's own rows, values of every column
            // filled per row, the transaction's own changes included.
            StagingQuery sums(db_, QStringLiteral("select INVOICENUMBER, sum(FINANCIALCOST) as "
                                                  "COST from FINANCIALSALESCOSTS where "
                                                  "INVOICENUMBER >= :FROM group by INVOICENUMBER"));
            // With FROM = 'I' both 'I1' and 'I2' compare greater than or equal as strings, so two
            // groups come back: I1 with 10.5 and I2 with 7.25.
            const QList<QSqlRecord> all =
                sums.rows({{QStringLiteral("FROM"), QStringLiteral("I")}});
            ASSERT_EQ(all.size(), 2);
            EXPECT_EQ(all.at(0).value(QStringLiteral("INVOICENUMBER")).toString(),
                      QStringLiteral("I1"));
            EXPECT_DOUBLE_EQ(all.at(0).value(QStringLiteral("COST")).toDouble(), 10.5);
            EXPECT_DOUBLE_EQ(all.at(1).value(QStringLiteral("COST")).toDouble(), 7.25);
            // Running the same prepared query again with 'I2' excludes 'I1', leaving one group, so
            // rows() returns only this run's result.
            const QList<QSqlRecord> last =
                sums.rows({{QStringLiteral("FROM"), QStringLiteral("I2")}});
            ASSERT_EQ(last.size(), 1);
            // value(0) reads the first selected column by position instead of by name.
            EXPECT_EQ(last.at(0).value(0).toString(), QStringLiteral("I2"));
        }
    }
    EXPECT_EQ(tableRows(observer, table, columns),
              QStringList({QStringLiteral("I1|10.5"), QStringLiteral("I2|7.25")}));
}

TEST_F(StagingDatabaseTest, ANewDatabaseAsksForTheSizedPageCache) {
    // MON$DATABASE is the engine's monitoring table, and it has exactly one row, for the attached
    // database.
    const QList<QSqlRecord> rows =
        db_.selectRows(QStringLiteral("select MON$PAGE_BUFFERS from MON$DATABASE"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(0).toInt(), kStagingPageBuffers);
}

// The database is closed before its page cache setting is changed through a separate login, and
// then reopened to read the changed value back.
TEST_F(StagingDatabaseTest, OpeningForTheLinkSizesTheCacheOfAnOlderDatabase) {
    db_.close();
    setStagingPageBuffers(path(), StagingLogin::fromEnvironment(), 2048);
    db_.open(path());
    EXPECT_EQ(db_.pageBuffers(), 2048);
    RecordingUserInterface ui;
    // Opening for the link sets the cache back to kStagingPageBuffers; the second opening finds it
    // already right and keeps it.
    ASSERT_EQ(openStagingForLink(db_, folder_.path(), ui), StagingOpenOutcome::Opened);
    EXPECT_EQ(db_.pageBuffers(), kStagingPageBuffers);
    ASSERT_EQ(openStagingForLink(db_, folder_.path(), ui), StagingOpenOutcome::Opened);
    EXPECT_EQ(db_.pageBuffers(), kStagingPageBuffers);
    // Resizing the cache reports nothing to the user.
    EXPECT_TRUE(ui.all().isEmpty());
}

// An execute that fails throws LinkError with the database's own message, and a failed insert
// writes no row.
TEST_F(StagingDatabaseTest, FailingStatementCarriesTheDatabaseTextAndLeavesNothing) {
    StagingDatabase observer;
    observer.open(path());
    try {
        // The table does not exist, so this throws, and the engine's text names the table.
        db_.execute(QStringLiteral("delete from FINANCIALNOSUCHTABLE"));
        FAIL() << "no error";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("FINANCIALNOSUCHTABLE")))
            << error.what();
    }

    StagingStatement insert(db_,
                            QStringLiteral("insert into FINANCIALSALESCOSTS "
                                           "(TRANSACTIONSTATUS, SYSUNIQUEID) values (:S, :ID)"));
    // The insert with this status value is refused, and the error text names the TRANSACTIONSTATUS
    // column.
    insert.bindValues(
        {{QStringLiteral("S"), QStringLiteral("No such status")}, {QStringLiteral("ID"), 1}});
    try {
        insert.execute();
        FAIL() << "no error";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("TRANSACTIONSTATUS"))) << error.what();
    }
    // The same statement goes on working, and only what succeeded is there.
    insert.bindValues(
        {{QStringLiteral("S"), QStringLiteral("Ready to Send")}, {QStringLiteral("ID"), 2}});
    insert.execute();
    EXPECT_EQ(tableRows(observer, QStringLiteral("FINANCIALSALESCOSTS"),
                        {QStringLiteral("TRANSACTIONSTATUS"), QStringLiteral("SYSUNIQUEID")}),
              QStringList{QStringLiteral("Ready to Send|2")});
}

// Each StagingDatabase gets its own connection name, so two files can be open at once and closing
// one does not affect the other.
TEST_F(StagingDatabaseTest, SeveralDatabasesStayOpenSideBySide) {
    TempFolder otherFolder;
    const QString otherPath = otherFolder.file(StagingDatabase::kFileName);
    writeStagingDatabase(otherPath);
    {
        // other is closed when this block ends; the check after the block shows that db_ still
        // works.
        StagingDatabase other;
        other.open(otherPath);
        other.execute(QStringLiteral("insert into CREDITTERMS (CREDITTERM) values ('30 Days')"));
        db_.execute(QStringLiteral("insert into CREDITTERMS (CREDITTERM) values ('COD')"));
        // The connection stores the path with native separators, so the expected value is
        // converted the same way.
        EXPECT_EQ(other.connection().databaseName(), QDir::toNativeSeparators(otherPath));
        EXPECT_NE(other.connection().connectionName(), db_.connection().connectionName());
        EXPECT_EQ(tableRows(other, QStringLiteral("CREDITTERMS"), {QStringLiteral("CREDITTERM")}),
                  QStringList{QStringLiteral("30 Days")});
    }
    // Closing one leaves the other working.
    EXPECT_EQ(tableRows(db_, QStringLiteral("CREDITTERMS"), {QStringLiteral("CREDITTERM")}),
              QStringList{QStringLiteral("COD")});
}

TEST_F(StagingDatabaseTest, ColumnsDescribeTypesInColumnOrder) {
    // The table name is given in mixed case and still found; an unknown table gives an empty list,
    // not an error.
    const QList<StagingColumn> columns = db_.columns(QStringLiteral("FinancialSalesInvoices"));
    ASSERT_EQ(columns.size(), 29);
    EXPECT_EQ(columns[0].name, QStringLiteral("TRANSACTIONDATE"));
    EXPECT_EQ(columns[0].fieldType, 12);
    EXPECT_EQ(columns[24].name, QStringLiteral("CURRENCYCODE"));
    // position is 1-based: the 25th entry, index 24, has position 25.
    EXPECT_EQ(columns[24].position, 25);
    EXPECT_EQ(columns[24].fieldType, 37);
    EXPECT_EQ(columns[24].characterLength, 3);
    // CURRENCYCODE has no named domain of its own, while FINANCIALINCOME's fieldSource names the
    // CURRENCY_2DEC domain, so isDomain differs.
    EXPECT_FALSE(columns[24].isDomain());
    EXPECT_EQ(columns[18].name, QStringLiteral("FINANCIALINCOME"));
    EXPECT_EQ(columns[18].fieldSource, QStringLiteral("CURRENCY_2DEC"));
    EXPECT_TRUE(columns[18].isDomain());
    EXPECT_EQ(columns[18].fieldScale, -2);
    EXPECT_EQ(columns[25].fieldType, 27);
    EXPECT_TRUE(db_.columns(QStringLiteral("NOSUCHTABLE")).isEmpty());
}

// The login user is fixed and only the password comes from the environment; the variable is unset
// at both ends so other tests see the default.
TEST(StagingLoginTest, PasswordIsASettingWithTheUsualDefault) {
    qunsetenv(StagingLogin::kPasswordVariable);
    EXPECT_EQ(StagingLogin::fromEnvironment().user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(StagingLogin::fromEnvironment().password, StagingLogin::kDefaultPassword);
    qputenv(StagingLogin::kPasswordVariable, "other");
    EXPECT_EQ(StagingLogin::fromEnvironment().password, QStringLiteral("other"));
    qunsetenv(StagingLogin::kPasswordVariable);
}

TEST(StagingEnvironmentTest, LockFolderBelongsToTheCurrentUser) {
    // prepareFirebirdEnvironment returns the lock folder it created and exports it as
    // FIREBIRD_LOCK, and it also sets FIREBIRD_TMP.
    const QString lock = prepareFirebirdEnvironment();
    ASSERT_FALSE(lock.isEmpty());
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), lock);
    EXPECT_FALSE(qEnvironmentVariable("FIREBIRD_TMP").isEmpty());
    const QFileInfo info(lock);
    EXPECT_TRUE(info.isDir());
    // The folder must belong to the effective user running the test, so no other account's lock
    // files are shared.
    EXPECT_EQ(info.ownerId(), ::geteuid());
}

TEST(StagingSqlScriptTest, SplitsAtSemicolonsOutsideQuotesAndDropsComments) {
    // Traced: the "-- head; comment" line is dropped whole, the ';' inside 'x;y' and inside "q;"
    // does not split, "-- c;" is dropped up to its newline, the empty pieces between ";  ;" are
    // skipped, and the final "C" counts without a semicolon.
    EXPECT_EQ(
        splitSqlScript(QStringLiteral("-- head; comment\nA 'x;y';\n\nB \"q;\" -- c;\n;  ;C")),
        (QStringList{QStringLiteral("A 'x;y'"), QStringLiteral("B \"q;\""), QStringLiteral("C")}));
}

// Unlike StagingDatabaseTest, no database is written in SetUp; each test runs the stagingdb tool
// to make its own.
class StagingToolTest : public ::testing::Test {
protected:
    TempFolder folder_;
    void SetUp() override { ensureCoreApplication(); }
};

// stagingdb exit codes seen here: 0 when created, 1 when the file exists or its folder is missing,
// and 2 when the path argument is absent.
TEST_F(StagingToolTest, CreateWritesANewDatabaseAndNeverOverwrites) {
    const QString path = folder_.file(QStringLiteral("zudavo.fdb"));
    ProcessResult result =
        runProgram(binPath(QStringLiteral("stagingdb")), {QStringLiteral("create"), path});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    {
        // The link opens it and finds nothing to upgrade.
        StagingDatabase db;
        db.open(path);
        // 21 tables: the nineteen module tables plus FINANCIALMASTER and CREDITTERMS.
        EXPECT_EQ(db.tableNames().size(), 21);
        // schemaFacts is compared before and after the link opening, so any upgrade step that
        // changed the new file would show.
        const QStringList created = schemaFacts(db);
        RecordingUserInterface ui;
        ASSERT_EQ(openStagingForLink(db, folder_.path(), ui), StagingOpenOutcome::Opened);
        EXPECT_EQ(schemaFacts(db), created);
    }
    // Dialect 3, and every page write waits for the disk in the delivered file.
    const QString fbstat = QStandardPaths::findExecutable(QStringLiteral("fbstat"));
    // fbstat is optional: when it is not on PATH the header checks are skipped and the test goes
    // on.
    if (!fbstat.isEmpty()) {
        const ProcessResult header = runProgram(fbstat, {QStringLiteral("-h"), path});
        EXPECT_TRUE(header.out.contains("force write")) << header.out.toStdString();
        EXPECT_TRUE(header.out.simplified().contains("Database dialect 3"));
    }

    // The bytes are kept so the check after the failed second create can show that the file was
    // not touched at all.
    const QByteArray before = readBytes(path);
    result = runProgram(binPath(QStringLiteral("stagingdb")), {QStringLiteral("create"), path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("exists already")) << result.err.toStdString();
    EXPECT_EQ(readBytes(path), before);
    // Nothing but the database is left in the folder.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("zudavo.fdb")});

    // With --older the tool writes the earlier schema, which lacks the supplier CURRENCYCODE
    // column and the LOCAL_EXCHANGE domain that the upgrade adds.
    result = runProgram(binPath(QStringLiteral("stagingdb")),
                        {QStringLiteral("create"), QStringLiteral("--older"),
                         folder_.file(QStringLiteral("older.fdb"))});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    StagingDatabase older;
    older.open(folder_.file(QStringLiteral("older.fdb")));
    EXPECT_FALSE(older.stagingColumnExists(QStringLiteral("FINANCIALSUPPLIERS"),
                                           QStringLiteral("CURRENCYCODE")));
    EXPECT_FALSE(older.domainExists(QStringLiteral("LOCAL_EXCHANGE")));

    EXPECT_EQ(runProgram(binPath(QStringLiteral("stagingdb")), {QStringLiteral("create")}).exitCode,
              2);
    EXPECT_EQ(runProgram(binPath(QStringLiteral("stagingdb")),
                         {QStringLiteral("create"), folder_.file(QStringLiteral("no/such/x.fdb"))})
                  .exitCode,
              1);
}

// Firebird's own default lock folder belongs to whoever ran Firebird first; the link must
// work for any other user too. Run as root, this creates and opens a database as "nobody".
TEST_F(StagingToolTest, WorksForAnOrdinaryUser) {
    // Switching to another user needs both root and runuser; otherwise the test is skipped instead
    // of failing.
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    if (::geteuid() != 0 || runuser.isEmpty()) {
        GTEST_SKIP() << "needs root and runuser to switch to an ordinary user";
    }
    // A folder of its own that nobody may write into, and a tool copy it may run.
    TempFolder shared;
    // Other users may write into this folder, so the switched user can create the database file in
    // it.
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::WriteOther |
                                             QFile::ExeOther);
    const QString tool = QDir(shared.path()).filePath(QStringLiteral("stagingdb"));
    ASSERT_TRUE(QFile::copy(binPath(QStringLiteral("stagingdb")), tool));
    // The copy is readable and executable by others, so the switched user can run it.
    QFile::setPermissions(tool,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // The engine's shared default folder exists and belongs to root.
    QDir().mkpath(QStringLiteral("/tmp/firebird"));

    const QString path = QDir(shared.path()).filePath(QStringLiteral("zudavo.fdb"));
    // env -u removes FIREBIRD_LOCK and FIREBIRD_TMP, so the tool cannot inherit the test process's
    // settings and must set up its own lock folder.
    const ProcessResult result =
        runProgram(runuser, {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                             QStringLiteral("env"), QStringLiteral("-u"),
                             QStringLiteral("FIREBIRD_LOCK"), QStringLiteral("-u"),
                             QStringLiteral("FIREBIRD_TMP"), tool, QStringLiteral("create"), path});
    // Exit codes 126 and 127 from env mean the program could not be run or was not found, and a
    // loader error means the same, so the test is skipped.
    if (result.exitCode == 126 || result.exitCode == 127 ||
        result.err.contains("error while loading shared libraries")) {
        GTEST_SKIP() << "nobody cannot run the tool here: " << result.err.toStdString();
    }
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QFileInfo created(path);
    // The file's owner is checked by numeric id, showing that it was created under the switched
    // user rather than root.
    EXPECT_EQ(created.ownerId(), 65534u);
}

} // namespace

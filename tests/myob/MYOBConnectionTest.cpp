/*
 * Runs MYOBConnection, MYOBQuery and MYOBLink against a sandbox ODBC driver and company files made
 * for each test. Opening detects each file's edition, refused connections are reported to the
 * recording interface, and incomplete settings stop LinkSession from opening its links. Journal
 * lines posted through the import query arrive, are rolled back or are refused inside
 * transactions. SetUp registers the driver and fills LinkSettings, and each test sets a company
 * file before opening. Failures are forced through the ODBCMYOB_FAIL_CONNECT and
 * ODBCMYOB_FAIL_COMMIT environment variables, which are set only around the open call.
 */
#include "MYOBTestEnvironment.h"

#include "app/LinkSession.h"
#include "app/LinkSettings.h"
#include "common/DateText.h"
#include "common/LinkError.h"
#include "myob/MYOBLink.h"

#include "support/QtPrinters.h"
#include "support/RecordingUserInterface.h"
#include "support/SandboxCompany.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// The debug log must echo this text exactly, so the test compares against the same constant.
const QString kTransactionJournalInsert = QStringLiteral(
    "Insert into Import_Transaction_Journals (JournalDate,Memo,AccountNumber,CreditAmount,"
    "DebitAmount,Job,CurrencyCode,ExchangeRate) values(:JournalDate,:Memo,:AccountNumber,"
    ":CreditAmount,:DebitAmount,:Job,:CurrencyCode,:ExchangeRate)");

class MYOBConnectionTest : public ::testing::Test {
protected:
    // ASSERT in SetUp ends the test at once if the sandbox driver cannot be registered.
    void SetUp() override {
        driverName_ = test::registerSandboxDriver();
        ASSERT_FALSE(driverName_.isEmpty());
        settings_.setField(QStringLiteral("InPath"), folder_.path());
        settings_.setField(QStringLiteral("OutPath"), folder_.path());
        settings_.setField(QStringLiteral("MYOBApp"), QStringLiteral("/opt/myob/myob.exe"));
        settings_.setField(QStringLiteral("UserName"), QStringLiteral("Administrator"));
        settings_.setField(QStringLiteral("Pwd"), QString());
        settings_.setField(QStringLiteral("Cutover"), QDate(2026, 1, 1));
        settings_.setField(QStringLiteral("DriverName"), driverName_);
    }

    // Creates a sandbox company file of the given edition, in the test folder or in a subfolder
    // made for it, and stores its path as CompanyFile; a later call replaces the setting.
    void useCompanyFile(int edition, const QString& subfolder = {}) {
        QString where = folder_.path();
        if (!subfolder.isEmpty()) {
            where = folder_.file(subfolder);
            QDir().mkpath(where);
        }
        settings_.setField(QStringLiteral("CompanyFile"),
                           test::SandboxCompany(where, edition).file());
    }

    // One transaction journal line through the import query.
    static void postLine(MYOBQuery& query, const QString& memo, int account, double debit,
                         double credit) {
        query.clearSql();
        query.addLine(kTransactionJournalInsert);
        query.setParam(QStringLiteral("JournalDate"), QDate(2026, 2, 3));
        query.setParam(QStringLiteral("Memo"), memo);
        query.setParam(QStringLiteral("AccountNumber"), account);
        query.setParam(QStringLiteral("DebitAmount"), debit);
        query.setParam(QStringLiteral("CreditAmount"), credit);
        query.setParam(QStringLiteral("Job"), QString());
        // A null QVariant sends CurrencyCode as a null parameter, while Job gets an empty string.
        query.setParam(QStringLiteral("CurrencyCode"), QVariant());
        query.setParam(QStringLiteral("ExchangeRate"), 1);
        query.execSql();
    }

    // MYOB makes one journal entry of the balanced lines that share date and memo.
    static int journalEntries(MYOBConnection& connection, const QString& memo) {
        MYOBQuery count(connection, QStringLiteral("count"));
        count.setSQL(
            {QStringLiteral("select count(*) as N from GeneralJournals where Memo = :Memo")});
        count.setParam(QStringLiteral("Memo"), memo);
        count.open();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns int.
        EXPECT_TRUE(count.next());
        return count.fieldValue(QStringLiteral("N")).toInt();
    }

    test::TempFolder folder_;
    // Declared after folder_ so the folder exists when settings_ is built from its path.
    LinkSettings settings_{folder_.path()};
    test::RecordingUserInterface ui_;
    QString driverName_;
};

} // namespace

// One connection is reopened for each edition, in an order that is not sorted, so each open must
// detect the edition again. Edition 2 has no IMPORT_GENERAL_JOURNALS. Table names match ignoring
// case, but "Account" does not match "accounts".
TEST_F(MYOBConnectionTest, DetectsTheEditionOfEveryCompanyFileOnEachConnection) {
    MYOBConnection connection;
    for (const int edition : {2, 0, 1, 3}) {
        useCompanyFile(edition);
        ASSERT_TRUE(connection.open(settings_.connectionSettings(), ui_))
            << ui_.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(connection.isOpen());
        EXPECT_EQ(connection.myobEdition(), edition);
        EXPECT_EQ(connection.myobTableExists(QStringLiteral("IMPORT_GENERAL_JOURNALS")),
                  edition != 2);
        EXPECT_TRUE(connection.myobTableExists(QStringLiteral("accounts")));
        EXPECT_FALSE(connection.myobTableExists(QStringLiteral("Account")));
    }
    EXPECT_TRUE(ui_.all().isEmpty());
    connection.close();
    EXPECT_FALSE(connection.isOpen());
}

// Each refused open adds one error and one settings tab request, and the error never shows the
// password text itself.
TEST_F(MYOBConnectionTest, RefusedConnectionShowsTheDriversTextAndTheSettingsTab) {
    useCompanyFile(0);
    MYOBConnection connection;
    ASSERT_TRUE(connection.open(settings_.connectionSettings(), ui_));
    // A refused open on a connection that is already open leaves it closed.
    settings_.setField(QStringLiteral("Pwd"), QStringLiteral("Secret;Word"));
    EXPECT_FALSE(connection.open(settings_.connectionSettings(), ui_));
    EXPECT_FALSE(connection.isOpen());
    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_EQ(ui_.settingsTabRequests, 1);
    EXPECT_TRUE(ui_.errors.first().contains(QStringLiteral("password"), Qt::CaseInsensitive))
        << ui_.errors.first().toStdString();
    EXPECT_FALSE(ui_.errors.first().contains(QStringLiteral("Secret")));

    settings_.setField(QStringLiteral("Pwd"), QString());
    settings_.setField(QStringLiteral("CompanyFile"), folder_.file(QStringLiteral("missing.myo")));
    EXPECT_FALSE(connection.open(settings_.connectionSettings(), ui_));
    ASSERT_EQ(ui_.errors.size(), 2);
    EXPECT_TRUE(ui_.errors.last().contains(QStringLiteral("missing.myo")))
        << ui_.errors.last().toStdString();
    EXPECT_EQ(ui_.settingsTabRequests, 2);

    // Qt's ODBC layer would turn a string holding ".dsn" into a file data source name.
    settings_.setField(QStringLiteral("CompanyFile"),
                       folder_.file(QStringLiteral("old.DSN/a.myo")));
    EXPECT_FALSE(connection.open(settings_.connectionSettings(), ui_));
    ASSERT_EQ(ui_.errors.size(), 3);
    EXPECT_TRUE(ui_.errors.last().contains(QStringLiteral("\".dsn\"")))
        << ui_.errors.last().toStdString();

    useCompanyFile(2);
    // The variable is removed right after open so that later opens connect normally.
    qputenv("ODBCMYOB_FAIL_CONNECT", "0:Injected connection failure");
    const bool opened = connection.open(settings_.connectionSettings(), ui_);
    qunsetenv("ODBCMYOB_FAIL_CONNECT");
    EXPECT_FALSE(opened);
    ASSERT_EQ(ui_.errors.size(), 4);
    EXPECT_TRUE(ui_.errors.last().contains(QStringLiteral("Injected connection failure")))
        << ui_.errors.last().toStdString();
}

// stagingdb creates the staging database so the first openLinks can succeed. Clearing DriverName
// then makes openLinks fail and close the MYOB connection. It shows one information notice naming
// the missing setting, with no error and no settings tab request.
TEST_F(MYOBConnectionTest, IncompleteSettingsCloseTheConnectionAndOpenNothing) {
    useCompanyFile(1);
    settings_.setField(QStringLiteral("Cutover"), QDate(2026, 1, 1));
    // Saved so that the session, which loads settings from the same folder, sees them.
    settings_.postSuppressingReconnect();
    const test::ProcessResult staging =
        test::runProgram(test::binPath(QStringLiteral("stagingdb")),
                         {QStringLiteral("create"), folder_.file(QStringLiteral("zudavo.fdb"))});
    ASSERT_EQ(staging.exitCode, 0) << staging.err.toStdString();

    BackgroundLog log;
    LinkSession session(RunModes{}, folder_.path(), ui_, log);
    session.settings().load(ui_);
    ASSERT_TRUE(session.openLinks()) << ui_.all().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(session.myob().connection().isOpen());

    session.settings().setField(QStringLiteral("DriverName"), QString());
    EXPECT_FALSE(session.openLinks());
    EXPECT_FALSE(session.myob().connection().isOpen());
    EXPECT_EQ(ui_.information,
              QStringList{QStringLiteral("Please complete Configuration Settings (Driver Name)")});
    EXPECT_TRUE(ui_.errors.isEmpty());
    EXPECT_EQ(ui_.settingsTabRequests, 0);
}

TEST_F(MYOBConnectionTest, ValuesHoldingSemicolonsAndBracesReachTheDriverAsStored) {
    // The subfolder name puts ';', '{' and '}' into the company file path; connecting proves the
    // braces keep the value whole.
    useCompanyFile(3, QStringLiteral("Shop; {Branch}"));
    MYOBConnection connection;
    EXPECT_TRUE(connection.open(settings_.connectionSettings(), ui_))
        << ui_.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(connection.myobEdition(), 3);
}

// With debug logging on, the commit leaves 11 log entries: the statement, one name=value per
// parameter in column order, "--end--" and an empty string. The values are those of the last line
// posted, account 41000 with a credit of 110.5.
TEST_F(MYOBConnectionTest, ACommittedTransactionArrivesAndIsLoggedARolledBackOneLeavesNothing) {
    useCompanyFile(0);
    QStringList debugLog;
    MYOBLink link(true, debugLog);
    ASSERT_TRUE(link.connection().open(settings_.connectionSettings(), ui_));
    MYOBQuery& query = link.importQuery();

    link.connection().beginTrans();
    EXPECT_TRUE(link.connection().inTransaction());
    postLine(query, QStringLiteral("Kept [ID_1]"), 11200, 110.5, 0);
    postLine(query, QStringLiteral("Kept [ID_1]"), 41000, 0, 110.5);
    link.connection().commitTrans();
    EXPECT_FALSE(link.connection().inTransaction());
    EXPECT_EQ(journalEntries(link.connection(), QStringLiteral("Kept [ID_1]")), 1);
    ASSERT_EQ(debugLog.size(), 11);
    EXPECT_EQ(debugLog.first(), kTransactionJournalInsert);
    EXPECT_EQ(
        debugLog.mid(1),
        (QStringList{QStringLiteral("JournalDate=") + DateText().render(QDate(2026, 2, 3)),
                     QStringLiteral("Memo=Kept [ID_1]"), QStringLiteral("AccountNumber=41000"),
                     QStringLiteral("CreditAmount=110.5"), QStringLiteral("DebitAmount=0"),
                     QStringLiteral("Job="), QStringLiteral("CurrencyCode="),
                     QStringLiteral("ExchangeRate=1"), QStringLiteral("--end--"), QString()}));

    // The rolled back pair leaves no journal entry and adds nothing to the debug log.
    link.connection().beginTrans();
    postLine(query, QStringLiteral("Dropped [ID_2]"), 11200, 5, 0);
    postLine(query, QStringLiteral("Dropped [ID_2]"), 41000, 0, 5);
    const quint64 endsBeforeRollback = link.connection().transactionsEnded();
    link.connection().rollbackTrans();
    EXPECT_EQ(journalEntries(link.connection(), QStringLiteral("Dropped [ID_2]")), 0);
    EXPECT_EQ(debugLog.size(), 11);
    // A rollback has the statement prepared again; a commit does not, since the stand-in
    // says it keeps prepared statements across commits. The next values arrive as set.
    EXPECT_GT(link.connection().transactionsEnded(), endsBeforeRollback);
    ASSERT_TRUE(link.connection().keepsPreparedStatementsOnCommit());
    const quint64 endsBeforeCommit = link.connection().transactionsEnded();
    // Each id posts a balanced pair for that amount, 5 and then 6, and each commit gives its own
    // journal entry.
    for (const int id : {5, 6}) {
        const QString memo = QStringLiteral("Kept again [ID_%1]").arg(id);
        link.connection().beginTrans();
        postLine(query, memo, 11200, id, 0);
        postLine(query, memo, 41000, 0, id);
        link.connection().commitTrans();
        EXPECT_EQ(journalEntries(link.connection(), memo), 1);
    }
    EXPECT_EQ(link.connection().transactionsEnded(), endsBeforeCommit);
}

// The import query binds again only the values that differ from its last line's: every line
// must still arrive with exactly its own, whichever of them repeat, change or come back.
TEST_F(MYOBConnectionTest, EveryLineArrivesWithItsOwnValuesWhicheverRepeat) {
    const test::SandboxCompany company(folder_.path(), 0);
    settings_.setField(QStringLiteral("CompanyFile"), company.file());
    QStringList debugLog;
    MYOBLink link(false, debugLog);
    ASSERT_TRUE(link.connection().open(settings_.connectionSettings(), ui_));
    struct Line {
        int account;
        double debit;
        double credit;
        QString job;
    };
    // Between repeats the job goes J100, J100, empty, then J100 again. Accounts 11200 and 41000
    // come back as 1-1200 and 4-1000.
    const QList<Line> lines{{11200, 10, 0, QStringLiteral("J100")},
                            {11200, 5, 0, QStringLiteral("J100")},
                            {41000, 0, 10, QString()},
                            {41000, 0, 5, QStringLiteral("J100")}};
    MYOBQuery& query = link.importQuery();
    link.connection().beginTrans();
    for (const Line& line : lines) {
        // Each line is run twice: first under ID_7 with an empty job, then under ID_8 with its own
        // job. Job therefore changes between runs while the other values may repeat.
        postLine(query, QStringLiteral("Lines [ID_7]"), line.account, line.debit, line.credit);
        // Again with the line's job: the same text, so the statement stays prepared.
        query.clearSql();
        query.addLine(kTransactionJournalInsert);
        query.setParam(QStringLiteral("JournalDate"), QDate(2026, 2, 3));
        query.setParam(QStringLiteral("Memo"), QStringLiteral("Lines [ID_8]"));
        query.setParam(QStringLiteral("AccountNumber"), line.account);
        query.setParam(QStringLiteral("DebitAmount"), line.debit);
        query.setParam(QStringLiteral("CreditAmount"), line.credit);
        query.setParam(QStringLiteral("Job"), line.job);
        query.setParam(QStringLiteral("CurrencyCode"), QVariant());
        query.setParam(QStringLiteral("ExchangeRate"), 1.0);
        query.execSql();
    }
    link.connection().commitTrans();

    // Reads back each stored line in line order as account, amount, Y or N for debit, and job
    // (empty when none), joined by '|'.
    const auto stored = [&company](const QString& memo) {
        return company.sql(
            QStringLiteral("select a.AccountNumber, l.TaxInclusiveAmount, l.IsDebit, "
                           "coalesce(j.JobNumber, '') from GeneralJournalLines l "
                           "join GeneralJournals g on g.GeneralJournalID = l.GeneralJournalID "
                           "join Accounts a on a.AccountID = l.AccountID "
                           "left join Jobs j on j.JobID = l.JobID "
                           "where g.Memo = '%1' order by l.LineNumber")
                .arg(memo));
    };
    EXPECT_EQ(stored(QStringLiteral("Lines [ID_7]")),
              (QStringList{QStringLiteral("1-1200|10.0|Y|"), QStringLiteral("1-1200|5.0|Y|"),
                           QStringLiteral("4-1000|10.0|N|"), QStringLiteral("4-1000|5.0|N|")}));
    EXPECT_EQ(
        stored(QStringLiteral("Lines [ID_8]")),
        (QStringList{QStringLiteral("1-1200|10.0|Y|J100"), QStringLiteral("1-1200|5.0|Y|J100"),
                     QStringLiteral("4-1000|10.0|N|"), QStringLiteral("4-1000|5.0|N|J100")}));
}

// Account 19999 is unknown, so posting it throws a LinkError about the account ("ccount" matches
// it with either case of the first letter), and the rollback stores nothing. The commit failure
// set at open time strikes at commit and leaves the transaction open. debugLog stays empty because
// no transaction here commits.
TEST_F(MYOBConnectionTest, RefusedRowsAndFailedCommitsLeaveNothingInMYOB) {
    useCompanyFile(0);
    QStringList debugLog;
    MYOBLink link(true, debugLog);
    qputenv("ODBCMYOB_FAIL_COMMIT", "1:Injected commit failure");
    const bool opened = link.connection().open(settings_.connectionSettings(), ui_);
    qunsetenv("ODBCMYOB_FAIL_COMMIT");
    ASSERT_TRUE(opened);
    MYOBConnection& connection = link.connection();
    MYOBQuery& query = link.importQuery();

    connection.beginTrans();
    postLine(query, QStringLiteral("Refused [ID_3]"), 11200, 7, 0);
    try {
        postLine(query, QStringLiteral("Refused [ID_3]"), 19999, 0, 7);
        FAIL() << "an unknown account was accepted";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("ccount"))) << error.what();
    }
    connection.rollbackTrans();
    EXPECT_EQ(journalEntries(connection, QStringLiteral("Refused [ID_3]")), 0);

    connection.beginTrans();
    postLine(query, QStringLiteral("Unlucky [ID_4]"), 11200, 9, 0);
    postLine(query, QStringLiteral("Unlucky [ID_4]"), 41000, 0, 9);
    try {
        connection.commitTrans();
        FAIL() << "the injected commit failure did not arrive";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Injected commit failure")))
            << error.what();
    }
    // The failed commit leaves the transaction for the caller to roll back.
    EXPECT_TRUE(connection.inTransaction());
    connection.rollbackTrans();
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(journalEntries(connection, QStringLiteral("Unlucky [ID_4]")), 0);
    EXPECT_TRUE(debugLog.isEmpty());
    EXPECT_TRUE(ui_.all().isEmpty());
}

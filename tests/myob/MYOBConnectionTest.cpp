#include "MyobTestEnvironment.h"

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

const QString TransactionJournalInsert = QStringLiteral(
    "Insert into Import_Transaction_Journals (JournalDate,Memo,AccountNumber,CreditAmount,"
    "DebitAmount,Job,CurrencyCode,ExchangeRate) values(:JournalDate,:Memo,:AccountNumber,"
    ":CreditAmount,:DebitAmount,:Job,:CurrencyCode,:ExchangeRate)");

class MYOBConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        driverName_ = test::registerSandboxDriver();
        ASSERT_FALSE(driverName_.isEmpty());
        settings_.SetField(QStringLiteral("InPath"), folder_.path());
        settings_.SetField(QStringLiteral("OutPath"), folder_.path());
        settings_.SetField(QStringLiteral("MYOBApp"), QStringLiteral("/opt/myob/myob.exe"));
        settings_.SetField(QStringLiteral("UserName"), QStringLiteral("Administrator"));
        settings_.SetField(QStringLiteral("Pwd"), QString());
        settings_.SetField(QStringLiteral("Cutover"), QDate(2026, 1, 1));
        settings_.SetField(QStringLiteral("DriverName"), driverName_);
    }

    void useCompanyFile(int edition, const QString& subfolder = {}) {
        QString where = folder_.path();
        if (!subfolder.isEmpty()) {
            where = folder_.file(subfolder);
            QDir().mkpath(where);
        }
        settings_.SetField(QStringLiteral("CompanyFile"),
                           test::SandboxCompany(where, edition).file());
    }

    // One transaction journal line through the import query.
    static void postLine(MYOBQuery& query, const QString& memo, int account, double debit,
                         double credit) {
        query.ClearSQL();
        query.AddLine(TransactionJournalInsert);
        query.SetParam(QStringLiteral("JournalDate"), QDate(2026, 2, 3));
        query.SetParam(QStringLiteral("Memo"), memo);
        query.SetParam(QStringLiteral("AccountNumber"), account);
        query.SetParam(QStringLiteral("DebitAmount"), debit);
        query.SetParam(QStringLiteral("CreditAmount"), credit);
        query.SetParam(QStringLiteral("Job"), QString());
        query.SetParam(QStringLiteral("CurrencyCode"), QVariant());
        query.SetParam(QStringLiteral("ExchangeRate"), 1);
        query.ExecSQL();
    }

    // MYOB makes one journal entry of the balanced lines that share date and memo.
    static int journalEntries(MYOBConnection& connection, const QString& memo) {
        MYOBQuery count(connection, QStringLiteral("count"));
        count.setSQL(
            {QStringLiteral("select count(*) as N from GeneralJournals where Memo = :Memo")});
        count.SetParam(QStringLiteral("Memo"), memo);
        count.Open();
        EXPECT_TRUE(count.Next());
        return count.FieldValue(QStringLiteral("N")).toInt();
    }

    test::TempFolder folder_;
    LinkSettings settings_{folder_.path()};
    test::RecordingUserInterface ui_;
    QString driverName_;
};

} // namespace

TEST_F(MYOBConnectionTest, DetectsTheEditionOfEveryCompanyFileOnEachConnection) {
    MYOBConnection connection;
    for (const int edition : {2, 0, 1, 3}) {
        useCompanyFile(edition);
        ASSERT_TRUE(connection.Open(settings_.ConnectionSettings(), ui_))
            << ui_.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(connection.isOpen());
        EXPECT_EQ(connection.MYOBEdition(), edition);
        EXPECT_EQ(connection.MYOBTableExists(QStringLiteral("IMPORT_GENERAL_JOURNALS")),
                  edition != 2);
        EXPECT_TRUE(connection.MYOBTableExists(QStringLiteral("accounts")));
        EXPECT_FALSE(connection.MYOBTableExists(QStringLiteral("Account")));
    }
    EXPECT_TRUE(ui_.all().isEmpty());
    connection.Close();
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(MYOBConnectionTest, RefusedConnectionShowsTheDriversTextAndTheSettingsTab) {
    useCompanyFile(0);
    MYOBConnection connection;
    ASSERT_TRUE(connection.Open(settings_.ConnectionSettings(), ui_));
    settings_.SetField(QStringLiteral("Pwd"), QStringLiteral("Secret;Word"));
    EXPECT_FALSE(connection.Open(settings_.ConnectionSettings(), ui_));
    EXPECT_FALSE(connection.isOpen());
    ASSERT_EQ(ui_.errors.size(), 1);
    EXPECT_EQ(ui_.settingsTabRequests, 1);
    EXPECT_TRUE(ui_.errors.first().contains(QStringLiteral("password"), Qt::CaseInsensitive))
        << ui_.errors.first().toStdString();
    EXPECT_FALSE(ui_.errors.first().contains(QStringLiteral("Secret")));

    settings_.SetField(QStringLiteral("Pwd"), QString());
    settings_.SetField(QStringLiteral("CompanyFile"), folder_.file(QStringLiteral("missing.myo")));
    EXPECT_FALSE(connection.Open(settings_.ConnectionSettings(), ui_));
    ASSERT_EQ(ui_.errors.size(), 2);
    EXPECT_TRUE(ui_.errors.last().contains(QStringLiteral("missing.myo")))
        << ui_.errors.last().toStdString();
    EXPECT_EQ(ui_.settingsTabRequests, 2);

    // Qt's ODBC layer would turn a string holding ".dsn" into a file data source name.
    settings_.SetField(QStringLiteral("CompanyFile"),
                       folder_.file(QStringLiteral("old.DSN/a.myo")));
    EXPECT_FALSE(connection.Open(settings_.ConnectionSettings(), ui_));
    ASSERT_EQ(ui_.errors.size(), 3);
    EXPECT_TRUE(ui_.errors.last().contains(QStringLiteral("\".dsn\"")))
        << ui_.errors.last().toStdString();

    useCompanyFile(2);
    qputenv("ODBCMYOB_FAIL_CONNECT", "0:Injected connection failure");
    const bool opened = connection.Open(settings_.ConnectionSettings(), ui_);
    qunsetenv("ODBCMYOB_FAIL_CONNECT");
    EXPECT_FALSE(opened);
    ASSERT_EQ(ui_.errors.size(), 4);
    EXPECT_TRUE(ui_.errors.last().contains(QStringLiteral("Injected connection failure")))
        << ui_.errors.last().toStdString();
}

TEST_F(MYOBConnectionTest, IncompleteSettingsCloseTheConnectionAndOpenNothing) {
    useCompanyFile(1);
    settings_.SetField(QStringLiteral("Cutover"), QDate(2026, 1, 1));
    settings_.PostSuppressingReconnect();
    const test::ProcessResult staging =
        test::runProgram(test::binPath(QStringLiteral("stagingdb")),
                         {QStringLiteral("create"), folder_.file(QStringLiteral("zudavo.fdb"))});
    ASSERT_EQ(staging.exitCode, 0) << staging.err.toStdString();

    BackgroundLog log;
    LinkSession session(RunModes{}, folder_.path(), ui_, log);
    session.settings().Load(ui_);
    ASSERT_TRUE(session.OpenLinks()) << ui_.all().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(session.myob().connection().isOpen());

    session.settings().SetField(QStringLiteral("DriverName"), QString());
    EXPECT_FALSE(session.OpenLinks());
    EXPECT_FALSE(session.myob().connection().isOpen());
    EXPECT_EQ(ui_.information,
              QStringList{QStringLiteral("Please complete Configuration Settings (Driver Name)")});
    EXPECT_TRUE(ui_.errors.isEmpty());
    EXPECT_EQ(ui_.settingsTabRequests, 0);
}

TEST_F(MYOBConnectionTest, ValuesHoldingSemicolonsAndBracesReachTheDriverAsStored) {
    useCompanyFile(3, QStringLiteral("Shop; {Branch}"));
    MYOBConnection connection;
    EXPECT_TRUE(connection.Open(settings_.ConnectionSettings(), ui_))
        << ui_.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(connection.MYOBEdition(), 3);
}

TEST_F(MYOBConnectionTest, ACommittedTransactionArrivesAndIsLoggedARolledBackOneLeavesNothing) {
    useCompanyFile(0);
    QStringList debugLog;
    MYOBLink link(true, debugLog);
    ASSERT_TRUE(link.connection().Open(settings_.ConnectionSettings(), ui_));
    MYOBQuery& query = link.importQuery();

    link.connection().BeginTrans();
    EXPECT_TRUE(link.connection().InTransaction());
    postLine(query, QStringLiteral("Kept [ID_1]"), 11200, 110.5, 0);
    postLine(query, QStringLiteral("Kept [ID_1]"), 41000, 0, 110.5);
    link.connection().CommitTrans();
    EXPECT_FALSE(link.connection().InTransaction());
    EXPECT_EQ(journalEntries(link.connection(), QStringLiteral("Kept [ID_1]")), 1);
    ASSERT_EQ(debugLog.size(), 11);
    EXPECT_EQ(debugLog.first(), TransactionJournalInsert);
    EXPECT_EQ(
        debugLog.mid(1),
        (QStringList{QStringLiteral("JournalDate=") + DateText().render(QDate(2026, 2, 3)),
                     QStringLiteral("Memo=Kept [ID_1]"), QStringLiteral("AccountNumber=41000"),
                     QStringLiteral("CreditAmount=110.5"), QStringLiteral("DebitAmount=0"),
                     QStringLiteral("Job="), QStringLiteral("CurrencyCode="),
                     QStringLiteral("ExchangeRate=1"), QStringLiteral("--end--"), QString()}));

    link.connection().BeginTrans();
    postLine(query, QStringLiteral("Dropped [ID_2]"), 11200, 5, 0);
    postLine(query, QStringLiteral("Dropped [ID_2]"), 41000, 0, 5);
    const quint64 endsBeforeRollback = link.connection().TransactionsEnded();
    link.connection().RollbackTrans();
    EXPECT_EQ(journalEntries(link.connection(), QStringLiteral("Dropped [ID_2]")), 0);
    EXPECT_EQ(debugLog.size(), 11);
    // A rollback has the statement prepared again; a commit does not, since the stand-in
    // says it keeps prepared statements across commits. The next values arrive as set.
    EXPECT_GT(link.connection().TransactionsEnded(), endsBeforeRollback);
    ASSERT_TRUE(link.connection().KeepsPreparedStatementsOnCommit());
    const quint64 endsBeforeCommit = link.connection().TransactionsEnded();
    for (const int id : {5, 6}) {
        const QString memo = QStringLiteral("Kept again [ID_%1]").arg(id);
        link.connection().BeginTrans();
        postLine(query, memo, 11200, id, 0);
        postLine(query, memo, 41000, 0, id);
        link.connection().CommitTrans();
        EXPECT_EQ(journalEntries(link.connection(), memo), 1);
    }
    EXPECT_EQ(link.connection().TransactionsEnded(), endsBeforeCommit);
}

// The import query binds again only the values that differ from its last line's: every line
// must still arrive with exactly its own, whichever of them repeat, change or come back.
TEST_F(MYOBConnectionTest, EveryLineArrivesWithItsOwnValuesWhicheverRepeat) {
    const test::SandboxCompany company(folder_.path(), 0);
    settings_.SetField(QStringLiteral("CompanyFile"), company.file());
    QStringList debugLog;
    MYOBLink link(false, debugLog);
    ASSERT_TRUE(link.connection().Open(settings_.ConnectionSettings(), ui_));
    struct Line {
        int account;
        double debit;
        double credit;
        QString job;
    };
    const QList<Line> lines{{11200, 10, 0, QStringLiteral("J100")},
                            {11200, 5, 0, QStringLiteral("J100")},
                            {41000, 0, 10, QString()},
                            {41000, 0, 5, QStringLiteral("J100")}};
    MYOBQuery& query = link.importQuery();
    link.connection().BeginTrans();
    for (const Line& line : lines) {
        postLine(query, QStringLiteral("Lines [ID_7]"), line.account, line.debit, line.credit);
        // Again with the line's job: the same text, so the statement stays prepared.
        query.ClearSQL();
        query.AddLine(TransactionJournalInsert);
        query.SetParam(QStringLiteral("JournalDate"), QDate(2026, 2, 3));
        query.SetParam(QStringLiteral("Memo"), QStringLiteral("Lines [ID_8]"));
        query.SetParam(QStringLiteral("AccountNumber"), line.account);
        query.SetParam(QStringLiteral("DebitAmount"), line.debit);
        query.SetParam(QStringLiteral("CreditAmount"), line.credit);
        query.SetParam(QStringLiteral("Job"), line.job);
        query.SetParam(QStringLiteral("CurrencyCode"), QVariant());
        query.SetParam(QStringLiteral("ExchangeRate"), 1.0);
        query.ExecSQL();
    }
    link.connection().CommitTrans();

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

TEST_F(MYOBConnectionTest, RefusedRowsAndFailedCommitsLeaveNothingInMYOB) {
    useCompanyFile(0);
    QStringList debugLog;
    MYOBLink link(true, debugLog);
    qputenv("ODBCMYOB_FAIL_COMMIT", "1:Injected commit failure");
    const bool opened = link.connection().Open(settings_.ConnectionSettings(), ui_);
    qunsetenv("ODBCMYOB_FAIL_COMMIT");
    ASSERT_TRUE(opened);
    MYOBConnection& connection = link.connection();
    MYOBQuery& query = link.importQuery();

    connection.BeginTrans();
    postLine(query, QStringLiteral("Refused [ID_3]"), 11200, 7, 0);
    try {
        postLine(query, QStringLiteral("Refused [ID_3]"), 19999, 0, 7);
        FAIL() << "an unknown account was accepted";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("ccount"))) << error.what();
    }
    connection.RollbackTrans();
    EXPECT_EQ(journalEntries(connection, QStringLiteral("Refused [ID_3]")), 0);

    connection.BeginTrans();
    postLine(query, QStringLiteral("Unlucky [ID_4]"), 11200, 9, 0);
    postLine(query, QStringLiteral("Unlucky [ID_4]"), 41000, 0, 9);
    try {
        connection.CommitTrans();
        FAIL() << "the injected commit failure did not arrive";
    } catch (const LinkError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Injected commit failure")))
            << error.what();
    }
    // The failed commit leaves the transaction for the caller to roll back.
    EXPECT_TRUE(connection.InTransaction());
    connection.RollbackTrans();
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(journalEntries(connection, QStringLiteral("Unlucky [ID_4]")), 0);
    EXPECT_TRUE(debugLog.isEmpty());
    EXPECT_TRUE(ui_.all().isEmpty());
}

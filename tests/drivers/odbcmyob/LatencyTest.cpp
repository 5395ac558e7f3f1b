// A slow MYOB played by the stand-in: each kind of call waits its own latency, set by the
// company file's rows or by an environment variable.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "CompanyFile.h"
#include "DriverTestSupport.h"
#include "Latency.h"

namespace tervano::test {
namespace {

using odbcmyob::LatencyKind;

const char* const kInsert =
    "Insert into Import_Transaction_Journals (JournalDate,Memo,AccountNumber,DebitAmount,"
    "CreditAmount) values(:JournalDate,:Memo,:AccountNumber,:DebitAmount,:CreditAmount)";

// Milliseconds each step of one balanced posting took through QODBC: the connection, the
// prepare of the insert, the insert's execution, a select's execution, the commit.
std::map<LatencyKind, qint64> timedSteps(const DriverCompanyFile& company) {
    std::map<LatencyKind, qint64> took;
    QElapsedTimer timer;
    const auto timed = [&](LatencyKind kind, const std::function<bool()>& step) {
        timer.start();
        EXPECT_TRUE(step()) << odbcmyob::latencyKindName(kind);
        took[kind] = timer.elapsed();
    };
    std::optional<QodbcConnection> connection;
    timed(LatencyKind::Connect, [&] {
        connection.emplace(company.connectionString());
        return connection->isOpen();
    });
    QSqlDatabase& db = connection->db();
    EXPECT_TRUE(db.transaction());
    QSqlQuery insert(db);
    timed(LatencyKind::Prepare, [&] { return insert.prepare(QString::fromUtf8(kInsert)); });
    const auto bindLine = [&insert](const char* account, double debit, double credit) {
        insert.bindValue(QStringLiteral(":JournalDate"), QDate(2026, 3, 5));
        insert.bindValue(QStringLiteral(":Memo"), QStringLiteral("Latency"));
        insert.bindValue(QStringLiteral(":AccountNumber"), QString::fromUtf8(account));
        insert.bindValue(QStringLiteral(":DebitAmount"), debit);
        insert.bindValue(QStringLiteral(":CreditAmount"), credit);
    };
    bindLine("1-1100", 10.0, 0.0);
    timed(LatencyKind::Insert, [&] { return insert.exec(); });
    bindLine("4-1000", 0.0, 10.0);
    EXPECT_TRUE(insert.exec());
    QSqlQuery select(db);
    EXPECT_TRUE(select.prepare(QStringLiteral("select count(*) from Accounts")));
    timed(LatencyKind::Select, [&] { return select.exec() && select.next(); });
    select.finish();
    timed(LatencyKind::Commit, [&] { return db.commit(); });
    return took;
}

TEST(DriverLatency, EachKindOfCallWaitsItsOwnLatencyAndNoOther) {
    // The latency stands well above what the slowest step takes without one on this machine
    // (a sanitized build on a busy machine connects in some 400 ms), so that "no other" is told
    // apart by the latency itself and not by how loaded the machine is.
    qint64 slowestWithout = 0;
    {
        DriverCompanyFile company;
        for (const auto& [kind, ms] : timedSteps(company)) {
            slowestWithout = std::max(slowestWithout, ms);
        }
    }
    const qint64 latencyMs = std::max<qint64>(400, 3 * slowestWithout + 100);
    for (const LatencyKind slow : {LatencyKind::Connect, LatencyKind::Prepare, LatencyKind::Insert,
                                   LatencyKind::Select, LatencyKind::Commit}) {
        std::string variable = std::string("ODBCMYOB_LATENCY_") + odbcmyob::latencyKindName(slow);
        for (char& c : variable) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        DriverCompanyFile company;
        setenv(variable.c_str(), std::to_string(latencyMs).c_str(), 1);
        const std::map<LatencyKind, qint64> took = timedSteps(company);
        unsetenv(variable.c_str());
        for (const auto& [kind, ms] : took) {
            if (kind == slow) {
                EXPECT_GE(ms, latencyMs) << variable << ": " << odbcmyob::latencyKindName(kind);
            } else {
                EXPECT_LT(ms, latencyMs) << variable << ": " << odbcmyob::latencyKindName(kind);
            }
        }
        EXPECT_EQ(company.value(QStringLiteral("select count(*) from GeneralJournals where Memo = "
                                               "'Latency'")),
                  QStringLiteral("1"));
    }
}

TEST(DriverLatency, TheCompanyFileSetsLatenciesAndAVariableTakesThePlaceOfItsKind) {
    DriverCompanyFile company;
    for (const auto& [kind, ms] :
         {std::pair{"insert", "20"}, std::pair{"commit", "100"}, std::pair{"commit", "150"}}) {
        const ProcessResult set =
            runProgram(binPath(QStringLiteral("myob-sandbox")),
                       {QStringLiteral("latency"), company.path(), QStringLiteral("--kind"),
                        QString::fromUtf8(kind), QStringLiteral("--ms"), QString::fromUtf8(ms)});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    }
    // A fault of its own stays a fault and sets no latency.
    company.execute(QStringLiteral("insert into odbcmyob_faults (Kind, Nth, Message) values "
                                   "('select', 7, 'Injected')"));
    const auto load = [&company] {
        odbcmyob::SqliteDb db = odbcmyob::openCompanyFile(company.path().toStdString());
        return odbcmyob::LatencyPlan::load(db);
    };
    using std::chrono::milliseconds;
    const odbcmyob::LatencyPlan fromFile = load();
    EXPECT_EQ(fromFile.of(LatencyKind::Insert), milliseconds(20));
    EXPECT_EQ(fromFile.of(LatencyKind::Commit), milliseconds(150)); // the latest setting
    EXPECT_EQ(fromFile.of(LatencyKind::Select), milliseconds(0));
    EXPECT_EQ(fromFile.of(LatencyKind::Connect), milliseconds(0));

    setenv("ODBCMYOB_LATENCY_COMMIT", "5", 1);
    setenv("ODBCMYOB_LATENCY_INSERT", "slow", 1); // not a number: the file's stays
    setenv("ODBCMYOB_LATENCY_SELECT", "30", 1);
    const odbcmyob::LatencyPlan withVariables = load();
    unsetenv("ODBCMYOB_LATENCY_COMMIT");
    unsetenv("ODBCMYOB_LATENCY_INSERT");
    unsetenv("ODBCMYOB_LATENCY_SELECT");
    EXPECT_EQ(withVariables.of(LatencyKind::Commit), milliseconds(5));
    EXPECT_EQ(withVariables.of(LatencyKind::Insert), milliseconds(20));
    EXPECT_EQ(withVariables.of(LatencyKind::Select), milliseconds(30));
}

} // namespace
} // namespace tervano::test

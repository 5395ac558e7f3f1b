/*
 * Checks MYOBQuery and its connection without a database. It covers how named parameters are found
 * in the statement text, how each value is kept in a kind with its text form, and when values
 * survive changes to the text. It also covers refusals when no connection is open, the debug log
 * written after a commit, and how myobEditionFor picks an edition from a table's column names.
 */
#include "common/DateText.h"
#include "common/LinkError.h"
#include "myob/MYOBLink.h"

#include "support/QtPrinters.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace tervano;

namespace {

// Gives the parameter names in the order parameters() holds them, so the tests compare order as
// well as membership.
QStringList names(const MYOBQuery& query) {
    QStringList result;
    for (const MYOBParam& param : query.parameters()) {
        result.append(param.name);
    }
    return result;
}

} // namespace

TEST(MYOBQuery, FindsNamedParametersOutsideQuotesInOrder) {
    MYOBConnection connection;
    MYOBQuery query(connection, QStringLiteral("qryMYOBImport_"));
    query.addLine(QStringLiteral("Insert into T (A,B,C)"));
    // A line without a colon adds no parameter. The following addLine appends the ones its text
    // brings.
    EXPECT_TRUE(query.parameters().isEmpty());
    query.addLine(QStringLiteral(" values(:JournalDate,:Memo,:job_2)"));
    EXPECT_EQ(names(query), (QStringList{QStringLiteral("JournalDate"), QStringLiteral("Memo"),
                                         QStringLiteral("job_2")}));

    // A colon inside single or double quotes, the double colon of x::y and the quoted 10:30 are
    // not parameters. :twice names the same parameter as :Twice, so only two names result, spelt
    // as first seen.
    query.setSQL({QStringLiteral("select 'a :NotOne', \"b:NorThis\", x::y, :Twice"),
                  QStringLiteral("where :twice = :Other and t = '10:30'")});
    EXPECT_EQ(names(query), (QStringList{QStringLiteral("Twice"), QStringLiteral("Other")}));
    EXPECT_EQ(query.text(),
              QStringLiteral("select 'a :NotOne', \"b:NorThis\", x::y, :Twice\nwhere :twice = "
                             ":Other and t = '10:30'"));

    // After clearSql no parameter remains, so setting one that existed before throws LinkError
    // rather than being ignored.
    query.clearSql();
    EXPECT_TRUE(query.parameters().isEmpty());
    EXPECT_THROW(query.setParam(QStringLiteral("Memo"), QStringLiteral("x")), LinkError);
}

TEST(MYOBQuery, KeepsValuesInTheirKindAndAcrossTextChanges) {
    MYOBConnection connection;
    MYOBQuery query(connection, QStringLiteral("q"));
    query.setSQL({QStringLiteral("values(:P)")});
    const QDate day(2026, 3, 31);
    // Each value is stored in its kind. A date-time keeps only its day, and a qlonglong that fits
    // is stored as an int (-7). A double prints in its shortest form, so 0.1 + 0.2 reads 0.3. An
    // invalid QVariant and an invalid QDate both become Null with empty text.
    const struct {
        QVariant given;
        MYOBParamKind kind;
        QVariant stored;
        QString text;
    } cases[] = {
        {QVariant(day), MYOBParamKind::Date, QVariant(day), DateText().render(day)},
        {QVariant(QDateTime(day, QTime(13, 5))), MYOBParamKind::Date, QVariant(day),
         DateText().render(day)},
        {QVariant(QStringLiteral("Memo [ID_12]")), MYOBParamKind::Text,
         QVariant(QStringLiteral("Memo [ID_12]")), QStringLiteral("Memo [ID_12]")},
        {QVariant(QString()), MYOBParamKind::Text, QVariant(QString()), QString()},
        {QVariant(12345), MYOBParamKind::Integer, QVariant(12345), QStringLiteral("12345")},
        {QVariant(qlonglong(-7)), MYOBParamKind::Integer, QVariant(-7), QStringLiteral("-7")},
        {QVariant(1234.5), MYOBParamKind::Double, QVariant(1234.5), QStringLiteral("1234.5")},
        {QVariant(0.1 + 0.2), MYOBParamKind::Double, QVariant(0.1 + 0.2), QStringLiteral("0.3")},
        {QVariant(), MYOBParamKind::Null, QVariant(), QString()},
        {QVariant(QDate()), MYOBParamKind::Null, QVariant(), QString()},
    };
    for (const auto& c : cases) {
        // Lowercase p reaches the parameter named P, since lookups ignore case.
        query.setParam(QStringLiteral("p"), c.given);
        const MYOBParam& param = query.parameters().at(0);
        EXPECT_EQ(param.kind(), c.kind) << c.given.toString().toStdString();
        EXPECT_EQ(param.value, c.stored) << c.given.toString().toStdString();
        EXPECT_EQ(param.valueText(), c.text) << c.given.toString().toStdString();
    }
    // 2^40 = 1099511627776 lies outside the 32-bit int range, and bool is not an accepted kind.
    // Both are refused with LinkError rather than converted.
    EXPECT_THROW(query.setParam(QStringLiteral("P"), QVariant(qlonglong(1) << 40)), LinkError);
    EXPECT_THROW(query.setParam(QStringLiteral("P"), QVariant(true)), LinkError);

    query.setParam(QStringLiteral("P"), 5);
    // A line that brings a new parameter keeps the values already set: P still holds 5, and the
    // new Q starts as Null.
    query.addLine(QStringLiteral(",:Q)"));
    ASSERT_NE(query.findParam(QStringLiteral("p")), nullptr);
    EXPECT_EQ(query.findParam(QStringLiteral("p"))->value, QVariant(5));
    EXPECT_EQ(query.findParam(QStringLiteral("Q"))->kind(), MYOBParamKind::Null);
}

TEST(MYOBQuery, TheSameTextAfterClearingStartsWithoutValues) {
    // The composer clears the statement and sets the same text for every line: nothing of the
    // line before may carry over into a column the next line leaves unset.
    MYOBConnection connection;
    MYOBQuery query(connection, QStringLiteral("q"));
    const QStringList lines{QStringLiteral("Insert into T (A,B)"), QStringLiteral("values(:A,:B)")};
    query.setSQL(lines);
    query.setParam(QStringLiteral("A"), 1);
    query.setParam(QStringLiteral("B"), QStringLiteral("job"));
    // Setting identical text again without clearing keeps B's value. Only clearSql followed by
    // setSQL starts every parameter at Null.
    query.setSQL(lines);
    EXPECT_EQ(query.findParam(QStringLiteral("B"))->value, QVariant(QStringLiteral("job")));

    query.clearSql();
    query.setSQL(lines);
    EXPECT_EQ(names(query), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    for (const MYOBParam& param : query.parameters()) {
        EXPECT_EQ(param.kind(), MYOBParamKind::Null) << param.name.toStdString();
    }
}

TEST(MYOBQuery, RefusesToRunWithoutAnOpenConnection) {
    MYOBConnection connection;
    MYOBQuery query(connection, QStringLiteral("q"));
    query.setSQL({QStringLiteral("select count(*) from Accounts")});
    // The query is refused with this exact message before anything is sent. beginTrans also
    // throws, while rollbackTrans with nothing open passes silently.
    try {
        query.execSql();
        FAIL() << "executed without a connection";
    } catch (const LinkError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The MYOB connection is not open"));
    }
    EXPECT_THROW(connection.beginTrans(), LinkError);
    EXPECT_NO_THROW(connection.rollbackTrans());
    EXPECT_FALSE(connection.inTransaction());
}

TEST(MYOBConnectionCommitTransComplete, AppendsTheStatementItsValuesAndAnEndOnlyInDebugLogMode) {
    QStringList debugLog{QStringLiteral("earlier")};
    MYOBLink link(true, debugLog);
    MYOBQuery& query = link.importQuery();
    query.addLine(QStringLiteral("Insert into Import_General_Journals (JournalDate,Memo,Job)"));
    query.addLine(QStringLiteral(" values(:JournalDate,:Memo,:Job,:Amount)"));
    const QDate day(2026, 1, 2);
    query.setParam(QStringLiteral("JournalDate"), day);
    query.setParam(QStringLiteral("Memo"), QStringLiteral("Sale 12 [ID_7]"));
    query.setParam(QStringLiteral("Amount"), 10.25);

    // With the flag set, the statement lines go in as written. Then comes name=valueText for each
    // parameter in order, so the unset Job gives "Job=", followed by --end-- and one empty line,
    // all after the lines already there.
    myobConnectionCommitTransComplete(true, query, debugLog);
    EXPECT_EQ(
        debugLog,
        (QStringList{QStringLiteral("earlier"),
                     QStringLiteral("Insert into Import_General_Journals (JournalDate,Memo,Job)"),
                     QStringLiteral(" values(:JournalDate,:Memo,:Job,:Amount)"),
                     QStringLiteral("JournalDate=") + DateText().render(day),
                     QStringLiteral("Memo=Sale 12 [ID_7]"), QStringLiteral("Job="),
                     QStringLiteral("Amount=10.25"), QStringLiteral("--end--"), QString()}));

    const QStringList before = debugLog;
    // With the flag clear, nothing is appended.
    myobConnectionCommitTransComplete(false, query, debugLog);
    EXPECT_EQ(debugLog, before);
}

TEST(MYOBEditionFor, ComparesColumnNamesCaseInsensitivelyAndWhole) {
    // A file without the table is edition 2. Otherwise GSTBASReporting, matched in any case, gives
    // 1 even beside GSTReporting, and GSTReporting alone gives 0. Names that only contain these
    // words, or no columns at all, give 3.
    const struct {
        bool hasTable;
        QStringList columns;
        int edition;
    } cases[] = {
        {false, {}, 2},
        {true, {QStringLiteral("Memo"), QStringLiteral("GSTReporting")}, 0},
        {true, {QStringLiteral("gstbasreporting")}, 1},
        {true, {QStringLiteral("GSTReporting"), QStringLiteral("GSTBASReporting")}, 1},
        {true, {QStringLiteral("GSTReportingMethod"), QStringLiteral("BASReporting")}, 3},
        {true, {}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(myobEditionFor(c.hasTable, c.columns), c.edition)
            << c.columns.join(QLatin1Char(',')).toStdString();
    }
}

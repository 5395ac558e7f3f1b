/*
 * Drives the ODBC driver end to end, each test on a fresh DriverCompanyFile. A table of connection
 * strings checks which ones open and which fail, and for each failure a fragment of its error
 * text. Further tests check the wrong-password message seen through a Qt ODBC connection, and
 * connection faults injected from a fault table in the company file and from an environment
 * variable. The last two use a plain statement handle: one reads long values in pieces on a static
 * cursor, the other binds parameters with SQL_C_DEFAULT. Helpers such as odbcConnectError,
 * QodbcConnection and PlainOdbcStatement open the connections.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "CompanyFile.h"
#include "DriverTestSupport.h"

namespace tervano::test {
namespace {

// One row of the parameterized table. The test body fills in the placeholders before connecting,
// and %4 becomes a text file that exists but is not a company file.
struct ConnectCase {
    const char* name;
    // %1 the driver library, %2 the company file, %3 a path that does not exist
    const char* connectionString;
    // When non-empty, this is a fragment that must occur somewhere in the returned error, not the
    // whole message.
    const char* expectedError; // empty: the connection opens
};

// Lets gtest print just the case name in test output instead of the struct's raw bytes.
void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectionStrings : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectionStrings, OpenOrRefuseWithMessage) {
    // Each case gets its own company file, so the password change below never carries over into
    // another case.
    DriverCompanyFile company;
    // The clerk's password holds the characters that need brace quoting.
    odbcmyob::SqliteDb db = odbcmyob::openCompanyFile(company.path().toStdString());
    // The ';' and '}' in this password give the BraceQuotedPassword and
    // UnquotedPasswordIsCutAtTheSemicolon cases their meaning.
    odbcmyob::setUserPassword(db, "Clerk", "a;b}c");
    // Only a path is built here; nothing creates this file, and the check at the end relies on
    // that.
    const QString missing = company.folder().file(QStringLiteral("missing.myo"));
    // Writes a small text file so that %4 names an existing file which the driver must reject as
    // not being a company file.
    QFile notCompany(company.folder().file(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notCompany.open(QIODevice::WriteOnly));
    notCompany.write("not a company file\n");
    notCompany.close();

    const QString text = QString::fromUtf8(GetParam().connectionString)
                             .replace(QStringLiteral("%1"), driverLibrary())
                             .replace(QStringLiteral("%2"), company.path())
                             .replace(QStringLiteral("%3"), missing)
                             .replace(QStringLiteral("%4"), notCompany.fileName());
    // An empty string means the connection opened; otherwise the string holds the error text.
    const std::string error = odbcConnectError(text.toStdString());
    const std::string expected = GetParam().expectedError;
    if (expected.empty()) {
        EXPECT_EQ(error, "");
    } else {
        // Streaming the error makes a failure show the message the driver actually returned.
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    // Checked for every case, including those that succeed, so no connection string may create the
    // missing file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(missing)) << "the driver must never create a company file";
}

// The lambda turns each case name into the test name, so names must stay valid identifiers. The
// first case mixes spaced keys with keys the driver ignores and still opens. In the brace-quoted
// password, '}}' stands for one '}', so {a;b}}c} yields a;b}c, while the unquoted form ends the
// value at the first ';'.
INSTANTIATE_TEST_SUITE_P(
    Driver, ConnectionStrings,
    ::testing::Values(
        ConnectCase{"LinkForm",
                    "Driver=%1;DATABASE=%2;TYPE=MYOB; UID=Administrator; PWD=;"
                    "ACCESS_TYPE=READ_WRITE;HOST_EXE_PATH=C:\\MYOB\\myob.exe;"
                    "NETWORK_PROTOCOL=TCPIP;INSERT_TYPE=UPDATE_DUPLICATES;IDENTIFY_BY=CARD_ID;"
                    "SUPPRESS_WARNINGS=True;DRIVER_COMPLETION=DRIVER_NOPROMPT;",
                    ""},
        ConnectCase{"KeysAndUserIgnoreCase", "driver=%1; database=%2;uid=ADMINISTRATOR;pwd=", ""},
        ConnectCase{"WrongPassword", "Driver=%1;DATABASE=%2;UID=Administrator;PWD=secret;",
                    "28000 [MYOB ODBC]Invalid user ID or password"},
        ConnectCase{"UnknownUser", "Driver=%1;DATABASE=%2;UID=Nobody;PWD=;",
                    "Invalid user ID or password"},
        ConnectCase{"BraceQuotedPassword", "Driver=%1;DATABASE=%2;UID=Clerk;PWD={a;b}}c};", ""},
        ConnectCase{"UnquotedPasswordIsCutAtTheSemicolon",
                    "Driver=%1;DATABASE=%2;UID=Clerk;PWD=a;b}c;", "Invalid user ID or password"},
        ConnectCase{"UnclosedBrace", "Driver=%1;DATABASE=%2;UID=Clerk;PWD={a;b", "unclosed brace"},
        ConnectCase{"MissingCompanyFile", "Driver=%1;DATABASE=%3;UID=Administrator;PWD=;",
                    "was not found"},
        ConnectCase{"NoCompanyFileGiven", "Driver=%1;UID=Administrator;PWD=;",
                    "No company file was given"},
        ConnectCase{"NotACompanyFile", "Driver=%1;DATABASE=%4;UID=Administrator;PWD=;",
                    "is not a MYOB company file"}),
    [](const ::testing::TestParamInfo<ConnectCase>& param) { return param.param.name; });

// Checks that the driver's own diagnostic text survives the trip through Qt's ODBC layer into
// openError().
TEST(DriverConnection, WrongPasswordThroughQodbcCarriesTheDriversMessage) {
    DriverCompanyFile company;
    // The default connection string has to open first, so that the refusal below is known to come
    // from the changed password alone.
    QodbcConnection good(company.connectionString());
    EXPECT_TRUE(good.isOpen()) << good.openError().toStdString();
    QodbcConnection bad(company.connectionString(QStringLiteral("wrong")));
    EXPECT_FALSE(bad.isOpen());
    EXPECT_TRUE(bad.openError().contains(QStringLiteral("Invalid user ID or password")))
        << bad.openError().toStdString();
}

TEST(DriverConnection, InjectedConnectionFaultsFireOnTheirCount) {
    DriverCompanyFile company;
    // From the company file: the second connection of this process fails.
    company.execute(QStringLiteral("insert into odbcmyob_faults (Kind, Nth, Message) values "
                                   "('connect', 2, 'Company file is locked by another user')"));
    // The same string is reused for every connection, so only the fault settings decide each
    // outcome.
    const std::string text = company.connectionString().toStdString();
    // The first connection opens, the second gets the injected message, and a third opens again,
    // showing that the fault fires on its count only.
    EXPECT_EQ(odbcConnectError(text), "");
    EXPECT_NE(odbcConnectError(text).find("Company file is locked by another user"),
              std::string::npos);
    EXPECT_EQ(odbcConnectError(text), "");

    // From the environment, every connection while it is set.
    company.execute(QStringLiteral("delete from odbcmyob_faults"));
    // The message after the colon is expected back with the HY000 SQLSTATE and the driver's
    // prefix.
    setenv("ODBCMYOB_FAIL_CONNECT", "0:Network path not found", 1);
    const std::string refused = odbcConnectError(text);
    // The variable is unset before any expectation is checked, so the next connection below, and
    // later tests, do not see it.
    unsetenv("ODBCMYOB_FAIL_CONNECT");
    EXPECT_NE(refused.find("HY000 [MYOB ODBC]Network path not found"), std::string::npos)
        << refused;
    // Once the variable is gone, the same string connects again.
    EXPECT_EQ(odbcConnectError(text), "");
}

TEST(DriverConnection, PlainOdbcReadsLongValuesInPiecesAndScrollsAStaticCursor) {
    DriverCompanyFile company;
    PlainOdbcStatement statement(company.connectionString());
    ASSERT_TRUE(statement.ok());
    SQLHSTMT stmt = statement.handle();
    // The cursor type must be set before execution for the scrolling calls below to work; the
    // return code is not checked.
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    // The literal null as the third column gives a column that is always NULL, for the indicator
    // check at the end.
    std::string sql = "select AccountName, ParentAccountID, null from Accounts where "
                      "AccountNumber in ('1-1100', '1-1200') order by AccountNumber";
    ASSERT_EQ(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS);

    // With two rows ordered by number, LAST then PRIOR lands on the first row; this shows that
    // backward scrolling works.
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_LAST, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0), SQL_SUCCESS);
    // "Business Bank Account" through an 8-byte buffer: 7 characters and a zero at a time.
    std::string whole;
    // Each call fills at most 7 characters and a terminator. The 21-character name comes as 7+7+7:
    // the first two calls return SQL_SUCCESS_WITH_INFO because more remains, and the third fits
    // exactly and returns SQL_SUCCESS.
    char piece[8];
    SQLLEN indicator = 0;
    SQLRETURN rc = SQL_SUCCESS_WITH_INFO;
    std::vector<SQLRETURN> codes;
    while ((rc = SQLGetData(stmt, 1, SQL_C_CHAR, piece, sizeof(piece), &indicator)) !=
           SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(rc));
        codes.push_back(rc);
        // Appending relies on the zero that the driver writes after each piece.
        whole += piece;
    }
    EXPECT_EQ(whole, "Business Bank Account");
    EXPECT_EQ(codes,
              (std::vector<SQLRETURN>{SQL_SUCCESS_WITH_INFO, SQL_SUCCESS_WITH_INFO, SQL_SUCCESS}));
    // The same as UTF-16, three characters and a zero at a time.
    ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_FIRST, 0), SQL_SUCCESS);
    std::u16string wide;
    // 4 units of 2 bytes hold 3 characters and a zero, so the 21 characters come in 7 pieces; the
    // loop ends at SQL_NO_DATA, which is not a success code.
    SQLWCHAR units[4];
    while (SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_WCHAR, units, sizeof(units), &indicator))) {
        for (SQLWCHAR* u = units; *u != 0; ++u) {
            wide += static_cast<char16_t>(*u);
        }
    }
    EXPECT_EQ(wide, u"Business Bank Account");
    SQLINTEGER parent = 0;
    // For a fixed-width C type the buffer length of 0 is not used.
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_SLONG, &parent, 0, &indicator), SQL_SUCCESS);
    EXPECT_EQ(parent, 2);
    char nothing[4];
    // A NULL column still returns SQL_SUCCESS and reports NULL only through the indicator.
    EXPECT_EQ(SQLGetData(stmt, 3, SQL_C_CHAR, nothing, sizeof(nothing), &indicator), SQL_SUCCESS);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    // Only two rows exist, so asking for row 3 must give SQL_NO_DATA rather than an error.
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 3), SQL_NO_DATA);
}

TEST(DriverParameters, SmallintAndRealBoundWithTheDefaultCTypeArriveWithTheirValue) {
    DriverCompanyFile company;
    PlainOdbcStatement statement(company.connectionString());
    ASSERT_TRUE(statement.ok());
    SQLHSTMT stmt = statement.handle();
    std::string sql = "select ?, ?";
    ASSERT_EQ(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS);
    // SQL_C_DEFAULT means SQL_C_SSHORT (2 bytes) for SMALLINT and SQL_C_FLOAT (4 bytes) for
    // REAL. Other bytes follow each value, so reading a wider type would change it.
    struct {
        SQLSMALLINT value;
        SQLSMALLINT after;
    } smallint{-1234, 0x7F7F};
    struct {
        SQLREAL value;
        SQLREAL after;
    } real{2.5F, 1.0e30F};
    // The buffer length of 0 and the null length pointer are allowed for fixed-width C types, and
    // the value is then taken as not NULL at its full width.
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_SMALLINT, 5, 0,
                               &smallint.value, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_REAL, 7, 0, &real.value,
                               0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    SQLBIGINT whole = 0;
    SQLDOUBLE number = 0;
    SQLLEN indicator = 0;
    // Reading back into wider C types checks only the values, without depending on the default
    // mapping a second time.
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_SBIGINT, &whole, 0, &indicator), SQL_SUCCESS);
    EXPECT_EQ(whole, -1234);
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_DOUBLE, &number, 0, &indicator), SQL_SUCCESS);
    // 2.5 is exact in a float, so an exact comparison after widening to double holds.
    EXPECT_EQ(number, 2.5);
}

} // namespace
} // namespace tervano::test

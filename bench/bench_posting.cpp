// The measuring half of bench_posting.sh, which posts generated batches through the link's
// background job and sets each run against a plain ODBC loop over the same journal lines.
//
//   bench_bench_posting run PROGRAM [ARGUMENTS...]
//       Runs PROGRAM as a child process and prints its wall time, its peak resident memory
//       (the child's own rusage from wait4, so this process does not count), its exit
//       status, and the monotonic clock at its start and end (to set the phase times of
//       TERVANOMYOB_PHASE_TIMES against), as key=value lines.
//   bench_bench_posting plain --from FILE --into FILE --driver NAME [--qt]
//       Reads every journal line the company file FROM holds and inserts the same lines into
//       the company file INTO: one prepared insert per import table, parameters bound per
//       line, one MYOB transaction per journal entry, as the link sends them. Straight
//       unixODBC calls, or with --qt the same loop through Qt's QODBC plugin, the layer the
//       link itself uses. Only the loop is timed (connecting, preparing, inserting,
//       committing); reading FROM is not. Prints key=value lines, including the number of
//       journal entries and lines INTO gained, so that the caller can check them.
//
//   bench_bench_posting staging --from FILE --into FILE
//       The raw cost of the staging side: reads every row of the batch tables of the link's
//       staging database FROM (not timed), creates a fresh staging database INTO (not timed)
//       and inserts the same rows into it with one prepared insert per table over its
//       columns, values bound per row, one transaction per table. Timed: opening INTO,
//       preparing, inserting, committing. Prints key=value lines (rows, seconds).
//
//   bench_bench_posting probe FOLDER
//       The median time of a synchronous 8 KB write (O_DSYNC, as Firebird writes with forced
//       writes on) into a scratch file in FOLDER: how slow the disk is at the moment, which
//       decides most of both sides' times on a virtual disk.
//
// NAME is the driver as odbcinst.ini registers it, or the absolute path of its library.

#include "intake/BatchFile.h"
#include "staging/StagingDatabase.h"
#include "staging/StagingSchemaScript.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Matched against the ImportTable column of each journal; it decides which prepared insert a line
// goes through.
const char* const kGeneralJournals = "Import_General_Journals";
const char* const kTransactionJournals = "Import_Transaction_Journals";

// The column lists the link sends for an edition 0 company file.
const char* const kGeneralJournalInsert =
    "Insert into Import_General_Journals (JournalDate,Memo,GSTReporting,AccountNumber,"
    "DebitExTaxAmount,DebitIncTaxAmount,CreditExTaxAmount,CreditIncTaxAmount,TaxCode,"
    "GSTAmount,Job,CurrencyCode,ExchangeRate) values(?,?,?,?,?,?,?,?,?,?,?,?,?)";
// Takes only the tax-inclusive amounts, one credit and one debit column, so tax-exclusive and tax
// amounts read for such a line are not sent.
const char* const kTransactionJournalInsert =
    "Insert into Import_Transaction_Journals (JournalDate,Memo,AccountNumber,CreditAmount,"
    "DebitAmount,Job,CurrencyCode,ExchangeRate) values(?,?,?,?,?,?,?,?)";

// Every journal line with what its insert needs, in the order the entries were written.
const char* const kReadLines =
    "select g.GeneralJournalID, g.Date, g.Memo, g.ImportTable, g.ReportingMethod, "
    "a.AccountNumber, l.TaxExclusiveAmount, l.TaxInclusiveAmount, l.IsDebit, j.JobNumber, "
    "t.TaxCode, l.TaxAmount, c.CurrencyCode, g.TransactionExchangeRate "
    "from GeneralJournals g join GeneralJournalLines l on l.GeneralJournalID = "
    "g.GeneralJournalID join Accounts a on a.AccountID = l.AccountID "
    "left join Jobs j on j.JobID = l.JobID left join TaxCodes t on t.TaxCodeID = l.TaxCodeID "
    "left join Currency c on c.CurrencyID = g.CurrencyID "
    "order by g.GeneralJournalID, l.LineNumber";

// One row of kReadLines, filled column by column in readJournalLines; it holds its own copies of
// every value the inserts bind by address.
struct JournalLine {
    // GeneralJournalID; consecutive lines with the same value form one entry, and a commit follows
    // its last line.
    long journal = 0;
    SQL_DATE_STRUCT date{};
    std::string memo;
    // The ImportTable text, which must be one of the two import tables or the read stops.
    std::string table;
    std::string reporting;
    std::string account;
    double exTax = 0;
    double incTax = 0;
    bool debit = false;
    std::string job;
    std::string taxCode;
    double tax = 0;
    std::string currency;
    // Stays 1 only until the read sets it; readJournalLines always assigns it from column 14.
    double rate = 1;
};

// Elapsed wall time on the steady clock, so that clock changes during a run cannot shift a
// measurement.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The driver name goes inside braces, as ODBC connection strings require for names holding spaces
// or a path; FILE is placed as given, unquoted.
std::string connectionString(const std::string& driver, const std::string& file) {
    return "DRIVER={" + driver + "};DATABASE=" + file +
           ";TYPE=MYOB; UID=Administrator; PWD=;ACCESS_TYPE=READ_WRITE;"
           "INSERT_TYPE=UPDATE_DUPLICATES;IDENTIFY_BY=CARD_ID;SUPPRESS_WARNINGS=True;"
           "DRIVER_COMPLETION=DRIVER_NOPROMPT;";
}

// Collects every diagnostic record of a handle, numbered from 1, until SQLGetDiagRec stops
// succeeding (no more records or an error).
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string text;
    for (SQLSMALLINT record = 1;; ++record) {
        // Five characters of SQLSTATE plus the terminating NUL.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, record, state, &native, message,
                                         sizeof(message), &length))) {
            break;
        }
        // One line per record: the SQLSTATE, a space, then the driver's message.
        text += std::string(reinterpret_cast<char*>(state)) + " " +
                reinterpret_cast<char*>(message) + "\n";
    }
    // A failure the driver left no record for still yields readable text.
    return text.empty() ? std::string("no diagnostic") : text;
}

// Turns any ODBC result other than success or success with info into an exception labelled with
// what, carrying the handle's diagnostics.
void check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (!SQL_SUCCEEDED(result)) {
        throw std::runtime_error(std::string(what) + ": " + diagnostics(type, handle));
    }
}

// One ODBC connection with autocommit off, closed with the object.
class OdbcConnection {
public:
    // Allocates the environment, declares ODBC 3 behaviour (needed before a connection handle may
    // be allocated on it), then connects without any prompt.
    explicit OdbcConnection(const std::string& connection) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        std::string text = connection;
        check(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc_, "connect");
        connected_ = true;
        // With autocommit off, inserts gather in one transaction until commit() ends it, which
        // lets the loop commit once per journal entry.
        check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, dbc_, "autocommit off");
    }
    // Rolls back whatever was not committed before disconnecting, so an exception in the middle of
    // a loop leaves no half-written journal entry behind.
    ~OdbcConnection() {
        if (connected_) {
            SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
            SQLDisconnect(dbc_);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    SQLHDBC handle() const { return dbc_; }
    void commit() {
        check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "commit");
    }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

class OdbcStatement {
public:
    // Errors of the allocation are read from the connection handle, since the statement handle
    // does not exist yet.
    explicit OdbcStatement(OdbcConnection& connection) {
        check(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt_), SQL_HANDLE_DBC,
              connection.handle(), "statement");
    }
    ~OdbcStatement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    SQLHSTMT handle() const { return stmt_; }
    // Executes SQL text directly, without preparing it; the text also labels the error. The
    // const_cast exists only because the ODBC API takes a non-const pointer.
    void run(const char* sql) {
        check(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS),
              SQL_HANDLE_STMT, stmt_, sql);
    }
    void prepare(const char* sql) {
        check(SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS),
              SQL_HANDLE_STMT, stmt_, sql);
    }
    // True while a row was fetched, false once the result set is exhausted; any other failure
    // throws.
    bool fetch() {
        const SQLRETURN result = SQLFetch(stmt_);
        if (result == SQL_NO_DATA) {
            return false;
        }
        check(result, SQL_HANDLE_STMT, stmt_, "fetch");
        return true;
    }
    // A column of the current row as text; null is empty.
    std::string text(SQLUSMALLINT column) {
        // The value is copied into a 4096-byte buffer as a NUL-terminated string; length reports
        // SQL_NULL_DATA for a null column.
        char buffer[4096];
        SQLLEN length = 0;
        check(SQLGetData(stmt_, column, SQL_C_CHAR, buffer, sizeof(buffer), &length),
              SQL_HANDLE_STMT, stmt_, "read a column");
        return length == SQL_NULL_DATA ? std::string() : std::string(buffer);
    }
    // Binds the string's own buffer, not a copy: the driver reads it at execute(), so the string
    // must stay unchanged and alive until then. nts_ tells the driver the text ends at its NUL.
    void bindText(SQLUSMALLINT number, const std::string& value) {
        bind(number, SQL_C_CHAR, SQL_VARCHAR, value.size() + 1, const_cast<char*>(value.c_str()),
             &nts_);
    }
    // The column size 0 is ignored for a fixed-size type like double; the value is read by address
    // at execute().
    void bindDouble(SQLUSMALLINT number, const double& value) {
        bind(number, SQL_C_DOUBLE, SQL_DOUBLE, 0, const_cast<double*>(&value), nullptr);
    }
    // Column size 10 is the character count of a date in year-month-day form.
    void bindDate(SQLUSMALLINT number, const SQL_DATE_STRUCT& value) {
        bind(number, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, const_cast<SQL_DATE_STRUCT*>(&value),
             nullptr);
    }
    void execute() { check(SQLExecute(stmt_), SQL_HANDLE_STMT, stmt_, "insert"); }
    // Closes the open cursor and drops pending results while keeping the statement, so the same
    // statement can run a second query; countJournals needs this between its two counts.
    void closeCursor() { SQLFreeStmt(stmt_, SQL_CLOSE); }

private:
    // Every parameter is an input with no decimal digits and no buffer length, which the fixed
    // types and NUL-terminated text do not need.
    void bind(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
              SQLPOINTER value, SQLLEN* indicator) {
        check(SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, cType, sqlType, size, 0, value, 0,
                               indicator),
              SQL_HANDLE_STMT, stmt_, "bind a parameter");
    }

    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    // A member, not a local, because the driver keeps the indicator's address until execute()
    // reads it.
    SQLLEN nts_ = SQL_NTS;
};

// Reads three leading integers separated by hyphens; sscanf stops after the day, so any time
// following it is ignored. Anything else throws.
SQL_DATE_STRUCT parseDate(const std::string& text) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) != 3) {
        throw std::runtime_error("not a date: " + text);
    }
    SQL_DATE_STRUCT date{};
    date.year = static_cast<SQLSMALLINT>(year);
    date.month = static_cast<SQLUSMALLINT>(month);
    date.day = static_cast<SQLUSMALLINT>(day);
    return date;
}

// Runs kReadLines on FROM and converts each column by its position in that select; the connection
// and statement close when the function returns.
std::vector<JournalLine> readJournalLines(const std::string& connection) {
    OdbcConnection source(connection);
    OdbcStatement select(source);
    select.run(kReadLines);
    std::vector<JournalLine> lines;
    while (select.fetch()) {
        JournalLine line;
        // Text is converted with stol and stod; a null amount or rate comes back as empty text,
        // which they reject with an exception that main reports.
        line.journal = std::stol(select.text(1));
        line.date = parseDate(select.text(2));
        line.memo = select.text(3);
        line.table = select.text(4);
        line.reporting = select.text(5);
        line.account = select.text(6);
        line.exTax = std::stod(select.text(7));
        line.incTax = std::stod(select.text(8));
        // IsDebit holds Y for a debit; any other value, null included, makes the line a credit.
        line.debit = select.text(9) == "Y";
        line.job = select.text(10);
        line.taxCode = select.text(11);
        line.tax = std::stod(select.text(12));
        line.currency = select.text(13);
        line.rate = std::stod(select.text(14));
        // The whole read fails on the first line of another import table, rather than replaying
        // only part of the journals.
        if (line.table != kGeneralJournals && line.table != kTransactionJournals) {
            throw std::runtime_error("journal lines of " + line.table +
                                     " are not replayed (edition 0 journals only)");
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

struct JournalCounts {
    long entries = 0;
    long lines = 0;
};

// Counted before and after a loop, so the printed figures are what INTO gained; -1 marks a count
// that returned no row.
JournalCounts countJournals(const std::string& connection) {
    OdbcConnection target(connection);
    OdbcStatement select(target);
    JournalCounts counts;
    select.run("select count(*) from GeneralJournals");
    counts.entries = select.fetch() ? std::stol(select.text(1)) : -1;
    // The first count's cursor must be closed before the same statement can execute again.
    select.closeCursor();
    select.run("select count(*) from GeneralJournalLines");
    counts.lines = select.fetch() ? std::stol(select.text(1)) : -1;
    return counts;
}

// The amounts of one line as the insert's debit and credit columns take them.
struct LineAmounts {
    double debitEx = 0;
    double debitInc = 0;
    double creditEx = 0;
    double creditInc = 0;
};

// Only one side is filled: a debit line leaves both credit amounts 0 and a credit line both debit
// amounts 0.
LineAmounts amountsOf(const JournalLine& line) {
    LineAmounts amounts;
    if (line.debit) {
        amounts.debitEx = line.exTax;
        amounts.debitInc = line.incTax;
    } else {
        amounts.creditEx = line.exTax;
        amounts.creditInc = line.incTax;
    }
    return amounts;
}

// Timing starts before connecting, so connecting and preparing count along with the inserts and
// commits, as the header describes; reading FROM happened earlier.
double insertWithOdbc(const std::string& connection, const std::vector<JournalLine>& lines) {
    const auto start = std::chrono::steady_clock::now();
    OdbcConnection target(connection);
    OdbcStatement general(target);
    OdbcStatement transaction(target);
    general.prepare(kGeneralJournalInsert);
    transaction.prepare(kTransactionJournalInsert);
    for (size_t i = 0; i < lines.size(); ++i) {
        const JournalLine& line = lines[i];
        const LineAmounts amounts = amountsOf(line);
        // Parameters are bound again for every line, because each line's fields live at different
        // addresses; amounts is local to this iteration and is read by execute() before the loop
        // moves on.
        if (line.table == kGeneralJournals) {
            general.bindDate(1, line.date);
            general.bindText(2, line.memo);
            general.bindText(3, line.reporting);
            general.bindText(4, line.account);
            general.bindDouble(5, amounts.debitEx);
            general.bindDouble(6, amounts.debitInc);
            general.bindDouble(7, amounts.creditEx);
            general.bindDouble(8, amounts.creditInc);
            general.bindText(9, line.taxCode);
            general.bindDouble(10, line.tax);
            general.bindText(11, line.job);
            general.bindText(12, line.currency);
            general.bindDouble(13, line.rate);
            general.execute();
        } else {
            transaction.bindDate(1, line.date);
            transaction.bindText(2, line.memo);
            transaction.bindText(3, line.account);
            transaction.bindDouble(4, amounts.creditInc);
            transaction.bindDouble(5, amounts.debitInc);
            transaction.bindText(6, line.job);
            transaction.bindText(7, line.currency);
            transaction.bindDouble(8, line.rate);
            transaction.execute();
        }
        // Commits after the last line of each entry: for journals 7, 7, 8 it commits after the
        // second line and after the third. This relies on the lines arriving grouped by journal,
        // as kReadLines orders them.
        if (i + 1 == lines.size() || lines[i + 1].journal != line.journal) {
            target.commit();
        }
    }
    return secondsSince(start);
}

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

QVariant qDate(const SQL_DATE_STRUCT& date) {
    return QDate(date.year, date.month, date.day);
}

// The same loop through QODBC under a named connection; the inner block ends the QSqlDatabase and
// QSqlQuery objects before removeDatabase, which Qt needs for a connection no longer in use.
double insertWithQt(const std::string& connection, const std::vector<JournalLine>& lines) {
    const QString name = QStringLiteral("bench-plain");
    double seconds = 0;
    {
        const auto start = std::chrono::steady_clock::now();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(qText(connection));
        if (!db.open()) {
            throw std::runtime_error("QODBC connect: " + db.lastError().text().toStdString());
        }
        QSqlQuery general(db);
        QSqlQuery transaction(db);
        if (!general.prepare(QString::fromLatin1(kGeneralJournalInsert)) ||
            !transaction.prepare(QString::fromLatin1(kTransactionJournalInsert))) {
            throw std::runtime_error("QODBC prepare: " + general.lastError().text().toStdString() +
                                     transaction.lastError().text().toStdString());
        }
        // Tracks whether a transaction is begun: one starts before the first line of each entry
        // and ends at its commit.
        bool open = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const JournalLine& line = lines[i];
            if (!open && !db.transaction()) {
                throw std::runtime_error("QODBC begin: " + db.lastError().text().toStdString());
            }
            open = true;
            const LineAmounts amounts = amountsOf(line);
            // Both queries are prepared once; the line's import table picks which one this line
            // runs through.
            QSqlQuery& query = line.table == kGeneralJournals ? general : transaction;
            QVariantList values;
            if (line.table == kGeneralJournals) {
                values = {qDate(line.date),
                          qText(line.memo),
                          qText(line.reporting),
                          qText(line.account),
                          amounts.debitEx,
                          amounts.debitInc,
                          amounts.creditEx,
                          amounts.creditInc,
                          qText(line.taxCode),
                          line.tax,
                          qText(line.job),
                          qText(line.currency),
                          line.rate};
            } else {
                values = {qDate(line.date),     qText(line.memo), qText(line.account),
                          amounts.creditInc,    amounts.debitInc, qText(line.job),
                          qText(line.currency), line.rate};
            }
            // Positional binding, matching the question marks of the insert in the order the list
            // was built.
            for (int n = 0; n < values.size(); ++n) {
                query.bindValue(n, values.at(n));
            }
            if (!query.exec()) {
                throw std::runtime_error("QODBC insert: " + query.lastError().text().toStdString());
            }
            // Same entry boundary as the plain ODBC loop: commit after the last line of each
            // journal.
            if (i + 1 == lines.size() || lines[i + 1].journal != line.journal) {
                if (!db.commit()) {
                    throw std::runtime_error("QODBC commit: " +
                                             db.lastError().text().toStdString());
                }
                open = false;
            }
        }
        // Clearing the queries and closing the connection happen inside the timing, so the
        // measured time includes shutting the connection down.
        general.clear();
        transaction.clear();
        db.close();
        seconds = secondsSince(start);
    }
    QSqlDatabase::removeDatabase(name);
    return seconds;
}

// Forks and runs PROGRAM, waiting with wait4 so the rusage is the child's alone; the start time is
// taken before fork, so fork and exec count in the wall time.
int runProgram(char** argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        // argv comes from main's argv shifted by two, so it is still null-terminated; execvp
        // searches PATH for a bare name.
        execvp(argv[0], argv);
        std::perror(argv[0]);
        // Exit code 127 marks a program that could not be started; _exit skips the stdio buffers
        // the child inherited, so nothing the parent buffered is printed twice.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 1;
    }
    const double seconds = secondsSince(start);
    // Seconds since the steady clock's epoch, comparable with other readings of that same clock.
    const auto monotonic = [](std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double>(at.time_since_epoch()).count();
    };
    std::printf("start_monotonic=%.6f\n", monotonic(start));
    std::printf("end_monotonic=%.6f\n", monotonic(start) + seconds);
    std::printf("seconds=%.3f\n", seconds);
    // ru_maxrss is reported in kilobytes on Linux, hence the peak_kb key.
    std::printf("peak_kb=%ld\n", usage.ru_maxrss);
    std::printf("user_seconds=%.3f\n", static_cast<double>(usage.ru_utime.tv_sec) +
                                           static_cast<double>(usage.ru_utime.tv_usec) / 1e6);
    std::printf("system_seconds=%.3f\n", static_cast<double>(usage.ru_stime.tv_sec) +
                                             static_cast<double>(usage.ru_stime.tv_usec) / 1e6);
    // A normal exit reports its status; a child killed by a signal reports 128 plus the signal
    // number, as shells do.
    std::printf("exit=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}

// Options start after the command word; each of --from and --into must be followed by a value, and
// any other word is rejected.
int stagingInsert(int argc, char** argv) {
    using tervano::StagingDatabase;
    std::map<std::string, std::string> options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--from" || arg == "--into") && i + 1 < argc) {
            options[arg] = argv[++i];
        } else {
            throw std::runtime_error("unknown argument " + arg);
        }
    }
    for (const char* required : {"--from", "--into"}) {
        if (options.count(required) == 0) {
            throw std::runtime_error(std::string(required) + " is required");
        }
    }
    struct TableRows {
        QString table;
        QStringList columns;
        QList<QSqlRecord> rows;
    };
    std::vector<TableRows> tables;
    qsizetype total = 0;
    {
        StagingDatabase from;
        from.open(QString::fromStdString(options["--from"]));
        for (const QString& table : tervano::batchContainerTables()) {
            TableRows read{table, from.columnNames(table), {}};
            read.rows =
                from.selectRows(QStringLiteral("select ") + read.columns.join(QLatin1Char(',')) +
                                QStringLiteral(" from ") + table);
            // Tables without rows are left out, so no transaction or prepared insert is made for
            // them; total counts only the rows that will be inserted.
            if (!read.rows.isEmpty()) {
                total += read.rows.size();
                tables.push_back(std::move(read));
            }
        }
    }
    const QString into = QString::fromStdString(options["--into"]);
    // Creating INTO's schema is left outside the timing; opening it is inside.
    tervano::createStagingDatabase(into);

    const auto start = std::chrono::steady_clock::now();
    {
        StagingDatabase database;
        database.open(into);
        QSqlDatabase connection = database.connection();
        for (const TableRows& table : tables) {
            QStringList placeholders;
            for (const QString& column : table.columns) {
                placeholders.append(QLatin1Char(':') + column);
            }
            // One transaction per table, so each table's rows are committed together.
            if (!connection.transaction()) {
                throw std::runtime_error("cannot begin a staging transaction");
            }
            {
                QSqlQuery insert(connection);
                if (!insert.prepare(QStringLiteral("Insert into ") + table.table +
                                    QStringLiteral(" (") + table.columns.join(QLatin1Char(',')) +
                                    QStringLiteral(") Values (") +
                                    placeholders.join(QLatin1Char(',')) + QLatin1Char(')'))) {
                    throw std::runtime_error(
                        StagingDatabase::errorText(insert.lastError()).toStdString());
                }
                for (const QSqlRecord& row : table.rows) {
                    // Values are bound by position: the record's fields come in the select's
                    // column order, which is the order of the named placeholders.
                    for (int i = 0; i < row.count(); ++i) {
                        insert.bindValue(i, row.value(i));
                    }
                    if (!insert.exec()) {
                        throw std::runtime_error(
                            StagingDatabase::errorText(insert.lastError()).toStdString());
                    }
                }
            }
            if (!connection.commit()) {
                throw std::runtime_error("cannot commit the staging rows");
            }
        }
        database.close();
    }
    const double seconds = secondsSince(start);
    std::printf("rows=%lld\n", static_cast<long long>(total));
    std::printf("seconds=%.3f\n", seconds);
    return 0;
}

// --qt takes no value; --from, --into and --driver each need one, and all three are required.
int plainLoop(int argc, char** argv) {
    std::map<std::string, std::string> options;
    bool qt = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--qt") {
            qt = true;
        } else if ((arg == "--from" || arg == "--into" || arg == "--driver") && i + 1 < argc) {
            options[arg] = argv[++i];
        } else {
            throw std::runtime_error("unknown argument " + arg);
        }
    }
    for (const char* required : {"--from", "--into", "--driver"}) {
        if (options.count(required) == 0) {
            throw std::runtime_error(std::string(required) + " is required");
        }
    }
    const std::string driver = options["--driver"];
    const std::vector<JournalLine> lines =
        readJournalLines(connectionString(driver, options["--from"]));
    const std::string target = connectionString(driver, options["--into"]);
    // The counts before and after the loop are taken on their own connections, outside the timed
    // insert.
    const JournalCounts before = countJournals(target);
    const double seconds = qt ? insertWithQt(target, lines) : insertWithOdbc(target, lines);
    const JournalCounts after = countJournals(target);
    std::printf("seconds=%.3f\n", seconds);
    // lines_sent against the lines INTO gained lets the caller see whether every line was stored.
    std::printf("lines_sent=%zu\n", lines.size());
    std::printf("entries=%ld\n", after.entries - before.entries);
    std::printf("lines=%ld\n", after.lines - before.lines);
    return 0;
}

// The file is opened with O_DSYNC, so each pwrite returns only once the data has reached the disk;
// the probe file is removed again on success and on a failed write.
int probeDisk(const std::string& folder) {
    const std::string path = folder + "/bench_posting_probe.tmp";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC | O_CLOEXEC, 0600);
    if (file < 0) {
        throw std::runtime_error("cannot write " + path);
    }
    std::array<char, 8192> page{};
    std::vector<double> times;
    // 101 writes, so that after sorting the element at index 50 is the median, with 50 times below
    // it and 50 above.
    for (int i = 0; i < 101; ++i) {
        // Changing the first byte makes every write carry different content.
        page[0] = static_cast<char>(i);
        const auto start = std::chrono::steady_clock::now();
        // Offsets cycle over eight 8 KB pages, 0 to 57344, so the file stays small.
        const ssize_t written =
            pwrite(file, page.data(), page.size(), static_cast<off_t>(i % 8) * 8192);
        times.push_back(secondsSince(start));
        if (written != static_cast<ssize_t>(page.size())) {
            close(file);
            unlink(path.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    close(file);
    unlink(path.c_str());
    // nth_element only places the median at index 50 without sorting the rest.
    std::nth_element(times.begin(), times.begin() + 50, times.end());
    std::printf("sync_write_ms=%.3f\n", times[50] * 1000);
    return 0;
}

void usage() {
    std::fputs("usage: bench_bench_posting run PROGRAM [ARGUMENTS...]\n"
               "       bench_bench_posting plain --from FILE --into FILE --driver NAME [--qt]\n"
               "       bench_bench_posting staging --from FILE --into FILE\n"
               "       bench_bench_posting probe FOLDER\n",
               stderr);
}

} // namespace

// Unknown commands and wrong argument counts fall through to usage with status 2; an exception
// from any command prints its message and returns 1.
int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string command = argv[1];
    try {
        // run needs at least a program name after it; probe needs exactly one folder.
        if (command == "run" && argc > 2) {
            return runProgram(argv + 2);
        }
        if (command == "probe" && argc == 3) {
            return probeDisk(argv[2]);
        }
        if (command == "staging") {
            // The Qt commands create a QCoreApplication first, as QSqlDatabase expects one to
            // exist while it is used.
            QCoreApplication app(argc, argv);
            return stagingInsert(argc, argv);
        }
        if (command == "plain") {
            QCoreApplication app(argc, argv);
            return plainLoop(argc, argv);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_bench_posting: %s\n", error.what());
        return 1;
    }
    usage();
    return 2;
}

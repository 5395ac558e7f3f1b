/*
 * Test helpers that create a temporary company file and reach it in three ways: directly with the
 * company file code (rows, value, execute), through Qt's QODBC plugin (QodbcConnection), and
 * through plain ODBC calls to the driver manager (PlainOdbcStatement, odbcConnectError).
 * DriverCompanyFile creates the file once, in its constructor. Each direct read or write reopens
 * the file, so it shows the file as it is at that moment, apart from any driver connection.
 * connectionString points the driver at that same path, which lets a test write through the driver
 * and check the result directly. The QODBC and plain ODBC helpers own their connection and handles
 * and release them in their destructors.
 */
#include "DriverTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>

#include "CompanyFile.h"

namespace tervano::test {

QString driverLibrary() {
    // ODBCMYOB_DRIVER_PATH comes from the build; QStringLiteral needs it to expand to a string
    // literal.
    return QStringLiteral(ODBCMYOB_DRIVER_PATH);
}

DriverCompanyFile::DriverCompanyFile(int edition, bool demo)
    : path_(folder_.file(QStringLiteral("co.myo"))) {
    odbcmyob::CompanyOptions options;
    options.edition = edition;
    options.demo = demo;
    // The file is created here, so every DriverCompanyFile starts from a fresh company file in its
    // own folder.
    odbcmyob::createCompanyFile(path_.toStdString(), options);
}

QString DriverCompanyFile::connectionString(const QString& password, const QString& user,
                                            const QString& extra) const {
    // extra is spliced in as it stands, so a non-empty extra must end with ';' itself, as the
    // default does; an empty extra simply drops those options.
    return QStringLiteral("DRIVER=") + driverLibrary() + QStringLiteral(";DATABASE=") + path_ +
           QStringLiteral(";TYPE=MYOB; UID=") + user + QStringLiteral("; PWD=") + password +
           QStringLiteral(";ACCESS_TYPE=READ_WRITE;HOST_EXE_PATH=C:\\MYOB\\myob.exe;"
                          "NETWORK_PROTOCOL=NONET;") +
           extra + QStringLiteral("SUPPRESS_WARNINGS=True;DRIVER_COMPLETION=DRIVER_NOPROMPT;");
}

std::vector<QStringList> DriverCompanyFile::rows(const QString& sql) const {
    // A new handle is opened for each call, so the read does not share state with any driver
    // connection.
    odbcmyob::SqliteDb db = odbcmyob::openCompanyFile(path_.toStdString());
    auto st = db.prepare(sql.toStdString());
    std::vector<QStringList> result;
    while (st.step()) {
        QStringList row;
        // Every column is read as text, so numbers arrive in their text form, e.g. a count reads
        // as "0".
        for (int i = 0; i < st.columnCount(); ++i) {
            row << QString::fromStdString(st.text(i));
        }
        result.push_back(row);
    }
    return result;
}

QString DriverCompanyFile::value(const QString& sql) const {
    const auto result = rows(sql);
    // Returns the first field of the first row; gives a null QString when there are no rows or the
    // first row has no columns.
    return result.empty() || result.front().isEmpty() ? QString() : result.front().front();
}

void DriverCompanyFile::execute(const QString& sql) const {
    odbcmyob::SqliteDb db = odbcmyob::openCompanyFile(path_.toStdString());
    // Writes go straight to the file, e.g. to seed the driver's own tables before a connection
    // opens.
    db.exec(sql.toStdString());
}

QodbcConnection::QodbcConnection(const QString& connectionString)
    : name_(QUuid::createUuid().toString()),
      db_(QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_)) {
    db_.setDatabaseName(connectionString);
    if (!db_.open()) {
        // A failed open is recorded rather than thrown, so a test can assert isOpen() and print
        // openError().
        openError_ = db_.lastError().text();
    }
}

QodbcConnection::~QodbcConnection() {
    db_.close();
    // removeDatabase expects no QSqlDatabase to still refer to the connection, so db_ is released
    // first.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

QString QodbcConnection::exec(const QString& sql, const QVariantMap& values) {
    QSqlQuery query(db_);
    if (!query.prepare(sql)) {
        return query.lastError().text();
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Map keys carry no colon; one is prefixed here, so the key "Memo" binds ":Memo".
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    }
    if (!query.exec()) {
        return query.lastError().text();
    }
    // An empty string means success; callers compare the result with QString().
    return {};
}

std::vector<QVariantList> QodbcConnection::select(const QString& sql, const QVariantMap& values) {
    QSqlQuery query(db_);
    query.prepare(sql);
    for (auto it = values.begin(); it != values.end(); ++it) {
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    }
    if (!query.exec()) {
        // Unlike exec, a failure throws with Qt's error text, so a select either returns rows or
        // aborts the test.
        throw std::runtime_error(query.lastError().text().toStdString());
    }
    std::vector<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i) {
            row << query.value(i);
        }
        rows.push_back(row);
    }
    return rows;
}

namespace {

// Collects every diagnostic record, numbered from 1, until SQLGetDiagRec stops succeeding; each
// record becomes "SQLSTATE message" on its own line. state holds five characters plus the
// terminator.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string text;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, record, state, &native, message,
                                         sizeof(message), &length))) {
            break;
        }
        text += std::string(reinterpret_cast<char*>(state)) + " " +
                reinterpret_cast<char*>(message) + "\n";
    }
    return text;
}

} // namespace

// Each step returns early on failure, which leaves the later handles null, so ok() is false and
// the destructor frees only what was allocated.
PlainOdbcStatement::PlainOdbcStatement(const QString& connectionString) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        return;
    }
    // The driver manager needs the ODBC version set on the environment before a connection handle
    // can be allocated.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
        return;
    }
    // Copied because SQLDriverConnect takes a non-const SQLCHAR*; SQL_NTS marks it as
    // null-terminated.
    std::string text = connectionString.toStdString();
    connected_ =
        SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                       SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (connected_ && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_))) {
        // A failed statement allocation leaves stmt_ null, so ok() reports the failure and the
        // destructor skips that handle.
        stmt_ = nullptr;
    }
}

// Releases in reverse order of acquisition: statement, disconnect, connection, environment.
PlainOdbcStatement::~PlainOdbcStatement() {
    if (stmt_ != nullptr) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
    if (connected_) {
        SQLDisconnect(dbc_);
    }
    if (dbc_ != nullptr) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    if (env_ != nullptr) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
}

std::string odbcConnectError(const std::string& connectionString) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string in = connectionString;
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    std::string error;
    if (SQL_SUCCEEDED(rc)) {
        SQLDisconnect(dbc);
    } else {
        // Diagnostics are read from the connection handle before it is freed; if there are none, a
        // fixed message stands in, because an empty result means success.
        error = diagnostics(SQL_HANDLE_DBC, dbc);
        if (error.empty()) {
            error = "connection failed without a diagnostic";
        }
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return error;
}

} // namespace tervano::test

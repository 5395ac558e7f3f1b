/*
 * Session opens a company file as a SQLite database, checks the user's password, reads the
 * connection options, and installs an authorizer on the handle. prepare sorts SQL by its leading
 * keyword: SELECT and WITH are compiled by SQLite under restriction, INSERT is parsed and checked
 * against the edition's import tables, and anything else, or any DriverError on the way, becomes a
 * Refused statement holding its error. execute throws that error, or reads a select whole into a
 * ResultSet, or stages insert rows in the ImportEngine, committing them at once under autocommit.
 * The restricted_ flag, shared with authorize, is raised only while a select compiles or runs, so
 * other users of the same handle are not limited. The fault and latency plans loaded from the file
 * are consulted at connect, at each statement, and at inserts and commits.
 */
#include "Session.h"

#include <algorithm>
#include <cstdlib>

#include "Catalog.h"
#include "CompanyFile.h"

namespace odbcmyob {

namespace {

// Raises the restriction for the passthrough of one statement and lowers it again.
class Restricted {
public:
    // The flag is lowered in the destructor, so it drops again even when the code it guards
    // throws.
    explicit Restricted(bool& flag) : flag_(flag) { flag_ = true; }
    ~Restricted() { flag_ = false; }
    Restricted(const Restricted&) = delete;
    Restricted& operator=(const Restricted&) = delete;

private:
    bool& flag_;
};

std::string sqlStateForSqliteMessage(const std::string& message) {
    // The SQLite message prefix picks the state: "no such table..." gives 42S02, "no such
    // column..." gives 42S22, and everything else gives 42000.
    if (message.rfind("no such table", 0) == 0) {
        return "42S02";
    }
    if (message.rfind("no such column", 0) == 0) {
        return "42S22";
    }
    return "42000";
}

} // namespace

Session::Session(const ConnectionAttributes& attributes)
    : path_(attributes.value("DATABASE")), user_(attributes.value("UID")) {
    if (path_.empty()) {
        path_ = attributes.value("DBQ");
    }
    // The connect latency and the connect fault hook run before the password check, so they apply
    // even to a login that then fails.
    db_ = openCompanyFile(path_);
    edition_ = companyEdition(db_);
    faults_ = FaultPlan::load(db_);
    latency_ = LatencyPlan::load(db_);
    latency_.wait(LatencyKind::Connect);
    faults_.onConnect(path_);
    if (!checkUserPassword(db_, user_, attributes.value("PWD"))) {
        throw DriverError("28000",
                          "Invalid user ID or password for the company file " + path_ +
                              " (user ID: " + user_ + ")",
                          native::kLogin);
    }
    // Option values are trimmed and compared ignoring case. Any ACCESS_TYPE other than READ_ONLY,
    // including none, allows inserts, and cards are identified by card ID unless IDENTIFY_BY is
    // NAME.
    readOnly_ = equalsNoCase(trimmed(attributes.value("ACCESS_TYPE")), "READ_ONLY");
    ImportOptions options;
    options.updateDuplicateCards =
        equalsNoCase(trimmed(attributes.value("INSERT_TYPE")), "UPDATE_DUPLICATES");
    options.identifyByCardId = !equalsNoCase(trimmed(attributes.value("IDENTIFY_BY")), "NAME");
    options.longText = longTextMode(attributes.value("TEXT_TOO_LONG"));
    // When this environment variable is set at all, it overrides TEXT_TOO_LONG from the connection
    // string.
    if (const char* cut = std::getenv("ODBCMYOB_TEXT_TOO_LONG"); cut != nullptr) {
        // For a program whose connection string cannot be changed, such as the link.
        options.longText = longTextMode(cut);
    }
    importTables_ = importTables(edition_);
    engine_ = std::make_unique<ImportEngine>(db_, edition_, options);
    // The authorizer gets this Session as its context, so the destructor must unregister it before
    // the Session goes. That is also why copying is deleted.
    sqlite3_set_authorizer(db_.handle(), &Session::authorize, this);
}

Session::~Session() {
    if (db_.handle() != nullptr) {
        sqlite3_set_authorizer(db_.handle(), nullptr, nullptr);
    }
}

int Session::authorize(void* session, int action, const char* a, const char*, const char*,
                       const char*) {
    // Unrestricted use of the handle is always allowed.
    const auto* self = static_cast<const Session*>(session);
    if (!self->restricted_) {
        return SQLITE_OK;
    }
    // Under restriction, only SELECT, functions and recursive CTEs are allowed, along with reads
    // of tables whose name does not begin with odbcmyob_ (ignoring case). Every other action is
    // denied, and prepare turns SQLite's resulting "not authorized" or "prohibited" message into a
    // 42000 refusal.
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        return (a != nullptr && startsWithNoCase(a, "odbcmyob_")) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

// Every DriverError thrown in the try becomes a Refused statement instead of leaving this method.
// The latency wait sits outside the try, so its exceptions still propagate.
std::unique_ptr<PreparedStatement> Session::prepare(const std::string& sql) {
    latency_.wait(LatencyKind::Prepare);
    auto statement = std::make_unique<PreparedStatement>();
    statement->sql = sql;
    try {
        const std::string keyword = leadingKeyword(sql);
        if (keyword == "SELECT" || keyword == "WITH") {
            // The restriction covers the compile, where the authorizer checks the statement;
            // runSelect raises it again because SQLite may recompile a prepared statement while
            // stepping it.
            const Restricted restricted(restricted_);
            sqlite3_stmt* raw = nullptr;
            const char* tail = nullptr;
            const int rc = sqlite3_prepare_v2(db_.handle(), sql.c_str(),
                                              static_cast<int>(sql.size()), &raw, &tail);
            if (rc != SQLITE_OK) {
                const std::string message = sqlite3_errmsg(db_.handle());
                // sqlite3_finalize accepts a null handle, so this is fine even when preparing
                // produced none.
                sqlite3_finalize(raw);
                if (message.find("prohibited") != std::string::npos ||
                    message.find("not authorized") != std::string::npos) {
                    throw DriverError("42000",
                                      "Only selects on MYOB's tables are allowed in a query",
                                      native::kNotSupported);
                }
                throw DriverError(sqlStateForSqliteMessage(message),
                                  "Cannot run the query: " + message, native::kSyntax);
            }
            // The handle is stored before the checks below, and the catch clears select, so a
            // refused statement never keeps a compiled select.
            statement->select.emplace(db_.handle(), raw);
            // Only whitespace or a lone ";" may follow the first statement; "SELECT 1; SELECT 2"
            // is refused.
            if (tail != nullptr && !trimmed(std::string_view(tail)).empty() &&
                trimmed(std::string_view(tail)) != ";") {
                throw DriverError("42000", "Only one statement can be run at a time",
                                  native::kNotSupported);
            }
            // sqlite3_prepare_v2 reports success with a null handle when the text holds no
            // statement.
            if (raw == nullptr) {
                throw DriverError("42000", "The statement is empty", native::kSyntax);
            }
            // SQLite counts the parameter slots, and execute requires a binding for each number
            // from 1 to this count.
            statement->parameterCount = sqlite3_bind_parameter_count(raw);
            statement->kind = PreparedStatement::Kind::Select;
        } else if (keyword == "INSERT") {
            statement->insert = parseInsert(sql);
            const auto found =
                std::find_if(importTables_.begin(), importTables_.end(), [&](const ImportTable& t) {
                    return equalsNoCase(t.name, statement->insert.table);
                });
            if (found == importTables_.end()) {
                // A real table that is not internal and not an import table is reported as read
                // only; any other name, internal tables included, is reported as not found.
                if (!isInternalTable(statement->insert.table) &&
                    db_.tableExists(statement->insert.table)) {
                    throw DriverError("42000",
                                      "The table " + statement->insert.table +
                                          " is read only: MYOB accepts inserts only into its "
                                          "import tables",
                                      native::kNotSupported);
                }
                throw DriverError("42S02",
                                  "The import table " + statement->insert.table +
                                      " was not found in this company file",
                                  native::kNotSupported);
            }
            for (const std::string& column : statement->insert.columns) {
                if (found->column(column) == nullptr) {
                    throw DriverError("42S22",
                                      "Column " + column + " is not a column of " + found->name,
                                      native::kSyntax);
                }
            }
            // The table pointer is into importTables_, which is set only in the constructor, so a
            // PreparedStatement must not outlive its Session.
            statement->table = &*found;
            statement->parameterCount = statement->insert.parameterCount;
            statement->kind = PreparedStatement::Kind::Import;
        } else if (keyword.empty()) {
            throw DriverError("42000", "The statement is empty", native::kSyntax);
        } else {
            throw DriverError("42000",
                              keyword + " statements are not supported: the MYOB driver runs "
                                        "selects and inserts into import tables only",
                              native::kNotSupported);
        }
    } catch (const DriverError& error) {
        statement->kind = PreparedStatement::Kind::Refused;
        statement->select.reset();
        statement->error = error;
    }
    return statement;
}

ExecuteOutcome Session::execute(PreparedStatement& statement,
                                const std::vector<Value>& parameters) {
    // The statement fault hook runs on every execute, refused statements included.
    faults_.onEvent(FaultKind::Statement);
    ExecuteOutcome outcome;
    switch (statement.kind) {
    case PreparedStatement::Kind::Refused:
        // The stored error is thrown again on each execute, so a refused statement fails the same
        // way every time.
        throw *statement.error;
    case PreparedStatement::Kind::Select:
        latency_.wait(LatencyKind::Select);
        outcome.result = runSelect(statement, parameters);
        outcome.rowCount = static_cast<std::int64_t>(outcome.result->rows.size());
        return outcome;
    case PreparedStatement::Kind::Import:
        latency_.wait(LatencyKind::Insert);
        break;
    }
    // The insert and lock fault hooks run before the read-only check, and a read-only file refuses
    // inserts only here, after their prepare has succeeded.
    faults_.onEvent(FaultKind::Insert);
    faults_.onEvent(FaultKind::Lock);
    if (readOnly_) {
        throw DriverError("HY000", "The company file was opened read only (ACCESS_TYPE)",
                          native::kNotSupported);
    }
    // stage returns the number of rows taken. Without autocommit, those rows wait in the engine
    // for commit or rollback.
    outcome.rowCount =
        static_cast<std::int64_t>(engine_->stage(*statement.table, statement.insert, parameters));
    if (autocommit_) {
        latency_.wait(LatencyKind::Commit);
        engine_->commit();
    }
    return outcome;
}

ResultSet Session::runSelect(PreparedStatement& statement, const std::vector<Value>& parameters) {
    const Restricted restricted(restricted_);
    SqliteStatement& st = *statement.select;
    // The statement is reset before binding so that a second execute starts from the first row;
    // parameter slots are 1-based.
    st.reset();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        st.bind(static_cast<int>(i + 1), parameters[i]);
    }
    ResultSet result;
    const int count = st.columnCount();
    // This records which columns had a declared type; only the columns without one take their type
    // from the values further down.
    std::vector<bool> declared(static_cast<std::size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        const char* decl = sqlite3_column_decltype(st.handle(), i);
        ResultColumn column = columnForDeclaredType(decl != nullptr ? decl : "");
        declared[static_cast<std::size_t>(i)] = decl != nullptr && *decl != '\0';
        const char* name = sqlite3_column_name(st.handle(), i);
        column.name = name != nullptr ? name : "";
        const char* table = sqlite3_column_table_name(st.handle(), i);
        column.table = table != nullptr ? table : "";
        column.nullable = SQL_NULLABLE;
        result.columns.push_back(std::move(column));
    }
    while (st.step()) {
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            Value value = st.column(i);
            const ResultColumn& column = result.columns[static_cast<std::size_t>(i)];
            // Text values in date or timestamp columns become dates when they parse as ISO dates;
            // values that do not parse stay as text.
            if (column.sqlType == SQL_TYPE_DATE || column.sqlType == SQL_TYPE_TIMESTAMP) {
                if (const auto* s = std::get_if<std::string>(&value)) {
                    if (const auto date = parseIsoDate(*s)) {
                        value = *date;
                    }
                }
            }
            row.push_back(std::move(value));
        }
        result.rows.push_back(std::move(row));
    }
    st.reset();
    // Columns without a declared type (count(*), expressions) take the type of their values.
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
        ResultColumn& column = result.columns[i];
        if (!declared[i]) {
            bool anyText = false;
            bool anyReal = false;
            bool anyInteger = false;
            bool wide = false;
            for (const auto& row : result.rows) {
                const Value& v = row[i];
                anyText = anyText || std::holds_alternative<std::string>(v);
                anyReal = anyReal || std::holds_alternative<double>(v);
                if (const auto* n = std::get_if<std::int64_t>(&v)) {
                    anyInteger = true;
                    wide = wide || *n > 2147483647 || *n < -2147483647 - 1;
                }
            }
            // Any text, or no non-null values at all, gives VARCHAR; any real gives DOUBLE with
            // size 15; integers alone give INTEGER with size 10, or BIGINT with size 19 when a
            // value falls outside 32 bits. For example, count(*) returning 42 is INTEGER, while
            // 3000000000 makes the column BIGINT.
            if (anyText || (!anyReal && !anyInteger)) {
                column.sqlType = SQL_VARCHAR;
            } else if (anyReal) {
                column.sqlType = SQL_DOUBLE;
                column.size = 15;
            } else {
                column.sqlType = wide ? SQL_BIGINT : SQL_INTEGER;
                column.size = wide ? 19 : 10;
            }
        }
        // The size is widened to the longest value in UTF-16 code units ("é" counts 1, an emoji
        // 2), starting from the declared size, or from 1 for undeclared columns.
        if (column.sqlType == SQL_VARCHAR) {
            SQLULEN longest = declared[i] ? column.size : 1;
            for (const auto& row : result.rows) {
                longest = std::max<SQLULEN>(longest, utf8ToUtf16(valueText(row[i])).size());
            }
            column.size = longest;
        }
    }
    return result;
}

void Session::setAutocommit(bool on) {
    // Pending rows are committed before the flag changes, so if that commit throws, autocommit
    // stays off.
    if (on && !autocommit_ && engine_->hasPending()) {
        commit();
    }
    autocommit_ = on;
}

void Session::commit() {
    latency_.wait(LatencyKind::Commit);
    try {
        // A commit fault rolls back the staged rows before it is rethrown, so a failed commit
        // leaves nothing pending.
        faults_.onEvent(FaultKind::Commit);
    } catch (...) {
        engine_->rollback();
        throw;
    }
    engine_->commit();
}

void Session::rollback() {
    engine_->rollback();
}

} // namespace odbcmyob

/*
 * Wraps the SQLite C interface for the company file: SqliteDb owns a connection handle and
 * SqliteStatement owns one compiled statement. Each releases its handle in its destructor and
 * hands it over only by moving. A statement keeps the connection's raw handle without owning it,
 * and uses it only to read error messages. Every failing SQLite call becomes a DriverError that
 * carries the connection's own message. The usual order is open, prepare, bind, then step until it
 * returns false, with reset before the same statement runs again.
 */
#include "Sqlite.h"

#include <utility>

#include "DriverError.h"

namespace odbcmyob {

namespace {

// With no connection there is no message to read, so a fixed text is used instead.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    const std::string detail = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    throw DriverError("HY000", what + ": " + detail, native::kCompanyFile);
}

} // namespace

SqliteDb SqliteDb::open(const std::string& path, bool create) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is read for the
    // message and then closed; closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        const std::string detail = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw DriverError("08001", "Cannot open the company file " + path + ": " + detail,
                          native::kCompanyFile);
    }
    // The value is in milliseconds: a call waits up to 10 seconds for a lock held by another
    // connection before it fails as busy.
    sqlite3_busy_timeout(db, 10000);
    // Error codes then carry SQLite's extended detail.
    sqlite3_extended_result_codes(db, 1);
    return SqliteDb(db);
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    // The self check stops a move into itself from closing the handle it keeps; otherwise the old
    // handle is closed before the other's is taken over.
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

SqliteDb::~SqliteDb() {
    // A moved-from or default-constructed object holds null, which sqlite3_close_v2 ignores.
    sqlite3_close_v2(db_);
}

void SqliteDb::exec(const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec runs every semicolon-separated statement in the text. The message it allocates
    // must be freed with sqlite3_free, so it is copied first.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string detail = message != nullptr ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw DriverError("HY000", "Company file error: " + detail, native::kCompanyFile);
    }
}

SqliteStatement SqliteDb::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed because a string_view need not end in a null byte. Any text after the
    // first statement is not compiled.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        fail(db_, "Company file error");
    }
    return SqliteStatement(db_, stmt);
}

std::int64_t SqliteDb::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

bool SqliteDb::tableExists(const std::string& name) {
    // The count query always returns one row, so a single step is enough. The match ignores ASCII
    // case, so 'journal' finds a table or view named JOURNAL.
    auto st = prepare("select count(*) from sqlite_master where type in ('table','view') and "
                      "name = ?1 collate nocase");
    st.bind(1, name);
    st.step();
    return st.integer(0) > 0;
}

std::string SqliteDb::errorMessage() const {
    return sqlite3_errmsg(db_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

SqliteStatement& SqliteStatement::bind(int position, const Value& value) {
    int rc = SQLITE_OK;
    // The SQLite type follows the variant's alternative. Strings and dates fall to the last
    // branch, where valueText gives the string itself or yyyy-mm-dd.
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(stmt_, position, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt_, position, *d);
    } else if (isNull(value)) {
        rc = sqlite3_bind_null(stmt_, position);
    } else if (const auto* ts = std::get_if<Timestamp>(&value)) {
        // Company files hold dates without a time of day, so a timestamp counts by its date:
        // "Date >= :From" with From at 10:30 on 3 June still finds what is dated 3 June.
        const std::string text = isoDate(ts->date);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is destroyed
        // at the end of this branch.
        rc = sqlite3_bind_text(stmt_, position, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    } else {
        const std::string text = valueText(value);
        rc = sqlite3_bind_text(stmt_, position, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) {
        fail(db_, "Cannot bind parameter " + integerText(position));
    }
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Any other result, such as a busy file after the timeout, throws. fail never returns, so no
    // value follows it.
    fail(db_, "Company file error");
}

void SqliteStatement::reset() {
    // The statement is rewound first, then every parameter is set back to NULL, so a reused
    // statement keeps no value from its last run.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

Value SqliteStatement::column(int index) const {
    // The type is that of the value in the current row, not the declared column type. Text and
    // blobs both come back as a string.
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, index);
    case SQLITE_NULL:
        return std::monostate{};
    default:
        return text(index);
    }
}

std::string SqliteStatement::text(int index) const {
    const auto* data = sqlite3_column_text(stmt_, index);
    if (data == nullptr) {
        return {};
    }
    // The byte count is read after sqlite3_column_text so that it measures the text form. Using it
    // keeps any embedded null bytes; a NULL column gives an empty string above.
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::int64_t SqliteStatement::integer(int index) const {
    // SQLite converts other types here, and a NULL reads as 0, so isNullColumn is needed to tell
    // NULL from zero.
    return sqlite3_column_int64(stmt_, index);
}

double SqliteStatement::real(int index) const {
    return sqlite3_column_double(stmt_, index);
}

bool SqliteStatement::isNullColumn(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

} // namespace odbcmyob

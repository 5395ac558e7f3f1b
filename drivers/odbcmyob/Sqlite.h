#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "Value.h"

namespace odbcmyob {

class SqliteStatement;

// A company file opened through SQLite; failures become DriverError with the file's message.
class SqliteDb {
public:
    // Opens an existing file only: a company file is never created by opening it.
    static SqliteDb open(const std::string& path, bool create);
    SqliteDb() = default;
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    sqlite3* handle() const { return db_; }
    void exec(const std::string& sql);
    SqliteStatement prepare(std::string_view sql);
    std::int64_t lastInsertRowId() const;
    bool tableExists(const std::string& name);
    std::string errorMessage() const;

private:
    explicit SqliteDb(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    sqlite3_stmt* handle() const { return stmt_; }
    // Binds by position, counted from 1. Dates and timestamps bind as yyyy-mm-dd text, the
    // form the company file stores, so that comparisons with stored dates work as text.
    SqliteStatement& bind(int position, const Value& value);
    // Steps once; true when a row is available.
    bool step();
    void reset();
    int columnCount() const;
    Value column(int index) const;
    std::string text(int index) const;
    std::int64_t integer(int index) const;
    double real(int index) const;
    bool isNullColumn(int index) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace odbcmyob

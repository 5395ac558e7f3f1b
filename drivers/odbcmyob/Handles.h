#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Conversion.h"
#include "ResultSet.h"
#include "Session.h"

namespace odbcmyob {

inline constexpr std::uint32_t kHandleMagic = 0x4D594F42; // "MYOB"

struct Diagnostic {
    std::string sqlState;
    int native = 0;
    std::string message;
};

struct Handle {
    explicit Handle(SQLSMALLINT handleType) : type(handleType) {}
    virtual ~Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    std::uint32_t magic = kHandleMagic;
    SQLSMALLINT type;
    std::vector<Diagnostic> diagnostics;
    SQLRETURN lastReturn = SQL_SUCCESS;

    // Never throws: a diagnostic that cannot be stored is dropped.
    void addDiagnostic(const std::string& sqlState, const std::string& message,
                       int native = 0) noexcept;
};

struct Connection;
struct Statement;

struct Environment : Handle {
    Environment() : Handle(SQL_HANDLE_ENV) {}
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
    std::vector<Connection*> connections;
};

struct Connection : Handle {
    explicit Connection(Environment* owner) : Handle(SQL_HANDLE_DBC), env(owner) {}
    Environment* env;
    std::unique_ptr<Session> session;
    std::string connectionString;
    bool autocommit = true;
    std::map<SQLINTEGER, SQLULEN> attributes;
    std::vector<Statement*> statements;
};

// Stand-ins for the four implicit descriptors, which the driver manager asks for but this
// driver does not expose.
struct Descriptor : Handle {
    Descriptor() : Handle(SQL_HANDLE_DESC) {}
};

struct ParameterBinding {
    SQLSMALLINT ioType = SQL_PARAM_INPUT;
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

struct ColumnBinding {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

struct Statement : Handle {
    explicit Statement(Connection* owner) : Handle(SQL_HANDLE_STMT), dbc(owner) {}
    Connection* dbc;
    std::unique_ptr<PreparedStatement> prepared;
    std::map<SQLUSMALLINT, ParameterBinding> parameters;
    std::map<SQLUSMALLINT, ColumnBinding> columnBindings;
    std::optional<ResultSet> result; // the open cursor
    std::int64_t position = -1;      // -1 before the first row, rows.size() after the last
    SQLLEN rowCount = -1;
    // Where SQLGetData continues when it returns a long value in pieces.
    SQLUSMALLINT getDataColumn = 0;
    Progress getDataProgress;
    std::map<SQLINTEGER, SQLULEN> attributes;
    std::array<Descriptor, 4> descriptors;
};

// Helpers the driver's functions share.

// The connection, or 08003 when it is not open.
Connection& connected(Connection& dbc);
Session& sessionOf(Statement& stmt);
bool odbc2(const Statement& stmt);
// ODBC 2 callers know dates and timestamps by their old codes.
SQLSMALLINT reportedType(const Statement& stmt, SQLSMALLINT type);
SQLULEN attributeOr(const std::map<SQLINTEGER, SQLULEN>& map, SQLINTEGER key, SQLULEN fallback);

void resetGetData(Statement& stmt);
void closeResult(Statement& stmt);

// SQL_SUCCESS, or SQL_SUCCESS_WITH_INFO with the truncation's diagnostic on the handle.
SQLRETURN reportTruncation(Handle& handle, Truncation truncation);

// Text into a caller's buffer (see writeText); a cut text is reported as 01004.
template <typename L>
SQLRETURN putText(Handle& handle, const std::string& utf8, SQLPOINTER buffer, SQLLEN capacity,
                  L* length, bool wide, bool inBytes) {
    return reportTruncation(handle, writeText(utf8, buffer, capacity, length, wide, inBytes)
                                        ? Truncation::RightTruncated
                                        : Truncation::None);
}

} // namespace odbcmyob

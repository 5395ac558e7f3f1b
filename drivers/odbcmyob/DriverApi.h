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

#include "ResultSet.h"
#include "Session.h"

namespace odbcmyob {

inline constexpr std::uint32_t handleMagic = 0x4D594F42; // "MYOB"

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

    std::uint32_t magic = handleMagic;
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
    std::size_t getDataOffset = 0;
    bool getDataDone = false;
    std::map<SQLINTEGER, SQLULEN> attributes;
    std::array<Descriptor, 4> descriptors;
};

// The driver's functions behind the exported entry points. They throw DriverError; the entry
// points catch it. `wide` selects UTF-16 (the W entry points) over UTF-8 text.
namespace api {

SQLRETURN allocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
SQLRETURN freeHandle(SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN setEnvAttr(Environment& env, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getEnvAttr(Environment& env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length);

SQLRETURN driverConnect(Connection& dbc, const std::string& in, SQLPOINTER out,
                        SQLSMALLINT outCapacity, SQLSMALLINT* outLength, bool wide);
SQLRETURN disconnect(Connection& dbc);
SQLRETURN setConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER capacity, SQLINTEGER* length, bool wide);
SQLRETURN getInfo(Connection& dbc, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT capacity,
                  SQLSMALLINT* length, bool wide);
SQLRETURN endTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion);

SQLRETURN getDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLPOINTER state,
                     SQLINTEGER* native, SQLPOINTER message, SQLSMALLINT capacity,
                     SQLSMALLINT* length, bool wide);
SQLRETURN getDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                       SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                       SQLSMALLINT* length, bool wide);

SQLRETURN setStmtAttr(Statement& stmt, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getStmtAttr(Statement& stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                      SQLINTEGER* length);
SQLRETURN prepare(Statement& stmt, const std::string& sql);
SQLRETURN execute(Statement& stmt);
SQLRETURN bindParameter(Statement& stmt, SQLUSMALLINT number, const ParameterBinding& binding);
SQLRETURN numParams(Statement& stmt, SQLSMALLINT* count);
SQLRETURN numResultCols(Statement& stmt, SQLSMALLINT* count);
SQLRETURN describeCol(Statement& stmt, SQLUSMALLINT column, SQLPOINTER name, SQLSMALLINT capacity,
                      SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* size,
                      SQLSMALLINT* decimals, SQLSMALLINT* nullable, bool wide);
SQLRETURN colAttribute(Statement& stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT capacity, SQLSMALLINT* length, SQLLEN* number, bool wide);
SQLRETURN rowCount(Statement& stmt, SQLLEN* count);
SQLRETURN fetchScroll(Statement& stmt, SQLSMALLINT orientation, SQLLEN offset);
SQLRETURN getData(Statement& stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                  SQLLEN capacity, SQLLEN* indicator);
SQLRETURN bindCol(Statement& stmt, SQLUSMALLINT column, const ColumnBinding& binding);
SQLRETURN closeCursor(Statement& stmt);
SQLRETURN freeStmt(Statement& stmt, SQLUSMALLINT option);
SQLRETURN moreResults(Statement& stmt);

SQLRETURN tables(Statement& stmt, const std::optional<std::string>& catalog,
                 const std::optional<std::string>& schema, const std::optional<std::string>& table,
                 const std::optional<std::string>& types);
SQLRETURN columns(Statement& stmt, const std::optional<std::string>& table,
                  const std::optional<std::string>& column);
SQLRETURN primaryKeys(Statement& stmt, const std::optional<std::string>& table);
SQLRETURN getTypeInfo(Statement& stmt, SQLSMALLINT dataType);

} // namespace api

// Text arriving through the entry points (SQL_NTS or a length; characters for W).
std::optional<std::string> inputText(const SQLCHAR* text, SQLINTEGER length);
std::optional<std::string> inputText(const SQLWCHAR* text, SQLINTEGER length);

} // namespace odbcmyob

// Handles and their attributes, connecting, transactions and diagnostics.
#include "DriverApi.h"

#include <algorithm>

#include "DriverError.h"

namespace odbcmyob {

void Handle::addDiagnostic(const std::string& sqlState, const std::string& message,
                           int native) noexcept {
    // The prefix is prepended as is, with no space added, and the native code is stored between
    // the state and the message to match Diagnostic's field order.
    try {
        diagnostics.push_back({sqlState, native, "[MYOB ODBC]" + message});
    } catch (...) {
        // Out of memory while reporting: the return code still tells the caller.
    }
}

// Every call that needs a live session goes through here, so a closed connection surfaces as ODBC
// state 08003.
Connection& connected(Connection& dbc) {
    if (!dbc.session) {
        throw DriverError("08003", "Connection not open");
    }
    return dbc;
}

// Throws 08003 through connected when the statement's connection has been disconnected.
Session& sessionOf(Statement& stmt) {
    return *connected(*stmt.dbc).session;
}

bool odbc2(const Statement& stmt) {
    return stmt.dbc->env->odbcVersion == SQL_OV_ODBC2;
}

// For example, an ODBC 2 caller asking about a SQL_TYPE_DATE column sees SQL_DATE; ODBC 3 callers,
// and any other type, get the code unchanged.
SQLSMALLINT reportedType(const Statement& stmt, SQLSMALLINT type) {
    if (odbc2(stmt)) {
        if (type == SQL_TYPE_DATE) {
            return SQL_DATE;
        }
        if (type == SQL_TYPE_TIMESTAMP) {
            return SQL_TIMESTAMP;
        }
    }
    return type;
}

SQLULEN attributeOr(const std::map<SQLINTEGER, SQLULEN>& map, SQLINTEGER key, SQLULEN fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Clears the piecewise SQLGetData state so the next call, on any column, starts from the beginning
// of its value.
void resetGetData(Statement& stmt) {
    stmt.getDataColumn = 0;
    stmt.getDataProgress = Progress{};
}

// Sets position back to -1, the before-first-row value, so a later cursor starts from the top.
void closeResult(Statement& stmt) {
    stmt.result.reset();
    stmt.position = -1;
    resetGetData(stmt);
}

// Only the two truncation kinds add a diagnostic; None leaves the handle's list unchanged.
SQLRETURN reportTruncation(Handle& handle, Truncation truncation) {
    switch (truncation) {
    case Truncation::RightTruncated:
        handle.addDiagnostic("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    case Truncation::Fractional:
        handle.addDiagnostic("01S07", "Fractional truncation");
        return SQL_SUCCESS_WITH_INFO;
    case Truncation::None:
        break;
    }
    return SQL_SUCCESS;
}

namespace {

// An environment handle yields a copy of its connection list; any other handle is taken as a
// single connection, with no type check here.
std::vector<Connection*> connectionsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
    if (handleType == SQL_HANDLE_ENV) {
        return static_cast<Environment*>(static_cast<Handle*>(handle))->connections;
    }
    return {static_cast<Connection*>(static_cast<Handle*>(handle))};
}

// The magic and type checks let the diagnostic calls answer SQL_INVALID_HANDLE for a null pointer,
// an object without the marker, or a handle passed with the wrong type.
Handle* diagHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->magic != kHandleMagic || h->type != handleType) {
        return nullptr;
    }
    return h;
}

} // namespace

namespace api {

// A null output pointer is refused with HY009; otherwise the output is cleared first, so a failure
// below leaves the caller holding SQL_NULL_HANDLE.
SQLRETURN allocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (output == nullptr) {
        throw DriverError("HY009", "Invalid use of null pointer");
    }
    *output = SQL_NULL_HANDLE;
    switch (type) {
    case SQL_HANDLE_ENV: {
        auto* env = new Environment();
        *output = static_cast<Handle*>(env);
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
        auto* env = static_cast<Environment*>(static_cast<Handle*>(input));
        // The unique_ptr owns the new connection until it is registered, so a throwing push_back
        // frees it; release then hands ownership to the caller through the handle.
        auto dbc = std::make_unique<Connection>(env);
        env->connections.push_back(dbc.get());
        *output = static_cast<Handle*>(dbc.release());
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        auto* dbc = static_cast<Connection*>(static_cast<Handle*>(input));
        // Statements can be allocated only on an open connection; otherwise this throws 08003.
        connected(*dbc);
        auto stmt = std::make_unique<Statement>(dbc);
        dbc->statements.push_back(stmt.get());
        *output = static_cast<Handle*>(stmt.release());
        return SQL_SUCCESS;
    }
    default:
        // Descriptor handles and any unknown type end up here.
        throw DriverError("HY092", "Descriptor handles are not supported");
    }
}

SQLRETURN freeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    auto* h = static_cast<Handle*>(handle);
    switch (type) {
    case SQL_HANDLE_ENV: {
        auto* env = static_cast<Environment*>(h);
        // An environment is refused with HY010 while its list still holds connections.
        if (!env->connections.empty()) {
            throw DriverError("HY010", "The environment still has connections");
        }
        delete env;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
        auto* dbc = static_cast<Connection*>(h);
        // A connection must be disconnected before it is freed; once freed it is erased from its
        // environment's list, so endTran on the environment no longer reaches it.
        if (dbc->session) {
            throw DriverError("HY010", "The connection is still open");
        }
        auto& list = dbc->env->connections;
        list.erase(std::remove(list.begin(), list.end(), dbc), list.end());
        delete dbc;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        auto* stmt = static_cast<Statement*>(h);
        // The statement is unlinked from its connection so that disconnect does not delete it a
        // second time.
        auto& list = stmt->dbc->statements;
        list.erase(std::remove(list.begin(), list.end(), stmt), list.end());
        delete stmt;
        return SQL_SUCCESS;
    }
    default:
        throw DriverError("HY092", "Invalid handle type");
    }
}

SQLRETURN setEnvAttr(Environment& env, SQLINTEGER attribute, SQLPOINTER value) {
    // ODBC passes integer attribute values inside the pointer itself, so the pointer's bits are
    // the value, such as SQL_OV_ODBC3. Attributes other than the version are accepted and ignored.
    const auto number = static_cast<SQLINTEGER>(reinterpret_cast<std::intptr_t>(value));
    if (attribute == SQL_ATTR_ODBC_VERSION) {
        env.odbcVersion = number;
    }
    return SQL_SUCCESS;
}

SQLRETURN getEnvAttr(Environment& env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
    // Unknown attributes report 0, and the value is always written as a 32-bit SQLINTEGER.
    SQLINTEGER result = 0;
    switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
        result = env.odbcVersion;
        break;
    case SQL_ATTR_OUTPUT_NTS:
        result = SQL_TRUE;
        break;
    default:
        result = 0;
        break;
    }
    store(value, result);
    if (length != nullptr) {
        *length = sizeof(result);
    }
    return SQL_SUCCESS;
}

SQLRETURN driverConnect(Connection& dbc, const std::string& in, SQLPOINTER out,
                        SQLSMALLINT outCapacity, SQLSMALLINT* outLength, bool wide) {
    // Opening twice on one handle is refused with 08002.
    if (dbc.session) {
        throw DriverError("08002", "Connection already open");
    }
    const ConnectionAttributes attributes = ConnectionAttributes::parse(in);
    // The session is fully built and given the stored autocommit setting before it is attached, so
    // a throw while opening leaves the handle unconnected.
    auto session = std::make_unique<Session>(attributes);
    session->setAutocommit(dbc.autocommit);
    dbc.session = std::move(session);
    dbc.connectionString = in;
    // The completed connection string is the input unchanged; capacity counts characters, not
    // bytes, and a short buffer yields 01004.
    return putText(dbc, in, out, outCapacity, outLength, wide, false);
}

SQLRETURN disconnect(Connection& dbc) {
    // Every statement on the connection is deleted here, so their handles are invalid after
    // disconnect.
    for (Statement* stmt : dbc.statements) {
        delete stmt;
    }
    dbc.statements.clear();
    if (dbc.session) {
        // An open transaction ends with the connection: nothing of it reaches the company file.
        dbc.session->rollback();
        dbc.session.reset();
    }
    return SQL_SUCCESS;
}

SQLRETURN setConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value) {
    const auto number = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(value));
    if (attribute == SQL_ATTR_AUTOCOMMIT) {
        // Only the exact value SQL_AUTOCOMMIT_ON turns autocommit on; any other value turns it
        // off. The choice is also kept on the handle, so driverConnect applies it to a session
        // opened later.
        const bool on = number == SQL_AUTOCOMMIT_ON;
        if (dbc.session) {
            dbc.session->setAutocommit(on);
        }
        dbc.autocommit = on;
        return SQL_SUCCESS;
    }
    // Setting the catalog is accepted and ignored.
    if (attribute == SQL_ATTR_CURRENT_CATALOG) {
        return SQL_SUCCESS;
    }
    // Other attributes are kept as raw numbers for getConnectAttr to echo back.
    dbc.attributes[attribute] = number;
    return SQL_SUCCESS;
}

SQLRETURN getConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER capacity, SQLINTEGER* length, bool wide) {
    SQLUINTEGER result = 0;
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
        result = dbc.autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
        break;
    case SQL_ATTR_CONNECTION_DEAD:
        // A handle with no open session reports itself dead.
        result = dbc.session ? SQL_CD_FALSE : SQL_CD_TRUE;
        break;
    case SQL_ATTR_ACCESS_MODE:
        result = static_cast<SQLUINTEGER>(
            attributeOr(dbc.attributes, SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_WRITE));
        break;
    case SQL_ATTR_TXN_ISOLATION:
        result = SQL_TXN_SERIALIZABLE;
        break;
    case SQL_ATTR_CURRENT_CATALOG:
        // The catalog is always an empty string, measured in bytes.
        return putText(dbc, std::string(), value, capacity, length, wide, true);
    default:
        // Unrecognised attributes return what setConnectAttr stored, or 0.
        result = static_cast<SQLUINTEGER>(attributeOr(dbc.attributes, attribute, 0));
        break;
    }
    store(value, result);
    if (length != nullptr) {
        *length = sizeof(result);
    }
    return SQL_SUCCESS;
}
SQLRETURN endTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
    if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
        throw DriverError("HY012", "Invalid transaction operation code");
    }
    // Connections are ended one at a time, so if a commit throws partway through an environment,
    // those before it stay committed and those after it are left untouched.
    for (Connection* dbc : connectionsOf(handleType, handle)) {
        // Through an environment, closed connections are skipped; a single closed connection is an
        // error.
        if (!dbc->session) {
            if (handleType == SQL_HANDLE_DBC) {
                throw DriverError("08003", "Connection not open");
            }
            continue;
        }
        if (completion == SQL_COMMIT) {
            dbc->session->commit();
        } else {
            dbc->session->rollback();
        }
    }
    return SQL_SUCCESS;
}

SQLRETURN getDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLPOINTER state,
                     SQLINTEGER* native, SQLPOINTER message, SQLSMALLINT capacity,
                     SQLSMALLINT* length, bool wide) {
    Handle* h = diagHandle(handleType, handle);
    if (h == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    // Records are numbered from 1; record 0 and negative numbers are invalid here.
    if (record < 1) {
        return SQL_ERROR;
    }
    if (capacity < 0) {
        return SQL_ERROR;
    }
    // For example, with two diagnostics, record 3 returns SQL_NO_DATA.
    if (static_cast<std::size_t>(record) > h->diagnostics.size()) {
        return SQL_NO_DATA;
    }
    const Diagnostic& d = h->diagnostics[static_cast<std::size_t>(record - 1)];
    // The state buffer is taken to hold six characters: the five-character SQLSTATE and its
    // terminator.
    writeText<SQLSMALLINT>(d.sqlState, state, 6, nullptr, wide, false);
    if (native != nullptr) {
        *native = d.native;
    }
    // writeText is used rather than putText so that reading a record never appends a truncation
    // diagnostic to the list being read.
    return writeText(d.message, message, capacity, length, wide, false) ? SQL_SUCCESS_WITH_INFO
                                                                        : SQL_SUCCESS;
}

SQLRETURN getDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                       SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                       SQLSMALLINT* length, bool wide) {
    Handle* h = diagHandle(handleType, handle);
    if (h == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    // Text fields are measured in bytes and report truncation only through the return code, not as
    // a new diagnostic.
    auto text = [&](const std::string& s) -> SQLRETURN {
        return writeText(s, value, capacity, length, wide, true) ? SQL_SUCCESS_WITH_INFO
                                                                 : SQL_SUCCESS;
    };
    // Record 0 selects header fields, which describe the handle rather than one diagnostic.
    if (record == 0) {
        switch (field) {
        case SQL_DIAG_NUMBER:
            store(value, static_cast<SQLINTEGER>(h->diagnostics.size()));
            return SQL_SUCCESS;
        case SQL_DIAG_RETURNCODE:
            store(value, h->lastReturn);
            return SQL_SUCCESS;
        case SQL_DIAG_ROW_COUNT:
        case SQL_DIAG_CURSOR_ROW_COUNT: {
            SQLLEN count = 0;
            // Only statements carry a row count; other handles report 0.
            if (handleType == SQL_HANDLE_STMT) {
                count = static_cast<Statement*>(h)->rowCount;
            }
            store(value, count);
            return SQL_SUCCESS;
        }
        case SQL_DIAG_DYNAMIC_FUNCTION:
            return text(std::string());
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
            store(value, SQLINTEGER{SQL_DIAG_UNKNOWN_STATEMENT});
            return SQL_SUCCESS;
        default:
            return SQL_ERROR;
        }
    }
    if (record < 0) {
        return SQL_ERROR;
    }
    if (static_cast<std::size_t>(record) > h->diagnostics.size()) {
        return SQL_NO_DATA;
    }
    const Diagnostic& d = h->diagnostics[static_cast<std::size_t>(record - 1)];
    switch (field) {
    case SQL_DIAG_SQLSTATE:
        return text(d.sqlState);
    case SQL_DIAG_NATIVE:
        store(value, static_cast<SQLINTEGER>(d.native));
        return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
        return text(d.message);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
        // States beginning with IM or HY are ODBC-defined and the rest are ISO; for example, HY000
        // gives "ODBC 3.0" and 08003 gives "ISO 9075".
        return text(d.sqlState.rfind("IM", 0) == 0 || d.sqlState.rfind("HY", 0) == 0 ? "ODBC 3.0"
                                                                                     : "ISO 9075");
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
        return text(std::string());
    case SQL_DIAG_ROW_NUMBER:
        store(value, SQLLEN{SQL_ROW_NUMBER_UNKNOWN});
        return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
        store(value, SQLINTEGER{SQL_COLUMN_NUMBER_UNKNOWN});
        return SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
}

SQLRETURN setStmtAttr(Statement& stmt, SQLINTEGER attribute, SQLPOINTER value) {
    const auto number = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(value));
    switch (attribute) {
    // Keyset and dynamic requests fall back to a static cursor with 01S02, and that substituted
    // value is what gets stored.
    case SQL_ATTR_CURSOR_TYPE:
        if (number != SQL_CURSOR_FORWARD_ONLY && number != SQL_CURSOR_STATIC) {
            stmt.attributes[attribute] = SQL_CURSOR_STATIC;
            stmt.addDiagnostic("01S02", "Option value changed: the cursor is static");
            return SQL_SUCCESS_WITH_INFO;
        }
        break;
    case SQL_ATTR_CURSOR_SCROLLABLE:
        // The scrollable flag is also translated into the cursor type, then stored under its own
        // key below.
        stmt.attributes[SQL_ATTR_CURSOR_TYPE] =
            number == SQL_SCROLLABLE ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
        break;
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ATTR_PARAMSET_SIZE:
    case SQL_ROWSET_SIZE:
        // Only one row or parameter set at a time is supported; other values return 01S02 and are
        // not stored, so getStmtAttr keeps reporting 1.
        if (number != 1) {
            stmt.addDiagnostic("01S02", "Option value changed: one row at a time");
            return SQL_SUCCESS_WITH_INFO;
        }
        break;
    case SQL_ATTR_CONCURRENCY:
        // A value other than read only is refused with 01S02 and not stored.
        if (number != SQL_CONCUR_READ_ONLY) {
            stmt.addDiagnostic("01S02", "Option value changed: cursors are read only");
            return SQL_SUCCESS_WITH_INFO;
        }
        break;
    default:
        break;
    }
    stmt.attributes[attribute] = number;
    return SQL_SUCCESS;
}

SQLRETURN getStmtAttr(Statement& stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                      SQLINTEGER* length) {
    SQLULEN result = 0;
    switch (attribute) {
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC: {
        // The four descriptor attributes are consecutive ODBC codes, so the offset gives an index
        // from 0 to 3 into the statement's descriptor array.
        const auto index = static_cast<std::size_t>(attribute - SQL_ATTR_APP_ROW_DESC);
        store(value, static_cast<SQLHDESC>(static_cast<Handle*>(&stmt.descriptors[index])));
        if (length != nullptr) {
            *length = sizeof(SQLHDESC);
        }
        return SQL_SUCCESS;
    }
    case SQL_ATTR_CURSOR_SCROLLABLE:
        // Scrollability is derived from the stored cursor type, which defaults to forward only.
        result = attributeOr(stmt.attributes, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY) ==
                         SQL_CURSOR_FORWARD_ONLY
                     ? SQL_NONSCROLLABLE
                     : SQL_SCROLLABLE;
        break;
    case SQL_ATTR_ROW_NUMBER:
        // Rows are reported from 1, so position 0 gives 1. The value 0 means there is no current
        // row: before the first, after the last, or with no cursor.
        result = stmt.result && stmt.position >= 0 &&
                         stmt.position < static_cast<std::int64_t>(stmt.result->rows.size())
                     ? static_cast<SQLULEN>(stmt.position + 1)
                     : 0;
        break;
    case SQL_ATTR_CONCURRENCY:
        result = SQL_CONCUR_READ_ONLY;
        break;
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ATTR_PARAMSET_SIZE:
    case SQL_ROWSET_SIZE:
        result = 1;
        break;
    case SQL_ATTR_RETRIEVE_DATA:
        // Data retrieval defaults to on when it was never set.
        result = attributeOr(stmt.attributes, attribute, SQL_RD_ON);
        break;
    default:
        result = attributeOr(stmt.attributes, attribute, 0);
        break;
    }
    // Callers give 32-bit buffers for some attributes (SQL_IS_INTEGER); honour the size.
    if (capacity == SQL_IS_INTEGER || capacity == SQL_IS_UINTEGER) {
        store(value, static_cast<SQLUINTEGER>(result));
        if (length != nullptr) {
            *length = sizeof(SQLUINTEGER);
        }
    } else if (capacity == SQL_IS_SMALLINT || capacity == SQL_IS_USMALLINT) {
        // For example, a result of 5 with SQL_IS_SMALLINT writes two bytes and sets length to 2.
        store(value, static_cast<SQLUSMALLINT>(result));
        if (length != nullptr) {
            *length = sizeof(SQLUSMALLINT);
        }
    } else {
        // Any other capacity gets the full SQLULEN width.
        store(value, result);
        if (length != nullptr) {
            *length = sizeof(SQLULEN);
        }
    }
    return SQL_SUCCESS;
}

} // namespace api

} // namespace odbcmyob

// The exported ODBC entry points. Each one checks its handle, clears the handle's old
// diagnostics, calls the driver's own function and turns any exception into SQL_ERROR with a
// diagnostic record: nothing thrown inside crosses into the driver manager. The driver never
// calls these names itself, since inside a process they may resolve to the driver manager's.

// The entry points are the only symbols with default visibility (see exports.map).
#pragma GCC visibility push(default)
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#pragma GCC visibility pop

#include <new>

#include "DriverApi.h"
#include "DriverError.h"

using namespace odbcmyob;

namespace {

template <typename H> H* handleAs(SQLHANDLE handle, SQLSMALLINT type) {
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->magic != handleMagic || h->type != type) {
        return nullptr;
    }
    return static_cast<H*>(h);
}

template <typename H, typename F> SQLRETURN guarded(SQLHANDLE handle, SQLSMALLINT type, F&& body) {
    H* h = handleAs<H>(handle, type);
    if (h == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    h->diagnostics.clear();
    SQLRETURN rc = SQL_ERROR;
    try {
        rc = body(*h);
    } catch (const DriverError& e) {
        h->addDiagnostic(e.sqlState(), e.what(), e.native());
    } catch (const std::bad_alloc&) {
        h->addDiagnostic("HY001", "Memory allocation error");
    } catch (const std::exception& e) {
        h->addDiagnostic("HY000", e.what());
    } catch (...) {
        h->addDiagnostic("HY000", "Unexpected internal error");
    }
    h->lastReturn = rc;
    return rc;
}

template <typename F> SQLRETURN stmtCall(SQLHSTMT stmt, F&& body) {
    return guarded<Statement>(stmt, SQL_HANDLE_STMT, std::forward<F>(body));
}

template <typename F> SQLRETURN dbcCall(SQLHDBC dbc, F&& body) {
    return guarded<Connection>(dbc, SQL_HANDLE_DBC, std::forward<F>(body));
}

template <typename F> SQLRETURN envCall(SQLHENV env, F&& body) {
    return guarded<Environment>(env, SQL_HANDLE_ENV, std::forward<F>(body));
}

template <typename C> std::string requiredText(const C* text, SQLINTEGER length) {
    return inputText(text, length).value_or(std::string());
}

// Not guarded like the others: on success the handle is gone, so nothing may be written
// into it afterwards.
SQLRETURN freeHandleEntry(SQLSMALLINT type, SQLHANDLE handle) {
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->magic != handleMagic || h->type != type ||
        (type != SQL_HANDLE_ENV && type != SQL_HANDLE_DBC && type != SQL_HANDLE_STMT)) {
        return SQL_INVALID_HANDLE;
    }
    h->diagnostics.clear();
    try {
        return api::freeHandle(type, handle);
    } catch (const DriverError& e) {
        h->addDiagnostic(e.sqlState(), e.what(), e.native());
    } catch (...) {
        h->addDiagnostic("HY000", "Unexpected internal error");
    }
    h->lastReturn = SQL_ERROR;
    return SQL_ERROR;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle,
                                 SQLHANDLE* OutputHandle) {
    if (HandleType == SQL_HANDLE_ENV) {
        try {
            return api::allocHandle(HandleType, InputHandle, OutputHandle);
        } catch (...) {
            return SQL_ERROR;
        }
    }
    if (HandleType == SQL_HANDLE_DBC) {
        return envCall(InputHandle, [&](Environment&) {
            return api::allocHandle(HandleType, InputHandle, OutputHandle);
        });
    }
    return dbcCall(InputHandle, [&](Connection&) {
        return api::allocHandle(HandleType, InputHandle, OutputHandle);
    });
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
    return freeHandleEntry(HandleType, Handle);
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER) {
    return envCall(EnvironmentHandle,
                   [&](Environment& env) { return api::setEnvAttr(env, Attribute, Value); });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER, SQLINTEGER* StringLength) {
    return envCall(EnvironmentHandle, [&](Environment& env) {
        return api::getEnvAttr(env, Attribute, Value, StringLength);
    });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND, SQLCHAR* szConnStrIn,
                                   SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                   SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                   SQLUSMALLINT) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::driverConnect(dbc, requiredText(szConnStrIn, cbConnStrIn), szConnStrOut,
                                  cbConnStrOutMax, pcbConnStrOut, false);
    });
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND, SQLWCHAR* szConnStrIn,
                                    SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
                                    SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                    SQLUSMALLINT) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::driverConnect(dbc, requiredText(szConnStrIn, cbConnStrIn), szConnStrOut,
                                  cbConnStrOutMax, pcbConnStrOut, true);
    });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
    return dbcCall(ConnectionHandle, [&](Connection& dbc) { return api::disconnect(dbc); });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute,
                                    SQLPOINTER Value, SQLINTEGER) {
    return dbcCall(ConnectionHandle,
                   [&](Connection& dbc) { return api::setConnectAttr(dbc, Attribute, Value); });
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                     SQLINTEGER) {
    return dbcCall(hdbc,
                   [&](Connection& dbc) { return api::setConnectAttr(dbc, fAttribute, rgbValue); });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute,
                                    SQLPOINTER Value, SQLINTEGER BufferLength,
                                    SQLINTEGER* StringLength) {
    return dbcCall(ConnectionHandle, [&](Connection& dbc) {
        return api::getConnectAttr(dbc, Attribute, Value, BufferLength, StringLength, false);
    });
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::getConnectAttr(dbc, fAttribute, rgbValue, cbValueMax, pcbValue, true);
    });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
    return dbcCall(ConnectionHandle, [&](Connection& dbc) {
        return api::getInfo(dbc, InfoType, InfoValue, BufferLength, StringLength, false);
    });
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::getInfo(dbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue, true);
    });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
    if (HandleType == SQL_HANDLE_ENV) {
        return envCall(
            Handle, [&](Environment&) { return api::endTran(HandleType, Handle, CompletionType); });
    }
    if (HandleType != SQL_HANDLE_DBC) {
        return SQL_INVALID_HANDLE;
    }
    return dbcCall(Handle,
                   [&](Connection&) { return api::endTran(HandleType, Handle, CompletionType); });
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText,
                                SQLSMALLINT BufferLength, SQLSMALLINT* TextLength) {
    try {
        return api::getDiagRec(HandleType, Handle, RecNumber, Sqlstate, NativeError, MessageText,
                               BufferLength, TextLength, false);
    } catch (...) {
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                 SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError,
                                 SQLWCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                                 SQLSMALLINT* pcbErrorMsg) {
    try {
        return api::getDiagRec(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg,
                               cbErrorMsgMax, pcbErrorMsg, true);
    } catch (...) {
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo,
                                  SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
    try {
        return api::getDiagField(HandleType, Handle, RecNumber, DiagIdentifier, DiagInfo,
                                 BufferLength, StringLength, false);
    } catch (...) {
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                   SQLSMALLINT fDiagField, SQLPOINTER rgbDiagInfo,
                                   SQLSMALLINT cbDiagInfoMax, SQLSMALLINT* pcbDiagInfo) {
    try {
        return api::getDiagField(fHandleType, handle, iRecord, fDiagField, rgbDiagInfo,
                                 cbDiagInfoMax, pcbDiagInfo, true);
    } catch (...) {
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER) {
    return stmtCall(StatementHandle,
                    [&](Statement& stmt) { return api::setStmtAttr(stmt, Attribute, Value); });
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                  SQLINTEGER) {
    return stmtCall(hstmt,
                    [&](Statement& stmt) { return api::setStmtAttr(stmt, fAttribute, rgbValue); });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::getStmtAttr(stmt, Attribute, Value, BufferLength, StringLength);
    });
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                  SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::getStmtAttr(stmt, fAttribute, rgbValue, cbValueMax, pcbValue);
    });
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                             SQLINTEGER TextLength) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::prepare(stmt, requiredText(StatementText, TextLength));
    });
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::prepare(stmt, requiredText(szSqlStr, cbSqlStr));
    });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
    return stmtCall(StatementHandle, [&](Statement& stmt) { return api::execute(stmt); });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                                SQLINTEGER TextLength) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        api::prepare(stmt, requiredText(StatementText, TextLength));
        return api::execute(stmt);
    });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        api::prepare(stmt, requiredText(szSqlStr, cbSqlStr));
        return api::execute(stmt);
    });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                   SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                   SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                   SQLLEN* pcbValue) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::bindParameter(stmt, ipar,
                                  ParameterBinding{fParamType, fCType, fSqlType, cbColDef, ibScale,
                                                   rgbValue, cbValueMax, pcbValue});
    });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
    return stmtCall(hstmt, [&](Statement& stmt) { return api::numParams(stmt, pcpar); });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
    return stmtCall(StatementHandle,
                    [&](Statement& stmt) { return api::numResultCols(stmt, ColumnCount); });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                 SQLCHAR* ColumnName, SQLSMALLINT BufferLength,
                                 SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                 SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits,
                                 SQLSMALLINT* Nullable) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::describeCol(stmt, ColumnNumber, ColumnName, BufferLength, NameLength, DataType,
                                ColumnSize, DecimalDigits, Nullable, false);
    });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName,
                                  SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
                                  SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                                  SQLSMALLINT* pfNullable) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::describeCol(stmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType,
                                pcbColDef, pibScale, pfNullable, true);
    });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                  SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute,
                                  SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
                                  SQLLEN* NumericAttribute) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::colAttribute(stmt, ColumnNumber, FieldIdentifier, CharacterAttribute,
                                 BufferLength, StringLength, NumericAttribute, false);
    });
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
                                   SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax,
                                   SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::colAttribute(stmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr,
                                 pNumAttr, true);
    });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
    return stmtCall(StatementHandle,
                    [&](Statement& stmt) { return api::rowCount(stmt, RowCount); });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
    return stmtCall(StatementHandle,
                    [&](Statement& stmt) { return api::fetchScroll(stmt, SQL_FETCH_NEXT, 0); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation,
                                 SQLLEN FetchOffset) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::fetchScroll(stmt, FetchOrientation, FetchOffset);
    });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
                             SQLLEN* StrLen_or_Ind) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::getData(stmt, ColumnNumber, TargetType, TargetValue, BufferLength,
                            StrLen_or_Ind);
    });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
                             SQLLEN* StrLen_or_Ind) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::bindCol(stmt, ColumnNumber,
                            ColumnBinding{TargetType, TargetValue, BufferLength, StrLen_or_Ind});
    });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle) {
    return stmtCall(StatementHandle, [&](Statement& stmt) { return api::closeCursor(stmt); });
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
    if (Option == SQL_DROP) {
        return freeHandleEntry(SQL_HANDLE_STMT, StatementHandle);
    }
    return stmtCall(StatementHandle, [&](Statement& stmt) { return api::freeStmt(stmt, Option); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
    return stmtCall(hstmt, [&](Statement& stmt) { return api::moreResults(stmt); });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
    return stmtCall(StatementHandle, [&](Statement&) { return SQLRETURN{SQL_SUCCESS}; });
}

SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                            SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                            SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::tables(stmt, inputText(CatalogName, NameLength1),
                           inputText(SchemaName, NameLength2), inputText(TableName, NameLength3),
                           inputText(TableType, NameLength4));
    });
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                             SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName,
                             SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szTableType,
                             SQLSMALLINT cbTableType) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::tables(
            stmt, inputText(szCatalogName, cbCatalogName), inputText(szSchemaName, cbSchemaName),
            inputText(szTableName, cbTableName), inputText(szTableType, cbTableType));
    });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                             SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* ColumnName,
                             SQLSMALLINT NameLength4) {
    return stmtCall(StatementHandle, [&](Statement& stmt) {
        return api::columns(stmt, inputText(TableName, NameLength3),
                            inputText(ColumnName, NameLength4));
    });
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                              SQLWCHAR* szTableName, SQLSMALLINT cbTableName,
                              SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::columns(stmt, inputText(szTableName, cbTableName),
                            inputText(szColumnName, cbColumnName));
    });
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                 SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::primaryKeys(stmt, inputText(szTableName, cbTableName));
    });
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                  SQLWCHAR* szTableName, SQLSMALLINT cbTableName) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::primaryKeys(stmt, inputText(szTableName, cbTableName));
    });
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
    return stmtCall(StatementHandle,
                    [&](Statement& stmt) { return api::getTypeInfo(stmt, DataType); });
}

SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
    return stmtCall(StatementHandle,
                    [&](Statement& stmt) { return api::getTypeInfo(stmt, DataType); });
}

} // extern "C"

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

// Reads the common Handle header first and downcasts only when both the magic number and the type
// tag match. A null pointer, a pointer not carrying kHandleMagic, or a handle of another kind (a
// statement handle passed where a connection is expected) therefore yields nullptr instead of a
// wrongly typed object.
template <typename H> H* handleAs(SQLHANDLE handle, SQLSMALLINT type) {
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->magic != kHandleMagic || h->type != type) {
        return nullptr;
    }
    return static_cast<H*>(h);
}

// Shared wrapper for the ordinary entry points: check the handle, clear its old diagnostics, run
// the body, then map any exception to one diagnostic record on the same handle. Clearing before
// the body means records read afterwards belong to this call only. Because rc starts as SQL_ERROR
// and is replaced only by a normal return from body, every catch path ends with SQL_ERROR.
template <typename H, typename F> SQLRETURN guarded(SQLHANDLE handle, SQLSMALLINT type, F&& body) {
    H* h = handleAs<H>(handle, type);
    if (h == nullptr) {
        // An unrecognised handle gets no diagnostic, since there is no valid object to hold one.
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
        // Anything not derived from std::exception still stops here, so nothing thrown crosses the
        // C boundary.
        h->addDiagnostic("HY000", "Unexpected internal error");
    }
    // Recorded on success and failure alike, so lastReturn reflects the most recent guarded call
    // on this handle.
    h->lastReturn = rc;
    return rc;
}

// These three wrappers only fix the type tag and the class the handle is cast to; for example,
// stmtCall accepts only a handle whose type is SQL_HANDLE_STMT.
template <typename F> SQLRETURN stmtCall(SQLHSTMT stmt, F&& body) {
    return guarded<Statement>(stmt, SQL_HANDLE_STMT, std::forward<F>(body));
}

template <typename F> SQLRETURN dbcCall(SQLHDBC dbc, F&& body) {
    return guarded<Connection>(dbc, SQL_HANDLE_DBC, std::forward<F>(body));
}

template <typename F> SQLRETURN envCall(SQLHENV env, F&& body) {
    return guarded<Environment>(env, SQL_HANDLE_ENV, std::forward<F>(body));
}

// Used for text the driver cannot do without: whatever inputText reports as absent becomes an
// empty string, so prepare and driverConnect receive a string in every case. C is SQLCHAR for the
// narrow entry points and SQLWCHAR for the W ones.
template <typename C> std::string requiredText(const C* text, SQLINTEGER length) {
    return inputText(text, length).value_or(std::string());
}

// Not guarded like the others: on success the handle is gone, so nothing may be written
// into it afterwards.
SQLRETURN freeHandleEntry(SQLSMALLINT type, SQLHANDLE handle) {
    // Repeats guarded's checks inline and also limits the type to environment, connection or
    // statement. Any other type code therefore gets SQL_INVALID_HANDLE before api::freeHandle sees
    // it.
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->magic != kHandleMagic || h->type != type ||
        (type != SQL_HANDLE_ENV && type != SQL_HANDLE_DBC && type != SQL_HANDLE_STMT)) {
        return SQL_INVALID_HANDLE;
    }
    // Cleared here, before freeing, because after a successful free the handle cannot be touched.
    h->diagnostics.clear();
    try {
        // Whatever freeHandle returns normally goes straight back without recording lastReturn,
        // since the handle may no longer exist.
        return api::freeHandle(type, handle);
    } catch (const DriverError& e) {
        // Only a throw reaches the writes below, which rely on a throwing freeHandle having left
        // the handle in place.
        h->addDiagnostic(e.sqlState(), e.what(), e.native());
    } catch (...) {
        h->addDiagnostic("HY000", "Unexpected internal error");
    }
    h->lastReturn = SQL_ERROR;
    return SQL_ERROR;
}

} // namespace

extern "C" {

// Routes by the kind of handle being created, and the guard runs on the parent: a connection's
// parent must be an Environment. Every other type, statements included, must have a Connection as
// parent. Diagnostics from a failed allocation land on that parent.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE inputHandle,
                                 SQLHANDLE* outputHandle) {
    // A new environment has no parent to validate or to hold a diagnostic, so a failure here
    // returns SQL_ERROR with no record at all.
    if (handleType == SQL_HANDLE_ENV) {
        try {
            return api::allocHandle(handleType, inputHandle, outputHandle);
        } catch (...) {
            return SQL_ERROR;
        }
    }
    if (handleType == SQL_HANDLE_DBC) {
        return envCall(inputHandle, [&](Environment&) {
            return api::allocHandle(handleType, inputHandle, outputHandle);
        });
    }
    // Any type code other than environment or connection comes here, unknown ones included. Only
    // the parent is checked, as a connection; the type code itself is passed on to
    // api::allocHandle unchecked.
    return dbcCall(inputHandle, [&](Connection&) {
        return api::allocHandle(handleType, inputHandle, outputHandle);
    });
}

// Not guarded; freeHandleEntry explains why nothing is written to the handle after a successful
// free.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    return freeHandleEntry(handleType, handle);
}

// The length argument is unnamed, so setEnvAttr receives only the value pointer and no length.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV environmentHandle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER) {
    return envCall(environmentHandle,
                   [&](Environment& env) { return api::setEnvAttr(env, attribute, value); });
}

// The buffer length is dropped, so getEnvAttr is given no capacity for the value it writes.
SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV environmentHandle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER, SQLINTEGER* stringLength) {
    return envCall(environmentHandle, [&](Environment& env) {
        return api::getEnvAttr(env, attribute, value, stringLength);
    });
}

// The window handle and completion flag are unnamed, so nothing in the driver can use them. The
// input goes through requiredText, and the output string is written as UTF-8 because wide is
// false.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND, SQLCHAR* szConnStrIn,
                                   SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                   SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                   SQLUSMALLINT) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::driverConnect(dbc, requiredText(szConnStrIn, cbConnStrIn), szConnStrOut,
                                  cbConnStrOutMax, pcbConnStrOut, false);
    });
}

// Same as SQLDriverConnect, except that input is read as SQLWCHAR and output is written as UTF-16
// because wide is true.
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND, SQLWCHAR* szConnStrIn,
                                    SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
                                    SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                    SQLUSMALLINT) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::driverConnect(dbc, requiredText(szConnStrIn, cbConnStrIn), szConnStrOut,
                                  cbConnStrOutMax, pcbConnStrOut, true);
    });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC connectionHandle) {
    return dbcCall(connectionHandle, [&](Connection& dbc) { return api::disconnect(dbc); });
}

// The narrow and wide setters call setConnectAttr identically, with no wide flag and no length, so
// a string-valued attribute is read the same way from either.
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connectionHandle, SQLINTEGER attribute,
                                    SQLPOINTER value, SQLINTEGER) {
    return dbcCall(connectionHandle,
                   [&](Connection& dbc) { return api::setConnectAttr(dbc, attribute, value); });
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                     SQLINTEGER) {
    return dbcCall(hdbc,
                   [&](Connection& dbc) { return api::setConnectAttr(dbc, fAttribute, rgbValue); });
}

// Unlike the setter, the getter passes wide, so the output encoding is the only difference between
// SQLGetConnectAttr and SQLGetConnectAttrW.
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC connectionHandle, SQLINTEGER attribute,
                                    SQLPOINTER value, SQLINTEGER bufferLength,
                                    SQLINTEGER* stringLength) {
    return dbcCall(connectionHandle, [&](Connection& dbc) {
        return api::getConnectAttr(dbc, attribute, value, bufferLength, stringLength, false);
    });
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::getConnectAttr(dbc, fAttribute, rgbValue, cbValueMax, pcbValue, true);
    });
}

// Text values are written as UTF-8 here and as UTF-16 from SQLGetInfoW; the capacity is passed
// through unchanged.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC connectionHandle, SQLUSMALLINT infoType, SQLPOINTER infoValue,
                             SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
    return dbcCall(connectionHandle, [&](Connection& dbc) {
        return api::getInfo(dbc, infoType, infoValue, bufferLength, stringLength, false);
    });
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
    return dbcCall(hdbc, [&](Connection& dbc) {
        return api::getInfo(dbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue, true);
    });
}

// Only an environment or connection handle is accepted. Any other type returns SQL_INVALID_HANDLE
// without the handle being read. api::endTran gets the raw handle after the matching guard has
// checked it.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completionType) {
    if (handleType == SQL_HANDLE_ENV) {
        return envCall(
            handle, [&](Environment&) { return api::endTran(handleType, handle, completionType); });
    }
    if (handleType != SQL_HANDLE_DBC) {
        return SQL_INVALID_HANDLE;
    }
    return dbcCall(handle,
                   [&](Connection&) { return api::endTran(handleType, handle, completionType); });
}

// Not guarded, because guarded clears a handle's diagnostics before its body runs, which would
// erase the very records this call reads. api::getDiagRec therefore gets the raw handle. The catch
// only keeps exceptions inside the driver, returning SQL_ERROR with nothing recorded.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                                SQLCHAR* sqlstate, SQLINTEGER* nativeError, SQLCHAR* messageText,
                                SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
    try {
        return api::getDiagRec(handleType, handle, recNumber, sqlstate, nativeError, messageText,
                               bufferLength, textLength, false);
    } catch (...) {
        return SQL_ERROR;
    }
}

// Same as SQLGetDiagRec, with the state and message written as UTF-16.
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

// Unguarded for the same reason as SQLGetDiagRec.
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                                  SQLSMALLINT diagIdentifier, SQLPOINTER diagInfo,
                                  SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
    try {
        return api::getDiagField(handleType, handle, recNumber, diagIdentifier, diagInfo,
                                 bufferLength, stringLength, false);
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

// Both setters pass no wide flag and no length, so the W form behaves exactly like the narrow one.
SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER) {
    return stmtCall(statementHandle,
                    [&](Statement& stmt) { return api::setStmtAttr(stmt, attribute, value); });
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                  SQLINTEGER) {
    return stmtCall(hstmt,
                    [&](Statement& stmt) { return api::setStmtAttr(stmt, fAttribute, rgbValue); });
}

// getStmtAttr takes no wide flag, so SQLGetStmtAttr and SQLGetStmtAttrW write the same bytes for
// the same attribute.
SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT statementHandle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER bufferLength, SQLINTEGER* stringLength) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::getStmtAttr(stmt, attribute, value, bufferLength, stringLength);
    });
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                  SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::getStmtAttr(stmt, fAttribute, rgbValue, cbValueMax, pcbValue);
    });
}

// requiredText turns absent statement text into an empty string, so prepare always receives a
// string, possibly empty.
SQLRETURN SQL_API SQLPrepare(SQLHSTMT statementHandle, SQLCHAR* statementText,
                             SQLINTEGER textLength) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::prepare(stmt, requiredText(statementText, textLength));
    });
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        return api::prepare(stmt, requiredText(szSqlStr, cbSqlStr));
    });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT statementHandle) {
    return stmtCall(statementHandle, [&](Statement& stmt) { return api::execute(stmt); });
}

// Prepare and execute run inside one guard, so diagnostics are cleared once and an exception from
// either step lands on this statement. The return value of prepare is discarded: only a thrown
// error keeps execute from running, and the call returns whatever execute returns.
SQLRETURN SQL_API SQLExecDirect(SQLHSTMT statementHandle, SQLCHAR* statementText,
                                SQLINTEGER textLength) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        api::prepare(stmt, requiredText(statementText, textLength));
        return api::execute(stmt);
    });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return stmtCall(hstmt, [&](Statement& stmt) {
        api::prepare(stmt, requiredText(szSqlStr, cbSqlStr));
        return api::execute(stmt);
    });
}

// The eight arguments are packed into ParameterBinding in the order the entry point receives them.
// The binding carries the application's value and length pointers, not the data they currently
// point to.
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

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT statementHandle, SQLSMALLINT* columnCount) {
    return stmtCall(statementHandle,
                    [&](Statement& stmt) { return api::numResultCols(stmt, columnCount); });
}

// The column name is written as UTF-8 here and as UTF-16 from SQLDescribeColW; the numeric outputs
// pass through unchanged.
SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber,
                                 SQLCHAR* columnName, SQLSMALLINT bufferLength,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* dataType,
                                 SQLULEN* columnSize, SQLSMALLINT* decimalDigits,
                                 SQLSMALLINT* nullable) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::describeCol(stmt, columnNumber, columnName, bufferLength, nameLength, dataType,
                                columnSize, decimalDigits, nullable, false);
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

// Both the text buffer and the numeric pointer are handed on, and wide decides only the text
// encoding.
SQLRETURN SQL_API SQLColAttribute(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber,
                                  SQLUSMALLINT fieldIdentifier, SQLPOINTER characterAttribute,
                                  SQLSMALLINT bufferLength, SQLSMALLINT* stringLength,
                                  SQLLEN* numericAttribute) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::colAttribute(stmt, columnNumber, fieldIdentifier, characterAttribute,
                                 bufferLength, stringLength, numericAttribute, false);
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

SQLRETURN SQL_API SQLRowCount(SQLHSTMT statementHandle, SQLLEN* rowCount) {
    return stmtCall(statementHandle,
                    [&](Statement& stmt) { return api::rowCount(stmt, rowCount); });
}

// SQLFetch is fetchScroll with SQL_FETCH_NEXT and offset 0, so both entry points share one
// cursor-movement routine.
SQLRETURN SQL_API SQLFetch(SQLHSTMT statementHandle) {
    return stmtCall(statementHandle,
                    [&](Statement& stmt) { return api::fetchScroll(stmt, SQL_FETCH_NEXT, 0); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT statementHandle, SQLSMALLINT fetchOrientation,
                                 SQLLEN fetchOffset) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::fetchScroll(stmt, fetchOrientation, fetchOffset);
    });
}

// The requested C type, for example SQL_C_CHAR or SQL_C_WCHAR, travels in targetType, which is why
// there is neither a W form nor a wide flag here.
SQLRETURN SQL_API SQLGetData(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber,
                             SQLSMALLINT targetType, SQLPOINTER targetValue, SQLLEN bufferLength,
                             SQLLEN* strLenOrInd) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::getData(stmt, columnNumber, targetType, targetValue, bufferLength, strLenOrInd);
    });
}

// The column binding carries the application's target and indicator pointers together with the
// buffer length.
SQLRETURN SQL_API SQLBindCol(SQLHSTMT statementHandle, SQLUSMALLINT columnNumber,
                             SQLSMALLINT targetType, SQLPOINTER targetValue, SQLLEN bufferLength,
                             SQLLEN* strLenOrInd) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::bindCol(stmt, columnNumber,
                            ColumnBinding{targetType, targetValue, bufferLength, strLenOrInd});
    });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT statementHandle) {
    return stmtCall(statementHandle, [&](Statement& stmt) { return api::closeCursor(stmt); });
}

// SQL_DROP frees the statement itself, so it takes the unguarded free path; running it through
// guarded would write lastReturn into a freed handle. All other options stay guarded and go to
// freeStmt.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT statementHandle, SQLUSMALLINT option) {
    if (option == SQL_DROP) {
        return freeHandleEntry(SQL_HANDLE_STMT, statementHandle);
    }
    return stmtCall(statementHandle, [&](Statement& stmt) { return api::freeStmt(stmt, option); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
    return stmtCall(hstmt, [&](Statement& stmt) { return api::moreResults(stmt); });
}

// Does no work beyond the guard: it checks the handle, clears its diagnostics, records SQL_SUCCESS
// as lastReturn and returns it.
SQLRETURN SQL_API SQLCancel(SQLHSTMT statementHandle) {
    return stmtCall(statementHandle, [&](Statement&) { return SQLRETURN{SQL_SUCCESS}; });
}

// Each name keeps inputText's optional rather than going through requiredText, so an unset
// argument stays distinguishable from an empty one.
SQLRETURN SQL_API SQLTables(SQLHSTMT statementHandle, SQLCHAR* catalogName, SQLSMALLINT nameLength1,
                            SQLCHAR* schemaName, SQLSMALLINT nameLength2, SQLCHAR* tableName,
                            SQLSMALLINT nameLength3, SQLCHAR* tableType, SQLSMALLINT nameLength4) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::tables(stmt, inputText(catalogName, nameLength1),
                           inputText(schemaName, nameLength2), inputText(tableName, nameLength3),
                           inputText(tableType, nameLength4));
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

// The catalog and schema arguments are unnamed and never read, so only the table and column names
// reach api::columns.
SQLRETURN SQL_API SQLColumns(SQLHSTMT statementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                             SQLCHAR* tableName, SQLSMALLINT nameLength3, SQLCHAR* columnName,
                             SQLSMALLINT nameLength4) {
    return stmtCall(statementHandle, [&](Statement& stmt) {
        return api::columns(stmt, inputText(tableName, nameLength3),
                            inputText(columnName, nameLength4));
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

// Likewise, only the table name is passed on; catalog and schema are ignored.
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

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT statementHandle, SQLSMALLINT dataType) {
    return stmtCall(statementHandle,
                    [&](Statement& stmt) { return api::getTypeInfo(stmt, dataType); });
}

// Takes no text, so it is identical to SQLGetTypeInfo.
SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT statementHandle, SQLSMALLINT dataType) {
    return stmtCall(statementHandle,
                    [&](Statement& stmt) { return api::getTypeInfo(stmt, dataType); });
}

} // extern "C"

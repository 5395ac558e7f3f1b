/*
 * Declares the driver functions that the exported entry points in Entry.cpp call inside their
 * guards. Most take an Environment, Connection or Statement reference that has already been
 * checked. allocHandle, freeHandle, endTran and the two diagnostic readers instead take the raw
 * handle with its type code. Input text arrives as std::string, already converted from the
 * caller's encoding, while output text goes to raw buffers whose width the wide flag decides.
 */
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <optional>
#include <string>

#include "Conversion.h"
#include "Handles.h"

namespace odbcmyob {

// The driver's functions behind the exported entry points. They throw DriverError; the entry
// points catch it. `wide` selects UTF-16 (the W entry points) over UTF-8 text.
//
// Handles.cpp: handles, attributes, connecting, transactions, diagnostics. Parameters.cpp:
// prepare, parameters, execute. Results.cpp: describing and fetching results. CatalogInfo.cpp:
// catalog functions and SQLGetInfo. Conversion.cpp: C types to values and back.
namespace api {

// For a new environment the input handle reaches here unchecked; for a connection it was checked
// as an Environment, and for every other type as a Connection.
SQLRETURN allocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
// Reached only for an environment, connection or statement whose magic and type match; on success
// the handle may be gone, so the caller writes nothing into it afterwards.
SQLRETURN freeHandle(SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN setEnvAttr(Environment& env, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getEnvAttr(Environment& env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length);

// Input text that inputText reports as absent arrives here as an empty string, never as no value.
SQLRETURN driverConnect(Connection& dbc, const std::string& in, SQLPOINTER out,
                        SQLSMALLINT outCapacity, SQLSMALLINT* outLength, bool wide);
SQLRETURN disconnect(Connection& dbc);
SQLRETURN setConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER capacity, SQLINTEGER* length, bool wide);
SQLRETURN getInfo(Connection& dbc, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT capacity,
                  SQLSMALLINT* length, bool wide);
SQLRETURN endTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion);

// This and getDiagField are called without the handle being checked or its records cleared, so
// they read the records left by the previous guarded call.
SQLRETURN getDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLPOINTER state,
                     SQLINTEGER* native, SQLPOINTER message, SQLSMALLINT capacity,
                     SQLSMALLINT* length, bool wide);
SQLRETURN getDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                       SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT capacity,
                       SQLSMALLINT* length, bool wide);

SQLRETURN setStmtAttr(Statement& stmt, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getStmtAttr(Statement& stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                      SQLINTEGER* length);
// SQLExecDirect ignores what this returns and calls execute next, so only a thrown DriverError
// keeps a failed prepare from being executed.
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
// Never receives SQL_DROP: SQLFreeStmt sends that option to freeHandle instead.
SQLRETURN freeStmt(Statement& stmt, SQLUSMALLINT option);
SQLRETURN moreResults(Statement& stmt);

// Arguments keep inputText's optional, so an absent name stays distinct from an empty one.
SQLRETURN tables(Statement& stmt, const std::optional<std::string>& catalog,
                 const std::optional<std::string>& schema, const std::optional<std::string>& table,
                 const std::optional<std::string>& types);
// The entry points drop the catalog and schema arguments, so only table and column text arrive.
SQLRETURN columns(Statement& stmt, const std::optional<std::string>& table,
                  const std::optional<std::string>& column);
SQLRETURN primaryKeys(Statement& stmt, const std::optional<std::string>& table);
SQLRETURN getTypeInfo(Statement& stmt, SQLSMALLINT dataType);

} // namespace api

} // namespace odbcmyob

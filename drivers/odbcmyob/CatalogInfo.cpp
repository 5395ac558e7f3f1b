// Catalog functions (SQLTables, SQLColumns, SQLPrimaryKeys, SQLGetTypeInfo) and what the
// driver tells about itself through SQLGetInfo.
#include "DriverApi.h"

#include <variant>

#include "Catalog.h"
#include "DriverError.h"

namespace odbcmyob {

namespace {

using InfoValue = std::variant<std::string, SQLUSMALLINT, SQLUINTEGER>;

// Maps one SQLGetInfo type to its answer in one of three forms: text, a 16-bit number or a 32-bit
// number (often a bit mask). An unknown type yields nullopt, which getInfo turns into HY096. A new
// type needs a case here returning the right variant alternative, because getInfo picks the output
// size from the alternative alone.
std::optional<InfoValue> infoValue(Connection& dbc, SQLUSMALLINT type) {
    // Without a session, the database and user names come back as empty strings rather than
    // failing.
    const std::string path = dbc.session ? dbc.session->companyPath() : std::string();
    const std::string user = dbc.session ? dbc.session->user() : std::string();
    // These are bit masks for SQL_CONVERT_*. Every text type converts to any text type, to
    // integer, to double, to date and to timestamp. Every number type converts to text and to the
    // other number types, but never to dates.
    constexpr SQLUINTEGER kConvertText =
        SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_WCHAR | SQL_CVT_WVARCHAR |
        SQL_CVT_WLONGVARCHAR | SQL_CVT_INTEGER | SQL_CVT_DOUBLE | SQL_CVT_DATE | SQL_CVT_TIMESTAMP;
    constexpr SQLUINTEGER kConvertNumber =
        SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_WCHAR | SQL_CVT_WVARCHAR | SQL_CVT_INTEGER |
        SQL_CVT_SMALLINT | SQL_CVT_BIGINT | SQL_CVT_DOUBLE | SQL_CVT_FLOAT | SQL_CVT_REAL;
    switch (type) {
    case SQL_DRIVER_NAME:
        return InfoValue{std::string("libodbcmyob.so")};
    case SQL_DRIVER_VER:
    case SQL_DBMS_VER:
        return InfoValue{std::string("01.00.0000")};
    case SQL_DRIVER_ODBC_VER:
        return InfoValue{std::string("03.00")};
    case SQL_DBMS_NAME:
        return InfoValue{std::string("MYOB AccountRight (stand-in)")};
    case SQL_DATABASE_NAME:
        return InfoValue{path};
    case SQL_USER_NAME:
        return InfoValue{user};
    // An empty string is ODBC's way of saying the feature is absent. No catalog separator and no
    // catalog or schema term agree with SQL_CATALOG_NAME answering N and with tables() listing no
    // catalogs or schemas.
    case SQL_DATA_SOURCE_NAME:
    case SQL_SERVER_NAME:
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
    case SQL_SCHEMA_TERM:
    case SQL_COLLATION_SEQ:
    case SQL_KEYWORDS:
    case SQL_SPECIAL_CHARACTERS:
        return InfoValue{std::string()};
    case SQL_PROCEDURE_TERM:
        return InfoValue{std::string("procedure")};
    case SQL_TABLE_TERM:
        return InfoValue{std::string("table")};
    // Identifiers may be quoted with double quotes. The backslash is the escape character for the
    // % and _ search patterns in catalog arguments.
    case SQL_IDENTIFIER_QUOTE_CHAR:
        return InfoValue{std::string("\"")};
    case SQL_SEARCH_PATTERN_ESCAPE:
        return InfoValue{std::string("\\")};
    case SQL_XOPEN_CLI_YEAR:
        return InfoValue{std::string("1995")};
    // Y/N answers are one-character strings, not numbers, as ODBC defines these types.
    case SQL_ACCESSIBLE_TABLES:
    case SQL_COLUMN_ALIAS:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
    case SQL_OUTER_JOINS:
        return InfoValue{std::string("Y")};
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_CATALOG_NAME:
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_DESCRIBE_PARAMETER:
    case SQL_INTEGRITY:
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_PROCEDURES:
    case SQL_ROW_UPDATES:
        return InfoValue{std::string("N")};
    // Transactions cover both data and table definitions, and open cursors survive commit and
    // rollback.
    case SQL_TXN_CAPABLE:
        return InfoValue{SQLUSMALLINT{SQL_TC_ALL}};
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
        return InfoValue{SQLUSMALLINT{SQL_CB_PRESERVE}};
    case SQL_IDENTIFIER_CASE:
        return InfoValue{SQLUSMALLINT{SQL_IC_MIXED}};
    case SQL_QUOTED_IDENTIFIER_CASE:
        return InfoValue{SQLUSMALLINT{SQL_IC_MIXED}};
    case SQL_CONCAT_NULL_BEHAVIOR:
        return InfoValue{SQLUSMALLINT{SQL_CB_NULL}};
    case SQL_CORRELATION_NAME:
        return InfoValue{SQLUSMALLINT{SQL_CN_ANY}};
    case SQL_FILE_USAGE:
        return InfoValue{SQLUSMALLINT{SQL_FILE_NOT_SUPPORTED}};
    case SQL_GROUP_BY:
        return InfoValue{SQLUSMALLINT{SQL_GB_GROUP_BY_CONTAINS_SELECT}};
    case SQL_NON_NULLABLE_COLUMNS:
        return InfoValue{SQLUSMALLINT{SQL_NNC_NON_NULL}};
    case SQL_NULL_COLLATION:
        return InfoValue{SQLUSMALLINT{SQL_NC_LOW}};
    case SQL_ODBC_API_CONFORMANCE:
        return InfoValue{SQLUSMALLINT{SQL_OAC_LEVEL1}};
    case SQL_ODBC_SQL_CONFORMANCE:
        return InfoValue{SQLUSMALLINT{SQL_OSC_CORE}};
    case SQL_ODBC_SAG_CLI_CONFORMANCE:
        return InfoValue{SQLUSMALLINT{SQL_OSCC_COMPLIANT}};
    // Every identifier length is reported as at most 128 characters.
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_IDENTIFIER_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_USER_NAME_LEN:
        return InfoValue{SQLUSMALLINT{128}};
    // In ODBC a zero here means there is no fixed limit or the limit is unknown. For
    // SQL_CATALOG_LOCATION it means catalogs are not supported.
    case SQL_ACTIVE_ENVIRONMENTS:
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    case SQL_MAX_DRIVER_CONNECTIONS:
    case SQL_CATALOG_LOCATION:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_TABLES_IN_SELECT:
        return InfoValue{SQLUSMALLINT{0}};
    case SQL_CONVERT_CHAR:
    case SQL_CONVERT_VARCHAR:
    case SQL_CONVERT_LONGVARCHAR:
    case SQL_CONVERT_WCHAR:
    case SQL_CONVERT_WVARCHAR:
    case SQL_CONVERT_WLONGVARCHAR:
        return InfoValue{kConvertText};
    case SQL_CONVERT_INTEGER:
    case SQL_CONVERT_SMALLINT:
    case SQL_CONVERT_BIGINT:
    case SQL_CONVERT_DOUBLE:
    case SQL_CONVERT_FLOAT:
    case SQL_CONVERT_REAL:
        return InfoValue{kConvertNumber};
    // Dates and timestamps convert only to text and to each other, never to numbers. This matches
    // valueToC refusing a date into a numeric C type with 07006.
    case SQL_CONVERT_DATE:
        return InfoValue{SQLUINTEGER{SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_WCHAR |
                                     SQL_CVT_WVARCHAR | SQL_CVT_DATE | SQL_CVT_TIMESTAMP}};
    case SQL_CONVERT_TIMESTAMP:
        return InfoValue{SQLUINTEGER{SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_WCHAR |
                                     SQL_CVT_WVARCHAR | SQL_CVT_DATE | SQL_CVT_TIMESTAMP}};
    // A zero mask declares none of these capabilities: no conversions from these types, no scalar
    // functions, no DDL, no keyset or dynamic cursors and no batches.
    case SQL_CONVERT_BINARY:
    case SQL_CONVERT_BIT:
    case SQL_CONVERT_DECIMAL:
    case SQL_CONVERT_LONGVARBINARY:
    case SQL_CONVERT_NUMERIC:
    case SQL_CONVERT_TIME:
    case SQL_CONVERT_TINYINT:
    case SQL_CONVERT_VARBINARY:
    case SQL_CONVERT_FUNCTIONS:
    case SQL_SCHEMA_USAGE:
    case SQL_CATALOG_USAGE:
    case SQL_ALTER_TABLE:
    case SQL_BATCH_ROW_COUNT:
    case SQL_BATCH_SUPPORT:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_DATETIME_LITERALS:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_INDEX_KEYWORDS:
    case SQL_INFO_SCHEMA_VIEWS:
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS:
    case SQL_MAX_BINARY_LITERAL_LEN:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_INDEX_SIZE:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_STATEMENT_LEN:
    case SQL_NUMERIC_FUNCTIONS:
    case SQL_POS_OPERATIONS:
    case SQL_POSITIONED_STATEMENTS:
    case SQL_LOCK_TYPES:
    case SQL_STATIC_SENSITIVITY:
    case SQL_STRING_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_TIMEDATE_ADD_INTERVALS:
    case SQL_TIMEDATE_DIFF_INTERVALS:
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_CREATE_TABLE:
    case SQL_CREATE_VIEW:
    case SQL_DROP_TABLE:
    case SQL_DROP_VIEW:
    case SQL_DDL_INDEX:
    case SQL_STANDARD_CLI_CONFORMANCE:
    case SQL_AGGREGATE_FUNCTIONS:
        return InfoValue{SQLUINTEGER{0}};
    case SQL_ASYNC_MODE:
        return InfoValue{SQLUINTEGER{SQL_AM_NONE}};
    case SQL_CURSOR_SENSITIVITY:
        return InfoValue{SQLUINTEGER{SQL_INSENSITIVE}};
    // Serializable is the only isolation level offered, and it is also the default.
    case SQL_DEFAULT_TXN_ISOLATION:
    case SQL_TXN_ISOLATION_OPTION:
        return InfoValue{SQLUINTEGER{SQL_TXN_SERIALIZABLE}};
    // A forward-only cursor moves only with SQL_FETCH_NEXT. A static cursor also fetches absolute
    // and relative positions. Both are read-only.
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
        return InfoValue{SQLUINTEGER{SQL_CA1_NEXT}};
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
        return InfoValue{SQLUINTEGER{SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE}};
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
        return InfoValue{SQLUINTEGER{SQL_CA2_READ_ONLY_CONCURRENCY}};
    case SQL_GETDATA_EXTENSIONS:
        return InfoValue{SQLUINTEGER{SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND}};
    case SQL_INSERT_STATEMENT:
        return InfoValue{SQLUINTEGER{SQL_IS_INSERT_LITERALS}};
    case SQL_ODBC_INTERFACE_CONFORMANCE:
        return InfoValue{SQLUINTEGER{SQL_OIC_CORE}};
    case SQL_OJ_CAPABILITIES:
        return InfoValue{SQLUINTEGER{SQL_OJ_LEFT | SQL_OJ_NESTED | SQL_OJ_NOT_ORDERED |
                                     SQL_OJ_ALL_COMPARISON_OPS}};
    case SQL_PARAM_ARRAY_ROW_COUNTS:
        return InfoValue{SQLUINTEGER{SQL_PARC_NO_BATCH}};
    case SQL_PARAM_ARRAY_SELECTS:
        return InfoValue{SQLUINTEGER{SQL_PAS_NO_SELECT}};
    // The ODBC 2 SQL_FETCH_DIRECTION answer lists first, last and prior as well as the next,
    // absolute and relative moves named for static cursors.
    case SQL_SCROLL_OPTIONS:
        return InfoValue{SQLUINTEGER{SQL_SO_FORWARD_ONLY | SQL_SO_STATIC}};
    case SQL_FETCH_DIRECTION:
        return InfoValue{SQLUINTEGER{SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST |
                                     SQL_FD_FETCH_PRIOR | SQL_FD_FETCH_ABSOLUTE |
                                     SQL_FD_FETCH_RELATIVE}};
    case SQL_SCROLL_CONCURRENCY:
        return InfoValue{SQLUINTEGER{SQL_SCCO_READ_ONLY}};
    case SQL_SQL_CONFORMANCE:
        return InfoValue{SQLUINTEGER{SQL_SC_SQL92_ENTRY}};
    case SQL_SUBQUERIES:
        return InfoValue{SQLUINTEGER{SQL_SQ_CORRELATED_SUBQUERIES | SQL_SQ_COMPARISON |
                                     SQL_SQ_EXISTS | SQL_SQ_IN | SQL_SQ_QUANTIFIED}};
    case SQL_UNION:
        return InfoValue{SQLUINTEGER{SQL_U_UNION | SQL_U_UNION_ALL}};
    // Any other type ends here and becomes HY096 in getInfo.
    default:
        return std::nullopt;
    }
}

} // namespace

namespace api {

// Answers SQLGetInfo for both the ANSI and the wide entry points; wide selects UTF-16 output. Text
// goes through putText, which deals with the buffer size. The numeric forms are written at their
// fixed size, 2 bytes for SQLUSMALLINT and 4 for SQLUINTEGER, without consulting capacity.
SQLRETURN getInfo(Connection& dbc, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT capacity,
                  SQLSMALLINT* length, bool wide) {
    const auto info = infoValue(dbc, infoType);
    if (!info) {
        throw DriverError("HY096", "Information type out of range (" + integerText(infoType) + ")");
    }
    if (const auto* text = std::get_if<std::string>(&*info)) {
        return putText(dbc, *text, value, capacity, length, wide, true);
    }
    if (const auto* small = std::get_if<SQLUSMALLINT>(&*info)) {
        store(value, *small);
        storeLength(length, sizeof(SQLUSMALLINT));
        return SQL_SUCCESS;
    }
    store(value, std::get<SQLUINTEGER>(*info));
    storeLength(length, sizeof(SQLUINTEGER));
    return SQL_SUCCESS;
}
// Answers SQLTables. It first drops the statement's open result and prepared statement, so a
// catalog call replaces whatever the statement held. It then stores the listing as the statement's
// result and sets rowCount to its number of rows. Catalog and schema arguments matter only for the
// special enumerations; otherwise only the table name and the type list reach catalogTables.
SQLRETURN tables(Statement& stmt, const std::optional<std::string>& catalog,
                 const std::optional<std::string>& schema, const std::optional<std::string>& table,
                 const std::optional<std::string>& types) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    stmt.prepared.reset();
    // This is true only for an argument that is given and empty. A null argument (nullopt) is not
    // empty, so the enumerations below need empty strings in the other arguments. For example,
    // types "%" with catalog, schema and table all "" lists table types. The same call with a null
    // table falls through to the ordinary listing with types "%".
    const auto empty = [](const std::optional<std::string>& s) { return s && s->empty(); };
    // Table-type enumeration takes its column layout from catalogTables with the same pattern as
    // the catalog/schema branch. It then appends one row in which only TABLE_TYPE, the fourth of
    // the five columns, is set, to TABLE.
    if (types && *types == "%" && empty(catalog) && empty(schema) && empty(table)) {
        ResultSet list = catalogTables(session.db(), std::string("\x01"), std::nullopt);
        list.rows.push_back({Value{}, Value{}, Value{}, Value{std::string("TABLE")}, Value{}});
        stmt.result = std::move(list);
    } else if ((catalog && *catalog == "%" && empty(schema) && empty(table)) ||
               (schema && *schema == "%" && empty(catalog) && empty(table))) {
        // No catalogs and no schemas: an empty list of either.
        stmt.result = catalogTables(session.db(), std::string("\x01"), std::nullopt);
    } else {
        stmt.result = catalogTables(session.db(), table, types);
    }
    stmt.rowCount = static_cast<SQLLEN>(stmt.result->rows.size());
    return SQL_SUCCESS;
}

// Answers SQLColumns. For an application that asked for ODBC 2 behaviour, DATA_TYPE (index 4) is
// passed through reportedType so the codes match what that application expects. Entries that are
// not integers are left as they are.
SQLRETURN columns(Statement& stmt, const std::optional<std::string>& table,
                  const std::optional<std::string>& column) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    stmt.prepared.reset();
    ResultSet result = catalogColumns(session.db(), table, column);
    if (odbc2(stmt)) {
        for (auto& row : result.rows) {
            if (const auto* type = std::get_if<std::int64_t>(&row[4])) {
                row[4] =
                    static_cast<std::int64_t>(reportedType(stmt, static_cast<SQLSMALLINT>(*type)));
            }
        }
    }
    stmt.result = std::move(result);
    stmt.rowCount = static_cast<SQLLEN>(stmt.result->rows.size());
    return SQL_SUCCESS;
}

// A missing table name is passed as an empty string, because catalogPrimaryKeys takes a plain
// string.
SQLRETURN primaryKeys(Statement& stmt, const std::optional<std::string>& table) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    stmt.prepared.reset();
    stmt.result = catalogPrimaryKeys(session.db(), table.value_or(std::string()));
    stmt.rowCount = static_cast<SQLLEN>(stmt.result->rows.size());
    return SQL_SUCCESS;
}

// Answers SQLGetTypeInfo. dataType goes to catalogTypeInfo unchanged, and DATA_TYPE (index 1) gets
// the same ODBC 2 rewrite as in columns().
SQLRETURN getTypeInfo(Statement& stmt, SQLSMALLINT dataType) {
    // The session is looked up and discarded: catalogTypeInfo takes no database, but sessionOf
    // still runs first, as in every other catalog function here.
    sessionOf(stmt);
    closeResult(stmt);
    stmt.prepared.reset();
    ResultSet result = catalogTypeInfo(dataType);
    if (odbc2(stmt)) {
        for (auto& row : result.rows) {
            if (const auto* type = std::get_if<std::int64_t>(&row[1])) {
                row[1] =
                    static_cast<std::int64_t>(reportedType(stmt, static_cast<SQLSMALLINT>(*type)));
            }
        }
    }
    stmt.result = std::move(result);
    stmt.rowCount = static_cast<SQLLEN>(stmt.result->rows.size());
    return SQL_SUCCESS;
}

} // namespace api

} // namespace odbcmyob

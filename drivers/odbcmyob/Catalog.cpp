/*
 * Builds the result sets the driver returns for the ODBC catalog calls (tables, columns, type
 * info, primary keys) from a SQLite database. Table lists come from sqlite_master through
 * visibleTables, names are filtered with catalogPatternMatches, and each declared SQLite column
 * type is mapped by columnForDeclaredType onto one of five ODBC types, whose names come from
 * typeName. Each function first fixes its result columns, then appends rows of Value in that
 * column order, with an empty Value where a column has nothing to report. The functions share no
 * state; each reads the database anew through prepared statements.
 */
#include "Catalog.h"

#include <algorithm>

namespace odbcmyob {

// Both the ODBC 3 and the older date and timestamp codes give the same name; any code not listed,
// SQL_VARCHAR included, falls to VARCHAR.
std::string typeName(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_INTEGER:
        return "INTEGER";
    case SQL_SMALLINT:
        return "SMALLINT";
    case SQL_BIGINT:
        return "BIGINT";
    case SQL_DOUBLE:
        return "DOUBLE";
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return "DATE";
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return "TIMESTAMP";
    case SQL_WVARCHAR:
        return "WVARCHAR";
    default:
        return "VARCHAR";
    }
}

// The upper-cased declared type is tested for substrings in order, so the first hit wins:
// "DECIMAL(10,2)" becomes DOUBLE, and TIMESTAMP and DATETIME are tested before DATE so that
// "DATETIME" becomes a timestamp with 3 decimals. A declared type that is empty or matches nothing
// becomes VARCHAR.
ResultColumn columnForDeclaredType(const std::string& declared) {
    const std::string upper = upperAscii(declared);
    ResultColumn column;
    auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
    if (has("INT")) {
        column.sqlType = SQL_INTEGER;
        column.size = 10;
    } else if (has("DOUB") || has("REAL") || has("FLOA") || has("NUM") || has("DEC")) {
        column.sqlType = SQL_DOUBLE;
        column.size = 15;
    } else if (has("TIMESTAMP") || has("DATETIME")) {
        column.sqlType = SQL_TYPE_TIMESTAMP;
        column.size = 23;
        column.decimals = 3;
    } else if (has("DATE")) {
        column.sqlType = SQL_TYPE_DATE;
        column.size = 10;
    } else {
        column.sqlType = SQL_VARCHAR;
        column.size = 255;
        // A length in parentheses replaces the default 255, so "VARCHAR(40)" gives 40; if the text
        // between the parentheses is not an integer, 255 stays.
        const auto open = upper.find('(');
        if (open != std::string::npos) {
            if (const auto n = parseInteger(upper.substr(open + 1, upper.find(')') - open - 1))) {
                column.size = static_cast<SQLULEN>(*n);
            }
        }
    }
    return column;
}

// Both pattern and text are upper-cased, so case never decides a match. Example "A%C" against
// "ABXC": A matches, % records its place, C fails on B and on X as the % swallows one more
// character each time, then matches the final C, leaving the pattern used up, so it matches.
bool catalogPatternMatches(const std::optional<std::string>& pattern, const std::string& text) {
    if (!pattern) {
        return true;
    }
    const std::string p = upperAscii(*pattern);
    const std::string t = upperAscii(text);
    // Iterative matcher with back-tracking on the last %.
    std::size_t pi = 0;
    std::size_t ti = 0;
    std::size_t starP = std::string::npos;
    std::size_t starT = 0;
    while (ti < t.size()) {
        // A backslash makes the next pattern character compare literally, so "A\_B" matches "A_B"
        // but not "AXB"; a backslash at the very end of the pattern is compared as an ordinary
        // character.
        if (pi < p.size() && p[pi] == '\\' && pi + 1 < p.size()) {
            if (p[pi + 1] == t[ti]) {
                pi += 2;
                ++ti;
                continue;
            }
        } else if (pi < p.size() && p[pi] == '%') {
            starP = pi++;
            starT = ti;
            continue;
        } else if (pi < p.size() && (p[pi] == '_' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
            continue;
        }
        // On a mismatch with no earlier %, the text fails; otherwise the last % takes one more
        // text character and matching restarts just after it.
        if (starP == std::string::npos) {
            return false;
        }
        pi = starP + 1;
        ti = ++starT;
    }
    // With the text used up, only trailing % may remain: "AB%%" matches "AB", "AB_" does not.
    while (pi < p.size() && p[pi] == '%') {
        ++pi;
    }
    return pi == p.size();
}

// Prefix tests ignore case, so "ODBCMYOB_x" and "Sqlite_y" are both treated as internal.
bool isInternalTable(const std::string& name) {
    return startsWithNoCase(name, "odbcmyob_") || startsWithNoCase(name, "sqlite_");
}

// Tables and views alike, ordered by name without regard to case; this order carries into the rows
// of catalogTables and catalogColumns.
std::vector<std::string> visibleTables(SqliteDb& db) {
    std::vector<std::string> names;
    auto st = db.prepare("select name from sqlite_master where type in ('table', 'view') "
                         "order by name collate nocase");
    while (st.step()) {
        std::string name = st.text(0);
        if (!isInternalTable(name)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

namespace {

// Catalog result columns are declared nullable, text ones 128 wide unless a size is given.
ResultColumn textColumn(const char* name, SQLULEN size = 128) {
    ResultColumn c;
    c.name = name;
    c.sqlType = SQL_VARCHAR;
    c.size = size;
    c.nullable = SQL_NULLABLE;
    return c;
}

// Integer columns report size 5 for SQL_SMALLINT and 10 for any other type.
ResultColumn intColumn(const char* name, SQLSMALLINT type = SQL_INTEGER) {
    ResultColumn c;
    c.name = name;
    c.sqlType = type;
    c.size = type == SQL_SMALLINT ? 5 : 10;
    c.nullable = SQL_NULLABLE;
    return c;
}

Value text(const std::string& s) {
    return s;
}

Value number(std::int64_t n) {
    return n;
}

} // namespace

// Catalog, schema and remarks stay empty on every row, and tablePattern is matched as a LIKE
// pattern, not as an exact name.
ResultSet catalogTables(SqliteDb& db, const std::optional<std::string>& tablePattern,
                        const std::optional<std::string>& tableTypes) {
    ResultSet result;
    result.columns = {textColumn("TABLE_CAT"), textColumn("TABLE_SCHEM"), textColumn("TABLE_NAME"),
                      textColumn("TABLE_TYPE"), textColumn("REMARKS", 254)};
    // Every MYOB table is a TABLE to the caller, whatever the company file keeps inside.
    bool wantTables = true;
    // A missing, empty or "%" type list asks for everything; otherwise tables come back only if
    // some comma-separated entry, quoted or not, is TABLE in any case. "'VIEW', 'TABLE'" gives the
    // tables; "VIEW" alone gives the columns with no rows.
    if (tableTypes && !tableTypes->empty() && trimmed(*tableTypes) != "%") {
        wantTables = false;
        std::string types = *tableTypes;
        std::size_t start = 0;
        // A trailing comma yields one more, empty, entry, which matches nothing.
        while (start <= types.size()) {
            auto end = types.find(',', start);
            if (end == std::string::npos) {
                end = types.size();
            }
            std::string type = trimmed(types.substr(start, end - start));
            // Only one pair of surrounding single quotes is stripped.
            if (type.size() >= 2 && type.front() == '\'' && type.back() == '\'') {
                type = type.substr(1, type.size() - 2);
            }
            wantTables = wantTables || equalsNoCase(type, "TABLE");
            start = end + 1;
        }
    }
    if (!wantTables) {
        return result;
    }
    for (const std::string& name : visibleTables(db)) {
        if (catalogPatternMatches(tablePattern, name)) {
            result.rows.push_back(
                {std::monostate{}, std::monostate{}, text(name), text("TABLE"), std::monostate{}});
        }
    }
    return result;
}

// ORDINAL_POSITION counts every column of the table, including those columnPattern skips, so a
// table with columns A, B, C and column pattern "C" gives one row with position 3.
ResultSet catalogColumns(SqliteDb& db, const std::optional<std::string>& tablePattern,
                         const std::optional<std::string>& columnPattern) {
    ResultSet result;
    result.columns = {textColumn("TABLE_CAT"),
                      textColumn("TABLE_SCHEM"),
                      textColumn("TABLE_NAME"),
                      textColumn("COLUMN_NAME"),
                      intColumn("DATA_TYPE", SQL_SMALLINT),
                      textColumn("TYPE_NAME"),
                      intColumn("COLUMN_SIZE"),
                      intColumn("BUFFER_LENGTH"),
                      intColumn("DECIMAL_DIGITS", SQL_SMALLINT),
                      intColumn("NUM_PREC_RADIX", SQL_SMALLINT),
                      intColumn("NULLABLE", SQL_SMALLINT),
                      textColumn("REMARKS", 254),
                      textColumn("COLUMN_DEF", 254),
                      intColumn("SQL_DATA_TYPE", SQL_SMALLINT),
                      intColumn("SQL_DATETIME_SUB", SQL_SMALLINT),
                      intColumn("CHAR_OCTET_LENGTH"),
                      intColumn("ORDINAL_POSITION"),
                      textColumn("IS_NULLABLE", 3)};
    for (const std::string& table : visibleTables(db)) {
        if (!catalogPatternMatches(tablePattern, table)) {
            continue;
        }
        // Prepared once per matching table with the table name bound as a parameter, and read in
        // column order (cid).
        auto info = db.prepare("select name, type, \"notnull\", dflt_value from "
                               "pragma_table_info(?1) order by cid");
        info.bind(1, table);
        std::int64_t ordinal = 0;
        while (info.step()) {
            ++ordinal;
            const std::string name = info.text(0);
            if (!catalogPatternMatches(columnPattern, name)) {
                continue;
            }
            const ResultColumn c = columnForDeclaredType(info.text(1));
            const bool notNull = info.integer(2) != 0;
            const bool isDate = c.sqlType == SQL_TYPE_DATE || c.sqlType == SQL_TYPE_TIMESTAMP;
            // Fixed byte widths per type: 4 for INTEGER, 8 for DOUBLE, 6 for DATE, 16 for
            // TIMESTAMP; text columns use their declared size.
            const std::int64_t bufferLength = c.sqlType == SQL_INTEGER     ? 4
                                              : c.sqlType == SQL_DOUBLE    ? 8
                                              : c.sqlType == SQL_TYPE_DATE ? 6
                                              : c.sqlType == SQL_TYPE_TIMESTAMP
                                                  ? 16
                                                  : static_cast<std::int64_t>(c.size);
            // DECIMAL_DIGITS is 0 for integers and 3 for timestamps, NUM_PREC_RADIX 10 for
            // integers and 2 for doubles; date and timestamp columns report SQL_DATETIME with a
            // date or timestamp subcode; CHAR_OCTET_LENGTH is given only for text; COLUMN_DEF is
            // the stored default text, empty when there is none.
            result.rows.push_back(
                {std::monostate{}, std::monostate{}, text(table), text(name), number(c.sqlType),
                 text(typeName(c.sqlType)), number(static_cast<std::int64_t>(c.size)),
                 number(bufferLength),
                 c.sqlType == SQL_INTEGER          ? number(0)
                 : c.sqlType == SQL_TYPE_TIMESTAMP ? number(c.decimals)
                                                   : Value{},
                 c.sqlType == SQL_INTEGER  ? number(10)
                 : c.sqlType == SQL_DOUBLE ? number(2)
                                           : Value{},
                 number(notNull ? SQL_NO_NULLS : SQL_NULLABLE), Value{},
                 info.isNullColumn(3) ? Value{} : Value{info.text(3)},
                 number(isDate ? SQL_DATETIME : c.sqlType),
                 isDate ? number(c.sqlType == SQL_TYPE_DATE ? SQL_CODE_DATE : SQL_CODE_TIMESTAMP)
                        : Value{},
                 c.sqlType == SQL_VARCHAR ? number(static_cast<std::int64_t>(c.size)) : Value{},
                 number(ordinal), text(notNull ? "NO" : "YES")});
        }
    }
    return result;
}

// One row per entry of kTypes that dataType selects: SQL_ALL_TYPES gives all five, the older
// SQL_DATE and SQL_TIMESTAMP codes select their ODBC 3 rows, and a code not listed, such as
// SQL_WVARCHAR, gives none.
ResultSet catalogTypeInfo(SQLSMALLINT dataType) {
    ResultSet result;
    result.columns = {textColumn("TYPE_NAME"),
                      intColumn("DATA_TYPE", SQL_SMALLINT),
                      intColumn("COLUMN_SIZE"),
                      textColumn("LITERAL_PREFIX"),
                      textColumn("LITERAL_SUFFIX"),
                      textColumn("CREATE_PARAMS"),
                      intColumn("NULLABLE", SQL_SMALLINT),
                      intColumn("CASE_SENSITIVE", SQL_SMALLINT),
                      intColumn("SEARCHABLE", SQL_SMALLINT),
                      intColumn("UNSIGNED_ATTRIBUTE", SQL_SMALLINT),
                      intColumn("FIXED_PREC_SCALE", SQL_SMALLINT),
                      intColumn("AUTO_UNIQUE_VALUE", SQL_SMALLINT),
                      textColumn("LOCAL_TYPE_NAME"),
                      intColumn("MINIMUM_SCALE", SQL_SMALLINT),
                      intColumn("MAXIMUM_SCALE", SQL_SMALLINT),
                      intColumn("SQL_DATA_TYPE", SQL_SMALLINT),
                      intColumn("SQL_DATETIME_SUB", SQL_SMALLINT),
                      intColumn("NUM_PREC_RADIX"),
                      intColumn("INTERVAL_PRECISION", SQL_SMALLINT)};
    // A null prefix or params, or a negative datetimeSub or radix, leaves that column empty.
    struct TypeRow {
        SQLSMALLINT type;
        std::int64_t size;
        const char* prefix;
        const char* params;
        SQLSMALLINT sqlDataType;
        std::int64_t datetimeSub;
        std::int64_t radix;
    };
    static const TypeRow kTypes[] = {
        {SQL_VARCHAR, 255, "'", "max length", SQL_VARCHAR, -1, -1},
        {SQL_INTEGER, 10, nullptr, nullptr, SQL_INTEGER, -1, 10},
        {SQL_DOUBLE, 15, nullptr, nullptr, SQL_DOUBLE, -1, 2},
        {SQL_TYPE_DATE, 10, "'", nullptr, SQL_DATETIME, SQL_CODE_DATE, -1},
        {SQL_TYPE_TIMESTAMP, 23, "'", nullptr, SQL_DATETIME, SQL_CODE_TIMESTAMP, -1},
    };
    auto matches = [dataType](SQLSMALLINT type) {
        if (dataType == SQL_ALL_TYPES || dataType == type) {
            return true;
        }
        return (dataType == SQL_DATE && type == SQL_TYPE_DATE) ||
               (dataType == SQL_TIMESTAMP && type == SQL_TYPE_TIMESTAMP);
    };
    for (const TypeRow& t : kTypes) {
        if (!matches(t.type)) {
            continue;
        }
        auto opt = [](const char* s) { return s != nullptr ? Value{std::string(s)} : Value{}; };
        auto optNumber = [](std::int64_t n) { return n >= 0 ? Value{n} : Value{}; };
        // The prefix fills both LITERAL_PREFIX and LITERAL_SUFFIX, so text and dates are quoted
        // with ' on both sides; only VARCHAR is case sensitive, UNSIGNED_ATTRIBUTE is false just
        // for the types with a radix, and timestamps take scale 3.
        result.rows.push_back(
            {text(typeName(t.type)), number(t.type), number(t.size), opt(t.prefix), opt(t.prefix),
             opt(t.params), number(SQL_NULLABLE),
             number(t.type == SQL_VARCHAR ? SQL_TRUE : SQL_FALSE), number(SQL_SEARCHABLE),
             t.radix > 0 ? number(SQL_FALSE) : Value{}, number(SQL_FALSE), Value{},
             text(typeName(t.type)), t.type == SQL_TYPE_TIMESTAMP ? number(3) : Value{},
             t.type == SQL_TYPE_TIMESTAMP ? number(3) : Value{}, number(t.sqlDataType),
             optNumber(t.datetimeSub), optNumber(t.radix), Value{}});
    }
    return result;
}

// The table name is taken exactly, not as a pattern. Internal tables give no rows; otherwise one
// row per key column in key order, KEY_SEQ being its position in the key starting at 1, and a
// table with no key columns gives none.
ResultSet catalogPrimaryKeys(SqliteDb& db, const std::string& table) {
    ResultSet result;
    result.columns = {
        textColumn("TABLE_CAT"),   textColumn("TABLE_SCHEM"),          textColumn("TABLE_NAME"),
        textColumn("COLUMN_NAME"), intColumn("KEY_SEQ", SQL_SMALLINT), textColumn("PK_NAME")};
    if (isInternalTable(table)) {
        return result;
    }
    auto info = db.prepare("select name, pk from pragma_table_info(?1) where pk > 0 order by pk");
    info.bind(1, table);
    while (info.step()) {
        result.rows.push_back(
            {Value{}, Value{}, text(table), text(info.text(0)), number(info.integer(1)), Value{}});
    }
    return result;
}

} // namespace odbcmyob

#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "Value.h"

namespace odbcmyob {

struct ResultColumn {
    std::string name;
    std::string table;
    SQLSMALLINT sqlType = SQL_VARCHAR; // ODBC 3 codes; ODBC 2 callers get theirs on the way out
    SQLULEN size = 255;
    SQLSMALLINT decimals = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
};

// A result held whole in memory: the driver reads every row at execute, which gives static,
// scrollable cursors for free (company files are small).
struct ResultSet {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
};

std::string typeName(SQLSMALLINT sqlType);
// The ODBC type of a declared SQLite column type; size from "(n)" when given.
ResultColumn columnForDeclaredType(const std::string& declared);

} // namespace odbcmyob

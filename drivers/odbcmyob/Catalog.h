#pragma once

#include <optional>
#include <string>

#include "ResultSet.h"
#include "Sqlite.h"

namespace odbcmyob {

// LIKE pattern of the catalog functions: % any run, _ one character, \ escapes; letter case
// ignored. A missing pattern matches everything.
bool catalogPatternMatches(const std::optional<std::string>& pattern, const std::string& text);

// The tables a connection shows: MYOB's tables and the edition's import tables, never the
// driver's own (odbcmyob_...) nor SQLite's.
std::vector<std::string> visibleTables(SqliteDb& db);
bool isInternalTable(const std::string& name);

ResultSet catalogTables(SqliteDb& db, const std::optional<std::string>& tablePattern,
                        const std::optional<std::string>& tableTypes);
ResultSet catalogColumns(SqliteDb& db, const std::optional<std::string>& tablePattern,
                         const std::optional<std::string>& columnPattern);
ResultSet catalogTypeInfo(SQLSMALLINT dataType);
ResultSet catalogPrimaryKeys(SqliteDb& db, const std::string& table);

} // namespace odbcmyob

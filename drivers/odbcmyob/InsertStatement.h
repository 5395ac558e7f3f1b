#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Value.h"

namespace odbcmyob {

struct InsertValue {
    bool isParameter = false;
    int parameterIndex = 0;  // counted from 0 over the statement's markers
    Value literal;           // for a literal: its value
    std::string literalText; // for a number literal: the digits as written
};

// INSERT INTO table [(columns)] VALUES (row) [, (row)]...
// or MYOB's multi-row form INSERT INTO table (columns) VALUES ((row), (row), ...).
struct InsertStatement {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<InsertValue>> rows;
    int parameterCount = 0;
};

// The first word of a statement (SELECT, INSERT, ...), upper-cased; empty when there is none.
std::string leadingKeyword(std::string_view sql);

// Parses an INSERT statement; anything it cannot read is refused with a message that says
// what was expected and where.
InsertStatement parseInsert(std::string_view sql);

} // namespace odbcmyob

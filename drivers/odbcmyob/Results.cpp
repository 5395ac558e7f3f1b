// Results: describing their columns, fetching rows, handing values over with SQLGetData and
// bound columns, closing the cursor.
#include "DriverApi.h"

#include "DriverError.h"

namespace odbcmyob {

namespace {

// Before execute, columns are described from the prepared SQLite statement's declared types, so a
// prepared select can be described before it runs. Once a result exists, its columns win, since
// runSelect refines them from the rows. The function returns a copy, and a non-select or refused
// statement has no columns.
std::vector<ResultColumn> describedColumns(Statement& stmt) {
    if (stmt.result) {
        return stmt.result->columns;
    }
    std::vector<ResultColumn> columns;
    if (stmt.prepared && stmt.prepared->select) {
        sqlite3_stmt* raw = stmt.prepared->select->handle();
        for (int i = 0; i < sqlite3_column_count(raw); ++i) {
            const char* decl = sqlite3_column_decltype(raw, i);
            ResultColumn column = columnForDeclaredType(decl != nullptr ? decl : "");
            const char* name = sqlite3_column_name(raw, i);
            column.name = name != nullptr ? name : "";
            // Columns are always reported SQL_NULLABLE, the same as runSelect reports after
            // execute.
            column.nullable = SQL_NULLABLE;
            columns.push_back(std::move(column));
        }
    }
    return columns;
}

ResultColumn describedColumn(Statement& stmt, SQLUSMALLINT number) {
    const auto columns = describedColumns(stmt);
    // Column numbers are 1-based, so 0 and anything past the last column raise 07009.
    if (number < 1 || number > columns.size()) {
        throw DriverError("07009", "Invalid descriptor index " + integerText(number));
    }
    return columns[number - 1u];
}

// Copies the current row into the columns bound with SQLBindCol.
SQLRETURN fillBoundColumns(Statement& stmt) {
    SQLRETURN rc = SQL_SUCCESS;
    // stmt.position must index an existing row; fetchScroll calls this only after checking that
    // the position lies in 0..rows-1.
    const auto& row = stmt.result->rows[static_cast<std::size_t>(stmt.position)];
    for (const auto& [number, binding] : stmt.columnBindings) {
        // A binding for a column number the row does not have is skipped without an error; for
        // example, a binding on column 5 of a three-column result writes nothing.
        if (number < 1 || number > row.size()) {
            continue;
        }
        // Each column gets a fresh Progress, so every fetch converts bound values from their start
        // rather than continuing a piecewise read.
        Progress progress;
        const Truncation truncation =
            valueToC(row[number - 1u], stmt.result->columns[number - 1u].sqlType,
                     COutput{binding.cType, binding.value, binding.bufferLength, binding.indicator},
                     progress);
        // A truncation in one column makes the whole fetch SQL_SUCCESS_WITH_INFO, but the
        // remaining columns are still filled.
        if (reportTruncation(stmt, truncation) == SQL_SUCCESS_WITH_INFO) {
            rc = SQL_SUCCESS_WITH_INFO;
        }
    }
    return rc;
}
} // namespace

namespace api {

SQLRETURN numResultCols(Statement& stmt, SQLSMALLINT* count) {
    const std::size_t n = describedColumns(stmt).size();
    if (count != nullptr) {
        *count = static_cast<SQLSMALLINT>(n);
    }
    return SQL_SUCCESS;
}

SQLRETURN describeCol(Statement& stmt, SQLUSMALLINT column, SQLPOINTER name, SQLSMALLINT capacity,
                      SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* size,
                      SQLSMALLINT* decimals, SQLSMALLINT* nullable, bool wide) {
    const ResultColumn c = describedColumn(stmt, column);
    // Types are held as ODBC 3 codes, and reportedType converts them for the statement's caller as
    // it hands them out.
    if (dataType != nullptr) {
        *dataType = reportedType(stmt, c.sqlType);
    }
    if (size != nullptr) {
        *size = c.size;
    }
    if (decimals != nullptr) {
        *decimals = c.decimals;
    }
    if (nullable != nullptr) {
        *nullable = c.nullable;
    }
    // The numeric outputs are written first, and the result of putText for the name (which may
    // report truncation) becomes the result of the call.
    return putText(stmt, c.name, name, capacity, nameLength, wide, false);
}

SQLRETURN colAttribute(Statement& stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT capacity, SQLSMALLINT* length, SQLLEN* number, bool wide) {
    // Count fields are answered before the column number is checked, so they work with any column
    // number, including 0.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
        if (number != nullptr) {
            *number = static_cast<SQLLEN>(describedColumns(stmt).size());
        }
        return SQL_SUCCESS;
    }
    const ResultColumn c = describedColumn(stmt, column);
    auto numeric = [&](SQLLEN v) -> SQLRETURN {
        if (number != nullptr) {
            *number = v;
        }
        return SQL_SUCCESS;
    };
    auto textual = [&](const std::string& s) -> SQLRETURN {
        return putText(stmt, s, text, capacity, length, wide, true);
    };
    const bool isText = c.sqlType == SQL_VARCHAR || c.sqlType == SQL_WVARCHAR;
    // These are fixed display widths: 11 for INTEGER fits -2147483648, 6 for SMALLINT fits -32768,
    // 10 fits yyyy-mm-dd and 23 fits yyyy-mm-dd hh:mm:ss.fff. Text and any other type fall back on
    // the column size.
    const auto displaySize = [&]() -> SQLLEN {
        switch (c.sqlType) {
        case SQL_INTEGER:
            return 11;
        case SQL_SMALLINT:
            return 6;
        case SQL_BIGINT:
            return 20;
        case SQL_DOUBLE:
            return 24;
        case SQL_TYPE_DATE:
            return 10;
        case SQL_TYPE_TIMESTAMP:
            return 23;
        default:
            return static_cast<SQLLEN>(c.size);
        }
    };
    switch (field) {
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_COLUMN_NAME:
        return textual(c.name);
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
        return textual(c.table);
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME:
        return textual(typeName(c.sqlType));
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
        // Only text columns have a literal prefix and suffix, a single quote. Catalog and schema
        // names are always empty.
        return textual(
            isText && (field == SQL_DESC_LITERAL_PREFIX || field == SQL_DESC_LITERAL_SUFFIX) ? "'"
                                                                                             : "");
    case SQL_DESC_TYPE:
    case SQL_DESC_CONCISE_TYPE:
        // SQL_DESC_TYPE gives the verbose SQL_DATETIME for dates and timestamps, while
        // SQL_DESC_CONCISE_TYPE keeps the concise date or timestamp code.
        if (field == SQL_DESC_TYPE &&
            (c.sqlType == SQL_TYPE_DATE || c.sqlType == SQL_TYPE_TIMESTAMP)) {
            return numeric(SQL_DATETIME);
        }
        return numeric(reportedType(stmt, c.sqlType));
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_LENGTH:
    case SQL_DESC_OCTET_LENGTH:
        // Text reports its column size as its length; every other type reports its display width,
        // so an INTEGER column gives 11.
        return numeric(isText ? static_cast<SQLLEN>(c.size) : displaySize());
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_PRECISION:
        return numeric(static_cast<SQLLEN>(c.size));
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE:
        return numeric(c.decimals);
    case SQL_DESC_DISPLAY_SIZE:
        return numeric(displaySize());
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE:
        return numeric(c.nullable);
    case SQL_DESC_UNSIGNED:
        return numeric(isText || c.sqlType == SQL_TYPE_DATE ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_AUTO_UNIQUE_VALUE:
    case SQL_DESC_CASE_SENSITIVE:
    case SQL_DESC_FIXED_PREC_SCALE:
    case SQL_DESC_UNNAMED:
        // Of these four fields, only SQL_DESC_UNNAMED can be anything other than SQL_FALSE, and
        // only when the column has an empty name.
        return numeric(field == SQL_DESC_UNNAMED && c.name.empty() ? SQL_UNNAMED : SQL_FALSE);
    case SQL_DESC_SEARCHABLE:
        return numeric(SQL_SEARCHABLE);
    case SQL_DESC_UPDATABLE:
        return numeric(SQL_ATTR_READONLY);
    case SQL_DESC_NUM_PREC_RADIX:
        // Only INTEGER and DOUBLE report a radix (10 and 2); every other type, BIGINT included,
        // reports 0.
        return numeric(c.sqlType == SQL_INTEGER ? 10 : c.sqlType == SQL_DOUBLE ? 2 : 0);
    default:
        return numeric(0);
    }
}

SQLRETURN rowCount(Statement& stmt, SQLLEN* count) {
    if (count != nullptr) {
        *count = stmt.rowCount;
    }
    return SQL_SUCCESS;
}

// Positions run from -1 (before the first row) to rows (after the last). With 5 rows, ABSOLUTE -1
// gives row 4 and ABSOLUTE 0 gives -1, which means no data. RELATIVE counts from -1 when before
// the start, so RELATIVE 1 there fetches row 0.
SQLRETURN fetchScroll(Statement& stmt, SQLSMALLINT orientation, SQLLEN offset) {
    if (!stmt.result) {
        throw DriverError("24000", "Invalid cursor state: no result to fetch from");
    }
    const auto rows = static_cast<std::int64_t>(stmt.result->rows.size());
    std::int64_t next = stmt.position;
    switch (orientation) {
    case SQL_FETCH_NEXT:
        next = stmt.position < 0 ? 0 : stmt.position + 1;
        break;
    case SQL_FETCH_PRIOR:
        // PRIOR from after the end lands on the last row; from row 0 or before the start it goes
        // negative and returns no data.
        next = stmt.position >= rows ? rows - 1 : stmt.position - 1;
        break;
    case SQL_FETCH_FIRST:
        next = 0;
        break;
    case SQL_FETCH_LAST:
        next = rows - 1;
        break;
    case SQL_FETCH_ABSOLUTE:
        next = offset > 0 ? offset - 1 : offset < 0 ? rows + offset : -1;
        break;
    case SQL_FETCH_RELATIVE:
        next = (stmt.position < 0 ? -1 : stmt.position) + offset;
        break;
    default:
        throw DriverError("HY106", "Fetch type out of range");
    }
    // This runs before the bounds check, so even a fetch that returns SQL_NO_DATA ends any
    // piecewise SQLGetData on the old row.
    resetGetData(stmt);
    // The statement attributes hold these as integers, reinterpreted here as the application's
    // pointers; the default of 0 means nothing is written.
    auto* fetched =
        reinterpret_cast<SQLULEN*>(attributeOr(stmt.attributes, SQL_ATTR_ROWS_FETCHED_PTR, 0));
    auto* status =
        reinterpret_cast<SQLUSMALLINT*>(attributeOr(stmt.attributes, SQL_ATTR_ROW_STATUS_PTR, 0));
    // An out-of-range fetch parks the cursor at the nearest edge. With 3 rows, NEXT past the end
    // sets position 3, and a following PRIOR returns row 2. The row status is left untouched.
    if (next < 0 || next >= rows) {
        stmt.position = next < 0 ? -1 : rows;
        if (fetched != nullptr) {
            *fetched = 0;
        }
        return SQL_NO_DATA;
    }
    stmt.position = next;
    // Each fetch returns exactly one row.
    if (fetched != nullptr) {
        *fetched = 1;
    }
    if (status != nullptr) {
        *status = SQL_ROW_SUCCESS;
    }
    return fillBoundColumns(stmt);
}

SQLRETURN getData(Statement& stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                  SQLLEN capacity, SQLLEN* indicator) {
    if (!stmt.result || stmt.position < 0 ||
        stmt.position >= static_cast<std::int64_t>(stmt.result->rows.size())) {
        throw DriverError("24000", "Invalid cursor state: no current row");
    }
    const auto& row = stmt.result->rows[static_cast<std::size_t>(stmt.position)];
    if (column < 1 || column > row.size()) {
        throw DriverError("07009", "Invalid descriptor index " + integerText(column));
    }
    // Asking for the same column again continues the piecewise read from where the last call
    // stopped. Switching columns starts the new column over, and once a column is done it returns
    // SQL_NO_DATA.
    if (column != stmt.getDataColumn) {
        stmt.getDataColumn = column;
        stmt.getDataProgress = Progress{};
    }
    if (stmt.getDataProgress.done) {
        return SQL_NO_DATA;
    }
    return reportTruncation(
        stmt, valueToC(row[column - 1u], stmt.result->columns[column - 1u].sqlType,
                       COutput{cType, target, capacity, indicator}, stmt.getDataProgress));
}

SQLRETURN bindCol(Statement& stmt, SQLUSMALLINT column, const ColumnBinding& binding) {
    // When both pointers are null the column is unbound, and erasing a column that was never bound
    // does nothing.
    if (binding.value == nullptr && binding.indicator == nullptr) {
        stmt.columnBindings.erase(column);
    } else {
        stmt.columnBindings[column] = binding;
    }
    return SQL_SUCCESS;
}

SQLRETURN closeCursor(Statement& stmt) {
    closeResult(stmt);
    return SQL_SUCCESS;
}

SQLRETURN freeStmt(Statement& stmt, SQLUSMALLINT option) {
    switch (option) {
    case SQL_CLOSE:
        closeResult(stmt);
        return SQL_SUCCESS;
    // Every option not listed here, including SQL_DROP, raises HY092.
    case SQL_UNBIND:
        stmt.columnBindings.clear();
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        stmt.parameters.clear();
        return SQL_SUCCESS;
    default:
        throw DriverError("HY092", "Invalid attribute/option identifier");
    }
}

// A statement has only one result, so this closes it and reports that no other result follows.
SQLRETURN moreResults(Statement& stmt) {
    closeResult(stmt);
    return SQL_NO_DATA;
}

} // namespace api

} // namespace odbcmyob

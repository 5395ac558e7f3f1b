/*
 * Carries out the ODBC entry points of the api namespace on a tree of handles: an Environment
 * lists its Connections, and a Connection owns a Session once connected and lists its Statements.
 * A Statement keeps a prepared statement and parameter bindings that are read only at execute
 * time. It also keeps a result held whole in memory, with a row position that fetchScroll moves
 * and that getData and bound columns read through convertValue. Catalog calls put their rows
 * straight into that result. Refusals leave as DriverError exceptions, while warnings are appended
 * to the handle's diagnostics and returned as SQL_SUCCESS_WITH_INFO; getDiagRec and getDiagField
 * read those diagnostics back.
 */
#include "DriverApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "Catalog.h"
#include "DriverError.h"

namespace odbcmyob {

// Marked noexcept so it can run while another failure is being turned into a diagnostic. Every
// message gets the driver's bracketed prefix.
void Handle::addDiagnostic(const std::string& sqlState, const std::string& message,
                           int native) noexcept {
    try {
        diagnostics.push_back({sqlState, native, "[MYOB ODBC]" + message});
    } catch (...) {
        // Out of memory while reporting: the return code still tells the caller.
    }
}

// A null pointer gives nullopt, so callers can tell an absent argument from empty text. SQL_NTS
// reads up to the terminating zero, and any other negative length is refused with HY090.
std::optional<std::string> inputText(const SQLCHAR* text, SQLINTEGER length) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const auto* chars = reinterpret_cast<const char*>(text);
    if (length == SQL_NTS) {
        return std::string(chars);
    }
    if (length < 0) {
        throw DriverError("HY090", "Invalid string or buffer length");
    }
    // Some callers (Qt among them) count the terminating zero in the length.
    std::string result(chars, static_cast<std::size_t>(length));
    // find returns npos when there is no zero, so min keeps the full length. For example, length 4
    // over "abc\0" gives "abc".
    result.resize(std::min(result.size(), result.find('\0')));
    return result;
}

// Same rules for UTF-16 input, but the length counts SQLWCHAR units rather than bytes. The units
// found are then converted to UTF-8.
std::optional<std::string> inputText(const SQLWCHAR* text, SQLINTEGER length) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::size_t count = 0;
    if (length == SQL_NTS) {
        while (text[count] != 0) {
            ++count;
        }
    } else if (length < 0) {
        throw DriverError("HY090", "Invalid string or buffer length");
    } else {
        count = static_cast<std::size_t>(length);
        // Stops at an embedded zero, so a counted terminator is dropped, as in the narrow form.
        for (std::size_t i = 0; i < count; ++i) {
            if (text[i] == 0) {
                count = i;
                break;
            }
        }
    }
    // Relies on SQLWCHAR having the size of char16_t, since the units are passed on as that type.
    return utf16ToUtf8(reinterpret_cast<const char16_t*>(text), count);
}

namespace {

// memcpy needs no alignment from the caller's untyped buffer. A null target is skipped, so outputs
// the caller does not want may be left null.
template <typename T> void store(SQLPOINTER target, T value) {
    if (target != nullptr) {
        std::memcpy(target, &value, sizeof(T));
    }
}

// The length is cast to whatever integer type the entry point uses for it: SQLSMALLINT, SQLINTEGER
// or SQLLEN.
template <typename L> void storeLength(L* length, std::size_t value) {
    if (length != nullptr) {
        *length = static_cast<L>(value);
    }
}

// Writes text into a caller's buffer as UTF-8 or UTF-16, terminated, cut to fit. capacity and
// the reported length count bytes when inBytes, else characters of the form. Returns whether
// the text was cut.
template <typename L>
bool writeText(const std::string& utf8, SQLPOINTER buffer, SQLLEN capacity, L* length, bool wide,
               bool inBytes) {
    // Wide output is converted to UTF-16 first, so that lengths and cut points fall on units, not
    // on UTF-8 bytes.
    if (wide) {
        const std::u16string units = utf8ToUtf16(utf8);
        const std::size_t unitSize = sizeof(SQLWCHAR);
        // The full length is stored before anything is copied, so a caller can learn the size it
        // needs by passing a null or small buffer. In bytes it is the number of units times
        // sizeof(SQLWCHAR).
        storeLength(length, inBytes ? units.size() * unitSize : units.size());
        // A byte capacity becomes whole units. For example, 7 bytes with 2-byte units give room 3:
        // two characters plus the terminator.
        const SQLLEN room = inBytes ? capacity / static_cast<SQLLEN>(unitSize) : capacity;
        // Nothing can be written. Without a buffer this does not count as a cut; with a buffer
        // that has no room it does, unless the text is empty.
        if (buffer == nullptr || room <= 0) {
            return buffer != nullptr && !units.empty();
        }
        // One unit is kept for the terminating zero. For example, room 3 and 5 units copy 2 units
        // and report a cut.
        const std::size_t copied = std::min(units.size(), static_cast<std::size_t>(room - 1));
        auto* out = static_cast<SQLWCHAR*>(buffer);
        for (std::size_t i = 0; i < copied; ++i) {
            out[i] = static_cast<SQLWCHAR>(units[i]);
        }
        out[copied] = 0;
        return copied < units.size();
    }
    // Narrow text counts bytes, so inBytes makes no difference here.
    storeLength(length, utf8.size());
    if (buffer == nullptr || capacity <= 0) {
        return buffer != nullptr && !utf8.empty();
    }
    // Capacity 4 and "hello" copy "hel" and a zero, and the function returns true.
    const std::size_t copied = std::min(utf8.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, utf8.data(), copied);
    static_cast<char*>(buffer)[copied] = '\0';
    return copied < utf8.size();
}

// Turns a cut reported by writeText into diagnostic 01004 on the handle and SQL_SUCCESS_WITH_INFO.
// An uncut write gives plain success.
template <typename L>
SQLRETURN putText(Handle& handle, const std::string& utf8, SQLPOINTER buffer, SQLLEN capacity,
                  L* length, bool wide, bool inBytes) {
    if (writeText(utf8, buffer, capacity, length, wide, inBytes)) {
        handle.addDiagnostic("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// Gate for every call that needs an open session: without one it throws 08003.
Connection& connected(Connection& dbc) {
    if (!dbc.session) {
        throw DriverError("08003", "Connection not open");
    }
    return dbc;
}

// A statement reaches its session through its connection, so using a statement whose connection
// has no session gives 08003.
Session& sessionOf(Statement& stmt) {
    return *connected(*stmt.dbc).session;
}

// The version comes from the environment's SQL_ATTR_ODBC_VERSION, reached through the statement's
// connection.
bool odbc2(const Statement& stmt) {
    return stmt.dbc->env->odbcVersion == SQL_OV_ODBC2;
}

// ODBC 2 callers know dates and timestamps by their old codes.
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

// Returns the stored value, or the given default when the attribute was never set.
SQLULEN attributeOr(const std::map<SQLINTEGER, SQLULEN>& map, SQLINTEGER key, SQLULEN fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Forgets which column SQLGetData was handing out in pieces. Every fetch and every close calls it,
// so the next getData starts a column from its first byte.
void resetGetData(Statement& stmt) {
    stmt.getDataColumn = 0;
    stmt.getDataOffset = 0;
    stmt.getDataDone = false;
}

// Drops the result and puts the cursor before the first row (position -1).
void closeResult(Statement& stmt) {
    stmt.result.reset();
    stmt.position = -1;
    resetGetData(stmt);
}

// Uses the result's columns when a result exists. Otherwise, for a prepared SELECT not yet run,
// the columns come from SQLite's declared types, so SQLNumResultCols and SQLDescribeCol work after
// prepare alone. Such columns are all reported nullable. An expression column has no declared
// type, so it is passed on as an empty string.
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
            column.nullable = SQL_NULLABLE;
            columns.push_back(std::move(column));
        }
    }
    return columns;
}

// Column numbers start at 1. Zero, or a number past the last column, gives 07009.
ResultColumn describedColumn(Statement& stmt, SQLUSMALLINT number) {
    const auto columns = describedColumns(stmt);
    if (number < 1 || number > columns.size()) {
        throw DriverError("07009", "Invalid descriptor index " + integerText(number));
    }
    return columns[number - 1u];
}

// Reads one bound parameter value at execute time; Qt frees its buffers afterwards.
Value parameterValue(const ParameterBinding& b, SQLUSMALLINT number) {
    // Without an indicator the buffer is read as zero-terminated text (SQL_NTS).
    const SQLLEN indicator = b.indicator != nullptr ? *b.indicator : SQL_NTS;
    // A null value pointer with any non-zero indicator counts as SQL NULL, just like
    // SQL_NULL_DATA.
    if (indicator == SQL_NULL_DATA || (b.value == nullptr && indicator != 0)) {
        return std::monostate{};
    }
    // Every SQL_LEN_DATA_AT_EXEC(n) length lies at or below the offset constant, so this test
    // catches both forms of data at execution.
    if (indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
        throw DriverError("HYC00", "Parameter data at execution is not supported");
    }
    SQLSMALLINT cType = b.cType;
    // SQL_C_DEFAULT follows the parameter's SQL type. All three small integer types are read as a
    // 32-bit SQLINTEGER, the wide character types as SQLWCHAR, and anything unlisted as narrow
    // text.
    if (cType == SQL_C_DEFAULT) {
        switch (b.sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
            cType = SQL_C_SLONG;
            break;
        case SQL_BIGINT:
            cType = SQL_C_SBIGINT;
            break;
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_REAL:
            cType = SQL_C_DOUBLE;
            break;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            cType = SQL_C_TYPE_DATE;
            break;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            cType = SQL_C_TYPE_TIMESTAMP;
            break;
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            cType = SQL_C_WCHAR;
            break;
        default:
            cType = SQL_C_CHAR;
            break;
        }
    }
    // Copies the bound bytes into a local of the sample's type, so the buffer is read at exactly
    // that width without casting or aligning the pointer.
    auto read = [&](auto sample) {
        decltype(sample) v{};
        std::memcpy(&v, b.value, sizeof(v));
        return v;
    };
    switch (cType) {
    case SQL_C_CHAR: {
        const auto* chars = static_cast<const char*>(b.value);
        if (indicator == SQL_NTS) {
            return std::string(chars);
        }
        // Negative lengths that were not handled above are read as zero characters.
        std::string text(chars, static_cast<std::size_t>(std::max<SQLLEN>(indicator, 0)));
        // A terminating zero counted in the length is not part of the value.
        text.resize(std::min(text.size(), text.find('\0')));
        return text;
    }
    case SQL_C_WCHAR: {
        const auto* units = static_cast<const SQLWCHAR*>(b.value);
        std::size_t count = 0;
        if (indicator == SQL_NTS) {
            while (units[count] != 0) {
                ++count;
            }
        } else {
            // The indicator counts bytes, so it is divided into units and an odd byte is dropped.
            // For example, 7 bytes give 3 units.
            count = static_cast<std::size_t>(std::max<SQLLEN>(indicator, 0)) / sizeof(SQLWCHAR);
            for (std::size_t i = 0; i < count; ++i) {
                if (units[i] == 0) {
                    count = i;
                    break;
                }
            }
        }
        // Copied into a char16_t string so that utf16ToUtf8 receives units of its own type.
        std::u16string text(count, u'\0');
        std::memcpy(text.data(), units, count * sizeof(SQLWCHAR));
        return utf16ToUtf8(text.data(), text.size());
    }
    case SQL_C_BINARY: {
        const auto* bytes = static_cast<const char*>(b.value);
        // Binary data keeps embedded zeros; only the indicator bounds it.
        return std::string(bytes, static_cast<std::size_t>(std::max<SQLLEN>(indicator, 0)));
    }
    // Each integer C type is read at its own width and sign, then widened to the driver's 64-bit
    // integer.
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return static_cast<std::int64_t>(read(SQLINTEGER{}));
    case SQL_C_ULONG:
        return static_cast<std::int64_t>(read(SQLUINTEGER{}));
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return static_cast<std::int64_t>(read(SQLSMALLINT{}));
    case SQL_C_USHORT:
        return static_cast<std::int64_t>(read(SQLUSMALLINT{}));
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return static_cast<std::int64_t>(read(SQLSCHAR{}));
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return static_cast<std::int64_t>(read(SQLCHAR{}));
    case SQL_C_SBIGINT:
        return static_cast<std::int64_t>(read(SQLBIGINT{}));
    case SQL_C_UBIGINT:
        return static_cast<std::int64_t>(read(SQLUBIGINT{}));
    case SQL_C_DOUBLE:
        return read(SQLDOUBLE{});
    case SQL_C_FLOAT:
        // A float widens to double without change.
        return static_cast<double>(read(SQLREAL{}));
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE: {
        // Only year, month and day are taken from the struct.
        const auto d = read(SQL_DATE_STRUCT{});
        return Date{d.year, d.month, d.day};
    }
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP: {
        // The fraction field of the timestamp struct is not carried into the value.
        const auto t = read(SQL_TIMESTAMP_STRUCT{});
        return Timestamp{Date{t.year, t.month, t.day}, t.hour, t.minute, t.second};
    }
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME: {
        const auto t = read(SQL_TIME_STRUCT{});
        // Times have no value type of their own and become HH:MM:SS text. two() pads each field to
        // two digits, so 9, 5 and 0 give 09:05:00.
        auto two = [](int v) { return (v < 10 ? "0" : "") + integerText(v); };
        return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
    }
    default:
        throw DriverError("HY003", "Parameter " + integerText(number) +
                                       " has a C data type the driver does not take (" +
                                       integerText(cType) + ")");
    }
}

// The C type used for result columns bound or read with SQL_C_DEFAULT. SMALLINT maps to
// SQL_C_SSHORT here. Unlisted types, among them the ODBC 2 codes SQL_DATE and SQL_TIMESTAMP, fall
// back to SQL_C_CHAR.
SQLSMALLINT defaultCType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_INTEGER:
        return SQL_C_SLONG;
    case SQL_SMALLINT:
        return SQL_C_SSHORT;
    case SQL_BIGINT:
        return SQL_C_SBIGINT;
    case SQL_DOUBLE:
        return SQL_C_DOUBLE;
    case SQL_TYPE_DATE:
        return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIMESTAMP:
        return SQL_C_TYPE_TIMESTAMP;
    default:
        return SQL_C_CHAR;
    }
}

// Writes a number into an integer C type T. A missing number, such as text that does not parse,
// gives 22018. The value is truncated toward zero before the range check. For an SQLCHAR, 255.9 is
// stored as 255 with 01S07, while 256 gives 22003.
template <typename T>
SQLRETURN putNumber(Handle& handle, std::optional<double> number, SQLPOINTER target,
                    SQLLEN* indicator) {
    if (!number) {
        throw DriverError("22018", "Invalid character value for the cast");
    }
    const double value = std::trunc(*number);
    if (value < static_cast<double>(std::numeric_limits<T>::lowest()) ||
        value > static_cast<double>(std::numeric_limits<T>::max())) {
        throw DriverError("22003", "Numeric value out of range");
    }
    store(target, static_cast<T>(value));
    if (indicator != nullptr) {
        *indicator = sizeof(T);
    }
    if (value != *number) {
        handle.addDiagnostic("01S07", "Fractional truncation");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// Converts one result value to the caller's C type. Text and binary data are returned in
// pieces from `offset` on; `done` turns true when the value has been handed over whole.
SQLRETURN convertValue(Handle& handle, const Value& value, SQLSMALLINT columnType,
                       SQLSMALLINT cType, SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator,
                       std::size_t& offset, bool& done) {
    // A null value only sets the indicator; without an indicator the call fails with 22002. It
    // counts as handed over whole, so asking getData for it again returns SQL_NO_DATA.
    if (isNull(value)) {
        if (indicator == nullptr) {
            throw DriverError("22002", "Indicator variable required but not supplied");
        }
        *indicator = SQL_NULL_DATA;
        done = true;
        return SQL_SUCCESS;
    }
    if (cType == SQL_C_DEFAULT) {
        // Uses the column's SQL type, so the default width matches what defaultCType gives for the
        // column.
        cType = defaultCType(columnType);
    }
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_BINARY: {
        // Any value can go out as text or binary; binary data is the bytes of the value's text
        // form.
        std::string bytes = valueText(value);
        std::size_t unit = 1;
        std::size_t terminator = 1;
        // Wide output keeps the UTF-16 units as raw bytes, so offset, remaining and the indicator
        // all count bytes.
        if (cType == SQL_C_WCHAR) {
            const std::u16string units = utf8ToUtf16(bytes);
            bytes.assign(reinterpret_cast<const char*>(units.data()),
                         units.size() * sizeof(char16_t));
            unit = sizeof(SQLWCHAR);
            terminator = unit;
        } else if (cType == SQL_C_BINARY) {
            // Binary data has no terminator, so the whole capacity can hold data.
            terminator = 0;
        }
        // Counts what is left after earlier getData calls, and the indicator always reports this
        // remainder. For example, 10 text bytes read with capacity 4 give indicators 10, 7, 4 and
        // 1 over four calls, with 01004 on the first three.
        const std::size_t remaining = bytes.size() - std::min(offset, bytes.size());
        if (indicator != nullptr) {
            *indicator = static_cast<SQLLEN>(remaining);
        }
        // Without a buffer, or with one too small even for the terminator, nothing is copied and
        // the offset stays put. The caller can then retry with a bigger buffer and lose nothing.
        if (target == nullptr || capacity < static_cast<SQLLEN>(terminator) ||
            (capacity == 0 && remaining > 0)) {
            if (remaining == 0 && target != nullptr &&
                capacity >= static_cast<SQLLEN>(terminator)) {
                done = true;
                return SQL_SUCCESS;
            }
            handle.addDiagnostic("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        // Room for data is rounded down to whole units, so a UTF-16 unit is never split. For
        // example, a wide capacity of 9 with 2-byte units leaves 7 bytes, rounded to 6: three
        // units.
        std::size_t room = static_cast<std::size_t>(capacity) - terminator;
        room -= room % unit;
        const std::size_t copied = std::min(remaining, room);
        std::memcpy(target, bytes.data() + offset, copied);
        if (terminator > 0) {
            std::memset(static_cast<char*>(target) + copied, 0, terminator);
        }
        // The offset is a reference (stmt.getDataOffset for getData), so the next call continues
        // after this piece.
        offset += copied;
        // A partial piece warns with 01004 and leaves done false. Only the call that copies the
        // last piece sets done.
        if (copied < remaining) {
            handle.addDiagnostic("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        done = true;
        return SQL_SUCCESS;
    }
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE:
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP: {
        // A timestamp is taken as it is. Any other value counts if valueDate yields a date for it,
        // and then it becomes midnight of that date. Anything else fails with 07006.
        std::optional<Timestamp> moment;
        if (const auto* ts = std::get_if<Timestamp>(&value)) {
            moment = *ts;
        } else if (const auto date = valueDate(value)) {
            moment = Timestamp{*date, 0, 0, 0};
        }
        if (!moment) {
            throw DriverError("07006", "Restricted data type attribute violation: the value "
                                       "is not a date");
        }
        // A date or timestamp struct is written in a single call, so the value is done at once.
        done = true;
        // When a date is asked for, the time of day of a timestamp is dropped.
        if (cType == SQL_C_DATE || cType == SQL_C_TYPE_DATE) {
            SQL_DATE_STRUCT d{};
            d.year = static_cast<SQLSMALLINT>(moment->date.year);
            d.month = static_cast<SQLUSMALLINT>(moment->date.month);
            d.day = static_cast<SQLUSMALLINT>(moment->date.day);
            store(target, d);
            if (indicator != nullptr) {
                *indicator = sizeof(d);
            }
            return SQL_SUCCESS;
        }
        // The fraction field stays zero from value-initialisation.
        SQL_TIMESTAMP_STRUCT t{};
        t.year = static_cast<SQLSMALLINT>(moment->date.year);
        t.month = static_cast<SQLUSMALLINT>(moment->date.month);
        t.day = static_cast<SQLUSMALLINT>(moment->date.day);
        t.hour = static_cast<SQLUSMALLINT>(moment->hour);
        t.minute = static_cast<SQLUSMALLINT>(moment->minute);
        t.second = static_cast<SQLUSMALLINT>(moment->second);
        store(target, t);
        if (indicator != nullptr) {
            *indicator = sizeof(t);
        }
        return SQL_SUCCESS;
    }
    default:
        break;
    }
    // Dates and timestamps are refused for every numeric C type, rather than being read as
    // numbers.
    if (std::holds_alternative<Date>(value) || std::holds_alternative<Timestamp>(value)) {
        throw DriverError("07006", "Restricted data type attribute violation: a date is not a "
                                   "number");
    }
    // nullopt here, e.g. for text that is not a number, is turned into 22018 by putNumber or by
    // the floating branch below.
    const std::optional<double> number = valueNumber(value);
    done = true;
    switch (cType) {
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return putNumber<SQLINTEGER>(handle, number, target, indicator);
    case SQL_C_ULONG:
        return putNumber<SQLUINTEGER>(handle, number, target, indicator);
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return putNumber<SQLSMALLINT>(handle, number, target, indicator);
    case SQL_C_USHORT:
        return putNumber<SQLUSMALLINT>(handle, number, target, indicator);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return putNumber<SQLSCHAR>(handle, number, target, indicator);
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return putNumber<SQLCHAR>(handle, number, target, indicator);
    case SQL_C_SBIGINT: {
        // A 64-bit integer is copied directly: going through double would lose digits above 2^53,
        // e.g. 9007199254740993.
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            store(target, static_cast<SQLBIGINT>(*i));
            if (indicator != nullptr) {
                *indicator = sizeof(SQLBIGINT);
            }
            return SQL_SUCCESS;
        }
        return putNumber<SQLBIGINT>(handle, number, target, indicator);
    }
    case SQL_C_UBIGINT:
        return putNumber<SQLUBIGINT>(handle, number, target, indicator);
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT:
        // Floating types take the number as it is, so no fractional truncation is ever reported
        // for them.
        if (!number) {
            throw DriverError("22018", "Invalid character value for the cast");
        }
        if (cType == SQL_C_DOUBLE) {
            store(target, static_cast<SQLDOUBLE>(*number));
        } else {
            store(target, static_cast<SQLREAL>(*number));
        }
        if (indicator != nullptr) {
            *indicator = cType == SQL_C_DOUBLE ? sizeof(SQLDOUBLE) : sizeof(SQLREAL);
        }
        return SQL_SUCCESS;
    default:
        // Any C type not listed above fails with HY003.
        throw DriverError("HY003", "Program type out of range (" + integerText(cType) + ")");
    }
}

// Copies the current row into the columns bound with SQLBindCol.
SQLRETURN fillBoundColumns(Statement& stmt) {
    // Runs after each fetch that reaches a row. Each bound column gets a fresh conversion from
    // offset zero, so bound text that does not fit is cut with 01004 and not continued.
    SQLRETURN rc = SQL_SUCCESS;
    const auto& row = stmt.result->rows[static_cast<std::size_t>(stmt.position)];
    for (const auto& [number, binding] : stmt.columnBindings) {
        // Bindings to columns the result does not have are skipped without an error.
        if (number < 1 || number > row.size()) {
            continue;
        }
        std::size_t offset = 0;
        bool done = false;
        const SQLRETURN columnRc = convertValue(
            stmt, row[number - 1u], stmt.result->columns[number - 1u].sqlType, binding.cType,
            binding.value, binding.bufferLength, binding.indicator, offset, done);
        // A warning on any column makes the whole fetch return SQL_SUCCESS_WITH_INFO. A column
        // that throws stops the loop, leaving later columns unwritten.
        if (columnRc == SQL_SUCCESS_WITH_INFO) {
            rc = SQL_SUCCESS_WITH_INFO;
        }
    }
    return rc;
}

using InfoValue = std::variant<std::string, SQLUSMALLINT, SQLUINTEGER>;

// Answers for SQLGetInfo as text, a 16-bit value or a 32-bit value; which alternative is held
// decides how getInfo writes it. Types not listed give nullopt, which getInfo turns into HY096.
// The path and user are empty while the connection has no session.
std::optional<InfoValue> infoValue(Connection& dbc, SQLUSMALLINT type) {
    const std::string path = dbc.session ? dbc.session->companyPath() : std::string();
    const std::string user = dbc.session ? dbc.session->user() : std::string();
    // SQL_CVT_* bits: the target types that text columns can be converted to.
    constexpr SQLUINTEGER convertText =
        SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_WCHAR | SQL_CVT_WVARCHAR |
        SQL_CVT_WLONGVARCHAR | SQL_CVT_INTEGER | SQL_CVT_DOUBLE | SQL_CVT_DATE | SQL_CVT_TIMESTAMP;
    // The target types that numeric columns can be converted to.
    constexpr SQLUINTEGER convertNumber =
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
    case SQL_DATA_SOURCE_NAME:
    case SQL_SERVER_NAME:
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
    case SQL_SCHEMA_TERM:
    case SQL_COLLATION_SEQ:
    case SQL_KEYWORDS:
    case SQL_SPECIAL_CHARACTERS:
        // These answer with empty text, so no catalog, schema, server or keyword names are
        // reported.
        return InfoValue{std::string()};
    case SQL_PROCEDURE_TERM:
        return InfoValue{std::string("procedure")};
    case SQL_TABLE_TERM:
        return InfoValue{std::string("table")};
    case SQL_IDENTIFIER_QUOTE_CHAR:
        // Identifiers are quoted with double quotes, and search patterns escape with a backslash.
        return InfoValue{std::string("\"")};
    case SQL_SEARCH_PATTERN_ESCAPE:
        return InfoValue{std::string("\\")};
    case SQL_XOPEN_CLI_YEAR:
        return InfoValue{std::string("1995")};
    // Capabilities answered with Y or N text, as ODBC defines these info types.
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
    case SQL_TXN_CAPABLE:
        // Transactions may contain any statement. Cursors keep their results over commit and
        // rollback, and endTran indeed leaves each statement's result open.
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
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_IDENTIFIER_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_USER_NAME_LEN:
        // A limit of 128 characters for these names.
        return InfoValue{SQLUSMALLINT{128}};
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
        // Zero: for the limits it means none is set, and for SQL_CATALOG_LOCATION it means
        // catalogs are not supported.
        return InfoValue{SQLUSMALLINT{0}};
    case SQL_CONVERT_CHAR:
    case SQL_CONVERT_VARCHAR:
    case SQL_CONVERT_LONGVARCHAR:
    case SQL_CONVERT_WCHAR:
    case SQL_CONVERT_WVARCHAR:
    case SQL_CONVERT_WLONGVARCHAR:
        return InfoValue{convertText};
    case SQL_CONVERT_INTEGER:
    case SQL_CONVERT_SMALLINT:
    case SQL_CONVERT_BIGINT:
    case SQL_CONVERT_DOUBLE:
    case SQL_CONVERT_FLOAT:
    case SQL_CONVERT_REAL:
        return InfoValue{convertNumber};
    case SQL_CONVERT_DATE:
        return InfoValue{SQLUINTEGER{SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_WCHAR |
                                     SQL_CVT_WVARCHAR | SQL_CVT_DATE | SQL_CVT_TIMESTAMP}};
    case SQL_CONVERT_TIMESTAMP:
        return InfoValue{SQLUINTEGER{SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_WCHAR |
                                     SQL_CVT_WVARCHAR | SQL_CVT_DATE | SQL_CVT_TIMESTAMP}};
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
        // Empty bitmasks, so none of these features or function groups is claimed.
        return InfoValue{SQLUINTEGER{0}};
    case SQL_ASYNC_MODE:
        return InfoValue{SQLUINTEGER{SQL_AM_NONE}};
    case SQL_CURSOR_SENSITIVITY:
        return InfoValue{SQLUINTEGER{SQL_INSENSITIVE}};
    case SQL_DEFAULT_TXN_ISOLATION:
    case SQL_TXN_ISOLATION_OPTION:
        return InfoValue{SQLUINTEGER{SQL_TXN_SERIALIZABLE}};
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
        // Forward-only cursors only move ahead. Static ones also take absolute and relative moves,
        // which fetchScroll carries out.
        return InfoValue{SQLUINTEGER{SQL_CA1_NEXT}};
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
        return InfoValue{SQLUINTEGER{SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE}};
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
        return InfoValue{SQLUINTEGER{SQL_CA2_READ_ONLY_CONCURRENCY}};
    case SQL_GETDATA_EXTENSIONS:
        // getData may read any column, in any order, bound or not, because every row is held whole
        // in memory.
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
    case SQL_SCROLL_OPTIONS:
        // Only forward-only and static cursors are offered, and setStmtAttr turns any other cursor
        // type into static.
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
    default:
        return std::nullopt;
    }
}

// The connections one SQLEndTran call covers: every connection of an environment, or the single
// connection given.
std::vector<Connection*> connectionsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
    if (handleType == SQL_HANDLE_ENV) {
        return static_cast<Environment*>(static_cast<Handle*>(handle))->connections;
    }
    return {static_cast<Connection*>(static_cast<Handle*>(handle))};
}

// Checks the magic and the handle type before diagnostics are read, so a wrong handle gives
// SQL_INVALID_HANDLE instead of a cast to the wrong class.
Handle* diagHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->magic != handleMagic || h->type != handleType) {
        return nullptr;
    }
    return h;
}

} // namespace

namespace api {

// Builds the handle tree: each connection registers with its environment and each statement with
// its connection, which lets freeHandle and disconnect find them. A statement needs an open
// connection (08003 otherwise). The output is cleared first, and unique_ptr frees a new object if
// registering it throws.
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
        auto dbc = std::make_unique<Connection>(env);
        env->connections.push_back(dbc.get());
        *output = static_cast<Handle*>(dbc.release());
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        auto* dbc = static_cast<Connection*>(static_cast<Handle*>(input));
        connected(*dbc);
        auto stmt = std::make_unique<Statement>(dbc);
        dbc->statements.push_back(stmt.get());
        *output = static_cast<Handle*>(stmt.release());
        return SQL_SUCCESS;
    }
    default:
        // Descriptor handles, and any other type, are refused.
        throw DriverError("HY092", "Descriptor handles are not supported");
    }
}

// Frees from the leaves up: an environment only once it has no connections, and a connection only
// after disconnect, otherwise HY010. Connections and statements are taken off their parent's list
// before they are deleted.
SQLRETURN freeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    auto* h = static_cast<Handle*>(handle);
    switch (type) {
    case SQL_HANDLE_ENV: {
        auto* env = static_cast<Environment*>(h);
        if (!env->connections.empty()) {
            throw DriverError("HY010", "The environment still has connections");
        }
        delete env;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
        auto* dbc = static_cast<Connection*>(h);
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
    // SQLSetEnvAttr passes integer attributes in the pointer itself. Only the ODBC version is
    // kept; other attributes are accepted and ignored.
    const auto number = static_cast<SQLINTEGER>(reinterpret_cast<std::intptr_t>(value));
    if (attribute == SQL_ATTR_ODBC_VERSION) {
        env.odbcVersion = number;
    }
    return SQL_SUCCESS;
}

SQLRETURN getEnvAttr(Environment& env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
    // SQL_ATTR_OUTPUT_NTS answers true, matching writeText, which terminates every string it
    // writes. Unknown attributes read as 0.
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

// Opens a session from the parsed connection string. The autocommit mode chosen before connecting
// is applied before the session is stored. The output connection string is the input unchanged,
// and its capacity counts characters.
SQLRETURN driverConnect(Connection& dbc, const std::string& in, SQLPOINTER out,
                        SQLSMALLINT outCapacity, SQLSMALLINT* outLength, bool wide) {
    // Connecting again on an open connection is refused with 08002.
    if (dbc.session) {
        throw DriverError("08002", "Connection already open");
    }
    const ConnectionAttributes attributes = ConnectionAttributes::parse(in);
    auto session = std::make_unique<Session>(attributes);
    session->setAutocommit(dbc.autocommit);
    dbc.session = std::move(session);
    dbc.connectionString = in;
    return putText(dbc, in, out, outCapacity, outLength, wide, false);
}

SQLRETURN disconnect(Connection& dbc) {
    // Every statement of the connection is deleted here, so their handles end with the disconnect.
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

// Autocommit is remembered on the connection and also pushed to an open session, so it holds both
// before and after connect. SQL_ATTR_CURRENT_CATALOG is accepted and dropped. Any other attribute
// is stored for getConnectAttr to read back.
SQLRETURN setConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value) {
    const auto number = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(value));
    if (attribute == SQL_ATTR_AUTOCOMMIT) {
        const bool on = number == SQL_AUTOCOMMIT_ON;
        if (dbc.session) {
            dbc.session->setAutocommit(on);
        }
        dbc.autocommit = on;
        return SQL_SUCCESS;
    }
    if (attribute == SQL_ATTR_CURRENT_CATALOG) {
        return SQL_SUCCESS;
    }
    dbc.attributes[attribute] = number;
    return SQL_SUCCESS;
}

SQLRETURN getConnectAttr(Connection& dbc, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER capacity, SQLINTEGER* length, bool wide) {
    SQLUINTEGER result = 0;
    // Integer answers are always written as SQLUINTEGER. The connection counts as dead exactly
    // when it has no session.
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
        result = dbc.autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
        break;
    case SQL_ATTR_CONNECTION_DEAD:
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
        // No catalogs, so the current catalog is empty text; the capacity is in bytes.
        return putText(dbc, std::string(), value, capacity, length, wide, true);
    default:
        result = static_cast<SQLUINTEGER>(attributeOr(dbc.attributes, attribute, 0));
        break;
    }
    store(value, result);
    if (length != nullptr) {
        *length = sizeof(result);
    }
    return SQL_SUCCESS;
}

// Writes the infoValue answer in its own form: text within a byte capacity, otherwise a 16-bit or
// 32-bit integer with its size in *length.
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

// Commits or rolls back each connection the handle covers. On an environment, closed connections
// are skipped; on a connection handle, a closed connection gives 08003. A session that throws
// stops the loop, so earlier connections have already ended their transactions.
SQLRETURN endTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
    if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
        throw DriverError("HY012", "Invalid transaction operation code");
    }
    for (Connection* dbc : connectionsOf(handleType, handle)) {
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

// The SQLSTATE always goes out as five characters plus the terminator, hence the fixed capacity of
// 6 (units when wide). The message capacity counts characters.
SQLRETURN getDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLPOINTER state,
                     SQLINTEGER* native, SQLPOINTER message, SQLSMALLINT capacity,
                     SQLSMALLINT* length, bool wide) {
    Handle* h = diagHandle(handleType, handle);
    if (h == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    // Records are numbered from 1, and a negative message capacity is an error.
    if (record < 1) {
        return SQL_ERROR;
    }
    if (capacity < 0) {
        return SQL_ERROR;
    }
    if (static_cast<std::size_t>(record) > h->diagnostics.size()) {
        return SQL_NO_DATA;
    }
    const Diagnostic& d = h->diagnostics[static_cast<std::size_t>(record - 1)];
    writeText<SQLSMALLINT>(d.sqlState, state, 6, nullptr, wide, false);
    if (native != nullptr) {
        *native = d.native;
    }
    // A cut message is reported only by the return code; no new diagnostic is added to the list
    // being read.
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
    // Unlike getDiagRec, text fields here take their capacity in bytes.
    auto text = [&](const std::string& s) -> SQLRETURN {
        return writeText(s, value, capacity, length, wide, true) ? SQL_SUCCESS_WITH_INFO
                                                                 : SQL_SUCCESS;
    };
    // Record 0 holds the header fields, which describe the handle as a whole rather than a single
    // diagnostic.
    if (record == 0) {
        switch (field) {
        case SQL_DIAG_NUMBER:
            store(value, static_cast<SQLINTEGER>(h->diagnostics.size()));
            return SQL_SUCCESS;
        case SQL_DIAG_RETURNCODE:
            // lastReturn is whatever was recorded on the handle for its last call.
            store(value, h->lastReturn);
            return SQL_SUCCESS;
        case SQL_DIAG_ROW_COUNT:
        case SQL_DIAG_CURSOR_ROW_COUNT: {
            SQLLEN count = 0;
            // Only statements have row counts; other handles report 0.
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
        // States beginning with IM or HY are classed as ODBC 3.0 and all others as ISO 9075. For
        // example, 01004 gives ISO 9075 and HY090 gives ODBC 3.0.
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

// Values the driver cannot honour are replaced, with 01S02 as the warning. Other cursor types
// become static, array sizes other than 1 are not stored, and concurrency stays read only.
// Scrollability is kept as a cursor type, so both attributes read back consistently.
SQLRETURN setStmtAttr(Statement& stmt, SQLINTEGER attribute, SQLPOINTER value) {
    const auto number = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(value));
    switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
        if (number != SQL_CURSOR_FORWARD_ONLY && number != SQL_CURSOR_STATIC) {
            stmt.attributes[attribute] = SQL_CURSOR_STATIC;
            stmt.addDiagnostic("01S02", "Option value changed: the cursor is static");
            return SQL_SUCCESS_WITH_INFO;
        }
        break;
    case SQL_ATTR_CURSOR_SCROLLABLE:
        stmt.attributes[SQL_ATTR_CURSOR_TYPE] =
            number == SQL_SCROLLABLE ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
        break;
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ATTR_PARAMSET_SIZE:
    case SQL_ROWSET_SIZE:
        if (number != 1) {
            stmt.addDiagnostic("01S02", "Option value changed: one row at a time");
            return SQL_SUCCESS_WITH_INFO;
        }
        break;
    case SQL_ATTR_CONCURRENCY:
        if (number != SQL_CONCUR_READ_ONLY) {
            stmt.addDiagnostic("01S02", "Option value changed: cursors are read only");
            return SQL_SUCCESS_WITH_INFO;
        }
        break;
    default:
        break;
    }
    // Accepted values are kept as integers, pointers included. fetchScroll later casts
    // SQL_ATTR_ROWS_FETCHED_PTR and SQL_ATTR_ROW_STATUS_PTR back to pointers.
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
        // The four descriptor attributes are consecutive numbers, so their offset from
        // SQL_ATTR_APP_ROW_DESC indexes stmt.descriptors.
        const auto index = static_cast<std::size_t>(attribute - SQL_ATTR_APP_ROW_DESC);
        store(value, static_cast<SQLHDESC>(static_cast<Handle*>(&stmt.descriptors[index])));
        if (length != nullptr) {
            *length = sizeof(SQLHDESC);
        }
        return SQL_SUCCESS;
    }
    case SQL_ATTR_CURSOR_SCROLLABLE:
        // Derived from the stored cursor type, which is also where setStmtAttr records
        // scrollability.
        result = attributeOr(stmt.attributes, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY) ==
                         SQL_CURSOR_FORWARD_ONLY
                     ? SQL_NONSCROLLABLE
                     : SQL_SCROLLABLE;
        break;
    case SQL_ATTR_ROW_NUMBER:
        // The 1-based number of the current row; 0 before the first row, after the last, or with
        // no result.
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
        store(value, static_cast<SQLUSMALLINT>(result));
        if (length != nullptr) {
            *length = sizeof(SQLUSMALLINT);
        }
    } else {
        // Anything else is written at SQLULEN width, which also fits the pointer-valued
        // attributes.
        store(value, result);
        if (length != nullptr) {
            *length = sizeof(SQLULEN);
        }
    }
    return SQL_SUCCESS;
}

SQLRETURN prepare(Statement& stmt, const std::string& sql) {
    // Preparing drops any open result and sets the row count to -1 (unknown) until the statement
    // runs.
    closeResult(stmt);
    stmt.rowCount = -1;
    stmt.prepared = sessionOf(stmt).prepare(sql);
    return SQL_SUCCESS;
}

// Each run reads every bound parameter, 1 to parameterCount, again from the application's buffers;
// a parameter that was never bound gives 07002. A statement of kind Refused goes to the session
// without its parameters being read.
SQLRETURN execute(Statement& stmt) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    stmt.rowCount = -1;
    if (!stmt.prepared) {
        throw DriverError("HY010", "Function sequence error: no statement was prepared");
    }
    std::vector<Value> values;
    if (stmt.prepared->kind != PreparedStatement::Kind::Refused) {
        for (int i = 1; i <= stmt.prepared->parameterCount; ++i) {
            const auto number = static_cast<SQLUSMALLINT>(i);
            const auto found = stmt.parameters.find(number);
            if (found == stmt.parameters.end()) {
                throw DriverError("07002", "Parameter " + integerText(i) + " was not bound");
            }
            values.push_back(parameterValue(found->second, number));
        }
    }
    ExecuteOutcome outcome = session.execute(*stmt.prepared, values);
    // The row count comes from the outcome whether or not a result was produced.
    stmt.rowCount = static_cast<SQLLEN>(outcome.rowCount);
    // A new result replaces the closed one only when there is one, and its cursor starts before
    // the first row.
    if (outcome.result) {
        stmt.result = std::move(outcome.result);
        stmt.position = -1;
    }
    return SQL_SUCCESS;
}

// Only input parameters are taken. The binding, with the application's pointers, is copied and
// read later by execute, so the buffers must stay valid until then.
SQLRETURN bindParameter(Statement& stmt, SQLUSMALLINT number, const ParameterBinding& binding) {
    if (number < 1) {
        throw DriverError("07009", "Invalid descriptor index");
    }
    if (binding.ioType != SQL_PARAM_INPUT) {
        throw DriverError("HYC00", "Only input parameters are supported");
    }
    stmt.parameters[number] = binding;
    return SQL_SUCCESS;
}

SQLRETURN numParams(Statement& stmt, SQLSMALLINT* count) {
    const int n = stmt.prepared ? stmt.prepared->parameterCount : 0;
    if (count != nullptr) {
        *count = static_cast<SQLSMALLINT>(n);
    }
    return SQL_SUCCESS;
}

SQLRETURN numResultCols(Statement& stmt, SQLSMALLINT* count) {
    // Works after prepare alone, since describedColumns reads a prepared SELECT's declared types.
    const std::size_t n = describedColumns(stmt).size();
    if (count != nullptr) {
        *count = static_cast<SQLSMALLINT>(n);
    }
    return SQL_SUCCESS;
}

SQLRETURN describeCol(Statement& stmt, SQLUSMALLINT column, SQLPOINTER name, SQLSMALLINT capacity,
                      SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* size,
                      SQLSMALLINT* decimals, SQLSMALLINT* nullable, bool wide) {
    // The type is reported in ODBC 2 codes when the environment asked for ODBC 2. The name's
    // capacity counts characters.
    const ResultColumn c = describedColumn(stmt, column);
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
    return putText(stmt, c.name, name, capacity, nameLength, wide, false);
}

SQLRETURN colAttribute(Statement& stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT capacity, SQLSMALLINT* length, SQLLEN* number, bool wide) {
    // Count fields need no column number, so they answer before any column is checked. Text
    // attributes below take their capacity in bytes.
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
    // Only the varchar types count as text for lengths, literal quotes and the unsigned flag.
    const bool isText = c.sqlType == SQL_VARCHAR || c.sqlType == SQL_WVARCHAR;
    // The characters needed to show a value: 11 for a signed 32-bit integer (-2147483648), 20 for
    // a signed 64-bit one, 23 for yyyy-mm-dd hh:mm:ss.fff and 24 for a double. Other types use
    // their declared size.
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
        return textual(
            isText && (field == SQL_DESC_LITERAL_PREFIX || field == SQL_DESC_LITERAL_SUFFIX) ? "'"
                                                                                             : "");
    case SQL_DESC_TYPE:
    case SQL_DESC_CONCISE_TYPE:
        // SQL_DESC_TYPE gives the general SQL_DATETIME for dates and timestamps, while the concise
        // type keeps the specific code.
        if (field == SQL_DESC_TYPE &&
            (c.sqlType == SQL_TYPE_DATE || c.sqlType == SQL_TYPE_TIMESTAMP)) {
            return numeric(SQL_DATETIME);
        }
        return numeric(reportedType(stmt, c.sqlType));
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_LENGTH:
    case SQL_DESC_OCTET_LENGTH:
        // Columns that are not text report their display size as their length.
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
        // Only SQL_DESC_UNNAMED can answer other than false, and only when the column has no name.
        return numeric(field == SQL_DESC_UNNAMED && c.name.empty() ? SQL_UNNAMED : SQL_FALSE);
    case SQL_DESC_SEARCHABLE:
        return numeric(SQL_SEARCHABLE);
    case SQL_DESC_UPDATABLE:
        return numeric(SQL_ATTR_READONLY);
    case SQL_DESC_NUM_PREC_RADIX:
        // Radix 10 for integers, 2 for doubles, and 0 for every other type.
        return numeric(c.sqlType == SQL_INTEGER ? 10 : c.sqlType == SQL_DOUBLE ? 2 : 0);
    default:
        // Unhandled fields answer 0 rather than an error.
        return numeric(0);
    }
}

SQLRETURN rowCount(Statement& stmt, SQLLEN* count) {
    // -1 after prepare or before execution; catalog calls set it to their number of rows.
    if (count != nullptr) {
        *count = stmt.rowCount;
    }
    return SQL_SUCCESS;
}

// Moves the cursor over the rows held in memory, where position -1 is before the first row and
// rows is after the last. A move outside them returns SQL_NO_DATA and parks the cursor at that
// edge. With 5 rows, ABSOLUTE -1 gives index 4, ABSOLUTE 0 gives before the start, and PRIOR from
// after the end gives the last row.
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
        // Before the start counts as -1, so RELATIVE n from there lands on index n-1; e.g. 2 gives
        // the second row.
        next = (stmt.position < 0 ? -1 : stmt.position) + offset;
        break;
    default:
        throw DriverError("HY106", "Fetch type out of range");
    }
    // Any move, even one that finds no row, ends the piecewise getData of the previous row.
    resetGetData(stmt);
    // These pointers were stored as integers by setStmtAttr; 0 means the caller set none. The row
    // status is written only when a row is reached.
    auto* fetched =
        reinterpret_cast<SQLULEN*>(attributeOr(stmt.attributes, SQL_ATTR_ROWS_FETCHED_PTR, 0));
    auto* status =
        reinterpret_cast<SQLUSMALLINT*>(attributeOr(stmt.attributes, SQL_ATTR_ROW_STATUS_PTR, 0));
    if (next < 0 || next >= rows) {
        stmt.position = next < 0 ? -1 : rows;
        if (fetched != nullptr) {
            *fetched = 0;
        }
        return SQL_NO_DATA;
    }
    stmt.position = next;
    if (fetched != nullptr) {
        *fetched = 1;
    }
    if (status != nullptr) {
        *status = SQL_ROW_SUCCESS;
    }
    // Bound columns are filled only when a row is reached, and their warnings become the fetch's
    // result.
    return fillBoundColumns(stmt);
}

// Reads one column of the current row, possibly over several calls; the statement remembers which
// column is in progress and how far it got. Switching to another column restarts that column from
// its start, even one read earlier. A column already handed over whole gives SQL_NO_DATA until
// another column is read or the cursor moves.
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
    if (column != stmt.getDataColumn) {
        stmt.getDataColumn = column;
        stmt.getDataOffset = 0;
        stmt.getDataDone = false;
    }
    if (stmt.getDataDone) {
        return SQL_NO_DATA;
    }
    return convertValue(stmt, row[column - 1u], stmt.result->columns[column - 1u].sqlType, cType,
                        target, capacity, indicator, stmt.getDataOffset, stmt.getDataDone);
}

SQLRETURN bindCol(Statement& stmt, SQLUSMALLINT column, const ColumnBinding& binding) {
    // Binding with neither a buffer nor an indicator unbinds the column.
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
    // SQL_CLOSE keeps bindings and parameters, while SQL_UNBIND and SQL_RESET_PARAMS leave the
    // result open.
    switch (option) {
    case SQL_CLOSE:
        closeResult(stmt);
        return SQL_SUCCESS;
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

// A statement never has a second result, so the current one is closed and SQL_NO_DATA is returned.
SQLRETURN moreResults(Statement& stmt) {
    closeResult(stmt);
    return SQL_NO_DATA;
}

SQLRETURN tables(Statement& stmt, const std::optional<std::string>& catalog,
                 const std::optional<std::string>& schema, const std::optional<std::string>& table,
                 const std::optional<std::string>& types) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    // Catalog calls also drop the prepared statement, so describedColumns and a later execute see
    // only the catalog result.
    stmt.prepared.reset();
    const auto empty = [](const std::optional<std::string>& s) { return s && s->empty(); };
    // ODBC's request for the list of table types: types "%" with empty catalog, schema and table.
    // The rows catalogTables gives for the fixed pattern get one more row whose fourth column,
    // TABLE_TYPE, is TABLE.
    if (types && *types == "%" && empty(catalog) && empty(schema) && empty(table)) {
        ResultSet list = catalogTables(session.db(), std::string("\x01"), std::nullopt);
        list.rows.push_back({Value{}, Value{}, Value{}, Value{std::string("TABLE")}, Value{}});
        stmt.result = std::move(list);
    } else if ((catalog && *catalog == "%" && empty(schema) && empty(table)) ||
               (schema && *schema == "%" && empty(catalog) && empty(table))) {
        // No catalogs and no schemas: an empty list of either.
        stmt.result = catalogTables(session.db(), std::string("\x01"), std::nullopt);
    } else {
        // An ordinary search: only the table pattern and the type list are passed on, and the
        // catalog and schema arguments play no part.
        stmt.result = catalogTables(session.db(), table, types);
    }
    // Catalog results set the row count to the number of rows they hold.
    stmt.rowCount = static_cast<SQLLEN>(stmt.result->rows.size());
    return SQL_SUCCESS;
}

SQLRETURN columns(Statement& stmt, const std::optional<std::string>& table,
                  const std::optional<std::string>& column) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    stmt.prepared.reset();
    ResultSet result = catalogColumns(session.db(), table, column);
    // ODBC 2 callers get the old date and timestamp codes in DATA_TYPE, the fifth column (index
    // 4).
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

SQLRETURN primaryKeys(Statement& stmt, const std::optional<std::string>& table) {
    Session& session = sessionOf(stmt);
    closeResult(stmt);
    stmt.prepared.reset();
    // A null table name is passed on as empty text.
    stmt.result = catalogPrimaryKeys(session.db(), table.value_or(std::string()));
    stmt.rowCount = static_cast<SQLLEN>(stmt.result->rows.size());
    return SQL_SUCCESS;
}

SQLRETURN getTypeInfo(Statement& stmt, SQLSMALLINT dataType) {
    // Called only to require an open connection; the type list itself does not use the session.
    sessionOf(stmt);
    closeResult(stmt);
    stmt.prepared.reset();
    ResultSet result = catalogTypeInfo(dataType);
    if (odbc2(stmt)) {
        for (auto& row : result.rows) {
            // DATA_TYPE is the second column of SQLGetTypeInfo's result.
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

#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "Value.h"

namespace odbcmyob {

// Values crossing the ODBC boundary: application buffers of a C data type to the driver's
// values (bound parameters) and back (SQLGetData, bound columns), and text written into the
// caller's buffers. Nothing here knows handles: refusals are DriverError, warnings are returned.

template <typename T> void store(SQLPOINTER target, T value) {
    if (target != nullptr) {
        std::memcpy(target, &value, sizeof(T));
    }
}

template <typename L> void storeLength(L* length, std::size_t value) {
    if (length != nullptr) {
        *length = static_cast<L>(value);
    }
}

// The C type that SQL_C_DEFAULT stands for with a value of this SQL type: the default
// conversions of ODBC (signed forms for the integer types). Used for parameters and results
// alike, so that both read and write the same width.
SQLSMALLINT defaultCType(SQLSMALLINT sqlType);

// Text arriving through the entry points (SQL_NTS or a length; characters for W).
std::optional<std::string> inputText(const SQLCHAR* text, SQLINTEGER length);
std::optional<std::string> inputText(const SQLWCHAR* text, SQLINTEGER length);

// A value as an application's buffer holds it.
struct CInput {
    SQLSMALLINT cType = SQL_C_DEFAULT; // SQL_C_DEFAULT: defaultCType(sqlType)
    SQLSMALLINT sqlType = SQL_VARCHAR;
    const void* data = nullptr;
    // Octets of text or binary data, SQL_NTS, or SQL_NULL_DATA. A length that counts a
    // terminating zero of text stops there.
    SQLLEN length = SQL_NTS;
};

// The value in the buffer; std::monostate for a null one (SQL_NULL_DATA, or no data with a
// non-zero length). nullopt when the driver does not take the C type.
std::optional<Value> valueFromC(const CInput& input);

// An application's buffer that receives a value.
struct COutput {
    SQLSMALLINT cType = SQL_C_DEFAULT; // SQL_C_DEFAULT: defaultCType of the column's type
    SQLPOINTER data = nullptr;
    SQLLEN capacity = 0; // octets; only text and binary data look at it
    SQLLEN* indicator = nullptr;
};

// How far a value has been handed over: text and binary data may take several calls.
struct Progress {
    std::size_t offset = 0;
    bool done = false;
};

// What the caller reports as SQL_SUCCESS_WITH_INFO.
enum class Truncation {
    None,
    RightTruncated, // 01004: text or binary data cut to fit; the indicator holds what remained
    Fractional,     // 01S07: the fraction of a number dropped for an integer type
};

// Writes one value of a column of `columnType` into the buffer. Text and binary data go in
// pieces from progress.offset on; progress.done turns true once the value is handed over whole.
// Refusals: 22002 (null without indicator), 22003 (out of range), 22018 (not a number),
// 07006 (no such conversion), HY003 (a C type the driver does not write).
Truncation valueToC(const Value& value, SQLSMALLINT columnType, const COutput& output,
                    Progress& progress);

// Writes text into a caller's buffer as UTF-8 or UTF-16 (`wide`), terminated, cut to fit.
// capacity and *fullLength count bytes when inBytes, else characters of the form;
// *fullLength is the length of the whole text. Returns whether the text was cut.
bool writeText(const std::string& utf8, SQLPOINTER buffer, SQLLEN capacity, bool wide, bool inBytes,
               std::size_t* fullLength);

template <typename L>
bool writeText(const std::string& utf8, SQLPOINTER buffer, SQLLEN capacity, L* length, bool wide,
               bool inBytes) {
    std::size_t fullLength = 0;
    const bool cut = writeText(utf8, buffer, capacity, wide, inBytes, &fullLength);
    storeLength(length, fullLength);
    return cut;
}

} // namespace odbcmyob

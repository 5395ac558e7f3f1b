/*
 * Moves values between the driver's Value variant and ODBC C buffers in both directions.
 * valueFromC reads a bound parameter into a Value. valueToC writes a Value into an application
 * buffer: numbers and dates in one call, text and binary in pieces tracked by a Progress the
 * caller keeps between calls. inputText decodes ANSI and UTF-16 string arguments, writeText copies
 * text back with a terminator and reports truncation, and defaultCType resolves SQL_C_DEFAULT from
 * the SQL type.
 */
#include "Conversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "DriverError.h"

namespace odbcmyob {

namespace {

// ODBC's default C types. ODBC 2 date and time codes are listed beside their ODBC 3 forms: the
// driver manager passes either, and both describe the same structures.
struct DefaultCType {
    SQLSMALLINT sqlType;
    SQLSMALLINT cType;
};

// defaultCType searches this table front to back. DECIMAL and NUMERIC default to text rather than
// a number type.
constexpr DefaultCType kDefaultCTypes[] = {
    {SQL_CHAR, SQL_C_CHAR},
    {SQL_VARCHAR, SQL_C_CHAR},
    {SQL_LONGVARCHAR, SQL_C_CHAR},
    {SQL_WCHAR, SQL_C_WCHAR},
    {SQL_WVARCHAR, SQL_C_WCHAR},
    {SQL_WLONGVARCHAR, SQL_C_WCHAR},
    {SQL_DECIMAL, SQL_C_CHAR},
    {SQL_NUMERIC, SQL_C_CHAR},
    {SQL_BIT, SQL_C_BIT},
    {SQL_TINYINT, SQL_C_STINYINT},
    {SQL_SMALLINT, SQL_C_SSHORT},
    {SQL_INTEGER, SQL_C_SLONG},
    {SQL_BIGINT, SQL_C_SBIGINT},
    {SQL_REAL, SQL_C_FLOAT},
    {SQL_FLOAT, SQL_C_DOUBLE},
    {SQL_DOUBLE, SQL_C_DOUBLE},
    {SQL_BINARY, SQL_C_BINARY},
    {SQL_VARBINARY, SQL_C_BINARY},
    {SQL_LONGVARBINARY, SQL_C_BINARY},
    {SQL_TYPE_DATE, SQL_C_TYPE_DATE},
    {SQL_DATE, SQL_C_TYPE_DATE},
    {SQL_TYPE_TIME, SQL_C_TYPE_TIME},
    {SQL_TIME, SQL_C_TYPE_TIME},
    {SQL_TYPE_TIMESTAMP, SQL_C_TYPE_TIMESTAMP},
    {SQL_TIMESTAMP, SQL_C_TYPE_TIMESTAMP},
    {SQL_GUID, SQL_C_GUID},
};

// Builds the value in place: moving a whole variant into the optional makes gcc's
// -Wmaybe-uninitialized misfire under the sanitizers.
template <typename T> std::optional<Value> taken(T&& alternative) {
    return std::optional<Value>(std::in_place, std::forward<T>(alternative));
}

// Copies the bytes instead of dereferencing a cast pointer, so an application buffer of any
// alignment can be read.
template <typename T> T readAs(const void* data) {
    T value{};
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// Pads to two digits: 7 gives 07, and 12 stays 12.
std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + integerText(value);
}

// length counts bytes here. A negative length other than SQL_NTS yields an empty string, and a
// zero inside the counted bytes ends the value there.
std::string textFromC(const char* chars, SQLLEN length) {
    if (length == SQL_NTS) {
        return std::string(chars);
    }
    std::string text(chars, static_cast<std::size_t>(std::max<SQLLEN>(length, 0)));
    // A terminating zero counted in the length is not part of the value.
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

// Here length is in bytes, so 10 bytes give 5 UTF-16 units, and an odd trailing byte is dropped by
// the division. inputText, by contrast, counts characters.
std::string textFromWideC(const SQLWCHAR* units, SQLLEN length) {
    std::size_t count = 0;
    if (length == SQL_NTS) {
        while (units[count] != 0) {
            ++count;
        }
    } else {
        count = static_cast<std::size_t>(std::max<SQLLEN>(length, 0)) / sizeof(SQLWCHAR);
        for (std::size_t i = 0; i < count; ++i) {
            if (units[i] == 0) {
                count = i;
                break;
            }
        }
    }
    std::u16string text(count, u'\0');
    std::memcpy(text.data(), units, count * sizeof(SQLWCHAR));
    return utf16ToUtf8(text.data(), text.size());
}

// Truncates toward zero, checks the range, stores T, and reports Fractional when digits were
// dropped. For example, 3.7 stores 3 and -3.7 stores -3, both Fractional. The upper bound is
// 2^digits: 2147483648 for SQLINTEGER and 256 for SQLCHAR, so 2147483647 passes and 2147483648 is
// 22003. A value that is not a number arrives as nullopt and fails with 22018.
template <typename T>
Truncation numberToC(std::optional<double> number, SQLPOINTER target, SQLLEN* indicator) {
    if (!number) {
        throw DriverError("22018", "Invalid character value for the cast");
    }
    const double value = std::trunc(*number);
    // The largest 64-bit values round up to the next power of two as doubles, so the upper
    // bound is that power itself: 2^63 must not pass for a SQLBIGINT.
    if (value < static_cast<double>(std::numeric_limits<T>::lowest()) ||
        value >= std::ldexp(1.0, std::numeric_limits<T>::digits)) {
        throw DriverError("22003", "Numeric value out of range");
    }
    store(target, static_cast<T>(value));
    if (indicator != nullptr) {
        *indicator = sizeof(T);
    }
    return value != *number ? Truncation::Fractional : Truncation::None;
}

// Text (UTF-8 or UTF-16, terminated) or binary data (not terminated), in pieces.
Truncation bytesToC(const Value& value, SQLSMALLINT cType, const COutput& output,
                    Progress& progress) {
    // The full byte string is rebuilt on every call, and progress.offset says how much earlier
    // calls already delivered. For SQL_C_WCHAR the offset and the indicator count bytes of UTF-16
    // data.
    std::string bytes = valueText(value);
    std::size_t unit = 1;
    std::size_t terminator = 1;
    if (cType == SQL_C_WCHAR) {
        const std::u16string units = utf8ToUtf16(bytes);
        bytes.assign(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
        unit = sizeof(SQLWCHAR);
        terminator = unit;
    } else if (cType == SQL_C_BINARY) {
        terminator = 0;
    }
    // The indicator gets the bytes still to come before this call's copy. Worked example: "abcdef"
    // into 4 bytes of SQL_C_CHAR gives indicator 6, copies abc plus a zero and returns
    // RightTruncated. The next call gives indicator 3, copies def and sets done.
    const std::size_t remaining = bytes.size() - std::min(progress.offset, bytes.size());
    if (output.indicator != nullptr) {
        *output.indicator = static_cast<SQLLEN>(remaining);
    }
    // With no buffer, or one too small for the terminator, nothing is copied and the offset does
    // not move, so the next call starts at the same place.
    if (output.data == nullptr || output.capacity < static_cast<SQLLEN>(terminator) ||
        (output.capacity == 0 && remaining > 0)) {
        if (remaining == 0 && output.data != nullptr &&
            output.capacity >= static_cast<SQLLEN>(terminator)) {
            progress.done = true;
            return Truncation::None;
        }
        return Truncation::RightTruncated;
    }
    // The room left after the terminator is rounded down to whole units. For example, 7 bytes of
    // SQL_C_WCHAR leave 5, rounded to 4, so two units are copied.
    std::size_t room = static_cast<std::size_t>(output.capacity) - terminator;
    room -= room % unit;
    const std::size_t copied = std::min(remaining, room);
    std::memcpy(output.data, bytes.data() + progress.offset, copied);
    if (terminator > 0) {
        std::memset(static_cast<char*>(output.data) + copied, 0, terminator);
    }
    progress.offset += copied;
    if (copied < remaining) {
        return Truncation::RightTruncated;
    }
    progress.done = true;
    return Truncation::None;
}

// Accepts a Timestamp, or any value valueDate can read as a date, which is taken at midnight. A
// date target keeps only year, month and day, and a timestamp target leaves the fraction at zero.
// The struct is written in one call, so progress is done at once.
Truncation momentToC(const Value& value, SQLSMALLINT cType, const COutput& output,
                     Progress& progress) {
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
    progress.done = true;
    if (cType == SQL_C_DATE || cType == SQL_C_TYPE_DATE) {
        SQL_DATE_STRUCT d{};
        d.year = static_cast<SQLSMALLINT>(moment->date.year);
        d.month = static_cast<SQLUSMALLINT>(moment->date.month);
        d.day = static_cast<SQLUSMALLINT>(moment->date.day);
        store(output.data, d);
        if (output.indicator != nullptr) {
            *output.indicator = sizeof(d);
        }
        return Truncation::None;
    }
    SQL_TIMESTAMP_STRUCT t{};
    t.year = static_cast<SQLSMALLINT>(moment->date.year);
    t.month = static_cast<SQLUSMALLINT>(moment->date.month);
    t.day = static_cast<SQLUSMALLINT>(moment->date.day);
    t.hour = static_cast<SQLUSMALLINT>(moment->hour);
    t.minute = static_cast<SQLUSMALLINT>(moment->minute);
    t.second = static_cast<SQLUSMALLINT>(moment->second);
    store(output.data, t);
    if (output.indicator != nullptr) {
        *output.indicator = sizeof(t);
    }
    return Truncation::None;
}

} // namespace

SQLSMALLINT defaultCType(SQLSMALLINT sqlType) {
    for (const DefaultCType& entry : kDefaultCTypes) {
        if (entry.sqlType == sqlType) {
            return entry.cType;
        }
    }
    // Types without a default of their own (none the driver describes) are taken as text.
    return SQL_C_CHAR;
}

// length is in bytes here. A negative length other than SQL_NTS is HY090. A null pointer gives
// nullopt, so an omitted argument stays distinct from an empty one. "abc" passed with length 4,
// the zero counted, yields abc.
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
    result.resize(std::min(result.size(), result.find('\0')));
    return result;
}

// The wide form counts length in characters, not bytes: length 3 takes three UTF-16 units, cut at
// the first zero.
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
        for (std::size_t i = 0; i < count; ++i) {
            if (text[i] == 0) {
                count = i;
                break;
            }
        }
    }
    return utf16ToUtf8(reinterpret_cast<const char16_t*>(text), count);
}

// SQL_NULL_DATA, or a null data pointer with a nonzero length, makes an SQL NULL. The C type,
// after SQL_C_DEFAULT is resolved from sqlType, decides how the bytes are read. Integer types
// widen to int64 and floats to double. An unknown C type yields nullopt for the caller to report.
std::optional<Value> valueFromC(const CInput& input) {
    if (input.length == SQL_NULL_DATA || (input.data == nullptr && input.length != 0)) {
        return taken(std::monostate{});
    }
    const SQLSMALLINT cType =
        input.cType == SQL_C_DEFAULT ? defaultCType(input.sqlType) : input.cType;
    const void* data = input.data;
    switch (cType) {
    case SQL_C_CHAR:
        return taken(textFromC(static_cast<const char*>(data), input.length));
    case SQL_C_WCHAR:
        return taken(textFromWideC(static_cast<const SQLWCHAR*>(data), input.length));
    case SQL_C_BINARY:
        // Binary data is taken at its given length, and zero bytes inside it are kept.
        return taken(std::string(static_cast<const char*>(data),
                                 static_cast<std::size_t>(std::max<SQLLEN>(input.length, 0))));
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return taken(static_cast<std::int64_t>(readAs<SQLINTEGER>(data)));
    case SQL_C_ULONG:
        return taken(static_cast<std::int64_t>(readAs<SQLUINTEGER>(data)));
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return taken(static_cast<std::int64_t>(readAs<SQLSMALLINT>(data)));
    case SQL_C_USHORT:
        return taken(static_cast<std::int64_t>(readAs<SQLUSMALLINT>(data)));
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return taken(static_cast<std::int64_t>(readAs<SQLSCHAR>(data)));
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return taken(static_cast<std::int64_t>(readAs<SQLCHAR>(data)));
    case SQL_C_SBIGINT:
        return taken(static_cast<std::int64_t>(readAs<SQLBIGINT>(data)));
    case SQL_C_UBIGINT:
        return taken(static_cast<std::int64_t>(readAs<SQLUBIGINT>(data)));
    case SQL_C_DOUBLE:
        return taken(readAs<SQLDOUBLE>(data));
    case SQL_C_FLOAT:
        return taken(static_cast<double>(readAs<SQLREAL>(data)));
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE: {
        const auto d = readAs<SQL_DATE_STRUCT>(data);
        return taken(Date{d.year, d.month, d.day});
    }
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP: {
        const auto t = readAs<SQL_TIMESTAMP_STRUCT>(data);
        return taken(Timestamp{Date{t.year, t.month, t.day}, t.hour, t.minute, t.second});
    }
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME: {
        // Company files hold no times of day: a time is compared and stored as its text.
        const auto t = readAs<SQL_TIME_STRUCT>(data);
        // For example, hour 9, minute 5 and second 0 become the text 09:05:00.
        return taken(twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second));
    }
    default:
        return std::nullopt;
    }
}

// Writes one value into an application buffer. NULL needs an indicator, and is 22002 without one.
// Text and binary targets may take several calls; every other target finishes in one. A Date or
// Timestamp cannot go to a numeric target (07006), and a value valueNumber cannot read fails with
// 22018.
Truncation valueToC(const Value& value, SQLSMALLINT columnType, const COutput& output,
                    Progress& progress) {
    if (isNull(value)) {
        if (output.indicator == nullptr) {
            throw DriverError("22002", "Indicator variable required but not supplied");
        }
        *output.indicator = SQL_NULL_DATA;
        progress.done = true;
        return Truncation::None;
    }
    const SQLSMALLINT cType =
        output.cType == SQL_C_DEFAULT ? defaultCType(columnType) : output.cType;
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_BINARY:
        return bytesToC(value, cType, output, progress);
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE:
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP:
        return momentToC(value, cType, output, progress);
    default:
        break;
    }
    if (std::holds_alternative<Date>(value) || std::holds_alternative<Timestamp>(value)) {
        throw DriverError("07006", "Restricted data type attribute violation: a date is not a "
                                   "number");
    }
    const std::optional<double> number = valueNumber(value);
    progress.done = true;
    SQLPOINTER target = output.data;
    SQLLEN* indicator = output.indicator;
    switch (cType) {
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return numberToC<SQLINTEGER>(number, target, indicator);
    case SQL_C_ULONG:
        return numberToC<SQLUINTEGER>(number, target, indicator);
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return numberToC<SQLSMALLINT>(number, target, indicator);
    case SQL_C_USHORT:
        return numberToC<SQLUSMALLINT>(number, target, indicator);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return numberToC<SQLSCHAR>(number, target, indicator);
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return numberToC<SQLCHAR>(number, target, indicator);
    // Worked example: 9007199254740993 (2^53 + 1) has no exact double, so through numberToC it
    // would arrive as 9007199254740992.
    case SQL_C_SBIGINT:
        // Whole 64-bit integers go as they are: through a double they would lose digits.
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            store(target, static_cast<SQLBIGINT>(*i));
            if (indicator != nullptr) {
                *indicator = sizeof(SQLBIGINT);
            }
            return Truncation::None;
        }
        return numberToC<SQLBIGINT>(number, target, indicator);
    case SQL_C_UBIGINT:
        return numberToC<SQLUBIGINT>(number, target, indicator);
    // Floating targets keep the fraction, so they never report Fractional.
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT:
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
        return Truncation::None;
    default:
        // Any C type not listed, once the value is known not to be a date, is refused with HY003.
        throw DriverError("HY003", "Program type out of range (" + integerText(cType) + ")");
    }
}

// Copies text into a caller's buffer with a terminator and returns true when it did not fit. wide
// writes UTF-16, and inBytes says whether capacity and fullLength count bytes or characters. A
// null buffer only reports the length and returns false.
bool writeText(const std::string& utf8, SQLPOINTER buffer, SQLLEN capacity, bool wide, bool inBytes,
               std::size_t* fullLength) {
    if (wide) {
        const std::u16string units = utf8ToUtf16(utf8);
        const std::size_t unitSize = sizeof(SQLWCHAR);
        if (fullLength != nullptr) {
            *fullLength = inBytes ? units.size() * unitSize : units.size();
        }
        // Worked example: "hello" wide into 8 bytes with inBytes gives fullLength 10 and room 4
        // units. One unit is kept for the terminator, so it copies hel plus a zero and returns
        // true.
        const SQLLEN room = inBytes ? capacity / static_cast<SQLLEN>(unitSize) : capacity;
        if (buffer == nullptr || room <= 0) {
            return buffer != nullptr && !units.empty();
        }
        const std::size_t copied = std::min(units.size(), static_cast<std::size_t>(room - 1));
        auto* out = static_cast<SQLWCHAR*>(buffer);
        for (std::size_t i = 0; i < copied; ++i) {
            out[i] = static_cast<SQLWCHAR>(units[i]);
        }
        out[copied] = 0;
        return copied < units.size();
    }
    if (fullLength != nullptr) {
        *fullLength = utf8.size();
    }
    if (buffer == nullptr || capacity <= 0) {
        return buffer != nullptr && !utf8.empty();
    }
    // One byte is held back for the terminator. "abcdef" into capacity 4 gives abc, fullLength 6
    // and true.
    const std::size_t copied = std::min(utf8.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, utf8.data(), copied);
    static_cast<char*>(buffer)[copied] = '\0';
    return copied < utf8.size();
}

} // namespace odbcmyob

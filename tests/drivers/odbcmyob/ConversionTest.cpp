// The driver's value conversions called directly, without the driver manager: application
// buffers of each C type to values (bound parameters) and values to buffers (SQLGetData and
// bound columns). Every buffer is followed by guard bytes, so that a conversion reading or
// writing the wrong width shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "Conversion.h"
#include "DriverError.h"

namespace tervano::test {
namespace {

using odbcmyob::COutput;
using odbcmyob::Date;
using odbcmyob::Progress;
using odbcmyob::Timestamp;
using odbcmyob::Truncation;
using odbcmyob::Value;

// Every Buffer starts filled with this byte, so any other value just past the expected data shows
// that the conversion wrote too far.
constexpr unsigned char kGuard = 0x7F;

// Copies the object's raw bytes in host order, sizeof(T) of them, so expectations match what the
// driver writes into a native variable; an SQLINTEGER gives 4 bytes.
template <typename T> std::string bytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The UTF-16 units of a literal, zeros written in it included (its own terminator not).
template <std::size_t N> std::string utf16Bytes(const char16_t (&text)[N]) {
    // N counts the literal's own terminator. For u"Grüße\0", N is 7, so 6 units or 12 bytes are
    // kept, including the written zero.
    return std::string(reinterpret_cast<const char*>(text), (N - 1) * sizeof(char16_t));
}

// Fixes the argument as std::int64_t before building the Value, so an integer literal of any width
// becomes the same alternative.
Value integer(std::int64_t value) {
    return Value{value};
}

Value text(std::string value) {
    return Value{std::move(value)};
}

// The {} start leaves no field unset, so the byte comparisons of whole structs are deterministic.
SQL_DATE_STRUCT dateStruct(SQLSMALLINT year, SQLUSMALLINT month, SQLUSMALLINT day) {
    SQL_DATE_STRUCT d{};
    d.year = year;
    d.month = month;
    d.day = day;
    return d;
}

// fraction stays zero through the {} initialisation, so the 16-byte expectations include it.
SQL_TIMESTAMP_STRUCT timestampStruct(SQLSMALLINT year, SQLUSMALLINT month, SQLUSMALLINT day,
                                     SQLUSMALLINT hour, SQLUSMALLINT minute, SQLUSMALLINT second) {
    SQL_TIMESTAMP_STRUCT t{};
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

SQL_TIME_STRUCT timeStruct(SQLUSMALLINT hour, SQLUSMALLINT minute, SQLUSMALLINT second) {
    SQL_TIME_STRUCT t{};
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// Shows whether a Value was refused, NULL, or which alternative it holds, so a double 2.5 and a
// text "2.5" look different in a failure.
std::string describe(const std::optional<Value>& value) {
    if (!value) {
        return "(refused)";
    }
    if (odbcmyob::isNull(*value)) {
        return "(null)";
    }
    return "alternative " + std::to_string(value->index()) + ": " + odbcmyob::valueText(*value);
}

// An application's buffer: aligned as the caller's variables are, guard bytes after the data.
struct Buffer {
    // The 16-byte alignment lets the driver read or write a double or SQLBIGINT at offset 0 just
    // as it would a caller's variable.
    alignas(16) unsigned char bytes[64];

    // Every byte is first set to the guard, then the data is copied to the start; the data must
    // fit in the 64 bytes.
    explicit Buffer(const std::string& data = {}) {
        std::memset(bytes, kGuard, sizeof(bytes));
        std::memcpy(bytes, data.data(), data.size());
    }
};

// C type to value.

struct FromCCase {
    // The case name; the name generator turns it into the test name.
    const char* name;
    // The C type of the application buffer.
    SQLSMALLINT cType;
    // The parameter's SQL type, which decides what SQL_C_DEFAULT means.
    SQLSMALLINT sqlType;
    std::string data; // the buffer's contents; guard bytes follow
    // SQL_NTS, a byte count, or SQL_NULL_DATA. Fixed-width types pass 0 because their width comes
    // from the C type. CharLengthCountingTheTerminator passes 8 for "Harbour" and a zero, and
    // still expects 7 characters.
    SQLLEN length;
    std::optional<Value> expected; // nullopt: the driver does not take the C type
    // When set, the test passes a null data pointer in place of the buffer, and the case expects a
    // NULL value.
    bool noBuffer = false;         // a null data pointer
};

// Lets gtest print just the case name in test output instead of the struct's raw bytes.
void PrintTo(const FromCCase& c, std::ostream* os) {
    *os << c.name;
}

class ValueFromC : public ::testing::TestWithParam<FromCCase> {};

TEST_P(ValueFromC, ReadsTheBufferAsItsCType) {
    const FromCCase& c = GetParam();
    // The trailing guard bytes mean that a conversion reading past the data takes in the guard and
    // gets a wrong value.
    Buffer buffer(c.data);
    const std::optional<Value> value = odbcmyob::valueFromC(
        odbcmyob::CInput{c.cType, c.sqlType, c.noBuffer ? nullptr : buffer.bytes, c.length});
    // Comparing optionals checks refusal and the Value alike, including which alternative it
    // holds.
    EXPECT_EQ(value, c.expected) << describe(value) << " instead of " << describe(c.expected);
}

// Eight bytes with an explicit zero: the length constructor keeps it. The same string serves as
// terminated input and as the expected output of 7 characters plus terminator.
const std::string kHarbour("Harbour\0", 8);

// Notable cases: 9007199254740993 cannot be held exactly in a double, so the Sbigint case fails if
// the value passes through floating point. A time becomes text like "09:05:00". SQL_NULL_DATA wins
// over whatever the buffer holds. WideLengthInBytes counts bytes, so 6 bytes give 3 units, "Grü".
// Numeric and GUID buffers are refused with nullopt, not turned into NULL.
INSTANTIATE_TEST_SUITE_P(
    Conversion, ValueFromC,
    ::testing::Values(
        FromCCase{"CharToTheTerminator", SQL_C_CHAR, SQL_VARCHAR, kHarbour, SQL_NTS,
                  text("Harbour")},
        FromCCase{"CharByLength", SQL_C_CHAR, SQL_VARCHAR, "Harbour Foods", 4, text("Harb")},
        FromCCase{"CharLengthCountingTheTerminator", SQL_C_CHAR, SQL_VARCHAR, kHarbour, 8,
                  text("Harbour")},
        FromCCase{"WideToTheTerminator", SQL_C_WCHAR, SQL_WVARCHAR, utf16Bytes(u"Grüße\0"), SQL_NTS,
                  text("Grüße")},
        FromCCase{"WideLengthInBytes", SQL_C_WCHAR, SQL_WVARCHAR, utf16Bytes(u"Grüße"), 6,
                  text("Grü")},
        FromCCase{"BinaryKeepsZeroBytes", SQL_C_BINARY, SQL_VARBINARY, std::string("a\0b", 3), 3,
                  text(std::string("a\0b", 3))},
        FromCCase{"Slong", SQL_C_SLONG, SQL_INTEGER, bytesOf(SQLINTEGER{-70000}), 0,
                  integer(-70000)},
        FromCCase{"Ulong", SQL_C_ULONG, SQL_INTEGER, bytesOf(SQLUINTEGER{4000000000U}), 0,
                  integer(4000000000)},
        FromCCase{"Sshort", SQL_C_SSHORT, SQL_SMALLINT, bytesOf(SQLSMALLINT{-1234}), 0,
                  integer(-1234)},
        FromCCase{"Ushort", SQL_C_USHORT, SQL_SMALLINT, bytesOf(SQLUSMALLINT{65535}), 0,
                  integer(65535)},
        FromCCase{"Stinyint", SQL_C_STINYINT, SQL_TINYINT, bytesOf(SQLSCHAR{-5}), 0, integer(-5)},
        FromCCase{"Utinyint", SQL_C_UTINYINT, SQL_TINYINT, bytesOf(SQLCHAR{250}), 0, integer(250)},
        FromCCase{"Bit", SQL_C_BIT, SQL_BIT, bytesOf(SQLCHAR{1}), 0, integer(1)},
        FromCCase{"Sbigint", SQL_C_SBIGINT, SQL_BIGINT, bytesOf(SQLBIGINT{9007199254740993}), 0,
                  integer(9007199254740993)},
        FromCCase{"Ubigint", SQL_C_UBIGINT, SQL_BIGINT, bytesOf(SQLUBIGINT{5}), 0, integer(5)},
        FromCCase{"Double", SQL_C_DOUBLE, SQL_DOUBLE, bytesOf(SQLDOUBLE{1234.5678}), 0,
                  Value{1234.5678}},
        FromCCase{"Float", SQL_C_FLOAT, SQL_REAL, bytesOf(SQLREAL{2.5F}), 0, Value{2.5}},
        FromCCase{"TypeDate", SQL_C_TYPE_DATE, SQL_TYPE_DATE, bytesOf(dateStruct(2024, 6, 1)), 0,
                  Value{Date{2024, 6, 1}}},
        FromCCase{"Odbc2Date", SQL_C_DATE, SQL_DATE, bytesOf(dateStruct(2024, 6, 1)), 0,
                  Value{Date{2024, 6, 1}}},
        FromCCase{"TypeTimestamp", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                  bytesOf(timestampStruct(2024, 6, 1, 10, 30, 15)), 0,
                  Value{Timestamp{Date{2024, 6, 1}, 10, 30, 15}}},
        FromCCase{"TypeTimeAsText", SQL_C_TYPE_TIME, SQL_TYPE_TIME, bytesOf(timeStruct(9, 5, 0)), 0,
                  text("09:05:00")},
        FromCCase{"NullIndicator", SQL_C_SLONG, SQL_INTEGER, bytesOf(SQLINTEGER{7}), SQL_NULL_DATA,
                  Value{}},
        FromCCase{"NoBufferIsNull", SQL_C_SLONG, SQL_INTEGER, "", 4, Value{}, true},
        FromCCase{"CTypeNotTaken", SQL_C_NUMERIC, SQL_NUMERIC, "", 0, std::nullopt},
        // SQL_C_DEFAULT: ODBC's default C type of each SQL type.
        FromCCase{"DefaultSmallintIsSshort", SQL_C_DEFAULT, SQL_SMALLINT,
                  bytesOf(SQLSMALLINT{-1234}), 0, integer(-1234)},
        FromCCase{"DefaultRealIsFloat", SQL_C_DEFAULT, SQL_REAL, bytesOf(SQLREAL{2.5F}), 0,
                  Value{2.5}},
        FromCCase{"DefaultTinyintIsStinyint", SQL_C_DEFAULT, SQL_TINYINT, bytesOf(SQLSCHAR{-5}), 0,
                  integer(-5)},
        FromCCase{"DefaultBitIsBit", SQL_C_DEFAULT, SQL_BIT, bytesOf(SQLCHAR{1}), 0, integer(1)},
        FromCCase{"DefaultIntegerIsSlong", SQL_C_DEFAULT, SQL_INTEGER, bytesOf(SQLINTEGER{-70000}),
                  0, integer(-70000)},
        FromCCase{"DefaultBigintIsSbigint", SQL_C_DEFAULT, SQL_BIGINT,
                  bytesOf(SQLBIGINT{9007199254740993}), 0, integer(9007199254740993)},
        FromCCase{"DefaultDoubleIsDouble", SQL_C_DEFAULT, SQL_DOUBLE, bytesOf(SQLDOUBLE{0.1}), 0,
                  Value{0.1}},
        FromCCase{"DefaultFloatIsDouble", SQL_C_DEFAULT, SQL_FLOAT, bytesOf(SQLDOUBLE{0.1}), 0,
                  Value{0.1}},
        FromCCase{"DefaultCharIsChar", SQL_C_DEFAULT, SQL_CHAR, kHarbour, SQL_NTS, text("Harbour")},
        FromCCase{"DefaultVarcharIsChar", SQL_C_DEFAULT, SQL_VARCHAR, kHarbour, SQL_NTS,
                  text("Harbour")},
        FromCCase{"DefaultLongvarcharIsChar", SQL_C_DEFAULT, SQL_LONGVARCHAR, kHarbour, SQL_NTS,
                  text("Harbour")},
        FromCCase{"DefaultDecimalIsChar", SQL_C_DEFAULT, SQL_DECIMAL, "12.50", 5, text("12.50")},
        FromCCase{"DefaultNumericIsChar", SQL_C_DEFAULT, SQL_NUMERIC, "12.50", 5, text("12.50")},
        FromCCase{"DefaultWcharIsWchar", SQL_C_DEFAULT, SQL_WCHAR, utf16Bytes(u"Grüße\0"), SQL_NTS,
                  text("Grüße")},
        FromCCase{"DefaultWvarcharIsWchar", SQL_C_DEFAULT, SQL_WVARCHAR, utf16Bytes(u"Grüße\0"),
                  SQL_NTS, text("Grüße")},
        FromCCase{"DefaultWlongvarcharIsWchar", SQL_C_DEFAULT, SQL_WLONGVARCHAR,
                  utf16Bytes(u"Grüße\0"), SQL_NTS, text("Grüße")},
        FromCCase{"DefaultBinaryIsBinary", SQL_C_DEFAULT, SQL_BINARY, std::string("a\0b", 3), 3,
                  text(std::string("a\0b", 3))},
        FromCCase{"DefaultVarbinaryIsBinary", SQL_C_DEFAULT, SQL_VARBINARY, std::string("a\0b", 3),
                  3, text(std::string("a\0b", 3))},
        FromCCase{"DefaultLongvarbinaryIsBinary", SQL_C_DEFAULT, SQL_LONGVARBINARY,
                  std::string("a\0b", 3), 3, text(std::string("a\0b", 3))},
        FromCCase{"DefaultTypeDateIsDateStruct", SQL_C_DEFAULT, SQL_TYPE_DATE,
                  bytesOf(dateStruct(2024, 6, 1)), 0, Value{Date{2024, 6, 1}}},
        FromCCase{"DefaultOdbc2DateIsDateStruct", SQL_C_DEFAULT, SQL_DATE,
                  bytesOf(dateStruct(2024, 6, 1)), 0, Value{Date{2024, 6, 1}}},
        FromCCase{"DefaultTypeTimeIsTimeStruct", SQL_C_DEFAULT, SQL_TYPE_TIME,
                  bytesOf(timeStruct(9, 5, 0)), 0, text("09:05:00")},
        FromCCase{"DefaultOdbc2TimeIsTimeStruct", SQL_C_DEFAULT, SQL_TIME,
                  bytesOf(timeStruct(9, 5, 0)), 0, text("09:05:00")},
        FromCCase{"DefaultTypeTimestampIsTimestampStruct", SQL_C_DEFAULT, SQL_TYPE_TIMESTAMP,
                  bytesOf(timestampStruct(2024, 6, 1, 10, 30, 15)), 0,
                  Value{Timestamp{Date{2024, 6, 1}, 10, 30, 15}}},
        FromCCase{"DefaultOdbc2TimestampIsTimestampStruct", SQL_C_DEFAULT, SQL_TIMESTAMP,
                  bytesOf(timestampStruct(2024, 6, 1, 10, 30, 15)), 0,
                  Value{Timestamp{Date{2024, 6, 1}, 10, 30, 15}}},
        // SQL_C_GUID, which the driver does not take.
        FromCCase{"DefaultGuidIsGuid", SQL_C_DEFAULT, SQL_GUID, "", 0, std::nullopt}),
    [](const ::testing::TestParamInfo<FromCCase>& param) { return param.param.name; });

// Value to C type.

struct ToCCase {
    // The case name; the name generator turns it into the test name.
    const char* name;
    Value value;
    // The column's SQL type, used when cType is SQL_C_DEFAULT.
    SQLSMALLINT columnType;
    SQLSMALLINT cType;
    // The buffer length in bytes; fixed-width cases pass 0.
    SQLLEN capacity;
    std::string written; // the buffer's first bytes afterwards; the guard byte after them stays
    // The expected indicator: the whole length before any cut, the type's width, or SQL_NULL_DATA.
    SQLLEN indicator;
    // Expected only from cases that are not refused.
    Truncation truncation;
    const char* refusal;      // the SQLSTATE of a refused conversion, else ""
    // When set, the test passes no indicator pointer.
    bool noIndicator = false; // a null indicator pointer
};

// Lets gtest print just the case name in test output instead of the struct's raw bytes.
void PrintTo(const ToCCase& c, std::ostream* os) {
    *os << c.name;
}

class ValueToC : public ::testing::TestWithParam<ToCCase> {};

TEST_P(ValueToC, WritesTheCTypeWithItsLength) {
    const ToCCase& c = GetParam();
    Buffer buffer;
    // Any value the driver cannot produce, so a conversion that forgets the indicator fails the
    // check below.
    SQLLEN indicator = 12345;
    // Progress carries piecewise state between calls; the last check requires done to be false
    // exactly when more data remains.
    Progress progress;
    const COutput output{c.cType, buffer.bytes, c.capacity, c.noIndicator ? nullptr : &indicator};
    // A refused case must throw DriverError with its SQLSTATE, and it returns before the buffer
    // checks, since nothing is promised about the buffer then.
    if (*c.refusal != '\0') {
        try {
            odbcmyob::valueToC(c.value, c.columnType, output, progress);
            // ADD_FAILURE records the error and carries on, so the early return below still runs.
            ADD_FAILURE() << "not refused";
        } catch (const odbcmyob::DriverError& e) {
            EXPECT_EQ(e.sqlState(), c.refusal) << e.what();
        }
        return;
    }
    const Truncation truncation = odbcmyob::valueToC(c.value, c.columnType, output, progress);
    EXPECT_EQ(truncation, c.truncation);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.bytes), c.written.size()),
              c.written);
    // Also covers the cases that write nothing: with a capacity of 0, byte 0 must keep its guard,
    // so not even a terminator is written.
    EXPECT_EQ(buffer.bytes[c.written.size()], kGuard) << "written beyond the value";
    EXPECT_EQ(indicator, c.indicator);
    // progress.done must be false exactly when the result was right-truncated, so a later call can
    // fetch the rest.
    EXPECT_EQ(progress.done, truncation != Truncation::RightTruncated);
}

// Expected contents for cases that write no data bytes.
const std::string kNothing;

// Worked cuts: "Harbour Foods" in 8 bytes gives 7 characters and a zero, and the indicator reports
// 13. "Grüße" as UTF-16 in 7 bytes gives 2 units and a zero, 6 bytes, and the indicator reports
// 10. -2.75 becomes -2 and is marked Fractional. 40000 does not fit SQL_C_SSHORT, so 22003 out of
// range. A timestamp read as a date drops its time without reporting truncation. A NULL value with
// no indicator pointer is refused with 22002.
INSTANTIATE_TEST_SUITE_P(
    Conversion, ValueToC,
    ::testing::Values(
        // Text and binary data: cut to fit, the indicator holding the whole length.
        ToCCase{"TextFits", text("Harbour"), SQL_VARCHAR, SQL_C_CHAR, 16, kHarbour, 7,
                Truncation::None, ""},
        ToCCase{"TextCutToFit", text("Harbour Foods"), SQL_VARCHAR, SQL_C_CHAR, 8, kHarbour, 13,
                Truncation::RightTruncated, ""},
        ToCCase{"TextWithoutRoom", text("Harbour"), SQL_VARCHAR, SQL_C_CHAR, 0, kNothing, 7,
                Truncation::RightTruncated, ""},
        ToCCase{"WideTextFits", text("Grüße"), SQL_VARCHAR, SQL_C_WCHAR, 12, utf16Bytes(u"Grüße\0"),
                10, Truncation::None, ""},
        ToCCase{"WideTextCutToWholeUnits", text("Grüße"), SQL_VARCHAR, SQL_C_WCHAR, 7,
                utf16Bytes(u"Gr\0"), 10, Truncation::RightTruncated, ""},
        ToCCase{"BinaryIsNotTerminated", text(std::string("a\0b", 3)), SQL_VARCHAR, SQL_C_BINARY, 3,
                std::string("a\0b", 3), 3, Truncation::None, ""},
        ToCCase{"IntegerAsText", integer(-42), SQL_INTEGER, SQL_C_CHAR, 8, std::string("-42\0", 4),
                3, Truncation::None, ""},
        ToCCase{"DoubleAsText", Value{2.5}, SQL_DOUBLE, SQL_C_CHAR, 8, std::string("2.5\0", 4), 3,
                Truncation::None, ""},
        ToCCase{"DateAsText", Value{Date{2024, 6, 1}}, SQL_TYPE_DATE, SQL_C_CHAR, 16,
                std::string("2024-06-01\0", 11), 10, Truncation::None, ""},
        // Numbers at each width.
        ToCCase{"Slong", integer(-70000), SQL_INTEGER, SQL_C_SLONG, 0, bytesOf(SQLINTEGER{-70000}),
                4, Truncation::None, ""},
        ToCCase{"Ulong", integer(4000000000), SQL_BIGINT, SQL_C_ULONG, 0,
                bytesOf(SQLUINTEGER{4000000000U}), 4, Truncation::None, ""},
        ToCCase{"Sshort", integer(-1234), SQL_INTEGER, SQL_C_SSHORT, 0, bytesOf(SQLSMALLINT{-1234}),
                2, Truncation::None, ""},
        ToCCase{"Ushort", integer(65535), SQL_INTEGER, SQL_C_USHORT, 0,
                bytesOf(SQLUSMALLINT{65535}), 2, Truncation::None, ""},
        ToCCase{"Stinyint", integer(-5), SQL_INTEGER, SQL_C_STINYINT, 0, bytesOf(SQLSCHAR{-5}), 1,
                Truncation::None, ""},
        ToCCase{"Utinyint", integer(250), SQL_INTEGER, SQL_C_UTINYINT, 0, bytesOf(SQLCHAR{250}), 1,
                Truncation::None, ""},
        ToCCase{"Bit", integer(1), SQL_INTEGER, SQL_C_BIT, 0, bytesOf(SQLCHAR{1}), 1,
                Truncation::None, ""},
        ToCCase{"SbigintKeepsEveryDigit", integer(9007199254740993), SQL_BIGINT, SQL_C_SBIGINT, 0,
                bytesOf(SQLBIGINT{9007199254740993}), 8, Truncation::None, ""},
        ToCCase{"Ubigint", integer(5), SQL_BIGINT, SQL_C_UBIGINT, 0, bytesOf(SQLUBIGINT{5}), 8,
                Truncation::None, ""},
        ToCCase{"Double", Value{1234.5678}, SQL_DOUBLE, SQL_C_DOUBLE, 0,
                bytesOf(SQLDOUBLE{1234.5678}), 8, Truncation::None, ""},
        ToCCase{"Float", Value{2.5}, SQL_DOUBLE, SQL_C_FLOAT, 0, bytesOf(SQLREAL{2.5F}), 4,
                Truncation::None, ""},
        ToCCase{"NumericText", text("17"), SQL_VARCHAR, SQL_C_SLONG, 0, bytesOf(SQLINTEGER{17}), 4,
                Truncation::None, ""},
        ToCCase{"FractionDropped", Value{-2.75}, SQL_DOUBLE, SQL_C_SLONG, 0,
                bytesOf(SQLINTEGER{-2}), 4, Truncation::Fractional, ""},
        ToCCase{"ShortOutOfRange", integer(40000), SQL_INTEGER, SQL_C_SSHORT, 0, kNothing, 0,
                Truncation::None, "22003"},
        ToCCase{"TinyintOutOfRange", integer(-129), SQL_INTEGER, SQL_C_STINYINT, 0, kNothing, 0,
                Truncation::None, "22003"},
        ToCCase{"NegativeIntoUnsigned", integer(-1), SQL_INTEGER, SQL_C_ULONG, 0, kNothing, 0,
                Truncation::None, "22003"},
        ToCCase{"TwoToThe63IntoSbigint", Value{9223372036854775808.0}, SQL_DOUBLE, SQL_C_SBIGINT, 0,
                kNothing, 0, Truncation::None, "22003"},
        ToCCase{"TextIsNotANumber", text("abc"), SQL_VARCHAR, SQL_C_SLONG, 0, kNothing, 0,
                Truncation::None, "22018"},
        ToCCase{"DateIsNotANumber", Value{Date{2024, 6, 1}}, SQL_TYPE_DATE, SQL_C_DOUBLE, 0,
                kNothing, 0, Truncation::None, "07006"},
        // Dates.
        ToCCase{"Date", Value{Date{2024, 6, 1}}, SQL_TYPE_DATE, SQL_C_TYPE_DATE, 0,
                bytesOf(dateStruct(2024, 6, 1)), 6, Truncation::None, ""},
        ToCCase{"DateFromText", text("2024-06-01"), SQL_VARCHAR, SQL_C_DATE, 0,
                bytesOf(dateStruct(2024, 6, 1)), 6, Truncation::None, ""},
        ToCCase{"DateOfATimestamp", Value{Timestamp{Date{2024, 6, 1}, 10, 30, 15}},
                SQL_TYPE_TIMESTAMP, SQL_C_TYPE_DATE, 0, bytesOf(dateStruct(2024, 6, 1)), 6,
                Truncation::None, ""},
        ToCCase{"Timestamp", Value{Timestamp{Date{2024, 6, 1}, 10, 30, 15}}, SQL_TYPE_TIMESTAMP,
                SQL_C_TYPE_TIMESTAMP, 0, bytesOf(timestampStruct(2024, 6, 1, 10, 30, 15)), 16,
                Truncation::None, ""},
        ToCCase{"TimestampOfADate", Value{Date{2024, 6, 1}}, SQL_TYPE_DATE, SQL_C_TIMESTAMP, 0,
                bytesOf(timestampStruct(2024, 6, 1, 0, 0, 0)), 16, Truncation::None, ""},
        ToCCase{"TextIsNotADate", text("soon"), SQL_VARCHAR, SQL_C_TYPE_DATE, 0, kNothing, 0,
                Truncation::None, "07006"},
        // Null, and C types the driver does not write.
        ToCCase{"NullSetsTheIndicator", Value{}, SQL_INTEGER, SQL_C_SLONG, 0, kNothing,
                SQL_NULL_DATA, Truncation::None, ""},
        ToCCase{"NullWithoutIndicator", Value{}, SQL_INTEGER, SQL_C_SLONG, 0, kNothing, 0,
                Truncation::None, "22002", true},
        ToCCase{"CTypeNotWritten", integer(1), SQL_INTEGER, SQL_C_NUMERIC, 0, kNothing, 0,
                Truncation::None, "HY003"},
        // SQL_C_DEFAULT: the default C type of the column's SQL type.
        ToCCase{"DefaultOfSmallintIsSshort", integer(-1234), SQL_SMALLINT, SQL_C_DEFAULT, 0,
                bytesOf(SQLSMALLINT{-1234}), 2, Truncation::None, ""},
        ToCCase{"DefaultOfIntegerIsSlong", integer(-70000), SQL_INTEGER, SQL_C_DEFAULT, 0,
                bytesOf(SQLINTEGER{-70000}), 4, Truncation::None, ""},
        ToCCase{"DefaultOfBigintIsSbigint", integer(9007199254740993), SQL_BIGINT, SQL_C_DEFAULT, 0,
                bytesOf(SQLBIGINT{9007199254740993}), 8, Truncation::None, ""},
        ToCCase{"DefaultOfRealIsFloat", Value{2.5}, SQL_REAL, SQL_C_DEFAULT, 0,
                bytesOf(SQLREAL{2.5F}), 4, Truncation::None, ""},
        ToCCase{"DefaultOfDoubleIsDouble", Value{2.5}, SQL_DOUBLE, SQL_C_DEFAULT, 0,
                bytesOf(SQLDOUBLE{2.5}), 8, Truncation::None, ""},
        ToCCase{"DefaultOfVarcharIsChar", text("Harbour"), SQL_VARCHAR, SQL_C_DEFAULT, 16, kHarbour,
                7, Truncation::None, ""},
        ToCCase{"DefaultOfWvarcharIsWchar", text("Grüße"), SQL_WVARCHAR, SQL_C_DEFAULT, 16,
                utf16Bytes(u"Grüße\0"), 10, Truncation::None, ""},
        ToCCase{"DefaultOfDateIsDateStruct", Value{Date{2024, 6, 1}}, SQL_TYPE_DATE, SQL_C_DEFAULT,
                0, bytesOf(dateStruct(2024, 6, 1)), 6, Truncation::None, ""},
        ToCCase{"DefaultOfTimestampIsTimestampStruct",
                Value{Timestamp{Date{2024, 6, 1}, 10, 30, 15}}, SQL_TYPE_TIMESTAMP, SQL_C_DEFAULT,
                0, bytesOf(timestampStruct(2024, 6, 1, 10, 30, 15)), 16, Truncation::None, ""}),
    [](const ::testing::TestParamInfo<ToCCase>& param) { return param.param.name; });

// Text the driver writes about itself (names, attributes, diagnostics): cut to fit,
// terminated, the whole length reported in bytes or in characters of the form.
TEST(ConversionWriteText, CutsToFitAndReportsTheWholeLength) {
    // capacity counts bytes when inBytes is set and characters otherwise, and fullLength uses the
    // same unit. wide selects UTF-16 output.
    struct TextCase {
        const char* utf8;
        bool wide;
        bool inBytes;
        SQLLEN capacity;
        std::string written;
        std::size_t fullLength;
        bool cut;
    };
    // "Grüße" is 5 characters but 7 bytes of UTF-8, so its byte length is 7. The wide case in 9
    // bytes keeps 4 units, a terminator and 3 characters, and reports 34 bytes for the
    // 17-character string.
    const TextCase cases[] = {
        {"MYOB AccountRight", false, false, 5, std::string("MYOB\0", 5), 17, true},
        {"Grüße", false, true, 16, std::string("Grüße\0", 8), 7, false},
        {"MYOB AccountRight", true, false, 5, utf16Bytes(u"MYOB\0"), 17, true},
        // Bytes of UTF-16: an odd capacity holds whole units only.
        {"MYOB AccountRight", true, true, 9, utf16Bytes(u"MYO\0"), 34, true},
        {"Grüße", true, true, 12, utf16Bytes(u"Grüße\0"), 10, false},
    };
    for (const TextCase& c : cases) {
        // Names the failing row, since one loop runs every case.
        SCOPED_TRACE(std::string(c.utf8) + (c.wide ? " wide" : "") + " into " +
                     std::to_string(c.capacity));
        Buffer buffer;
        std::size_t fullLength = 0;
        // The return value says whether the text was cut. The 12-byte wide case fits "Grüße" and
        // its zero exactly, so it is not cut.
        EXPECT_EQ(
            odbcmyob::writeText(c.utf8, buffer.bytes, c.capacity, c.wide, c.inBytes, &fullLength),
            c.cut);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.bytes), c.written.size()),
                  c.written);
        // The byte after the terminator must stay the guard, including after an odd capacity,
        // where the spare byte is left alone.
        EXPECT_EQ(buffer.bytes[c.written.size()], kGuard);
        EXPECT_EQ(fullLength, c.fullLength);
    }
    // Without a buffer only the length is reported, and nothing counts as cut.
    std::size_t fullLength = 0;
    // Without a buffer, the wide form of a 4-character string reports 8 bytes, and the call
    // returns false because nothing counts as cut.
    EXPECT_FALSE(odbcmyob::writeText("MYOB", nullptr, 0, true, true, &fullLength));
    EXPECT_EQ(fullLength, 8u);
}

} // namespace
} // namespace tervano::test

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace odbcmyob {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;

    friend bool operator==(const Date&, const Date&) = default;
};

// Case-insensitive comparison of ASCII names (table, column and attribute names, codes).
bool equalsNoCase(std::string_view a, std::string_view b);
std::string upperAscii(std::string_view text);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
std::string trimmed(std::string_view text);

// UTF-16 (the W entry points' SQLWCHAR) to and from UTF-8 (everything inside the driver).
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const char16_t* text, std::size_t length);
std::u16string utf8ToUtf16(std::string_view text);

// Numbers as text: a full stop as decimal separator whatever the locale, up to 15 significant
// digits, no exponent for ordinary amounts.
std::string numberText(double value);
std::string integerText(std::int64_t value);
std::optional<double> parseNumber(std::string_view text);
std::optional<std::int64_t> parseInteger(std::string_view text);

bool isValidDate(const Date& date);
std::string isoDate(const Date& date); // yyyy-mm-dd, the form company files store
std::optional<Date> parseIsoDate(std::string_view text);
// A date as a person or the link writes it: ISO, or day, month and year in the order of the
// system's date convention (month first for US-style locales), the month as a number or an
// English month name, the year in two or four digits; a time of day after it is ignored.
std::optional<Date> parseDateText(std::string_view text);
// Whether the environment's locale (LC_ALL, LC_TIME, LANG) writes the month before the day.
bool localeWritesMonthFirst();

} // namespace odbcmyob

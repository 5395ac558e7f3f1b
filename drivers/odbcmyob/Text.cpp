/*
 * Text, number and date helpers whose results do not depend on the C locale. They cover ASCII-only
 * case folding and trimming, conversion between the UTF-16 of the W entry points and the UTF-8
 * used inside, and numbers written and read with a full stop. parseDateText first tries the strict
 * yyyy-mm-dd form of parseIsoDate. Failing that, it splits free text into letter and digit runs
 * and decides which run is the day, month and year. It consults localeWritesMonthFirst only when
 * all three runs are numbers and the first lacks four digits, and every result must pass
 * isValidDate.
 */
#include "Text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace odbcmyob {

namespace {

char upperChar(char c) {
    // Only a to z change, so bytes of UTF-8 sequences pass through untouched.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void appendUtf8(std::string& out, char32_t cp) {
    // Encodes by range into one to four bytes. For example, U+00E9 gives 0xC0 | (0xE9 >> 6) = C3,
    // then 0x80 | (0xE9 & 0x3F) = A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12 because it indexes the table. isValidDate checks the month first,
    // and && stops before this call for a bad month. The Gregorian leap rule makes 2024 and 2000
    // leap years, but not 1900.
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[static_cast<std::size_t>(month - 1)];
}

int monthFromName(std::string_view word) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    const std::string upper = upperAscii(word);
    // Fewer than three letters never match, so 'Ju' gives 0. Any longer prefix of an English month
    // name in any case matches, so 'jun' and 'June' both give 6.
    if (upper.size() < 3) {
        return 0;
    }
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i].substr(0, upper.size()) == upper || (upper == "SEPT" && i == 8)) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int fullYear(std::string_view digits, int value) {
    // A year of one or two digits is put into 1950-2049: '24' gives 2024 and '75' gives 1975.
    // Three or four digits are taken as written.
    if (digits.size() <= 2) {
        return value < 50 ? 2000 + value : 1900 + value;
    }
    return value;
}

} // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperChar(a[i]) != upperChar(b[i])) {
            return false;
        }
    }
    return true;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = upperChar(c);
    }
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast to unsigned char is needed because std::isspace on a negative char, such as a UTF-8
    // byte above 0x7F, is undefined.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string utf16ToUtf8(const char16_t* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        char32_t cp = unit;
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and the second unit is skipped.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                     (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                ++i;
            } else {
                cp = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1Fu;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0Fu;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07u;
            extra = 3;
        }
        // A continuation byte, or a byte from F8 upward, matches no branch above, so extra stays 0
        // and the byte counts as invalid.
        bool valid = lead < 0x80 || extra > 0;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // An invalid or cut-short sequence yields one U+FFFD and advances a single byte, so each
        // of its later bytes is examined again on its own.
        if (!valid) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += extra + 1;
        // Code points above the Basic Multilingual Plane become a surrogate pair. For 0x1F600,
        // subtracting 0x10000 leaves 0xF600, which gives D800 + 0x3D = D83D and DC00 + 0x200 =
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string numberText(double value) {
    // -0.0 also compares equal to 0.0, so both print as "0".
    if (value == 0.0) {
        return "0";
    }
    std::array<char, 64> buffer{};
    // With fifteen significant digits, the general form uses an exponent only for values from 1e15
    // up or below 1e-4.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 15);
    std::string text(buffer.data(), result.ptr);
    // The general form switches to an exponent for large or tiny values; amounts are written
    // out in full.
    if (text.find('e') != std::string::npos && std::fabs(value) < 1e15 &&
        std::fabs(value) >= 1e-6) {
        // For 0.00005, the general form is "5e-05". Fixed form with six decimals gives "0.000050",
        // and trimming leaves "0.00005". Fixed form always has a point, so trimming stops there
        // and never removes digits of the whole part.
        const auto fixed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, 6);
        text.assign(buffer.data(), fixed.ptr);
        while (!text.empty() && text.back() == '0') {
            text.pop_back();
        }
        if (!text.empty() && text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

std::string integerText(std::int64_t value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::optional<double> parseNumber(std::string_view text) {
    std::string t = trimmed(text);
    // std::from_chars takes no leading plus sign, so it is removed here. The text must be wholly a
    // number, so "12abc" is refused. Out-of-range values and the inf and nan spellings are refused
    // too.
    if (!t.empty() && t.front() == '+') {
        t.erase(0, 1);
    }
    if (t.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    if (result.ec != std::errc() || result.ptr != t.data() + t.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::string t = trimmed(text);
    if (!t.empty() && t.front() == '+') {
        t.erase(0, 1);
    }
    if (t.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    // A value outside the 64-bit range sets an error code and gives nullopt. A fraction such as
    // "1.5" stops parsing at the point and is refused.
    if (result.ec != std::errc() || result.ptr != t.data() + t.size()) {
        return std::nullopt;
    }
    return value;
}

bool isValidDate(const Date& date) {
    // Years run from 1 to 9999, the range that four digits can write.
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
           date.day >= 1 && date.day <= daysInMonth(date.year, date.month);
}

std::string isoDate(const Date& date) {
    std::array<char, 16> buffer{};
    std::string out;
    // Each part is padded with leading zeros to its width: {2024, 6, 3} gives "2024-06-03".
    auto put = [&](int value, int width) {
        const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        std::string digits(buffer.data(), r.ptr);
        while (static_cast<int>(digits.size()) < width) {
            digits.insert(0, 1, '0');
        }
        out += digits;
    };
    put(date.year, 4);
    out += '-';
    put(date.month, 2);
    out += '-';
    put(date.day, 2);
    return out;
}

std::optional<Date> parseIsoDate(std::string_view text) {
    const std::string t = trimmed(text);
    // yyyy-mm-dd, optionally followed by a time of day.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') {
        return std::nullopt;
    }
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!isDigit(t[i])) {
            return std::nullopt;
        }
    }
    // Only the first ten characters form the date. A time after a space or T is ignored, so
    // "2024-06-03T10:30" gives 3 June 2024, but "2024-06-031" is refused.
    if (t.size() > 10 && t[10] != ' ' && t[10] != 'T') {
        return std::nullopt;
    }
    // atoi is enough here because every character it reads was checked to be a digit.
    Date date{std::atoi(t.substr(0, 4).c_str()), std::atoi(t.substr(5, 2).c_str()),
              std::atoi(t.substr(8, 2).c_str())};
    if (!isValidDate(date)) {
        return std::nullopt;
    }
    return date;
}

bool localeWritesMonthFirst() {
    // The first of these variables that is set and not empty decides alone. With
    // LC_TIME=en_GB.UTF-8, the answer is false even when LANG is en_US. The match is by prefix, so
    // en_US.UTF-8 counts.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            const std::string_view locale(value);
            for (std::string_view monthFirst : {"en_US", "es_US", "en_PH", "en_BZ", "fil_PH"}) {
                if (locale.substr(0, monthFirst.size()) == monthFirst) {
                    return true;
                }
            }
            return false;
        }
    }
    return false;
}

std::optional<Date> parseDateText(std::string_view text) {
    if (auto iso = parseIsoDate(text)) {
        return iso;
    }
    // Split into runs of letters and runs of digits; everything else separates.
    std::vector<std::string> parts;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) {
            parts.push_back(current);
            current.clear();
        }
    };
    // For example, "3-Jun-2024 10:30" gives the runs 3, Jun, 2024, 10 and 30.
    for (char c : text) {
        if (isDigit(c)) {
            if (!current.empty() && !isDigit(current.back())) {
                flush();
            }
            current += c;
        } else if (isAlpha(c)) {
            if (!current.empty() && !isAlpha(current.back())) {
                flush();
            }
            current += c;
        } else {
            flush();
        }
    }
    flush();
    // Fewer than three runs cannot hold a day, a month and a year.
    if (parts.size() < 3) {
        return std::nullopt;
    }
    // Whatever follows the date must be a time of day (digits, perhaps AM/PM).
    for (std::size_t i = 3; i < parts.size(); ++i) {
        const std::string upper = upperAscii(parts[i]);
        if (!isDigit(parts[i][0]) && upper != "AM" && upper != "PM") {
            return std::nullopt;
        }
    }
    // At most one of the first three runs may be letters, and a run of more than four digits, such
    // as 20240, is refused.
    int nameIndex = -1;
    for (int i = 0; i < 3; ++i) {
        if (isAlpha(parts[static_cast<std::size_t>(i)][0])) {
            if (nameIndex >= 0) {
                return std::nullopt;
            }
            nameIndex = i;
        } else if (parts[static_cast<std::size_t>(i)].size() > 4) {
            return std::nullopt;
        }
    }
    Date date;
    auto number = [&](int i) { return std::atoi(parts[static_cast<std::size_t>(i)].c_str()); };
    auto size = [&](int i) { return parts[static_cast<std::size_t>(i)].size(); };
    if (nameIndex >= 0) {
        date.month = monthFromName(parts[static_cast<std::size_t>(nameIndex)]);
        if (date.month == 0) {
            return std::nullopt;
        }
        // a and b are the two numeric runs among the first three, in their written order.
        int a = nameIndex == 0 ? 1 : 0;
        int b = nameIndex == 2 ? 1 : 2;
        // "Jun 1 2024", "1 Jun 2024", "2024 Jun 1": the four-digit number is the year.
        if (size(a) == 4 && size(b) != 4) {
            // For "2024 Jun 1", a is 2024 and b is 1, so they swap, giving day 1 and year 2024. If
            // both have four digits, a stays the day and isValidDate refuses the date.
            std::swap(a, b);
        }
        date.day = number(a);
        date.year = fullYear(parts[static_cast<std::size_t>(b)], number(b));
    } else if (size(0) == 4) {
        // All three runs are numbers and the first has four digits, so the order is year, month,
        // day, as in 2024/06/03.
        date = Date{number(0), number(1), number(2)};
    } else if (localeWritesMonthFirst()) {
        date = Date{fullYear(parts[2], number(2)), number(0), number(1)};
    } else {
        date = Date{fullYear(parts[2], number(2)), number(1), number(0)};
    }
    // This catches impossible values from any branch, such as 31/02/2024.
    if (!isValidDate(date)) {
        return std::nullopt;
    }
    return date;
}

} // namespace odbcmyob

/*
 * Converts a Value variant to text, a number or a date according to the alternative it holds. An
 * alternative with no conversion gives an empty string or nullopt.
 */
#include "Value.h"

namespace odbcmyob {

std::string valueText(const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return integerText(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return numberText(*d);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* date = std::get_if<Date>(&value)) {
        return isoDate(*date);
    }
    if (const auto* ts = std::get_if<Timestamp>(&value)) {
        // A timestamp at midnight prints as a date alone. Otherwise each time part is padded to
        // two digits, so 9:05:00 on 3 June 2024 gives "2024-06-03 09:05:00".
        if (ts->hour == 0 && ts->minute == 0 && ts->second == 0) {
            return isoDate(ts->date);
        }
        auto two = [](int v) { return (v < 10 ? "0" : "") + integerText(v); };
        return isoDate(ts->date) + " " + two(ts->hour) + ":" + two(ts->minute) + ":" +
               two(ts->second);
    }
    return {};
}

std::optional<double> valueNumber(const Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        // Strings are parsed, so "12.50" gives 12.5, and text that is not wholly a number gives
        // nullopt.
        return parseNumber(*s);
    }
    return std::nullopt;
}

std::optional<Date> valueDate(const Value& value) {
    if (const auto* date = std::get_if<Date>(&value)) {
        return *date;
    }
    if (const auto* ts = std::get_if<Timestamp>(&value)) {
        return ts->date;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        // Strings go through parseDateText, so an all-number date such as "03/06/24" depends on
        // the locale.
        return parseDateText(*s);
    }
    return std::nullopt;
}

} // namespace odbcmyob

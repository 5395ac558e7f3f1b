#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Text.h"

namespace odbcmyob {

struct Timestamp {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// One value crossing the driver: a bound parameter, a literal of a statement, a result cell.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Date, Timestamp>;

inline bool isNull(const Value& value) {
    return std::holds_alternative<std::monostate>(value);
}

// The text a value stands for, as a text column of an import table receives it.
std::string valueText(const Value& value);
// A number from an integer, a floating-point value or numeric text; nullopt for anything else.
std::optional<double> valueNumber(const Value& value);
// A date from a date or timestamp value or from date text; nullopt when it is none.
std::optional<Date> valueDate(const Value& value);

} // namespace odbcmyob

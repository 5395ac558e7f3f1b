#include "journal/RoundAmount.h"

#include <array>
#include <cmath>

namespace tervano {

namespace {

// The powers of ten a line's amounts are rounded to, exact as literals; std::pow gives the
// same values but costs a library call on every amount of every line.
constexpr std::array<double, 10> kPowersOfTen{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

double powerOfTen(int digits) {
    return digits >= 0 && digits < static_cast<int>(kPowersOfTen.size())
               ? kPowersOfTen[static_cast<std::size_t>(digits)]
               : std::pow(10.0, digits);
}

} // namespace

double roundAmount(int digits, double value) {
    const bool negative = value < 0.0;
    const double lifted = std::fabs(value) + 0.0000001;
    const double scale = powerOfTen(digits);
    const double scaled = lifted * scale;
    const double whole = std::trunc(scaled);
    const double fraction = scaled - whole;
    const double rounded = (whole + std::trunc(fraction * 2.0)) / scale;
    return negative ? -rounded : rounded;
}

} // namespace tervano

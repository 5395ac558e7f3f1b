#include "journal/RoundAmount.h"

#include <cmath>

namespace tervano {

double RoundAmount(int digits, double value) {
    const bool negative = value < 0.0;
    const double lifted = std::fabs(value) + 0.0000001;
    const double scale = std::pow(10.0, digits);
    const double scaled = lifted * scale;
    const double whole = std::trunc(scaled);
    const double fraction = scaled - whole;
    const double rounded = (whole + std::trunc(fraction * 2.0)) / scale;
    return negative ? -rounded : rounded;
}

} // namespace tervano

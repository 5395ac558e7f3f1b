#pragma once

namespace tervano {

// Rounds an amount to the given number of decimals, half away from zero. A tiny lift
// (0.0000001) is added to the absolute value first, so that amounts such as 1.005, which a
// double holds just below the half, still round up as the ERP's own rounding does.
double roundAmount(int digits, double value);

} // namespace tervano

#pragma once

#include <QString>

namespace tervano {

// A number in the general form of up to 15 significant digits with a full stop as the
// decimal separator, whatever the locale: the form of record-id sums and of numbers written
// into statement text.
QString numberText(double value);

// An amount in whole cents, rounded half away from zero: how amounts are compared and told
// apart from nothing.
qint64 centsOf(double amount);

} // namespace tervano

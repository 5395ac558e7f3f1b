#include "common/NumberText.h"

#include <cmath>

namespace tervano {

QString numberText(double value) {
    if (value == 0.0) {
        return QStringLiteral("0"); // no "-0"
    }
    // QString::number is locale-independent: always '.', never group separators.
    return QString::number(value, 'g', 15);
}

qint64 centsOf(double amount) {
    return std::llround(amount * 100.0);
}

} // namespace tervano

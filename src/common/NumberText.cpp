#include "common/NumberText.h"

namespace tervano {

QString numberText(double value) {
    if (value == 0.0) {
        return QStringLiteral("0"); // no "-0"
    }
    // QString::number is locale-independent: always '.', never group separators.
    return QString::number(value, 'g', 15);
}

} // namespace tervano

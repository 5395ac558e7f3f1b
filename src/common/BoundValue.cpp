/*
 * Compares a value about to be bound with the one a prepared query already holds, first by type
 * and null-ness and then by a rule for each type; any type left out of the switch counts as
 * changed.
 */
#include "common/BoundValue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <bit>
#include <cstdint>

namespace tervano {

bool SameBoundValue(const QVariant& bound, const QVariant& value) {
    if (bound.typeId() != value.typeId() || bound.isNull() != value.isNull()) {
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Double:
        // Comparing bits makes a NaN match another NaN with the same bits, while 0.0 and -0.0
        // never match.
        return std::bit_cast<std::uint64_t>(bound.toDouble()) ==
               std::bit_cast<std::uint64_t>(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime a = bound.toDateTime();
        const QDateTime b = value.toDateTime();
        return a.timeSpec() == b.timeSpec() && a.date() == b.date() && a.time() == b.time();
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return bound == value;
    default:
        return false;
    }
}

} // namespace tervano

#include "common/BoundValues.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>
#include <bit>
#include <cstdint>
#include <utility>

namespace tervano {

bool sameBoundValue(const QVariant& bound, const QVariant& value) {
    if (bound.typeId() != value.typeId() || bound.isNull() != value.isNull()) {
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Double:
        return std::bit_cast<std::uint64_t>(bound.toDouble()) ==
               std::bit_cast<std::uint64_t>(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime a = bound.toDateTime();
        const QDateTime b = value.toDateTime();
        // Only UTC and local time are fully named by Qt's time kind alone; an offset or a zone
        // would have to be compared too, so those are never taken for the same.
        const bool plainTimeKind = a.timeSpec() == Qt::UTC || a.timeSpec() == Qt::LocalTime;
        return plainTimeKind && a.timeSpec() == b.timeSpec() && a.date() == b.date() &&
               a.time() == b.time();
    }
    // Qt's drivers bind a null text or byte array as NULL and an empty one as an empty value,
    // while both compare equal.
    case QMetaType::QString:
        return bound.toString().isNull() == value.toString().isNull() && bound == value;
    case QMetaType::QByteArray:
        return bound.toByteArray().isNull() == value.toByteArray().isNull() && bound == value;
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

void BoundValues::bind(QSqlQuery& query, int position, QVariant value) {
    const auto index = static_cast<std::size_t>(position);
    if (held_.size() <= index) {
        held_.resize(index + 1);
    }
    std::optional<QVariant>& held = held_[index];
    if (held && sameBoundValue(*held, value)) {
        return;
    }
    query.bindValue(position, value);
    held = std::move(value);
}

} // namespace tervano

#include "journal/StagedRow.h"

#include "common/LinkError.h"
#include "journal/ModuleSums.h"

#include <QDateTime>

namespace tervano {

int ColumnPositions::indexOf(const QSqlRecord& record, const QString& column) {
    Positions& positions = known_[column];
    const int count = record.count();
    for (const int at : positions.at) {
        if (at >= 0 && at < count && record.fieldName(at) == column) {
            return at;
        }
    }
    const int found = record.indexOf(column);
    if (found >= 0) {
        positions.at[positions.next] = found;
        positions.next = (positions.next + 1) % Remembered;
    }
    return found;
}

int StagedRow::indexOf(const QString& column) const {
    return positions_ != nullptr ? positions_->indexOf(record_, column) : record_.indexOf(column);
}

QVariant StagedRow::value(const QString& column) const {
    const int index = indexOf(column);
    if (index < 0) {
        throw LinkError(QStringLiteral("Field '%1' not found").arg(column));
    }
    return record_.value(index);
}

QString StagedRow::text(const QString& column, const DateText& dates) const {
    const QString result = StagedValueText(value(column), dates);
    return result.isNull() ? QStringLiteral("") : result;
}

double StagedRow::number(const QString& column) const {
    const QVariant staged = value(column);
    if (staged.isNull()) {
        return 0.0;
    }
    bool ok = false;
    const double result = staged.toDouble(&ok);
    if (!ok) {
        throw LinkError(
            QStringLiteral("Field '%1' holds no number: %2").arg(column, staged.toString()));
    }
    return result;
}

QDate StagedRow::date(const QString& column) const {
    const QVariant staged = value(column);
    if (staged.isNull()) {
        return {};
    }
    if (staged.typeId() == QMetaType::QDateTime) {
        return staged.toDateTime().date();
    }
    return staged.toDate();
}

} // namespace tervano

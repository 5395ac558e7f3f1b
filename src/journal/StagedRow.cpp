/*
 * Reads typed values from a copy of one query record. Every accessor goes through value, so a
 * missing column throws LinkError rather than reading as null.
 */
#include "journal/StagedRow.h"

#include "common/LinkError.h"
#include "journal/ModuleSums.h"

#include <QDateTime>

namespace tervano {

QVariant StagedRow::value(const QString& column) const {
    const int index = record_.indexOf(column);
    if (index < 0) {
        throw LinkError(QStringLiteral("Field '%1' not found").arg(column));
    }
    return record_.value(index);
}

QString StagedRow::text(const QString& column, const DateText& dates) const {
    const QString result = stagedValueText(value(column), dates);
    // stagedValueText may give a null text; the empty literal keeps the result non-null.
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
        // Any non-null value that does not convert fails the row, with the column and its text in
        // the message.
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
        // A TIMESTAMP arrives as a date-time; its time of day is dropped.
        return staged.toDateTime().date();
    }
    return staged.toDate();
}

} // namespace tervano

#include "journal/JournalMemo.h"

#include "common/NumberText.h"

namespace tervano {

QString RecordTagText(const QVariant& recordIdSum, bool reconcileMode) {
    if (reconcileMode) {
        return {};
    }
    QString sum;
    if (recordIdSum.isValid() && !recordIdSum.isNull()) {
        bool isNumber = false;
        const double value = recordIdSum.toDouble(&isNumber);
        sum = isNumber ? numberText(value) : recordIdSum.toString();
    }
    return QStringLiteral("[ID_") + sum + QLatin1Char(']');
}

QString GetRecordTag(const RecordIdSums& sums, bool current, bool reconcileMode) {
    return RecordTagText(current ? sums.current : sums.older, reconcileMode);
}

QString JournalMemo(const ModuleInfo& module, const QString& keyValue, const QString& partyValue,
                    const QString& batchNumber, const QString& recordTag) {
    if (!module.isJournal()) {
        return {};
    }
    QString memo = QLatin1String(module.memoPrefix) + keyValue;
    if (module.hasParty()) {
        memo += QStringLiteral(" (") + partyValue + QLatin1Char(')');
    }
    return memo + QLatin1String(module.batchLabel) + batchNumber + QLatin1Char(' ') + recordTag;
}

} // namespace tervano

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
    const QLatin1String prefix(module.memoPrefix);
    const QLatin1String batchLabel(module.batchLabel);
    // Made for every line posted: one allocation of the whole length.
    QString memo;
    memo.reserve(prefix.size() + keyValue.size() + partyValue.size() + 3 + batchLabel.size() +
                 batchNumber.size() + 1 + recordTag.size());
    memo.append(prefix).append(keyValue);
    if (module.hasParty()) {
        memo.append(QLatin1String(" (")).append(partyValue).append(QLatin1Char(')'));
    }
    memo.append(batchLabel).append(batchNumber).append(QLatin1Char(' ')).append(recordTag);
    return memo;
}

} // namespace tervano

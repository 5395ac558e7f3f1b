#include "journal/JournalMemo.h"

#include "common/LinkError.h"
#include "common/MYOBText.h"
#include "common/NumberText.h"

namespace tervano {

QString RecordTagText(const QVariant& recordIdSum, RecordTags tags) {
    if (tags == RecordTags::LeftOut) {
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

QString GetRecordTag(const RecordIdSums& sums, bool current, RecordTags tags) {
    return RecordTagText(current ? sums.current : sums.older, tags);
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

FittedMemo FitJournalMemo(const ModuleInfo& module, const QString& keyValue,
                          const QString& partyValue, const QString& batchNumber,
                          const QString& recordTag) {
    const QString key = MYOBStoredText(keyValue);
    QString party = MYOBStoredText(partyValue);
    const QString batch = MYOBStoredText(batchNumber);
    FittedMemo fitted{JournalMemo(module, key, party, batch, recordTag), false};
    const qsizetype over = fitted.memo.size() - myobfield::Memo.limit;
    if (over <= 0) {
        return fitted;
    }
    if (!module.hasParty() || party.size() < over) {
        throw LinkError(MYOBFieldTooLongMessage(myobfield::Memo, fitted.memo));
    }
    party.chop(over);
    fitted.memo = JournalMemo(module, key, party, batch, recordTag);
    fitted.shortened = true;
    return fitted;
}

} // namespace tervano

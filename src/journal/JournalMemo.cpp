/*
 * Builds the record tag and the memo text of journal lines. recordTagText turns a record-id sum
 * into a bracketed tag, journalMemo joins the memo parts in a fixed order, and fitJournalMemo
 * converts each part to its stored form, measures the result against the MYOB memo limit and cuts
 * only the party name when it is too long.
 */
#include "journal/JournalMemo.h"

#include "common/LinkError.h"
#include "common/MYOBText.h"
#include "common/NumberText.h"

namespace tervano {

QString recordTagText(const QVariant& recordIdSum, RecordTags tags) {
    if (tags == RecordTags::LeftOut) {
        return {};
    }
    QString sum;
    // With tags written but no sum row (null or invalid value), the tag is still written, with
    // nothing between "[ID_" and "]".
    if (recordIdSum.isValid() && !recordIdSum.isNull()) {
        bool isNumber = false;
        const double value = recordIdSum.toDouble(&isNumber);
        // Numeric sums go through numberText; any other value is used as its plain string.
        sum = isNumber ? numberText(value) : recordIdSum.toString();
    }
    return QStringLiteral("[ID_") + sum + QLatin1Char(']');
}

QString getRecordTag(const RecordIdSums& sums, bool current, RecordTags tags) {
    return recordTagText(current ? sums.current : sums.older, tags);
}

QString journalMemo(const ModuleInfo& module, const QString& keyValue, const QString& partyValue,
                    const QString& batchNumber, const QString& recordTag) {
    if (!module.isJournal()) {
        return {};
    }
    const QLatin1String prefix(module.memoPrefix);
    const QLatin1String batchLabel(module.batchLabel);
    // Made for every line posted: one allocation of the whole length.
    QString memo;
    // The 3 covers " (" and ")" around the party, and the 1 covers the blank before the record
    // tag.
    memo.reserve(prefix.size() + keyValue.size() + partyValue.size() + 3 + batchLabel.size() +
                 batchNumber.size() + 1 + recordTag.size());
    memo.append(prefix).append(keyValue);
    if (module.hasParty()) {
        memo.append(QLatin1String(" (")).append(partyValue).append(QLatin1Char(')'));
    }
    memo.append(batchLabel).append(batchNumber).append(QLatin1Char(' ')).append(recordTag);
    return memo;
}

FittedMemo fitJournalMemo(const ModuleInfo& module, const QString& keyValue,
                          const QString& partyValue, const QString& batchNumber,
                          const QString& recordTag) {
    // Parts are converted before measuring, so the length checked is the length MYOB will hold;
    // the record tag is passed through unchanged.
    const QString key = myobStoredText(keyValue);
    QString party = myobStoredText(partyValue);
    const QString batch = myobStoredText(batchNumber);
    FittedMemo fitted{journalMemo(module, key, party, batch, recordTag), false};
    // For example, a 270-character memo against a 255 limit gives over = 15. The party appears
    // once in the memo, so chopping 15 characters from it brings the rebuilt memo to exactly the
    // limit.
    const qsizetype over = fitted.memo.size() - myobfield::kMemo.limit;
    if (over <= 0) {
        return fitted;
    }
    // A party exactly as long as the overflow is emptied, which leaves " ()" in the memo; a
    // shorter party, or no party at all, cannot absorb the overflow.
    if (!module.hasParty() || party.size() < over) {
        throw LinkError(myobFieldTooLongMessage(myobfield::kMemo, fitted.memo));
    }
    party.chop(over);
    fitted.memo = journalMemo(module, key, party, batch, recordTag);
    fitted.shortened = true;
    return fitted;
}

} // namespace tervano

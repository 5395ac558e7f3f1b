#pragma once

#include "catalogue/ModuleCatalogue.h"

#include <QString>
#include <QVariant>

namespace tervano {

// The record-id sums of the transaction being composed: the first row of the current sum
// (key value and date) and of the older sum (key value on any date). A null value means the
// statement gave no row.
struct RecordIdSums {
    QVariant current;
    QVariant older;
};

// Whether composed memos carry the record tag by which MYOB's journals are found again. A
// reconciliation leaves it out: the export it compares with comes from elsewhere.
enum class RecordTags { Written, LeftOut };

// The record tag of one record-id sum: "[ID_" + the sum in the general form of up to 15
// significant digits + "]"; empty when tags are left out.
QString recordTagText(const QVariant& recordIdSum, RecordTags tags);

// The current or the older record tag of a transaction.
QString getRecordTag(const RecordIdSums& sums, bool current, RecordTags tags);

// The memo of a journal line: prefix, key value, the party in parentheses (when the module
// has one), batch label, batch number, a blank and the record tag. Empty for modules whose
// rows are no journal lines.
QString journalMemo(const ModuleInfo& module, const QString& keyValue, const QString& partyValue,
                    const QString& batchNumber, const QString& recordTag);

// The memo as MYOB will hold it, within its 255 characters. Every part in its stored form;
// a memo that would be longer loses the end of the party name, never the document number,
// the batch number or the record tag, which finding it again relies on (the parentheses
// stay, so that the party is still known for what it is). LinkError with the plain message
// when even the party's removal is not enough.
struct FittedMemo {
    QString memo;
    bool shortened = false;
};
FittedMemo fitJournalMemo(const ModuleInfo& module, const QString& keyValue,
                          const QString& partyValue, const QString& batchNumber,
                          const QString& recordTag);

} // namespace tervano

#include "posting/MatchRecorder.h"

#include "catalogue/StagingColumns.h"
#include "common/CsvText.h"
#include "common/MYOBText.h"
#include "common/TextHelpers.h"
#include "myob/MYOBQuery.h"

namespace tervano {

MatchRecorder::MatchRecorder(ReconcileKind kind, DateText dates)
    : kind_(kind), dates_(std::move(dates)) {}

void MatchRecorder::RecordJournalLine(const MYOBQuery& statement) {
    if (kind_ != ReconcileKind::Journals ||
        statement.text().contains(QStringLiteral("Import_Service_Purchases"),
                                  Qt::CaseInsensitive)) {
        return;
    }
    QStringList names;
    QStringList values;
    for (const MYOBParam& param : statement.Parameters()) {
        names.append(param.name);
        values.append(param.valueText());
    }
    if (!matchHeaderWritten_) {
        matchLines_.append(JoinCsvLine(names));
        matchHeaderWritten_ = true;
    }
    // Quoted where a value holds a comma, so that a memo with a comma is read back whole.
    pendingMatchLines_.append(JoinCsvLine(values));
}

void MatchRecorder::RecordPurchaseRow(const QSqlRecord& row) {
    if (kind_ != ReconcileKind::Purchases) {
        return;
    }
    if (!matchHeaderWritten_) {
        matchLines_.append(kPurchaseMatchHeader);
        matchHeaderWritten_ = true;
    }
    matchLines_.append(JoinCsvLine(
        {MYOBStoredText(row.value(column::Supplier).toString()),
         PadPurchaseNumber(MYOBStoredText(row.value(column::InvoiceBatchNo).toString())),
         dates_.render(row.value(column::TransactionDate).toDate())}));
}

void MatchRecorder::TransactionCompleted() {
    for (const QString& line : std::as_const(pendingMatchLines_)) {
        if (!line.trimmed().isEmpty()) {
            matchLines_.append(line);
        }
    }
    pendingMatchLines_.clear();
}

void MatchRecorder::TransactionFailed() {
    pendingMatchLines_.clear();
}

void MatchRecorder::Clear() {
    matchLines_.clear();
    pendingMatchLines_.clear();
    matchHeaderWritten_ = false;
}

bool MatchRecorder::MatchListHasData() const {
    if (matchLines_.size() >= 6) {
        return true;
    }
    qsizetype filled = 0;
    for (const QString& line : matchLines_) {
        if (!line.trimmed().isEmpty()) {
            ++filled;
        }
    }
    return filled > 1;
}

} // namespace tervano

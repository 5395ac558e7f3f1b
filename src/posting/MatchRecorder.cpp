/*
 * Collects match-file lines for a reconcile run. Journal statements wait in a pending list that
 * transactionCompleted moves into matchLines_ and transactionFailed drops, while purchase rows are
 * appended at once. Whichever record comes first writes the single header, and clear resets
 * everything between batch files.
 */
#include "posting/MatchRecorder.h"

#include "catalogue/StagingColumns.h"
#include "common/CsvText.h"
#include "common/MYOBText.h"
#include "common/TextHelpers.h"
#include "myob/MYOBQuery.h"

namespace tervano {

MatchRecorder::MatchRecorder(ReconcileKind kind, DateText dates)
    : kind_(kind), dates_(std::move(dates)) {}

void MatchRecorder::recordJournalLine(const MYOBQuery& statement) {
    // Purchase statements are left out even in the journals kind, judged by a case-insensitive
    // look at the statement's text.
    if (kind_ != ReconcileKind::Journals ||
        statement.text().contains(QStringLiteral("Import_Service_Purchases"),
                                  Qt::CaseInsensitive)) {
        return;
    }
    QStringList names;
    QStringList values;
    for (const MYOBParam& param : statement.parameters()) {
        names.append(param.name);
        values.append(param.valueText());
    }
    if (!matchHeaderWritten_) {
        matchLines_.append(joinCsvLine(names));
        matchHeaderWritten_ = true;
    }
    // Quoted where a value holds a comma, so that a memo with a comma is read back whole.
    pendingMatchLines_.append(joinCsvLine(values));
}

void MatchRecorder::recordPurchaseRow(const QSqlRecord& row) {
    if (kind_ != ReconcileKind::Purchases) {
        return;
    }
    if (!matchHeaderWritten_) {
        matchLines_.append(kPurchaseMatchHeader);
        matchHeaderWritten_ = true;
    }
    matchLines_.append(joinCsvLine(
        {myobStoredText(row.value(column::kSupplier).toString()),
         padPurchaseNumber(myobStoredText(row.value(column::kInvoiceBatchNo).toString())),
         dates_.render(row.value(column::kTransactionDate).toDate())}));
}

void MatchRecorder::transactionCompleted() {
    for (const QString& line : std::as_const(pendingMatchLines_)) {
        // Blank pending lines are dropped rather than kept.
        if (!line.trimmed().isEmpty()) {
            matchLines_.append(line);
        }
    }
    pendingMatchLines_.clear();
}

void MatchRecorder::transactionFailed() {
    pendingMatchLines_.clear();
}

void MatchRecorder::clear() {
    matchLines_.clear();
    pendingMatchLines_.clear();
    matchHeaderWritten_ = false;
}

bool MatchRecorder::matchListHasData() const {
    // Six lines or more count without a scan; below that, more than one non-blank line is needed:
    // a header with one line gives 2 and is enough, a header alone is not.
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

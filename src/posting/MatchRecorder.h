#pragma once

#include "common/DateText.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace tervano {

class MYOBQuery;

// What a reconciliation compares with MYOB's export: general journal lines or service
// purchases.
enum class ReconcileKind { Journals, Purchases };

// The match lines a reconcile run records in place of writing to MYOB, in the form of the
// match file: a header line, then one line per composed statement (journals) or per purchase
// row (purchases). Journal lines wait until their transaction has been composed whole; a
// transaction that fails leaves none of them.
class MatchRecorder {
public:
    explicit MatchRecorder(ReconcileKind kind, DateText dates = DateText());

    ReconcileKind kind() const { return kind_; }

    // A composed journal, supplier card or other non-purchase statement (journals kind only):
    // the header from the first statement's parameter names, then its values.
    void recordJournalLine(const MYOBQuery& statement);
    // A staged purchase invoice row (purchases kind only): supplier, padded purchase number
    // and date.
    void recordPurchaseRow(const QSqlRecord& row);

    // The transaction whose lines are pending was composed without error.
    void transactionCompleted();
    // The transaction failed: its pending lines are dropped.
    void transactionFailed();

    // Starts over for the next batch file.
    void clear();
    // The lines recorded so far, pending ones left out.
    const QStringList& matchLines() const { return matchLines_; }
    // Whether the lines are worth a match file: at least 6 lines, or more than one that is not
    // blank (a header alone is not).
    bool matchListHasData() const;

private:
    ReconcileKind kind_;
    DateText dates_;
    QStringList matchLines_;
    QStringList pendingMatchLines_;
    bool matchHeaderWritten_ = false;
};

// The match file's header of the purchases kind.
inline const QString kPurchaseMatchHeader = QStringLiteral("Co LastName,Purchase No,Purchase Date");

} // namespace tervano

#pragma once

#include "common/DateText.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tervano {

class StagingDatabase;

// The marks a staging row can be given, and the one message that is no failure.
namespace status {
inline const QString kTransactionInvalid = QStringLiteral("Transaction Invalid");
inline const QString kReadyToSend = QStringLiteral("Ready to Send");
// Raised for a transaction MYOB holds already; its rows are marked ready, not invalid.
inline const QString kRecordExistsInMYOB = QStringLiteral("Record exists in MYOB");
// TRANSACTIONMESSAGE holds this many characters.
inline constexpr int kMessageLength = 300;
} // namespace status

// The key value and date text of a key text (key value + "," + date text). The date text
// never holds a comma, so the text is split at its last comma: a key value that holds commas
// reaches the filter whole. Both parts are trimmed of blanks and control characters.
struct StatusKey {
    QString keyValue;
    QString dateText;
};
StatusKey splitStatusKey(const QString& keyText);

// The message as TRANSACTIONMESSAGE can hold it: its first 300 characters, fewer when the
// database needs more than one byte for some of them.
QString statusMessageText(const QString& message);

// The update that marks one transaction's staging rows, and the values of its parameters.
struct TransactionStatusUpdate {
    QStringList lines;
    QVariantMap parameters; // TRANSACTIONSTATUS, TRANSACTIONMESSAGE, KV and, when dated, TRANSDATE

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// Builds the update for WriteTransactionStatus. The table name written into the statement is
// always the catalogue's own; a name that is no module, or a date part that cannot be read as
// a date where the module filters by date, raises LinkError.
TransactionStatusUpdate buildTransactionStatusUpdate(const QString& table, const QString& keyText,
                                                     bool keepInvalid, const QString& message,
                                                     const DateText& dates);

// Writes the status and message of a failed (or missing) transaction into its staging rows.
class TransactionStatus {
public:
    explicit TransactionStatus(const StagingDatabase& database, DateText dates = DateText());

    // table: a module's staging table. keyText: key value + "," + date text, or for purchase
    // invoices the INVOICEBATCHNO alone; for suppliers the date part is ignored. keepInvalid:
    // leave rows already marked "Transaction Invalid" as they are (the validation run).
    // The update runs in a transaction of its own that commits right after it. Errors (an
    // unreadable date, a database error) reach the caller.
    void writeTransactionStatus(const QString& table, const QString& keyText, bool keepInvalid,
                                const QString& message);

private:
    const StagingDatabase& database_;
    DateText dates_;
};

} // namespace tervano

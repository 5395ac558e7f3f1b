#include "staging/TransactionStatus.h"

#include "catalogue/ModuleCatalogue.h"
#include "common/LinkError.h"
#include "common/TextHelpers.h"
#include "staging/StagingDatabase.h"

#include <QDate>

namespace tervano {

StatusKey splitStatusKey(const QString& keyText) {
    const qsizetype comma = keyText.lastIndexOf(QLatin1Char(','));
    if (comma < 0) {
        return {trimControls(keyText), QString()};
    }
    return {trimControls(keyText.left(comma)), trimControls(keyText.mid(comma + 1))};
}

QString statusMessageText(const QString& message) {
    QString text = message.left(status::kMessageLength);
    // Never keep half of a character that needs two UTF-16 units.
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        text.chop(1);
    }
    // The column counts bytes, and the connection hands text over as UTF-8: a message with
    // accented letters must lose a few more characters rather than fail the whole update.
    while (text.toUtf8().size() > status::kMessageLength) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            text.chop(1);
        }
    }
    return text;
}

TransactionStatusUpdate buildTransactionStatusUpdate(const QString& table, const QString& keyText,
                                                     bool keepInvalid, const QString& message,
                                                     const DateText& dates) {
    const int number = moduleNumber(table);
    if (number < 0) {
        throw LinkError(QStringLiteral("%1 is not a module table").arg(table));
    }
    const ModuleInfo& module = moduleAt(number);
    const bool purchases = number == module::kPurchaseInvoices;
    const bool dated = !purchases && number != module::kSuppliers;

    TransactionStatusUpdate update;
    update.lines.append(QStringLiteral("update ") + module.tableName() +
                        QStringLiteral(" set TRANSACTIONSTATUS=:TRANSACTIONSTATUS"));
    update.lines.append(QStringLiteral(",TRANSACTIONMESSAGE=:TRANSACTIONMESSAGE where ") +
                        module.keyFieldName() + QStringLiteral("=:KV"));
    if (dated) {
        update.lines.append(QStringLiteral("and TRANSACTIONDATE=:TRANSDATE"));
    }
    if (keepInvalid) {
        // Rows that arrived without a status must be marked too: "<>" alone would pass over
        // them, since a comparison with null is never true.
        update.lines.append(
            QStringLiteral("and TRANSACTIONSTATUS is distinct from 'Transaction Invalid'"));
    }

    update.parameters.insert(QStringLiteral("TRANSACTIONSTATUS"),
                             message == status::kRecordExistsInMYOB ? status::kReadyToSend
                                                                    : status::kTransactionInvalid);
    update.parameters.insert(QStringLiteral("TRANSACTIONMESSAGE"), statusMessageText(message));

    // A purchase is named by its number alone, which is the whole key text.
    const StatusKey key =
        purchases ? StatusKey{trimControls(keyText), QString()} : splitStatusKey(keyText);
    update.parameters.insert(QStringLiteral("KV"), key.keyValue);
    if (dated) {
        const QDate date = dates.parse(key.dateText);
        if (!date.isValid()) {
            throw LinkError(QStringLiteral("'%1' is not a valid date").arg(key.dateText));
        }
        update.parameters.insert(QStringLiteral("TRANSDATE"), date);
    }
    return update;
}

TransactionStatus::TransactionStatus(const StagingDatabase& database, DateText dates)
    : database_(database), dates_(std::move(dates)) {}

void TransactionStatus::writeTransactionStatus(const QString& table, const QString& keyText,
                                               bool keepInvalid, const QString& message) {
    const TransactionStatusUpdate update =
        buildTransactionStatusUpdate(table, keyText, keepInvalid, message, dates_);
    StagingStatement statement(database_, update.text());
    statement.bindValues(update.parameters);
    statement.execute();
}

} // namespace tervano

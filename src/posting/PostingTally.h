#pragma once

#include "journal/PurchaseStatement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace tervano {

class MYOBQuery;

// One module of one batch, its source transactions by outcome.
struct ModuleTally {
    QString batchNumber;
    QString module; // the module's caption
    int posted = 0;
    int alreadyInMYOB = 0;
    int refused = 0;
    int beforeCutover = 0; // left out: dated before the cutover date
};

// The journal line amounts one MYOB account received.
struct AccountTotals {
    double debit = 0.0;
    double credit = 0.0;
};

// The service purchase line amounts one MYOB account received (debits all), or the freight
// of the purchases, in the three amounts MYOB records for them.
struct PurchaseTotals {
    double exTax = 0.0;
    double tax = 0.0;
    double incTax = 0.0;
};

// A source transaction that MYOB did not receive, with the reason.
struct RefusedTransaction {
    QString batchNumber;
    QString module;
    QString key;
    QString date; // in the one date text form; empty when the transaction has none
    QString message;
};

// A text the link changed so that MYOB holds it whole: a memo shortened (with its full text),
// characters turned into those MYOB stores.
struct TextNote {
    QString batchNumber;
    QString note;
};

// What a posting run put into MYOB, gathered while it posts: the outcome counts per batch and
// module, the amounts per MYOB account of the journal and purchase lines MYOB accepted, and every
// refused transaction. A line counts only once its transaction is committed (or, in a preview,
// composed whole): a transaction that fails or is rolled back leaves nothing in the totals.
class PostingTally {
public:
    // A module of the batch begins; later calls belong to it.
    void BeginModule(const QString& batchNumber, const QString& table);
    // The module in hand, whose posted and before-cutover counts its caller sets; the refused
    // ones count here, a transaction once however many of its rows were refused.
    ModuleTally& currentModule();

    // A journal line just written to (or, in a preview, composed for) MYOB.
    void LineWritten(const MYOBQuery& statement);
    // The purchase rows give their date, which the purchase's key does not carry.
    void NotePurchaseDate(const QString& purchaseNumber, const QDate& date);
    // A service purchase statement just sent to (or, in a preview, finished for) MYOB, in the
    // amounts it carried.
    void PurchaseSent(const PurchaseAmounts& amounts);
    // The transaction's lines reached MYOB.
    void TransactionCommitted();
    // The transaction's lines did not: dropped.
    void TransactionDropped();
    // A transaction refused ("Record exists in MYOB": found in MYOB already); keyText is the
    // key value + "," + date text, or a purchase number.
    void TransactionRefused(const QString& keyText, const QString& message);
    // Rows that form no transaction, refused together.
    void RowsRefused(int rows, const QString& message);
    void NoteText(const QString& batchNumber, const QString& note) {
        textNotes_.append({batchNumber, note});
    }

    const QList<ModuleTally>& modules() const { return modules_; }
    // By MYOB account number.
    const QMap<QString, AccountTotals>& accounts() const { return accounts_; }
    // The lines of the purchases MYOB accepted, by MYOB account number; their freight apart,
    // since the purchase carries it without an account.
    const QMap<QString, PurchaseTotals>& purchaseAccounts() const { return purchaseAccounts_; }
    const PurchaseTotals& purchaseFreight() const { return purchaseFreight_; }
    const QList<RefusedTransaction>& refused() const { return refused_; }
    const QList<TextNote>& textNotes() const { return textNotes_; }

private:
    void dropPending();

    struct PendingLine {
        QString account;
        double debit = 0.0;
        double credit = 0.0;
    };

    QString table_;
    QList<ModuleTally> modules_;
    QMap<QString, AccountTotals> accounts_;
    QList<PendingLine> pending_;
    QList<PurchaseAmounts> pendingPurchases_;
    QMap<QString, PurchaseTotals> purchaseAccounts_;
    PurchaseTotals purchaseFreight_;
    QList<RefusedTransaction> refused_;
    QList<TextNote> textNotes_;
    QHash<QString, QDate> purchaseDates_;
};

} // namespace tervano

#pragma once

#include "journal/PurchaseStatement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <tuple>

namespace tervano {

class MYOBQuery;

// What became of one source transaction (a journal's key and date, a purchase whatever its
// rows, a supplier card).
enum class TransactionOutcome {
    Posted,        // committed by this run (in a preview: would be)
    PostedEarlier, // committed by an earlier, interrupted run of the same batch file
    AlreadyInMYOB, // MYOB held it before this batch reached it
    Refused        // refused by the link or by MYOB
};

// One module of one batch, its source transactions by outcome.
struct ModuleTally {
    QString batchNumber;
    QString module; // the module's caption
    int posted = 0;
    int postedEarlier = 0;
    int alreadyInMYOB = 0;
    int refused = 0;
    int beforeCutover = 0; // left out: dated before the cutover date

    // The transactions the run took up ("Records Processed"), and those it reports as errors.
    int taken() const { return posted + postedEarlier + alreadyInMYOB + refused; }
    int errors() const { return alreadyInMYOB + refused; }
};

// A batch's modules together, for the run's summary.
struct BatchCounts {
    int posted = 0; // by this run and by an interrupted earlier run of the batch
    int postedEarlier = 0;
    int alreadyInMYOB = 0;
    int refused = 0;
};

// The journal line amounts one MYOB account received.
struct AccountTotals {
    double debit = 0.0;
    double credit = 0.0;
};

// The journal lines of one MYOB account with one tax code, as MYOB books them: the amounts ex
// tax stay with the account, the tax goes to the tax code's linked account, the one for tax
// collected when the journal reports as a sale, the one for tax paid when as a purchase.
struct TaxBookingKey {
    QString account;   // the line's account number
    QString taxCode;   // MYOB's code; empty for a line without one
    bool paid = false; // the journal reports as a purchase

    friend bool operator<(const TaxBookingKey& a, const TaxBookingKey& b) {
        return std::tie(a.account, a.taxCode, a.paid) < std::tie(b.account, b.taxCode, b.paid);
    }
};
struct TaxBooking {
    AccountTotals exTax;
    AccountTotals tax;
};

// The service purchase line amounts one MYOB account received (debits all), or the freight
// of the purchases, in the three amounts MYOB records for them.
struct PurchaseTotals {
    double exTax = 0.0;
    double tax = 0.0;
    double incTax = 0.0;
};

// One line of an entry MYOB holds from the run: its amount with tax on its side, the tax
// within it apart. A purchase's freight is a line without an account.
struct EntryLine {
    QString account; // the account number as sent; empty for freight
    double debit = 0.0;
    double credit = 0.0;
    QString taxCode;
    double tax = 0.0;
};

// A journal entry or a purchase that MYOB holds from the run, as it was sent.
struct PostedEntry {
    enum class Kind { Journal, Purchase };
    Kind kind = Kind::Journal;
    QString batchNumber;
    QString module;
    QString number; // a purchase's number as sent; MYOB numbers the journals itself
    QDate date;
    QString memo;                  // in the form MYOB stores it
    bool byInterruptedRun = false; // committed by an interrupted earlier run of the batch
    QList<EntryLine> lines;

    AccountTotals totals() const;
};

// A source transaction that MYOB did not receive from this run, with the reason.
struct RefusedTransaction {
    QString batchNumber;
    QString module;
    QString key;
    QString date; // in the one date text form; empty when the transaction has none
    QString message;
    QStringList advice; // what to do about it, when the link knows (an unmapped code)
};

// A text the link changed so that MYOB holds it whole: a memo shortened (with its full text),
// characters turned into those MYOB stores.
struct TextNote {
    QString batchNumber;
    QString note;
};

// The one account of what a run did, gathered while it posts and read by everything that
// tells of it (summary, report, preview, progress grid): each source transaction of each
// module of each batch counted once by its outcome, the amounts per MYOB account of the
// journal and purchase lines MYOB holds from the batch (those an interrupted earlier run of
// the batch committed included, so that the totals tie to the company file), and every
// transaction MYOB did not take from this run. A line counts only once its transaction is
// settled as posted: a transaction that fails or is rolled back leaves nothing in the totals.
class PostingTally {
public:
    // A module of the batch begins; later calls belong to it.
    void beginModule(const QString& batchNumber, const QString& table);
    // The module's transactions dated before the cutover date, which posting leaves out.
    void setBeforeCutover(int transactions);

    // A journal line just written to (or composed for) MYOB, pending until its transaction
    // is settled.
    void lineWritten(const MYOBQuery& statement);
    // The purchase rows give their date, which the purchase's key does not carry.
    void notePurchaseDate(const QString& purchaseNumber, const QDate& date);
    // A finished service purchase statement, in the amounts it carried, pending as a line is.
    void purchaseSent(const PurchaseAmounts& amounts);
    // The lines pending are not in MYOB (rolled back, to be tried again).
    void transactionDropped();

    // The transaction's outcome: the lines pending count when it was posted (now or
    // earlier) and are dropped otherwise. keyText is the key value + "," + date text, or a
    // purchase number. A transaction counts once: a later outcome of the same key in the
    // module (another row of the purchase) changes nothing.
    // advice: what to do about a refusal, beside its message.
    void settle(const QString& keyText, TransactionOutcome outcome, const QString& message = {},
                const QStringList& advice = {});
    // Rows that form no transaction, refused together; each counts as one refused.
    void rowsRefused(int rows, const QString& message);
    void noteText(const QString& batchNumber, const QString& note) {
        textNotes_.append({batchNumber, note});
    }

    const QList<ModuleTally>& modules() const { return modules_; }
    // The module in hand (an empty one before the first).
    const ModuleTally& currentModule() const;
    BatchCounts batch(const QString& batchNumber) const;
    // The same for the batch being posted, from its modules counted so far (none before its
    // first module begins); cheap enough to ask at every step of the posting.
    BatchCounts batchInHand(const QString& batchNumber) const;
    // By MYOB account number.
    const QMap<QString, AccountTotals>& accounts() const { return accounts_; }
    // The same lines by account and tax code, their tax apart (see TaxBookingKey).
    const QMap<TaxBookingKey, TaxBooking>& taxBookings() const { return taxBookings_; }
    // The lines of the purchases MYOB holds, by MYOB account number; their freight apart,
    // since the purchase carries it without an account.
    const QMap<QString, PurchaseTotals>& purchaseAccounts() const { return purchaseAccounts_; }
    const PurchaseTotals& purchaseFreight() const { return purchaseFreight_; }
    const QList<RefusedTransaction>& refused() const { return refused_; }
    const QList<TextNote>& textNotes() const { return textNotes_; }
    // Every entry MYOB holds from the batches of the run (those an interrupted earlier run
    // committed included), in posting order.
    const QList<PostedEntry>& entries() const { return entries_; }

private:
    void dropPending();
    void bookPending(bool byInterruptedRun);
    RefusedTransaction refusal(const QString& keyText, const QString& message) const;

    struct PendingLine {
        QString account;
        double debit = 0.0;
        double credit = 0.0;
        TaxBookingKey booking;
        double exTax = 0.0;
        double tax = 0.0;
    };
    // The journal entry whose lines are pending.
    struct PendingJournal {
        QDate date;
        QString memo;
    };

    QString table_;
    QList<ModuleTally> modules_;
    QSet<QString> settled_; // the keys of the module in hand
    QMap<QString, AccountTotals> accounts_;
    QMap<TaxBookingKey, TaxBooking> taxBookings_;
    QList<PendingLine> pending_;
    PendingJournal pendingJournal_;
    QList<PurchaseAmounts> pendingPurchases_;
    QMap<QString, PurchaseTotals> purchaseAccounts_;
    PurchaseTotals purchaseFreight_;
    QList<RefusedTransaction> refused_;
    QList<TextNote> textNotes_;
    QList<PostedEntry> entries_;
    QHash<QString, QDate> purchaseDates_;
};

} // namespace tervano

#pragma once

#include "catalogue/ModuleCatalogue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace tervano {

// One staging row of a purchase invoice with its codes already turned into MYOB's.
struct PurchaseRow {
    QString supplier;          // SUPPLIER
    QString cardId;            // the supplier's MYOB card id, or "*None"
    QString purchaseNumber;    // INVOICEBATCHNO
    QString purchaseDate;      // TRANSACTIONDATE in the program's date text form
    QString suppliersNumber;   // SUPPLIERINVNO
    QString description;       // LINEDESCRIPTION as staged
    QVariant account;          // the mapped account number (integer), null when unmapped
    double cost = 0.0;         // FINANCIALCOST
    double tax = 0.0;          // FINANCIALTAX
    QString taxCode;           // mapped TAXCODE
    double freightCost = 0.0;  // FREIGHTCOST
    double freightTax = 0.0;   // FREIGHTTAX
    QString freightTaxCode;    // mapped FREIGHTTAXCODE
    QString currencyCode;      // CURRENCYCODE
    double exchangeRate = 0.0; // EXCHANGERATE
};

// What the first row of a purchase says about the whole purchase, and the running totals the
// totals line of a very long purchase is made from. Numbers held as text are already in the
// form the statement writes them.
struct PurchaseHeader {
    QString supplierName;
    QString cardId;
    QString purchaseNumber;
    QString purchaseDate;
    QString suppliersNumber;
    double totalCost = 0.0;
    double totalTax = 0.0;
    QString taxCode;
    QString freightExTax;
    QString freightIncTax;
    QString freightTax;
    QString freightTaxCode;
    QString currencyCode;
    double exchangeRate = 0.0;
    QString account;
};

// What one value line of the statement puts on its account, in the amounts written into it.
struct PurchaseLineAmounts {
    QString account; // the account number as written; empty when unmapped
    double exTax = 0.0;
    double incTax = 0.0;
    double tax = 0.0;
    QString taxCode;
};

// What a finished statement sends: its value lines (one totals line for a very long purchase)
// and the purchase's freight, which MYOB takes from the first value line only.
struct PurchaseAmounts {
    QList<PurchaseLineAmounts> lines;
    double freightExTax = 0.0;
    double freightIncTax = 0.0;
    double freightTax = 0.0;
    QString freightTaxCode;
    // The purchase's number, date text and memo as the statement carries them.
    QString number;
    QString date;
    QString memo;

    // Whether a line goes without an account (its cost centre unmapped), which leaves the
    // statement with an empty value that MYOB cannot read.
    bool hasLineWithoutAccount() const {
        return std::any_of(lines.cbegin(), lines.cend(),
                           [](const PurchaseLineAmounts& line) { return line.account.isEmpty(); });
    }
};

// The text with every character that is not an ASCII letter or digit replaced by a blank;
// the length stays.
QString cleanText(const QString& text);

// A text value as a literal of the statement: in the form MYOB stores it, between
// apostrophes, each apostrophe inside doubled, so that no value can end the literal and change
// the statement.
QString quotedValue(const QString& text);

// The one insert statement of a MYOB service purchase, built up a staging row at a time: the
// head lines, then one value group per row, the first carrying the purchase's header values.
// Values are written into the text (the import table takes them so); numbers always in the
// general form with a full stop, whatever the locale.
class PurchaseStatement {
public:
    // Statements of more lines than this (the six head lines and 101 value lines or more)
    // are sent as the single totals line.
    static constexpr int kMaxLinesSentInFull = 106;

    bool isEmpty() const { return lines_.isEmpty(); }
    const QStringList& lines() const { return lines_; }
    const PurchaseHeader& header() const { return header_; }

    // Adds a row's value group; at the first row of a purchase (an empty statement) the
    // header is captured and the head lines for the edition and stream flag come first.
    void addRow(const PurchaseRow& row, int edition, StreamRead streamRetried);

    // Appends the totals line made from the header.
    void addPurchaseTotalsLine();

    // The finished statement: a purchase of more than MaxLinesSentInFull lines is cut down
    // to its totals line, then the closing ")" is added. The statement is emptied.
    QStringList finish();
    // The amounts of the statement Finish returned last, so that what is tallied is what was
    // sent, totals line or not.
    const PurchaseAmounts& finishedAmounts() const { return finished_; }

    void clear();

private:
    QStringList lines_;
    PurchaseHeader header_;
    PurchaseAmounts amounts_; // of the value lines added so far
    PurchaseAmounts finished_;
    StreamRead streamRetried_ = StreamRead::FirstAttempt;
};

} // namespace tervano

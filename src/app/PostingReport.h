#pragma once

#include "app/RunReport.h"
#include "posting/PostingTally.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

namespace tervano {

// What one posting run (or preview) did, for the bookkeeper: the run itself, each batch as
// acknowledged, each module's transactions by outcome, the journal amounts per MYOB account
// as MYOB accepted them, and the refused transactions with their reasons.
struct PostingReport {
    bool preview = false; // composed and checked only; nothing was sent to MYOB
    QDateTime started;
    QDateTime ended;
    QString mode; // "window" or "background"
    QString linkFolder;
    QString companyFile;
    QString companyName; // as MYOB holds it; empty when MYOB was not reached
    QString myobEdition;
    QString driverName;
    QString driverVersion;
    QString programVersion;
    QDate cutover;
    RunReport run;                        // with the run's tally
    QHash<QString, QString> accountNames; // MYOB's names by account number
    // MYOB's tax codes' linked accounts, as their numbers' digits.
    struct LinkedAccounts {
        QString collected;
        QString paid;
    };
    QHash<QString, LinkedAccounts> taxAccounts; // by tax code, upper case
    QStringList messages;                       // the errors the run reported, in order
    // MYOB's number of each entry posted (see EntryNumberKey), read back once the run is done:
    // MYOB numbers the journals itself and writes purchase numbers in a form of its own.
    QHash<QString, QString> entryNumbers;
    // The most entries the HTML page lists; the CSV holds them all.
    int entriesListed = 1000;

    // The journal lines by account as MYOB books them (see TaxBookingKey), by the digits of
    // the account numbers: a line without a tax code, or whose code has no linked account,
    // whole to its account.
    QMap<QString, AccountTotals> bookedAccounts() const;
    // The journal amounts of every account together.
    AccountTotals accountTotals() const;
    // Whether the debits equal the credits to the cent.
    bool balanced() const;
    // The first and last date of the entries posted; invalid dates when there are none.
    std::pair<QDate, QDate> dateRange() const;
    // The number to show for an entry: MYOB's, else the one it was sent with.
    QString entryNumber(const PostedEntry& entry) const;
};

// What identifies an entry among those MYOB holds: its kind, date and memo (the memo names
// the source transaction and its batch).
QString entryNumberKey(PostedEntry::Kind kind, const QDate& date, const QString& memo);

// The report as one HTML page that needs nothing beside it: no scripts, no images, no outside
// style sheets; a print style for A4. Amounts in the locale's currency form with two
// decimals, dates in the program's one date form, every text escaped.
QString postingReportHtml(const PostingReport& report, const QLocale& locale = QLocale::system());

// The journal lines by account and every entry posted, as comma separated lines for a
// spreadsheet: numbers with a full stop and two decimals, dates in the program's date form.
QString postingReportCsv(const PostingReport& report);

} // namespace tervano

#pragma once

#include "app/RunReport.h"
#include "posting/PostingTally.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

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

    // The journal lines by account as MYOB books them (see TaxBookingKey), by the digits of
    // the account numbers: a line without a tax code, or whose code has no linked account,
    // whole to its account.
    QMap<QString, AccountTotals> BookedAccounts() const;
    // The journal amounts of every account together.
    AccountTotals Totals() const;
    // Whether the debits equal the credits to the cent.
    bool Balanced() const;
};

// The report as one HTML page that needs nothing beside it: no scripts, no images, no outside
// style sheets; a print style for A4. Amounts in the locale's currency form with two
// decimals, dates in the program's one date form, every text escaped.
QString PostingReportHtml(const PostingReport& report, const QLocale& locale = QLocale::system());

} // namespace tervano

#pragma once

#include "journal/ModuleSums.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace tervano {

// A supplier's payment terms as MYOB's card holds them.
struct CreditTerms {
    qint32 paymentIsDue = 0;
    qint32 balanceDueDays = 0;
    double percentDiscount = 0.0;

    bool operator==(const CreditTerms&) const = default;
};

// The staging statement that reads a credit term's days and what they count from; the credit
// term is bound to CREDITTERM.
StagingSelect creditTermsStatement(const QString& creditTerm);

// Translates the CREDITTERMS row of a credit term (TERMDAYS, TERMDAYSFROM; null when the term
// is not staged) into MYOB's terms. What the days count from is compared exactly: "Invoice
// Date", "End of Month" or "End of Next Month"; anything else, and negative days, give 0 and 0.
CreditTerms translateCreditTerms(const QVariant& termDays, const QVariant& termDaysFrom);

} // namespace tervano

/*
 * Builds the staging query for a credit term's CREDITTERMS row and turns its two values into
 * MYOB's due code and days, with the discount always 0.
 */
#include "journal/CreditTerms.h"

namespace tervano {

StagingSelect creditTermsStatement(const QString& creditTerm) {
    StagingSelect statement;
    statement.lines.append(QStringLiteral(
        "select TERMDAYS, TERMDAYSFROM from CREDITTERMS where CREDITTERM=:CREDITTERM"));
    statement.parameters.insert(QStringLiteral("CREDITTERM"), creditTerm);
    return statement;
}

CreditTerms translateCreditTerms(const QVariant& termDays, const QVariant& termDaysFrom) {
    bool isNumber = false;
    // A null TERMDAYS and a non-numeric one both end as 0 days, since isNumber stays false in
    // either case.
    const int days = termDays.isNull() ? 0 : termDays.toInt(&isNumber);
    const int d = isNumber ? days : 0;
    const QString from = termDaysFrom.isNull() ? QString() : termDaysFrom.toString();

    CreditTerms terms;
    if (from == QLatin1String("Invoice Date")) {
        if (d == 0) {
            terms = {0, 0, 0.0};
        } else if (d > 0) {
            terms = {2, d, 0.0};
        }
    } else if (from == QLatin1String("End of Month")) {
        if (d == 0) {
            terms = {3, 31, 0.0};
        } else if (d > 0) {
            terms = {5, d, 0.0};
        }
    } else if (from == QLatin1String("End of Next Month")) {
        // The day count is ignored here: any non-negative count gives code 5 and 31 days.
        if (d >= 0) {
            terms = {5, 31, 0.0};
        }
    }
    return terms;
}

} // namespace tervano

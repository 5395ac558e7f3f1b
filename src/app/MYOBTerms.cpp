/*
 * Reads one TermsID through a parameterised MYOB query on the caller's connection, taking only the
 * first matching row and closing the query before returning.
 */
#include "app/MYOBTerms.h"

#include "mapping/MappingLookups.h"
#include "myob/MYOBQuery.h"

namespace tervano {

QVariant myobTermsId(MYOBConnection& connection, const QString& termsOfPaymentId) {
    MYOBQuery query(connection, QStringLiteral("qryTerms"));
    query.setSQL({lookups::termsIdStatement()});
    query.setParam(QStringLiteral("TermsOfPaymentID"), termsOfPaymentId);
    query.open();
    // Only the first row is read; when there is none, the result is a null QVariant.
    const QVariant termsId =
        query.next() ? query.fieldValue(QStringLiteral("TermsID")) : QVariant();
    query.close();
    return termsId;
}

} // namespace tervano

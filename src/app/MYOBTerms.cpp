#include "app/MYOBTerms.h"

#include "mapping/MappingLookups.h"
#include "myob/MYOBQuery.h"

namespace tervano {

QVariant MYOBTermsId(MYOBConnection& connection, const QString& termsOfPaymentId) {
    MYOBQuery query(connection, QStringLiteral("qryTerms"));
    query.setSQL({lookups::TermsIdStatement()});
    query.SetParam(QStringLiteral("TermsOfPaymentID"), termsOfPaymentId);
    query.Open();
    const QVariant termsId =
        query.Next() ? query.FieldValue(QStringLiteral("TermsID")) : QVariant();
    query.Close();
    return termsId;
}

} // namespace tervano
